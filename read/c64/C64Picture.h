// The Commodore 64 bitmap screen: the picture record that every C64 format
// reader fills (and every C64 writer builds), the machine's 16-colour palette
// and the two renderers that turn a record into a 320 x 200 TQBitmap.
//
// The VIC-II chip shows a bitmap of 40 x 25 character cells, each 8 x 8
// pixels. The colours of a cell come from the screen matrix (one byte per
// cell, two colours in its nibbles), in multicolour mode also from the colour
// RAM (one nibble per cell) and one background colour for the whole screen.
#pragma once

#include <array>
#include <cstdint>

#include "core/Common.h"
#include "core/ImageBuffer.h"
#include "read/ReadOptions.h"

namespace lumeno {

constexpr int C64Width = 320;
constexpr int C64Height = 200;
constexpr int C64BitmapSize = 8000;  // 40 x 25 cells of 8 bytes
constexpr int C64CellCount = 1000;   // 40 x 25 cells

// A copy of the C64's bitmap video memory.
struct TC64Picture {
  // Background colour index; only its low nibble counts (multicolour only).
  uint8_t Background = 0;
  // Cell after cell in rows of cells; inside a cell one byte per pixel row,
  // most significant bit leftmost.
  std::array<uint8_t, C64BitmapSize> Bitmap{};
  // One byte per cell, 40 per row: high nibble and low nibble are colours.
  std::array<uint8_t, C64CellCount> Screen{};
  // One byte per cell; only its low nibble counts (multicolour only).
  std::array<uint8_t, C64CellCount> ColorRam{};
};
static_assert(sizeof(TC64Picture) == 1 + C64BitmapSize + 2 * C64CellCount,
              "the record is the bare bytes of the video memory");

// Index into Bitmap of the byte holding pixel row y (0..199) of cell column
// cx (0..39).
constexpr int C64BitmapIndex(int y, int cx) { return (y / 8) * 320 + cx * 8 + (y % 8); }
// Index into Screen and ColorRam of the cell holding pixel row y, column cx.
constexpr int C64CellIndex(int y, int cx) { return (y / 8) * 40 + cx; }

// The 16 colours of the machine, red, green, blue.
inline constexpr std::array<TRGB, 16> C64Palette = {{
    {0, 0, 0},       {255, 255, 255}, {137, 64, 64},   {122, 191, 199},
    {138, 70, 174},  {104, 169, 65},  {62, 49, 162},   {208, 220, 113},
    {144, 95, 37},   {92, 71, 0},     {187, 118, 109}, {85, 85, 85},
    {128, 128, 128}, {172, 234, 136}, {124, 112, 218}, {171, 171, 171},
}};

// The opaque pixel of a palette index; only the low nibble of index counts.
constexpr uint32_t C64Color(int index) {
  const TRGB& c = C64Palette[size_t(index & 15)];
  return PackARGB(c.R, c.G, c.B, 255);
}

// The 16 colours of a palette choice; Default gives C64Palette.
const std::array<TRGB, 16>& C64PaletteOf(C64PaletteChoice choice);

// Repaints a picture rendered in C64Palette in the colours of choice: each of
// the 16 colours becomes the same entry of the chosen palette. Pixels of
// other colours stay as they are; nothing else of the picture changes.
void ApplyC64Palette(TQBitmap& picture, C64PaletteChoice choice);

// Two colours per cell: a set bitmap bit takes the screen byte's high
// nibble, a clear bit its low nibble. Reads Bitmap and Screen only. The
// target becomes 320 x 200 and every pixel is written.
void RenderC64Hires(const TC64Picture& picture, TQBitmap& target);

// Four colours per cell with double-wide pixels: bit pair 0 is the
// background, 1 the screen's high nibble, 2 its low nibble, 3 the colour RAM.
// With interlace the two pictures alternate column by column: the left half
// of each double-wide pixel comes from first, the right half from second
// (which is not read otherwise; pass first again). The target becomes
// 320 x 200 and every pixel is written.
void RenderC64Multicolor(const TC64Picture& first, const TC64Picture& second, bool interlace,
                         TQBitmap& target);

// FLI ("flexible line interpretation"): the program makes the chip fetch a
// new screen matrix on every raster line, so pixel row y takes its cell
// colours from screen bank y mod 8; the bitmap and the colour RAM are shared.
// Some programs also change the background colour on every line.
constexpr int C64FliBanks = 8;
// The leftmost three character columns, which the chip cannot colour while
// it fetches the new matrix (the "FLI bug"): shown in the row's background.
constexpr int C64FliBugWidth = 24;

struct TC64FliPicture {
  // Background colour index of each pixel row; only its low nibble counts.
  std::array<uint8_t, C64Height> Background{};
  std::array<uint8_t, C64BitmapSize> Bitmap{};
  // Bank k colours the pixel rows y with y mod 8 = k; cells as in Screen.
  std::array<std::array<uint8_t, C64CellCount>, C64FliBanks> Screens{};
  // Multicolour only.
  std::array<uint8_t, C64CellCount> ColorRam{};
};

// Draws pixel rows 0..rows-1 of an FLI picture into target rows top..top +
// rows - 1, 320 pixels wide, multicolour (bit pairs as RenderC64Multicolor)
// or hires (bits as RenderC64Hires), each row through its own screen bank.
// Columns 0..23 show the row's background colour. The target must already
// be at least 320 x (top + rows).
void RenderC64Fli(const TC64FliPicture& picture, bool multicolor, TQBitmap& target, int top = 0,
                  int rows = C64Height);

}  // namespace lumeno
