// The pixel texture of a VRML world: "image W H C" and the pixels as
// hexadecimal constants, bottom row first.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadWrl(const std::string& path, TQFile& f, TQBitmap& bmp);  // WRL

}  // namespace lumeno
