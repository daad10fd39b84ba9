#include "read/c64/C64Picture.h"

#include <algorithm>

namespace lumeno {

namespace {

// The published measurements of the chip's colours, in index order: black,
// white, red, cyan, purple, green, blue, yellow, orange, brown, light red,
// dark grey, grey, light green, light blue, light grey.

// Pepto's PAL measurement (2001), the long-time reference.
constexpr std::array<TRGB, 16> PeptoPalette = {{
    {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x68, 0x37, 0x2B}, {0x70, 0xA4, 0xB2},
    {0x6F, 0x3D, 0x86}, {0x58, 0x8D, 0x43}, {0x35, 0x28, 0x79}, {0xB8, 0xC7, 0x6F},
    {0x6F, 0x4F, 0x25}, {0x43, 0x39, 0x00}, {0x9A, 0x67, 0x59}, {0x44, 0x44, 0x44},
    {0x6C, 0x6C, 0x6C}, {0x9A, 0xD2, 0x84}, {0x6C, 0x5E, 0xB5}, {0x95, 0x95, 0x95},
}};

// Colodore: the revised measurement (2017) at its default brightness,
// contrast and saturation; brighter and more saturated than Pepto's.
constexpr std::array<TRGB, 16> ColodorePalette = {{
    {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x81, 0x33, 0x38}, {0x75, 0xCE, 0xC8},
    {0x8E, 0x3C, 0x97}, {0x56, 0xAC, 0x4D}, {0x2E, 0x2C, 0x9B}, {0xED, 0xF1, 0x71},
    {0x8E, 0x50, 0x29}, {0x55, 0x38, 0x00}, {0xC4, 0x6C, 0x71}, {0x4A, 0x4A, 0x4A},
    {0x7B, 0x7B, 0x7B}, {0xA9, 0xFF, 0x9F}, {0x70, 0x6D, 0xEB}, {0xB2, 0xB2, 0xB2},
}};

// The Frodo emulator's palette: the saturated colours of 1990s emulators.
constexpr std::array<TRGB, 16> FrodoPalette = {{
    {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x99, 0x00, 0x00}, {0x00, 0xFF, 0xCC},
    {0xCC, 0x00, 0xCC}, {0x44, 0xCC, 0x44}, {0x11, 0x00, 0x99}, {0xFF, 0xFF, 0x00},
    {0xAA, 0x55, 0x00}, {0x66, 0x33, 0x00}, {0xFF, 0x66, 0x66}, {0x40, 0x40, 0x40},
    {0x80, 0x80, 0x80}, {0x66, 0xFF, 0x66}, {0x77, 0x77, 0xFF}, {0xC0, 0xC0, 0xC0},
}};

// Colour index that bit pair 0..3 stands for in the given cell.
int MulticolorIndex(const TC64Picture& p, int pair, int cell) {
  // Both calls mask the pair with 3, so the default case means pair 3.
  switch (pair) {
    case 0: return p.Background & 15;
    case 1: return p.Screen[size_t(cell)] >> 4;
    case 2: return p.Screen[size_t(cell)] & 15;
    default: return p.ColorRam[size_t(cell)] & 15;
  }
}

}  // namespace

const std::array<TRGB, 16>& C64PaletteOf(C64PaletteChoice choice) {
  switch (choice) {
    case C64PaletteChoice::Pepto: return PeptoPalette;
    case C64PaletteChoice::Colodore: return ColodorePalette;
    case C64PaletteChoice::Frodo: return FrodoPalette;
    default: return C64Palette;
  }
}

void ApplyC64Palette(TQBitmap& picture, C64PaletteChoice choice) {
  const std::array<TRGB, 16>& chosen = C64PaletteOf(choice);
  if (&chosen == &C64Palette) return;
  // The default palette's 16 colours are distinct, so each pixel names its
  // index unambiguously.
  std::array<uint32_t, 16> from{}, to{};
  for (size_t i = 0; i < 16; ++i) {
    from[i] = C64Color(int(i));
    to[i] = PackARGB(chosen[i].R, chosen[i].G, chosen[i].B, 255);
  }
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      const uint32_t p = picture.GetPixel(x, y);
      const auto at = std::find(from.begin(), from.end(), p);
      if (at != from.end()) picture.SetPixel(x, y, to[size_t(at - from.begin())]);
    }
}

// Both renderers fill the buffer row by row, the order in which its pixels
// lie in memory.
void RenderC64Hires(const TC64Picture& picture, TQBitmap& target) {
  target.SetSize(C64Width, C64Height);
  for (int y = 0; y < C64Height; ++y) {
    uint32_t* row = target.Row(y);
    for (int cx = 0; cx < 40; ++cx) {
      const uint8_t bits = picture.Bitmap[size_t(C64BitmapIndex(y, cx))];
      const uint8_t screen = picture.Screen[size_t(C64CellIndex(y, cx))];
      for (int k = 0; k < 8; ++k) row[cx * 8 + k] = C64Color((bits >> (7 - k)) & 1 ? screen >> 4 : screen & 15);
    }
  }
}

void RenderC64Multicolor(const TC64Picture& first, const TC64Picture& second, bool interlace,
                         TQBitmap& target) {
  target.SetSize(C64Width, C64Height);
  const TC64Picture& right = interlace ? second : first;
  for (int y = 0; y < C64Height; ++y) {
    uint32_t* row = target.Row(y);
    for (int cx = 0; cx < 40; ++cx) {
      const int byte = C64BitmapIndex(y, cx);
      const int cell = C64CellIndex(y, cx);
      for (int j = 0; j < 4; ++j) {
        const int x = cx * 8 + 2 * j;
        const int shift = 6 - 2 * j;
        row[x] = C64Color(MulticolorIndex(first, (first.Bitmap[size_t(byte)] >> shift) & 3, cell));
        row[x + 1] = C64Color(MulticolorIndex(right, (right.Bitmap[size_t(byte)] >> shift) & 3, cell));
      }
    }
  }
}

void RenderC64Fli(const TC64FliPicture& picture, bool multicolor, TQBitmap& target, int top,
                  int rows) {
  for (int y = 0; y < rows && y < C64Height; ++y) {
    uint32_t* row = target.Row(top + y);
    const auto& screen = picture.Screens[size_t(y % C64FliBanks)];
    const int background = picture.Background[size_t(y)] & 15;
    for (int cx = 0; cx < 40; ++cx) {
      const uint8_t bits = picture.Bitmap[size_t(C64BitmapIndex(y, cx))];
      const int cell = C64CellIndex(y, cx);
      const uint8_t colours = screen[size_t(cell)];
      for (int k = 0; k < 8; ++k) {
        int index;
        if (multicolor) {
          const int pair = (bits >> (6 - 2 * (k / 2))) & 3;
          index = pair == 0   ? background
                  : pair == 1 ? colours >> 4
                  : pair == 2 ? colours & 15
                              : picture.ColorRam[size_t(cell)] & 15;
        } else {
          index = (bits >> (7 - k)) & 1 ? colours >> 4 : colours & 15;
        }
        row[cx * 8 + k] = C64Color(index);
      }
    }
    std::fill_n(row, C64FliBugWidth, C64Color(background));
  }
}

}  // namespace lumeno
