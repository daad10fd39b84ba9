// Readers of MSX picture files. Most are images of the video RAM saved with
// the machine's binary save command: the identifier byte 0xFE, the start,
// end and execution addresses (little-endian words), then the RAM from
// address 0, so address a sits at file offset 7 + a. The bitmap screens that
// differ only in numbers are rows of one table walked by one decoder; the
// screens with a colour model of their own (pattern tables, fixed 8-bit
// colour, YJK) and the palette swatches have small readers beside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// The bitmap screens with a palette, one per table row.
enum class MsxScreen : uint8_t {
  SC5,  // screen 5, palette inside the file
  SR5,  // screen 5, palette from .pl5
  GL5,  // 4-bit picture with a width/height header, palette from .pl5
  SC6,  // screen 6, interlace page from .S16
  GL6,  // 2-bit picture with a width/height header, palette from .PL6
  SC7,  // screen 7, interlace page from .S17
  GL7,  // 4-bit picture with a width/height header, rows unpadded, palette from .PL7
  Count
};

ResultCode ReadMsxScreenFormat(MsxScreen screen, const std::string& path, TQFile& f, TQBitmap& bmp);

template <MsxScreen Screen>
ResultCode ReadMsxScreen(const std::string& path, TQFile& f, TQBitmap& bmp) {
  return ReadMsxScreenFormat(Screen, path, f, bmp);
}

ResultCode ReadMsxScreen2(const std::string& path, TQFile& f, TQBitmap& bmp);        // SC2
ResultCode ReadMsxScreen4(const std::string& path, TQFile& f, TQBitmap& bmp);        // SC4
ResultCode ReadMsxGl8(const std::string& path, TQFile& f, TQBitmap& bmp);            // GL8 SH8
ResultCode ReadMsxScreen3(const std::string& path, TQFile& f, TQBitmap& bmp);        // SC3
ResultCode ReadMsxScreen8(const std::string& path, TQFile& f, TQBitmap& bmp);        // SC8 SR8 GE8
ResultCode ReadMsxScreen12(const std::string& path, TQFile& f, TQBitmap& bmp);       // SCC SRS
ResultCode ReadMsxScreen10(const std::string& path, TQFile& f, TQBitmap& bmp);       // SCA
ResultCode ReadMsxPaletteSwatches(const std::string& path, TQFile& f, TQBitmap& bmp);  // PL5 PL7 PL8

// A screen 4 save: the binary-save identifier and an end address that
// reaches the end of the colour table. Every MSX screen saves with that
// header, so it tells a screen 4 file from no other screen: the reader's own
// check, not a signature to know a misnamed file by.
bool SniffMsxScreen4(std::span<const uint8_t> head);

}  // namespace lumeno
