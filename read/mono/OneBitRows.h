// The decoder that every one-bit picture format of the program shares: rows
// of packed bits, one after the other from the top, eight pixels a byte.
// A format says where the rows start, how long a stored row is, in which
// order the bits of a byte run and which colour a clear and a set bit show.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"

namespace lumeno {

constexpr uint32_t MonoWhite = 0xFFFFFFFF;
constexpr uint32_t MonoBlack = 0xFF000000;
// The backlight green of the phone logo formats.
constexpr uint32_t MonoPhoneGreen = 0xFF66CC66;
constexpr uint32_t MonoLightGray = 0xFFCCCCCC;

struct OneBitRows {
  int64_t Start = 0;        // offset of the first row in the stream
  int Width = 0, Height = 0;  // Height counts stored rows
  int64_t BytesPerRow = 0;  // a row shorter than Width / 8 leaves its last pixels undrawn
  uint32_t Clear = MonoWhite, Set = MonoBlack;
  bool LeastSignificantFirst = false;  // bit 0 is the leftmost pixel of a byte
  int Repeat = 1;           // each stored row is drawn on this many picture rows
};

// Bytes per row of a width: whole bytes only, the last pixels not stored.
constexpr int64_t WholeBytes(int64_t width) { return width / 8; }
// Bytes per row of a width: the last byte holds the leftover pixels.
constexpr int64_t PaddedBytes(int64_t width) { return (width + 7) / 8; }

// Sizes bmp to Width x Height * Repeat and draws the rows. Bytes past the end
// of the stream read as 0, so a file cut short shows its missing rows in the
// clear colour. The caller has checked the size against the memory guard.
void DrawOneBitRows(TQFile& f, const OneBitRows& rows, TQBitmap& bmp);


// Character cells of 8 x 8 pixels in reading order, eight bytes each with
// the top line first, rearranged into rows of bytesPerRow bytes (one byte
// per cell column). Bytes the cells do not hold are 0.
ByteArr CellsToRows(const ByteArr& cells, int bytesPerRow, int height);


}  // namespace lumeno
