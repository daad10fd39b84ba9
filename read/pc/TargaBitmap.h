// Readers of the two PC picture formats: Truevision Targa (colour-mapped,
// true-colour and gray, plain or run-length encoded) and the Windows bitmap,
// each also behind the small wrappers that some programs put around them.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// Both readers start at the stream's current position, so that the wrappers
// can hand them a file that begins a few bytes in.
ResultCode ReadTargaAt(TQFile& f, TQBitmap& bmp);
ResultCode ReadWindowsBitmapAt(TQFile& f, TQBitmap& bmp);

ResultCode ReadTarga(const std::string& path, TQFile& f, TQBitmap& bmp);          // TGA, TARGA, TPIC, VDA, ICB, VST, WIN
ResultCode ReadTargaPrefixed(const std::string& path, TQFile& f, TQBitmap& bmp);  // OZT
ResultCode ReadWindowsBitmap(const std::string& path, TQFile& f, TQBitmap& bmp);  // BMP, SYS
ResultCode ReadBitmapPrefixed(const std::string& path, TQFile& f, TQBitmap& bmp);  // OZB
ResultCode ReadBitmapScrambled(const std::string& path, TQFile& f, TQBitmap& bmp);  // WZL

}  // namespace lumeno
