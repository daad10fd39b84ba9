/*
 * Draws packed one-bit rows into a bitmap, and reorders character cells in memory into rows the
 * same loop can draw.
 */
#include "read/mono/OneBitRows.h"

#include <algorithm>
#include <vector>

namespace lumeno {

void DrawOneBitRows(TQFile& f, const OneBitRows& rows, TQBitmap& bmp) {
  const int repeat = std::max(rows.Repeat, 1);
  bmp.SetSize(rows.Width, rows.Height * repeat);
  // No more of a row than the picture shows is ever drawn.
  const int64_t drawn = std::min<int64_t>(rows.BytesPerRow, PaddedBytes(rows.Width));
  // Width 100 with 12 stored bytes gives 96 pixels; the last 4 are never set.
  const int pixels = int(std::min<int64_t>(rows.Width, drawn * 8));
  std::vector<uint8_t> row(size_t(std::max<int64_t>(drawn, 0)));
  for (int y = 0; y < rows.Height; ++y) {
    // The buffer is reused, so bytes a short read leaves untouched must not show the row above.
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.Seek(rows.Start + int64_t(y) * rows.BytesPerRow);
    f.ReadBlock(row.data(), int(row.size()));
    for (int x = 0; x < pixels; ++x) {
      const int shift = rows.LeastSignificantFirst ? x % 8 : 7 - x % 8;
      const uint32_t pixel = (row[size_t(x / 8)] >> shift) & 1 ? rows.Set : rows.Clear;
      for (int r = 0; r < repeat; ++r) bmp.SetPixel(x, y * repeat + r, pixel);
    }
  }
}

ByteArr CellsToRows(const ByteArr& cells, int bytesPerRow, int height) {
  ByteArr rows(size_t(bytesPerRow) * size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int c = 0; c < bytesPerRow; ++c) {
      // With 32 bytes per row, y = 10 and c = 3 give (1 * 32 + 3) * 8 + 2 = 282.
      const size_t at = (size_t(y / 8) * size_t(bytesPerRow) + size_t(c)) * 8 + size_t(y % 8);
      if (at < cells.size()) rows[size_t(y) * size_t(bytesPerRow) + size_t(c)] = cells[at];
    }
  return rows;
}


}  // namespace lumeno
