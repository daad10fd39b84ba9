#include "read/c64/C64Picture.h"

namespace lumeno {

namespace {

// Colour index that bit pair 0..3 stands for in the given cell.
int MulticolorIndex(const TC64Picture& p, int pair, int cell) {
  switch (pair) {
    case 0: return p.Background & 15;
    case 1: return p.Screen[size_t(cell)] >> 4;
    case 2: return p.Screen[size_t(cell)] & 15;
    default: return p.ColorRam[size_t(cell)] & 15;
  }
}

}  // namespace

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

}  // namespace lumeno
