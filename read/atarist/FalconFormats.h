// Readers of the Atari Falcon's high-colour pictures. The Falcon's true-colour
// screen mode stores one big-endian word per pixel: red in bits 11-15, green
// in bits 5-10, blue in bits 0-4. XGA and FTC are bare screen dumps known by
// their size; GOD puts the picture's size in a short header.
#pragma once

#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// The opaque pixel of a Falcon colour word: each component shifted up to
// 8 bits (red and blue by 3, green by 2), the low bits left 0.
constexpr uint32_t FalconColor(uint16_t word) {
  return PackARGB(((word >> 11) & 0x1F) << 3, ((word >> 5) & 0x3F) << 2, (word & 0x1F) << 3, 255);
}

// Reads width x height Falcon words, row by row, from the stream's position
// into bmp (already sized). Words past the end of the file read as 0.
void DecodeFalconPixels(TQFile& f, TQBitmap& bmp, int width, int height);

ResultCode ReadFalconScreen(const std::string& path, TQFile& f, TQBitmap& bmp);  // XGA
ResultCode ReadFalconGod(const std::string& path, TQFile& f, TQBitmap& bmp);     // GOD
ResultCode ReadFalconFtc(const std::string& path, TQFile& f, TQBitmap& bmp);     // FTC

}  // namespace lumeno
