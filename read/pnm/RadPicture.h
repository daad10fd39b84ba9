// The RAD picture: shared-exponent RGB pixels (RGBE) behind a text header.
// Radiance writes "#?RADIANCE", header lines up to an empty line, then the
// resolution line and run-length encoded scan lines; the short form of this
// program's own files is two header lines and the resolution line over flat
// pixels.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadRad(const std::string& path, TQFile& f, TQBitmap& bmp);  // RAD

}  // namespace lumeno
