// Reader of Truevision Targa (colour-mapped, true-colour and gray, plain or
// run-length encoded), also behind the small prefix that some programs put
// in front of it.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// Starts at the stream's current position, so that a wrapper can hand it a
// file that begins a few bytes in.
ResultCode ReadTargaAt(TQFile& f, TQBitmap& bmp);

ResultCode ReadTarga(const std::string& path, TQFile& f, TQBitmap& bmp);          // TGA, TARGA, TPIC, VDA, ICB, VST, WIN
ResultCode ReadTargaPrefixed(const std::string& path, TQFile& f, TQBitmap& bmp);  // OZT

}  // namespace lumeno
