// The RAD picture: shared-exponent RGB pixels (RGBE) behind a three-line
// text header whose last line gives the resolution.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadRad(const std::string& path, TQFile& f, TQBitmap& bmp);  // RAD

}  // namespace lumeno
