// Maki-chan graphics (MAG, MAX, MKI): the packed picture format that MSX,
// PC-88, PC-98 and X68000 artists shared. A signature line and a comment
// ended by 0x1A, then a 32-byte header, the palette and three streams: flag A
// (one bit per 4-byte group of a row: does the group's flag byte change?),
// flag B (the changes, XORed into the flags kept from the row above) and the
// pixel bytes that no copy could stand for.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// "MAKI02" and two spaces: the format these readers decode.
bool SniffMag(std::span<const uint8_t> head);

ResultCode ReadMag(const std::string& path, TQFile& f, TQBitmap& bmp);  // MAG MKI
// MAX is also XL-Paint MAX's name (Atari 8-bit): the signature tells them
// apart, and a file without it is read as XL-Paint MAX.
ResultCode ReadMaxPicture(const std::string& path, TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
