// The console texture image: tag 0x10 and version 0, 32-bit flags, an
// optional colour look-up table block, then the pixel block. The flags' low
// three bits give the pixel mode (0: 4-bit indices, 1: 8-bit indices,
// 2: 16-bit colour, 3: 24-bit colour), bit 3 says a look-up table block is
// present. Each block is a 32-bit length (its 12-byte header included), a
// position in video memory, and a width in 16-bit units and a height.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ImageBuffer.h"
#include "read/shared/PackedColours.h"
#include "read/workstation/WorkstationFormats.h"

namespace lumeno {

namespace {

constexpr int BlockHeader = 12;

enum Mode { Indexed4 = 0, Indexed8 = 1, Direct16 = 2, Direct24 = 3 };

// Pixels across a row of the given number of 16-bit units. Modes beyond the
// four (mixed pictures) are read as 16-bit colour.
int64_t PixelsAcross(int mode, int64_t units) {
  switch (mode) {
    case Indexed4: return units * 4;
    case Indexed8: return units * 2;
    case Direct24: return units * 2 / 3;
    default: return units;
  }
}

}  // namespace

ResultCode ReadConsoleTexture(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadByte() != 0x10) return ResultCantOpen;
  if (f.ReadByte() != 0) return ResultSubformat;
  f.ReadWord();
  const uint32_t flags = f.ReadDWord();
  const int mode = int(flags & 7);  // the bits above are not used
  const bool indexed = mode == Indexed4 || mode == Indexed8;

  // Without a table of their own, indices read as gray levels.
  std::vector<uint32_t> table;
  if (mode == Indexed4)
    for (int i = 0; i < 16; ++i) table.push_back(PackARGB(17 * i, 17 * i, 17 * i, 255));
  else
    for (int i = 0; i < 256; ++i) table.push_back(PackARGB(i, i, i, 255));

  int64_t pixelBlock = 8;
  if (flags & 8) {
    const int64_t length = f.ReadDWord();
    f.ReadWord();  // x
    f.ReadWord();  // y
    const int colours = f.ReadWord();
    f.ReadWord();  // number of tables; pictures use the first
    if (indexed) {
      const int used = std::min(colours, int(table.size()));
      std::fill(table.begin(), table.end(), PackARGB(0, 0, 0, 255));
      for (int i = 0; i < used; ++i) table[size_t(i)] = LowRed555(f.ReadWord(), 255);
    }
    // The table's own length finds the pixel block; a length too small for
    // its header would point back into it.
    pixelBlock += std::max<int64_t>(length, BlockHeader);
  }

  // The pixel block's length is not trusted: some writers leave a wrong
  // value there, and width and height say how much follows.
  f.Seek(pixelBlock + 8);
  const int64_t units = f.ReadWord();
  const int64_t height = f.ReadWord();
  const int64_t width = PixelsAcross(mode, units);
  const int64_t rowBytes = units * 2;
  const int64_t dataStart = pixelBlock + BlockHeader;
  if (const ResultCode code = CheckHeaderPicture(width, height, rowBytes * height, f.Size() - dataStart);
      code != ResultOk)
    return code;

  bmp.SetSize(int(width), int(height));
  f.Seek(dataStart);
  const ByteArr data = f.ReadBytes(int(rowBytes * height));
  for (int y = 0; y < int(height); ++y) {
    const uint8_t* row = data.data() + size_t(y) * size_t(rowBytes);
    for (int x = 0; x < int(width); ++x) {
      uint32_t pixel;
      switch (mode) {
        case Indexed4: pixel = table[GetBits(row[x / 2], (x & 1) * 4, 4)]; break;
        case Indexed8: pixel = table[row[x]]; break;
        case Direct24: pixel = PackARGB(row[3 * x], row[3 * x + 1], row[3 * x + 2], 255); break;
        default: pixel = LowRed555(uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8, 255); break;
      }
      bmp.SetPixel(x, y, pixel);
    }
  }
  return ResultOk;
}

}  // namespace lumeno
