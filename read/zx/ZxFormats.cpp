#include "read/zx/ZxFormats.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "read/cpc/CpcFormats.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

constexpr int ScreenWidth = 256;
constexpr int ScreenHeight = 192;
constexpr int RowBytes = ScreenWidth / 8;
constexpr int32_t BitmapBytes = RowBytes * ScreenHeight;   // 6144
constexpr int32_t CellAttributeBytes = RowBytes * 24;      // 768
constexpr int32_t ScreenBytes = BitmapBytes + CellAttributeBytes;  // 6912
constexpr int32_t UlaPlusBytes = 64;

// Where the bytes of pixel row y stand in the bitmap.
enum class BitmapOrder : uint8_t {
  Interleaved,  // the ULA's order: thirds, then line within cell, then cell row
  Linear,       // row y at 32 y
  Checker,      // no bitmap: ink and paper alternate pixel by pixel
  Blank,        // no bitmap read: drawn by the twist
};

// Which attribute byte colours the 8 pixels of byte column j in row y.
enum class AttributeOrder : uint8_t {
  None,          // no attributes: set bits white, clear bits black
  Cells,         // one per 8 x 8 cell, row-major
  AsBitmap,      // one per bitmap byte, in the bitmap's interleaved order
  Lines,         // one per bitmap byte, row y at 32 y
  LinePairs,     // one per 8 x 2 block, rows y and y + 1 at 32 (y / 2)
};

enum class Twist : uint8_t {
  None,
  HiRes,      // two bitmaps interleaved byte by byte, two colours
  Border,     // the screen inside border runs
  Cells,      // a header, then 8 x 8 cells with their attribute
};

struct Layout {
  ZxFormat Format;
  int32_t Size;  // the file's exact size; 0 when a header gives it
  BitmapOrder Bitmap;
  AttributeOrder Attributes;
  int32_t AttributeOffset;
  int32_t PaletteOffset;  // the ULAplus palette, or -1
  int32_t SecondFrame;    // offset of a second screen shown in turn, or 0
  Twist How = Twist::None;
};

using F = ZxFormat;
using B = BitmapOrder;
using A = AttributeOrder;

// clang-format off
constexpr std::array<Layout, size_t(ZxFormat::Count)> Layouts = {{
  // format                  size   bitmap          attributes     at      palette  frame 2
  {F::Bitmap,                6144,  B::Interleaved, A::None,       0,      -1,      0},
  {F::Screen,                6912,  B::Interleaved, A::Cells,      6144,   -1,      0},
  // The byte after the screen is the border colour; the picture has none.
  {F::ScreenWithBorder,      6913,  B::Interleaved, A::Cells,      6144,   -1,      0},
  {F::UlaPlus,               6976,  B::Interleaved, A::Cells,      6144,   6912,    0},
  {F::TimexHiColour,         12288, B::Interleaved, A::AsBitmap,   6144,   -1,      0},
  {F::TimexHiColourPlus,     12352, B::Interleaved, A::AsBitmap,   6144,   12288,   0},
  {F::TimexHiRes,            12289, B::Blank,       A::None,       0,      -1,      0,    Twist::HiRes},
  {F::Gigascreen,            13824, B::Interleaved, A::Cells,      6144,   -1,      6912},
  {F::Multicolour,           12288, B::Interleaved, A::Lines,      6144,   -1,      0},
  {F::LinearMulticolour,     12288, B::Linear,      A::Lines,      6144,   -1,      0},
  {F::Ifl,                   9216,  B::Interleaved, A::LinePairs,  6144,   -1,      0},
  {F::BorderScreen,          11136, B::Interleaved, A::Cells,      6144,   -1,      0,    Twist::Border},
  {F::Attributes,            768,   B::Checker,     A::Cells,      0,      -1,      0},
  {F::CharacterCells,        0,     B::Blank,       A::None,       0,      -1,      0,    Twist::Cells},
}};
// clang-format on

static_assert(RowsFollowTheEnum(Layouts, &decltype(Layouts)::value_type::Format),
              "Layouts must list the formats in ZxFormat's order");

// Offset of pixel row y (0..191) in the interleaved bitmap: the screen is
// three thirds of 2048 bytes; inside a third, the first lines of its 8 cell
// rows come first, then their second lines, and so on.
constexpr int InterleavedRow(int y) { return ((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2); }

static_assert(InterleavedRow(1) == 256 && InterleavedRow(8) == 32 && InterleavedRow(64) == 2048);

// An attribute's two colours: ink for set bits, paper for clear ones.
struct Pen {
  uint32_t Ink, Paper;
};

// The 64 colours of a ULAplus palette: G3 R3 B2 per byte. The two bits of
// blue become three by repeating the top bit's meaning at the bottom (any
// blue at all sets the lowest bit), so full blue reaches the 7 of red and
// green; three bits become eight by repeating them.
class UlaPlusPalette {
 public:
  explicit UlaPlusPalette(const uint8_t* bytes) {
    auto level = [](int v) { return (v << 5) | (v << 2) | (v >> 1); };
    for (int i = 0; i < UlaPlusBytes; ++i) {
      const int g = bytes[i] >> 5, r = (bytes[i] >> 2) & 7, b2 = bytes[i] & 3;
      const int b = (b2 << 1) | (b2 != 0 ? 1 : 0);
      Colours[size_t(i)] = PackARGB(level(r), level(g), level(b), 255);
    }
  }
  // The attribute's flash and bright bits choose one of four groups of 16:
  // 8 inks, then 8 papers.
  Pen PenOf(uint8_t attribute) const {
    const int group = ((attribute >> 7) * 2 + ((attribute >> 6) & 1)) * 16;
    return {Colours[size_t(group + (attribute & 7))], Colours[size_t(group + 8 + ((attribute >> 3) & 7))]};
  }

 private:
  std::array<uint32_t, UlaPlusBytes> Colours{};
};

// A still picture shows the first phase of flashing cells: ink on set bits,
// as the cells look between swaps.
Pen StandardPen(uint8_t attribute) {
  const bool bright = (attribute & 0x40) != 0;
  return {ZxColour(attribute & 7, bright), ZxColour((attribute >> 3) & 7, bright)};
}

// One screen of a layout, over the file's bytes from base on.
class ScreenView {
 public:
  ScreenView(const Layout& layout, const std::vector<uint8_t>& bytes, size_t base)
      : L(layout), Bytes(bytes), Base(base) {
    if (layout.PaletteOffset >= 0) Palette.emplace(bytes.data() + layout.PaletteOffset);
  }

  uint8_t BitmapByte(int j, int y) const {
    return At(size_t(L.Bitmap == BitmapOrder::Linear ? y * RowBytes : InterleavedRow(y)) + size_t(j));
  }

  Pen PenAt(int j, int y) const {
    const uint8_t a = Attribute(j, y);
    if (L.Attributes == AttributeOrder::None) return {ZxColour(7, false), ZxColour(0, false)};
    return Palette ? Palette->PenOf(a) : StandardPen(a);
  }

  // Draws the 256 x 192 screen with its top left corner at (left, top).
  void Draw(TQBitmap& bmp, int left, int top) const {
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int j = 0; j < RowBytes; ++j) {
        const Pen pen = PenAt(j, y);
        const uint8_t bits = L.Bitmap == BitmapOrder::Checker ? uint8_t((y & 1) ? 0xAA : 0x55) : BitmapByte(j, y);
        for (int i = 0; i < 8; ++i)
          bmp.SetPixel(left + 8 * j + i, top + y, (bits & (0x80 >> i)) ? pen.Ink : pen.Paper);
      }
    }
  }

 private:
  uint8_t At(size_t offset) const {
    const size_t at = Base + offset;
    return at < Bytes.size() ? Bytes[at] : 0;
  }

  uint8_t Attribute(int j, int y) const {
    size_t cell = 0;
    switch (L.Attributes) {
      case AttributeOrder::None: return 0;
      case AttributeOrder::Cells: cell = size_t((y / 8) * RowBytes + j); break;
      case AttributeOrder::AsBitmap: cell = size_t(InterleavedRow(y) + j); break;
      case AttributeOrder::Lines: cell = size_t(y * RowBytes + j); break;
      case AttributeOrder::LinePairs: cell = size_t((y / 2) * RowBytes + j); break;
    }
    return At(size_t(L.AttributeOffset) + cell);
  }

  const Layout& L;
  const std::vector<uint8_t>& Bytes;
  size_t Base;
  std::optional<UlaPlusPalette> Palette;
};

// Timex hi-res: the columns of bitmap A (at 0) and bitmap B (at 6144)
// alternate byte by byte, each row found by the interleave; the mode byte
// after them gives ink in bits 3-5 and paper its complement, both bright.
// The machine's pixels are half as wide as they are high.
void DrawHiRes(const std::vector<uint8_t>& bytes, TQBitmap& bmp) {
  bmp.SetSize(2 * ScreenWidth, ScreenHeight);
  bmp.AspectX = 1;
  bmp.AspectY = 2;
  const int inkNumber = (bytes[size_t(2 * BitmapBytes)] >> 3) & 7;
  const uint32_t ink = ZxColour(inkNumber, true), paper = ZxColour(7 - inkNumber, true);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int k = 0; k < 2 * RowBytes; ++k) {
      const uint8_t bits = bytes[size_t((k & 1) * BitmapBytes + InterleavedRow(y) + k / 2)];
      for (int i = 0; i < 8; ++i) bmp.SetPixel(8 * k + i, y, (bits & (0x80 >> i)) ? ink : paper);
    }
  }
}

// The border of a BSC file: 64 lines of 24 bytes above the screen, 4 bytes
// left and 4 right of each of its 192 lines, 48 lines of 24 below. Each byte
// colours two runs of 8 pixels, the left one by bits 0-2, the right by 3-5.
constexpr int BorderLeft = 64, BorderTop = 64;
void DrawBorder(const std::vector<uint8_t>& bytes, TQBitmap& bmp) {
  size_t at = ScreenBytes;
  auto runs = [&](int x, int y, int count) {
    for (int n = 0; n < count; ++n, x += 16) {
      const uint8_t b = bytes[at++];
      const uint32_t left = ZxColour(b & 7, false), right = ZxColour((b >> 3) & 7, false);
      for (int i = 0; i < 8; ++i) {
        bmp.SetPixel(x + i, y, left);
        bmp.SetPixel(x + 8 + i, y, right);
      }
    }
  };
  const int width = bmp.Width;
  for (int y = 0; y < BorderTop; ++y) runs(0, y, width / 16);
  for (int y = BorderTop; y < BorderTop + ScreenHeight; ++y) {
    runs(0, y, BorderLeft / 16);
    runs(BorderLeft + ScreenWidth, y, BorderLeft / 16);
  }
  for (int y = BorderTop + ScreenHeight; y < bmp.Height; ++y) runs(0, y, width / 16);
}

// Character cells: "chr$", the columns (byte 4), the rows (byte 5) and the
// bytes of a cell (byte 6), then the cells in reading order. A cell of 9
// bytes is 8 pixel rows and an attribute; one of 18 holds two such frames,
// shown in turn.
constexpr int CellsHeader = 7;
ResultCode DrawCells(const std::vector<uint8_t>& bytes, TQBitmap& bmp, bool blend) {
  if (bytes.size() < size_t(CellsHeader) || !SniffZxCharacterCells(bytes)) return ResultCantOpen;
  const int columns = bytes[4], rows = bytes[5], cellBytes = bytes[6];
  if (columns == 0 || rows == 0) return ResultCantOpen;
  if (cellBytes != 9 && cellBytes != 18) return ResultSubformat;
  if (bytes.size() != size_t(CellsHeader + columns * rows * cellBytes)) return ResultCantOpen;
  bmp.SetSize(8 * columns, 8 * rows);
  const bool mix = cellBytes == 18 && blend;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const uint8_t* cell = bytes.data() + CellsHeader + size_t(r * columns + c) * size_t(cellBytes);
      for (int line = 0; line < 8; ++line) {
        const Pen pen = StandardPen(cell[8]);
        const Pen other = mix ? StandardPen(cell[17]) : pen;
        for (int i = 0; i < 8; ++i) {
          const uint8_t bit = 0x80 >> i;
          uint32_t p = (cell[line] & bit) ? pen.Ink : pen.Paper;
          if (mix) p = AverageARGB(p, (cell[9 + line] & bit) ? other.Ink : other.Paper);
          bmp.SetPixel(8 * c + i, 8 * r + line, p);
        }
      }
    }
  }
  return ResultOk;
}

}  // namespace

uint32_t ZxColour(int c, bool bright) {
  const int level = bright ? 0xFF : ZxNormalLevel;
  return PackARGB((c & 2) ? level : 0, (c & 4) ? level : 0, (c & 1) ? level : 0, 255);
}

bool SniffZxCharacterCells(std::span<const uint8_t> head) {
  return head.size() >= 4 && head[0] == 'c' && head[1] == 'h' && head[2] == 'r' && head[3] == '$';
}

ResultCode ReadZxFormat(ZxFormat format, TQFile& f, TQBitmap& bmp, const TReadOptions& options) {
  if (size_t(format) >= Layouts.size()) return ResultUnsupported;
  const Layout& layout = Layouts[size_t(format)];
  if (layout.Size != 0 && f.Size() != layout.Size) return ResultCantOpen;
  // The largest fixed layout is 13824 bytes; character cells are at most
  // 7 + 255 x 255 x 18 bytes, checked against their header below before
  // anything is drawn.
  const std::vector<uint8_t>& bytes = f.Bytes();

  switch (layout.How) {
    case Twist::HiRes:
      DrawHiRes(bytes, bmp);
      return ResultOk;
    case Twist::Cells:
      return DrawCells(bytes, bmp, options.BlendInterlaced);
    case Twist::Border:
      bmp.SetSize(BorderLeft * 2 + ScreenWidth, BorderTop + ScreenHeight + 48);
      DrawBorder(bytes, bmp);
      ScreenView(layout, bytes, 0).Draw(bmp, BorderLeft, BorderTop);
      return ResultOk;
    case Twist::None:
      break;
  }

  bmp.SetSize(ScreenWidth, ScreenHeight);
  ScreenView(layout, bytes, 0).Draw(bmp, 0, 0);
  if (layout.SecondFrame != 0 && options.BlendInterlaced) {
    TQBitmap second(ScreenWidth, ScreenHeight);
    ScreenView(layout, bytes, size_t(layout.SecondFrame)).Draw(second, 0, 0);
    for (size_t i = 0; i < bmp.Pixels.size(); ++i) bmp.Pixels[i] = AverageARGB(bmp.Pixels[i], second.Pixels[i]);
  }
  return ResultOk;
}

ZxFormat ZxScreenForSize(int64_t size) {
  // 12288 is also MLT's size: as SCR it is the Timex screen.
  constexpr ZxFormat SavedAsScr[] = {F::Bitmap,        F::Screen,            F::ScreenWithBorder,
                                     F::UlaPlus,       F::TimexHiColour,     F::TimexHiColourPlus,
                                     F::TimexHiRes,    F::Gigascreen};
  for (ZxFormat format : SavedAsScr)
    if (Layouts[size_t(format)].Size == size) return format;
  return ZxFormat::Count;
}

ResultCode ReadScrBySize(const std::string& path, TQFile& f, TQBitmap& bmp) {
  const ZxFormat zx = ZxScreenForSize(f.Size());
  if (zx != ZxFormat::Count) return ReadZxFormat(zx, f, bmp, CurrentReadOptions());
  // Amstrad CPC screens: 16384 bytes, 16336 (without the unshown tail),
  // 16384 behind a 128-byte AMSDOS header, or "MJH" packed. The CPC reader
  // refuses every other size.
  return ReadCpcScreen(path, f, bmp);
}

ResultCode ReadZxGigascreen(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadZxFormat(ZxFormat::Gigascreen, f, bmp, CurrentReadOptions());
}

}  // namespace lumeno
