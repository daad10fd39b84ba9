#include "read/dds/DdsReader.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumeno {

namespace {

constexpr int64_t HeaderSize = 128;
constexpr int64_t HeightOffset = 12;
constexpr int64_t WidthOffset = 16;
constexpr int64_t FourCcOffset = 84;

enum class DdsCompression { None, Dxt1, Dxt3, Dxt5 };

using AlphaTable = std::array<int, 8>;

// The colour block shared by all three forms: two 5:6:5 end points and
// sixteen 2-bit indices. Each channel is widened by a plain shift (so the
// brightest red is 248). Normally the two further entries are the thirds
// between the end points. A DXT1 block whose first end point is not above
// the second (compared as 16-bit values) is the other DXT1 mode: entry 2 is
// the midpoint and entry 3 transparent black; encoders use it for the
// midpoint colour and for cut-out transparency, so reading it with thirds
// would show wrong colours and opaque holes. DXT3 and DXT5 carry their own
// alpha and always use the thirds.
struct ColorTable {
  std::array<std::array<int, 3>, 4> Rgb{};  // red, green, blue
  std::array<int, 4> Alpha{255, 255, 255, 255};
};

ColorTable ColorTableOf(uint16_t color0, uint16_t color1, bool dxt1) {
  auto expand = [](uint16_t c) {
    return std::array<int, 3>{int(c >> 11) << 3, int((c >> 5) & 0x3F) << 2, int(c & 0x1F) << 3};
  };
  const std::array<int, 3> c0 = expand(color0), c1 = expand(color1);
  ColorTable table;
  table.Rgb[0] = c0;
  table.Rgb[1] = c1;
  if (dxt1 && color0 <= color1) {
    for (size_t i = 0; i < 3; ++i) table.Rgb[2][i] = (c0[i] + c1[i] + 1) / 2;
    table.Alpha[3] = 0;  // Rgb[3] stays black
    return table;
  }
  for (size_t i = 0; i < 3; ++i) {
    // A third never lands on a half, so adding 1 before dividing by 3 rounds
    // to nearest. The last entry rounds its two terms separately.
    table.Rgb[2][i] = (2 * c0[i] + c1[i] + 1) / 3;
    table.Rgb[3][i] = (c0[i] + 1) / 3 + (2 * c1[i] + 1) / 3;
  }
  return table;
}

// DXT5's alpha end points: with a1 < a0 six steps between them; otherwise
// four steps plus fully transparent and fully opaque. Sevenths and fifths
// never land on a half, so a bias of half the divisor rounds to nearest.
AlphaTable AlphaTableOf(int a0, int a1) {
  AlphaTable table{a0, a1, 0, 0, 0, 0, 0, 255};
  if (a1 < a0) {
    for (int i = 1; i <= 6; ++i) table[size_t(i + 1)] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (int i = 1; i <= 4; ++i) table[size_t(i + 1)] = ((5 - i) * a0 + i * a1 + 2) / 5;
  }
  return table;
}

// Reads one colour block and stores its 16 pixels with the given alphas
// (DXT1's transparent entry overrides them). Pixels beyond the picture's
// right and bottom edges are dropped by the bounds-safe store.
void DecodeColorBlock(TQFile& f, TQBitmap& bmp, int x0, int y0, bool dxt1,
                      const std::array<int, 16>& alpha) {
  const uint16_t color0 = f.ReadWord(), color1 = f.ReadWord();
  const uint32_t indices = f.ReadDWord();  // pixel k in bits 2k and 2k + 1
  const ColorTable table = ColorTableOf(color0, color1, dxt1);
  for (int k = 0; k < 16; ++k) {
    const size_t entry = (indices >> (2 * k)) & 3;
    const std::array<int, 3>& c = table.Rgb[entry];
    bmp.SetColor(x0 + k % 4, y0 + k / 4, c[0], c[1], c[2],
                 table.Alpha[entry] == 0 ? 0 : alpha[size_t(k)]);
  }
}

void DecodeBlock(DdsCompression compression, TQFile& f, TQBitmap& bmp, int x0, int y0) {
  std::array<int, 16> alpha;
  alpha.fill(255);
  if (compression == DdsCompression::Dxt3) {
    // Four words of explicit 4-bit alphas, four pixels a word, low nibble first.
    for (int m = 0; m < 4; ++m) {
      const uint16_t word = f.ReadWord();
      for (int n = 0; n < 4; ++n) alpha[size_t(4 * m + n)] = ((word >> (4 * n)) & 0xF) * 17;
    }
  } else if (compression == DdsCompression::Dxt5) {
    const int a0 = f.ReadByte(), a1 = f.ReadByte();
    const AlphaTable table = AlphaTableOf(a0, a1);
    // Two 24-bit groups of eight 3-bit indices.
    for (int group = 0; group < 2; ++group) {
      const uint32_t bits = f.ReadTriple();
      for (int k = 0; k < 8; ++k) alpha[size_t(8 * group + k)] = table[(bits >> (3 * k)) & 7];
    }
  }
  DecodeColorBlock(f, bmp, x0, y0, compression == DdsCompression::Dxt1, alpha);
}

DdsCompression CompressionOf(const std::string& fourCc) {
  if (fourCc == "DXT1") return DdsCompression::Dxt1;
  if (fourCc == "DXT3") return DdsCompression::Dxt3;
  if (fourCc == "DXT5") return DdsCompression::Dxt5;
  return DdsCompression::None;
}

}  // namespace

ResultCode ReadDds(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadString(4) != "DDS ") return ResultCantOpen;
  f.Seek(HeightOffset);
  const uint32_t height = f.ReadDWord();
  f.Seek(WidthOffset);
  const uint32_t width = f.ReadDWord();
  // A picture with no pixels is no picture: a damaged header, not a texture.
  if (width == 0 || height == 0) return ResultCantOpen;
  if (width > uint32_t(MaxReaderSide) || height > uint32_t(MaxReaderSide)) return ResultTooLarge;
  f.Seek(FourCcOffset);
  const DdsCompression compression = CompressionOf(f.ReadString(4));

  bmp.SetSize(int(width), int(height));
  bmp.Fill(0);
  if (compression == DdsCompression::None) return ResultOk;

  // The first surface: rows of 4 x 4 blocks from the top, each row left to
  // right. Further surfaces (mipmaps) follow and are not read.
  f.Seek(HeaderSize);
  const int blocksAcross = (int(width) + 3) / 4, blocksDown = (int(height) + 3) / 4;
  for (int by = 0; by < blocksDown; ++by)
    for (int bx = 0; bx < blocksAcross; ++bx) DecodeBlock(compression, f, bmp, 4 * bx, 4 * by);
  return ResultOk;
}

}  // namespace lumeno
