// SGX sprite sheets: a sequence of picture blocks laid out in rows. Each
// block starts with a type byte:
//   255      row marker (2 more bytes): the next block starts a new row
//   0        end of the sheet (2 more bytes); the end of the file ends it too
//   64       extended block: mode (0: 2 bits a pixel, 5: 4 bits), a word not
//            used, width and height words, then the rows
//   other    compact block: width and height bytes, then the rows, four
//            pixels a byte with the low bit and the high bit of each pixel
//            in the two nibbles
// The blocks of a row stand side by side from the left edge; a row starts
// below the tallest block of the row above. The sheet is as wide as its
// widest row; what no block covers stays transparent.
#include <algorithm>
#include <array>

#include "core/Common.h"
#include "read/eightbit/EightBitFormats.h"

namespace lumeno {

namespace {

constexpr std::array<uint32_t, 16> Colors16 = {
    0xFFF0F080u, 0xFF000000u, 0xFFF08000u, 0xFF800000u, 0xFF00F0F0u, 0xFF000080u,
    0xFF8080F0u, 0xFF0000F0u, 0xFFF0F0F0u, 0xFF008000u, 0xFF00F000u, 0xFFF000F0u,
    0xFFF0F000u, 0xFF808080u, 0xFFF08080u, 0xFFF00000u};
constexpr std::array<uint32_t, 4> Colors4 = {0xFFFFFFFFu, 0xFF000000u, 0xFFAAAAAAu, 0xFF555555u};

enum class Packing : uint8_t {
  Nibbles,  // two 4-bit pixels a byte, high nibble left, 16 colours
  Pairs,    // four 2-bit pixels a byte, bits 7-6 left, 4 colours
  Split,    // four pixels a byte: pixel i has bit 7 - i as its low bit and
            // bit 3 - i as its high bit, 4 colours
};

struct Block {
  Packing How;
  int Width, Height;
  int64_t Data;  // offset of the first row
  int64_t X, Y;  // place on the sheet
};

int64_t RowBytesOf(Packing how, int width) {
  return how == Packing::Nibbles ? (int64_t(width) + 1) / 2 : (int64_t(width) + 3) / 4;
}

uint32_t PixelOf(const Block& block, const ByteArr& row, int x) {
  switch (block.How) {
    case Packing::Nibbles:
      return Colors16[GetBits(row[size_t(x / 2)], x % 2 == 0 ? 4 : 0, 4)];
    case Packing::Pairs:
      return Colors4[GetBits(row[size_t(x / 4)], 6 - 2 * (x % 4), 2)];
    case Packing::Split: {
      const uint8_t b = row[size_t(x / 4)];
      return Colors4[GetBits(b, 7 - x % 4, 1) | (GetBits(b, 3 - x % 4, 1) << 1)];
    }
  }
  return 0;
}

// Walks the blocks in file order and hands each, placed on the sheet, to
// visit. Returns 0, or the code of a block the file cannot hold; size gets
// the sheet's width and height.
template <class Visit>
ResultCode WalkBlocks(TQFile& f, int64_t& sheetWidth, int64_t& sheetHeight, Visit visit) {
  constexpr uint8_t RowMarker = 255, EndMarker = 0, Extended = 64;
  // The cursor: the next block's place, the top and the height of the row
  // being filled, whether that row holds a block yet, and whether a marker
  // has asked for a new row.
  int64_t x = 0, rowTop = 0, rowHeight = 0, width = 0;
  bool rowUsed = false, newRow = false;

  f.Seek(0);
  while (!f.Eof()) {
    const uint8_t type = f.ReadByte();
    if (type == EndMarker) break;
    if (type == RowMarker) {
      f.Seek(f.Position() + 2);
      newRow = true;
      continue;
    }
    Block block{};
    if (type == Extended) {
      const uint8_t mode = f.ReadByte();
      if (mode != 0 && mode != 5) return ResultCantOpen;
      block.How = mode == 5 ? Packing::Nibbles : Packing::Pairs;
      f.ReadWord();
      block.Width = f.ReadWord();
      block.Height = f.ReadWord();
    } else {
      block.How = Packing::Split;
      block.Width = f.ReadByte();
      block.Height = f.ReadByte();
    }
    block.Data = f.Position();
    const int64_t dataBytes = RowBytesOf(block.How, block.Width) * block.Height;
    if (const ResultCode code =
            CheckPictureData(block.Width, block.Height, dataBytes, f.Size() - block.Data);
        code != ResultOk)
      return code;

    if (newRow && rowUsed) {
      rowTop += rowHeight;
      x = 0;
      rowHeight = 0;
    }
    newRow = false;
    rowUsed = true;
    block.X = x;
    block.Y = rowTop;
    x += block.Width;
    rowHeight = std::max<int64_t>(rowHeight, block.Height);
    width = std::max(width, x);
    // Past the memory guard already: no need to read further.
    if (const ResultCode code = CheckPictureSize(width, rowTop + rowHeight); code != ResultOk)
      return code;

    visit(block);
    f.Seek(block.Data + dataBytes);
  }
  sheetWidth = width;
  sheetHeight = rowTop + rowHeight;
  return ResultOk;
}

}  // namespace

ResultCode ReadSpriteSheet(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  // Measured first, so that no block needs a buffer of its own.
  int64_t width = 0, height = 0;
  if (const ResultCode code = WalkBlocks(f, width, height, [](const Block&) {}); code != ResultOk)
    return code;
  // A sheet without a block of any size has nothing to show.
  if (width < 1 || height < 1) return ResultCantOpen;

  bmp.SetSize(int(width), int(height));
  return WalkBlocks(f, width, height, [&](const Block& block) {
    const int64_t rowBytes = RowBytesOf(block.How, block.Width);
    f.Seek(block.Data);
    for (int y = 0; y < block.Height; ++y) {
      const ByteArr row = f.ReadBytes(int(rowBytes));
      for (int bx = 0; bx < block.Width; ++bx)
        bmp.SetPixel(int(block.X + bx), int(block.Y + y), PixelOf(block, row, bx));
    }
  });
}

}  // namespace lumeno
