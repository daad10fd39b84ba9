#include "read/dds/DdsReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "read/shared/ChannelMask.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

constexpr int64_t HeaderSize = 128;
constexpr int64_t HeightOffset = 12;
constexpr int64_t WidthOffset = 16;
constexpr int64_t PixelFlagsOffset = 80;  // then FourCC, bit count, four masks
constexpr int64_t Dx10HeaderSize = 20;     // after the header when FourCC is "DX10"

// Pixel-format flags.
constexpr uint32_t HasAlphaPixels = 0x1;  // the alpha mask is used
constexpr uint32_t AlphaOnly = 0x2;
constexpr uint32_t HasFourCc = 0x4;
constexpr uint32_t RgbMasks = 0x40;
constexpr uint32_t YuvMasks = 0x200;
constexpr uint32_t LuminanceMask = 0x20000;

// DXGI formats of the extended header that hold the three block forms
// (typeless, linear and sRGB each): BC1 is DXT1, BC2 DXT3, BC3 DXT5.
constexpr uint32_t DxgiBc1First = 70, DxgiBc2First = 73, DxgiBc3First = 76;

enum class DdsCompression { Dxt1, Dxt3, Dxt5 };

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

// The pixel format after the header's first 80 bytes.
struct PixelFormat {
  uint32_t Flags = 0;
  std::string FourCc;
  uint32_t BitCount = 0;
  std::array<uint32_t, 4> Masks{};  // red (or luminance), green, blue, alpha
};

PixelFormat ReadPixelFormat(TQFile& f) {
  PixelFormat pf;
  f.Seek(PixelFlagsOffset);
  pf.Flags = f.ReadDWord();
  pf.FourCc = f.ReadString(4);
  pf.BitCount = f.ReadDWord();
  for (uint32_t& m : pf.Masks) m = f.ReadDWord();
  return pf;
}

// The block form named by the FourCC, or by the DXGI format of the extended
// header that follows the main one; false for anything else.
bool BlockForm(const PixelFormat& pf, TQFile& f, DdsCompression& form) {
  if (pf.FourCc == "DXT1") form = DdsCompression::Dxt1;
  else if (pf.FourCc == "DXT3") form = DdsCompression::Dxt3;
  else if (pf.FourCc == "DXT5") form = DdsCompression::Dxt5;
  else if (pf.FourCc != "DX10") return false;
  else {
    f.Seek(HeaderSize);
    const uint32_t dxgi = f.ReadDWord();
    if (dxgi >= DxgiBc1First && dxgi < DxgiBc1First + 3) form = DdsCompression::Dxt1;
    else if (dxgi >= DxgiBc2First && dxgi < DxgiBc2First + 3) form = DdsCompression::Dxt3;
    else if (dxgi >= DxgiBc3First && dxgi < DxgiBc3First + 3) form = DdsCompression::Dxt5;
    else return false;
  }
  return true;
}

// An uncompressed surface: 1 to 4 bytes a pixel, rows packed without
// padding, each channel where its mask says.
struct MaskedLayout {
  int Bytes = 0;
  ChannelMask Red, Green, Blue, Alpha;
  bool Gray = false;      // the red mask holds luminance
  bool NoColour = false;  // alpha only: black through the alpha mask
};

// The layout the flags and masks describe, or false when they describe none
// this reader shows (YUV, palettes, other bit counts, no masks at all).
bool MaskedLayoutOf(const PixelFormat& pf, MaskedLayout& layout) {
  if (pf.BitCount != 8 && pf.BitCount != 16 && pf.BitCount != 24 && pf.BitCount != 32) return false;
  if (pf.Flags & YuvMasks) return false;
  layout.Bytes = int(pf.BitCount / 8);
  // Bits beyond the pixel's width cannot hold anything: some writers leave
  // a luminance mask at the top of 32 bits for 8-bit pixels.
  const uint32_t valid = pf.BitCount == 32 ? 0xFFFFFFFFu : (1u << pf.BitCount) - 1;
  auto mask = [&](size_t i) { return pf.Masks[i] & valid; };
  const bool alpha = (pf.Flags & (HasAlphaPixels | AlphaOnly)) != 0;
  if (alpha) layout.Alpha = ChannelMask(mask(3) != 0 || (pf.Flags & AlphaOnly) == 0 ? mask(3) : valid);
  if (pf.Flags & LuminanceMask) {
    // The luminance flag wins over the RGB flag that some texture tools set
    // beside it (with only a red mask): the red mask's bits are the gray
    // level. Without a usable mask, luminance fills the pixel, or its low
    // byte when alpha shares it.
    const uint32_t fallback = alpha && pf.BitCount > 8 ? 0xFFu : valid;
    layout.Red = ChannelMask(mask(0) != 0 ? mask(0) : fallback);
    layout.Gray = true;
  } else if (pf.Flags & RgbMasks) {
    if ((mask(0) | mask(1) | mask(2)) == 0) return false;
    layout.Red = ChannelMask(mask(0));
    layout.Green = ChannelMask(mask(1));
    layout.Blue = ChannelMask(mask(2));
  } else if (pf.Flags & AlphaOnly) {
    layout.NoColour = true;
  } else {
    return false;
  }
  return true;
}

void DecodeMasked(TQFile& f, TQBitmap& bmp, const MaskedLayout& layout) {
  const int width = bmp.Width, height = bmp.Height;
  const size_t rowBytes = size_t(width) * size_t(layout.Bytes);
  ByteArr row(rowBytes);
  const bool hasAlpha = layout.Alpha.Bits > 0;
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));  // a short file reads as 0
    f.ReadBlock(row.data(), int(rowBytes));
    const uint8_t* p = row.data();
    for (int x = 0; x < width; ++x, p += layout.Bytes) {
      uint32_t v = 0;
      for (int i = 0; i < layout.Bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
      const int a = hasAlpha ? layout.Alpha(v) : 255;
      if (layout.NoColour) {
        bmp.SetColor(x, y, 0, 0, 0, a);
      } else if (layout.Gray) {
        const int g = layout.Red(v);
        bmp.SetColor(x, y, g, g, g, a);
      } else {
        bmp.SetColor(x, y, layout.Red(v), layout.Green(v), layout.Blue(v), a);
      }
    }
  }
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
  if (BeyondReaderSide(width, height)) return ResultTooLarge;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;

  // The first surface follows the header (and the extended header of
  // "DX10" files); further surfaces (mipmaps) follow it and are not read.
  // Missing bytes at the end read as 0.
  const PixelFormat pf = ReadPixelFormat(f);
  DdsCompression form;
  if (BlockForm(pf, f, form)) {
    bmp.SetSize(int(width), int(height));
    bmp.Fill(0);
    f.Seek(HeaderSize + (pf.FourCc == "DX10" ? Dx10HeaderSize : 0));
    // Rows of 4 x 4 blocks from the top, each row left to right.
    const int blocksAcross = (int(width) + 3) / 4, blocksDown = (int(height) + 3) / 4;
    for (int by = 0; by < blocksDown; ++by)
      for (int bx = 0; bx < blocksAcross; ++bx) DecodeBlock(form, f, bmp, 4 * bx, 4 * by);
    return ResultOk;
  }
  // Other FourCCs (DXT2 and DXT4 with premultiplied alpha, the BC4 to BC7
  // forms, floating-point formats) are not shown.
  MaskedLayout layout;
  if ((pf.Flags & HasFourCc) || !MaskedLayoutOf(pf, layout)) return ResultSubformat;
  bmp.SetSize(int(width), int(height));
  f.Seek(HeaderSize);
  DecodeMasked(f, bmp, layout);
  return ResultOk;
}

bool SniffDds(std::span<const uint8_t> head) {
  using namespace std::string_view_literals;
  return BytesAt(head, 0, "DDS \x7C\0\0\0"sv);
}

}  // namespace lumeno
