// Readers of small formats of further 8-bit machines and tools: the SAM
// Coupé's mode 4 screen, a block-structured sprite sheet, a 4/8-bit picture
// with a 15-bit palette, and a palette file shown as colour swatches.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadSamMode4(const std::string& path, TQFile& f, TQBitmap& bmp);        // SS4 SCS4
ResultCode ReadSpriteSheet(const std::string& path, TQFile& f, TQBitmap& bmp);     // SGX
ResultCode ReadSxgPicture(const std::string& path, TQFile& f, TQBitmap& bmp);             // SXG
ResultCode ReadPaletteSwatches(const std::string& path, TQFile& f, TQBitmap& bmp); // PAL

// A SAM Coupé palette byte as a pixel with alpha 255: bits 0, 1, 2 add 73 to
// blue, red, green, bits 4, 5, 6 add 146, bit 3 adds 36 to all three. Bit 7
// is not part of a colour.
uint32_t SamColor(uint8_t value);

}  // namespace lumeno
