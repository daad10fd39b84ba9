// The X bitmap: C source that declares the width and height and an array of
// the bits, as bytes (X11) or 16-bit words (X10).
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadXbm(const std::string& path, TQFile& f, TQBitmap& bmp);  // XBM

}  // namespace lumeno
