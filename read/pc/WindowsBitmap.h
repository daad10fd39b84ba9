// Reader of the Windows bitmap, also behind the small wrappers that some
// programs put around it (a prefix, a scrambled first block).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// Starts at the stream's current position, so that the wrappers can hand it
// a file that begins a few bytes in.
ResultCode ReadWindowsBitmapAt(TQFile& f, TQBitmap& bmp);

ResultCode ReadWindowsBitmap(const std::string& path, TQFile& f, TQBitmap& bmp);    // BMP, SYS
ResultCode ReadBitmapPrefixed(const std::string& path, TQFile& f, TQBitmap& bmp);   // OZB
ResultCode ReadBitmapScrambled(const std::string& path, TQFile& f, TQBitmap& bmp);  // WZL

// "BM", then the info header's own size at offset 14, one of the sizes its
// versions define: the two letters alone are too weak a signature.
bool SniffWindowsBitmap(std::span<const uint8_t> head);

}  // namespace lumeno
