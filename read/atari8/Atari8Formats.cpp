#include "read/atari8/Atari8Formats.h"

#include <array>
#include <optional>
#include <vector>

#include "core/Common.h"
#include "core/Unpack.h"
#include "read/shared/Checks.h"

namespace lumeno {

uint32_t AtariColor(int n) {
  static const std::array<uint32_t, 256> Colors = [] {
    TRGBAArr palette;
    LoadAtariPalette(palette);
    std::array<uint32_t, 256> out{};
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = PackARGB(palette[i].R, palette[i].G, palette[i].B, 255);
    return out;
  }();
  return Colors[size_t(n & 0xFF)];
}

namespace {

constexpr uint32_t Rgb(uint32_t rgb) { return 0xFF000000u | rgb; }

// ---- Colours -------------------------------------------------------------

// Colour tables of the readers, by pixel value.
using FourColors = std::array<uint32_t, 4>;
constexpr FourColors BlackWhite = {Rgb(0x000000), Rgb(0xFFFFFF), 0, 0};
constexpr FourColors WhiteBlack = {Rgb(0xFFFFFF), Rgb(0x000000), 0, 0};
constexpr FourColors BackgroundColors = {Rgb(0x2D2D2D), Rgb(0x7E6B00), Rgb(0xF1F1F1),
                                         Rgb(0xC05E8C)};
// The two-plane screen: value 0 is the lightest.
constexpr FourColors PlaneGrays = {Rgb(0x737373), Rgb(0x575757), Rgb(0x494949), Rgb(0x2D2D2D)};

enum class ColorKind : uint8_t {
  Fixed,      // a table of the reader
  Gray,       // gray level = value x step
  Entry,      // value n shows palette entry n
  Registers,  // value v shows the palette entry its register v holds
};

// Where the colour registers are stored.
enum class RegisterPlace : uint8_t {
  None,
  AtEnd,      // the last Count bytes of the file
  At,         // Count bytes from Offset
  BySize,     // MIC: size mod 40 says where (or that there are none)
  MgpHeader,  // MGP: registers 1, 2, 3, 0 in bytes 0 to 3, ramp register in byte 5
};

struct ColorSource {
  ColorKind Kind;
  const FourColors* Table;
  int GrayStep;
  RegisterPlace Place;
  int32_t Offset;
  int Count;
};

constexpr ColorSource Fixed(const FourColors& table) {
  return {ColorKind::Fixed, &table, 0, RegisterPlace::None, 0, 0};
}
constexpr ColorSource GrayTimes(int step) {
  return {ColorKind::Gray, nullptr, step, RegisterPlace::None, 0, 0};
}
constexpr ColorSource PaletteEntries = {ColorKind::Entry, nullptr, 0, RegisterPlace::None, 0, 0};
constexpr ColorSource RegistersAtEnd(int count) {
  return {ColorKind::Registers, nullptr, 0, RegisterPlace::AtEnd, 0, count};
}
constexpr ColorSource RegistersAt(int32_t offset, int count) {
  return {ColorKind::Registers, nullptr, 0, RegisterPlace::At, offset, count};
}
constexpr ColorSource RegistersBySize = {ColorKind::Registers, nullptr, 0, RegisterPlace::BySize, 0, 4};
constexpr ColorSource MgpRegisters = {ColorKind::Registers, nullptr, 0, RegisterPlace::MgpHeader, 0, 4};

// The colour of every pixel value of a screen. One register may follow the
// row (MGP's vertical colour ramp).
struct ValueColors {
  std::array<uint32_t, 16> Of{};
  int RampValue = -1;

  void ForRow(int y) {
    if (RampValue >= 0) Of[size_t(RampValue)] = AtariColor(y + 16);
  }
};

ValueColors ColorsOf(const ColorSource& source, TQFile& f) {
  ValueColors colors;
  switch (source.Kind) {
    case ColorKind::Fixed:
      for (size_t v = 0; v < source.Table->size(); ++v) colors.Of[v] = (*source.Table)[v];
      return colors;
    case ColorKind::Gray:
      for (int v = 0; v < 16; ++v) {
        const int level = v * source.GrayStep;
        colors.Of[size_t(v)] = PackARGB(level, level, level, 255);
      }
      return colors;
    case ColorKind::Entry:
      for (int v = 0; v < 16; ++v) colors.Of[size_t(v)] = AtariColor(v);
      return colors;
    case ColorKind::Registers:
      break;
  }

  // Register values; a file too short for them reads 0.
  std::array<uint8_t, 16> reg{};
  const int64_t size = f.Size();
  auto readAt = [&](int64_t offset) {
    f.Seek(offset);
    for (int i = 0; i < source.Count; ++i) reg[size_t(i)] = f.ReadByte();
  };
  switch (source.Place) {
    case RegisterPlace::None:
      break;
    case RegisterPlace::AtEnd:
      readAt(size - source.Count);
      break;
    case RegisterPlace::At:
      readAt(source.Offset);
      break;
    case RegisterPlace::BySize:
      switch (size % 40) {
        case 4: readAt(size - 4); break;
        case 5: readAt(size - 6); break;
        default: reg = {0, 4, 8, 12}; break;  // four grays of the palette
      }
      break;
    case RegisterPlace::MgpHeader: {
      f.Seek(0);
      const ByteArr header = f.ReadBytes(6);
      reg = {header[3], header[0], header[1], header[2]};
      if (header[5] < 4) colors.RampValue = header[5];
      break;
    }
  }
  // Only the stored registers have a value of their own; the values above
  // them (4-bit pixels over 9 registers) show register 0.
  for (int v = 0; v < 16; ++v)
    colors.Of[size_t(v)] = AtariColor(reg[size_t(v < source.Count ? v : 0)]);
  return colors;
}

// ---- Pixel rows ----------------------------------------------------------

// The values of one row of packed pixels, leftmost first: bits per pixel
// 1, 2 or 4, the first pixel in the top bits of a byte.
std::vector<uint8_t> ReadPackedRow(TQFile& f, int rowBytes, int bits) {
  const ByteArr bytes = f.ReadBytes(rowBytes);
  const int perByte = 8 / bits;
  std::vector<uint8_t> values(size_t(rowBytes) * size_t(perByte));
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = uint8_t(GetBits(bytes[i / size_t(perByte)], 8 - bits * int(i % size_t(perByte) + 1), bits));
  return values;
}

enum class Columns : uint8_t {
  Plain,        // value i at columns wide x i onwards
  SplitHalves,  // the first half of a row at the even columns, the second at the odd
};

void DrawRows(TQFile& f, int64_t offset, int rows, int rowBytes, int bits, int wide, Columns order,
              ValueColors& colors, TQBitmap& bmp) {
  for (int y = 0; y < rows; ++y) {
    f.Seek(offset + int64_t(y) * rowBytes);
    const std::vector<uint8_t> values = ReadPackedRow(f, rowBytes, bits);
    colors.ForRow(y);
    const int half = int(values.size() / 2);
    for (int i = 0; i < int(values.size()); ++i) {
      const uint32_t color = colors.Of[values[size_t(i)]];
      if (order == Columns::SplitHalves) {
        bmp.SetPixel(i < half ? 2 * i : 2 * (i - half) + 1, y, color);
        continue;
      }
      for (int k = 0; k < wide; ++k) bmp.SetPixel(i * wide + k, y, color);
    }
  }
}

// Two frames of the same rows shown in turn: each pixel is the per-channel
// average of the two colours, rounded down.
void DrawBlend(TQFile& f, int64_t offset, int rows, int rowBytes, int bits, int wide,
               ValueColors& colors, TQBitmap& bmp) {
  const int64_t frameBytes = int64_t(rows) * rowBytes;
  for (int y = 0; y < rows; ++y) {
    f.Seek(offset + int64_t(y) * rowBytes);
    const std::vector<uint8_t> first = ReadPackedRow(f, rowBytes, bits);
    f.Seek(offset + frameBytes + int64_t(y) * rowBytes);
    const std::vector<uint8_t> second = ReadPackedRow(f, rowBytes, bits);
    for (size_t i = 0; i < first.size(); ++i) {
      const uint32_t a = colors.Of[first[i]], b = colors.Of[second[i]];
      const uint32_t color = AverageARGB(a, b);
      for (int k = 0; k < wide; ++k) bmp.SetPixel(int(i) * wide + k, y, color);
    }
  }
}

// Two one-bit planes of the same rows, the second giving the high bit.
void DrawTwoPlanes(TQFile& f, int64_t offset, int rows, int rowBytes, const ValueColors& colors,
                   TQBitmap& bmp) {
  const int64_t planeBytes = int64_t(rows) * rowBytes;
  for (int y = 0; y < rows; ++y) {
    f.Seek(offset + int64_t(y) * rowBytes);
    const std::vector<uint8_t> low = ReadPackedRow(f, rowBytes, 1);
    f.Seek(offset + planeBytes + int64_t(y) * rowBytes);
    const std::vector<uint8_t> high = ReadPackedRow(f, rowBytes, 1);
    for (size_t x = 0; x < low.size(); ++x) bmp.SetPixel(int(x), y, colors.Of[low[x] + 2 * high[x]]);
  }
}

// A font: 128 characters of 8 one-byte lines, shown 32 characters a row.
void DrawFont(TQFile& f, int64_t offset, const ValueColors& colors, TQBitmap& bmp) {
  f.Seek(offset);
  const ByteArr font = f.ReadBytes(128 * 8);
  for (int c = 0; c < 128; ++c)
    for (int line = 0; line < 8; ++line) {
      const uint8_t bits = font[size_t(c * 8 + line)];
      for (int k = 0; k < 8; ++k)
        bmp.SetPixel((c % 32) * 8 + k, (c / 32) * 8 + line, colors.Of[GetBits(bits, 7 - k, 1)]);
    }
}

// ---- The screen table ----------------------------------------------------

enum class SizeRule : uint8_t {
  Range,     // MinSize to MaxSize bytes
  MicRule,   // size mod 40 is 0, 3, 4 or 5
  Any,
};

enum class Arrangement : uint8_t {
  Rows,       // rows of packed values
  Font,       // 128 characters of 8 lines
  Blend,      // two frames, the second right after the first
  TwoPlanes,  // two bit planes, the second right after the first
};

constexpr int NoLeadingByte = -1;
// The height is the file size div the row length (GR7).
constexpr int HeightFromSize = 0;

struct ScreenLayout {
  Atari8Screen Screen;
  int LeadingByte;  // the value byte 0 must have, or NoLeadingByte
  bool Packed;      // the rest of the file after byte 0 unpacks to the data
  SizeRule Sizes;
  int32_t MinSize, MaxSize;  // of the data (the unpacked data when packed)
  Arrangement How;
  Columns Order;
  int Width, Height;
  int32_t DataOffset;
  int Bits, RowBytes, Wide;  // bits a pixel, bytes a row, columns a pixel
  ColorSource Colors;
};

using S = Atari8Screen;
using A = Arrangement;
using C = Columns;
constexpr SizeRule Sizes = SizeRule::Range;
constexpr SizeRule MicSizes = SizeRule::MicRule;
constexpr SizeRule AnySize = SizeRule::Any;
constexpr int None = NoLeadingByte;

// clang-format off
constexpr std::array<ScreenLayout, size_t(Atari8Screen::Count)> Layouts = {{
  // b: bits a pixel, rb: bytes a row, wd: output columns a pixel
  // screen  lead  packed sizes     min    max    arrangement   order           w    h               data b  rb  wd colours
  {S::GR8,   None, false, Sizes,    7680,  7680,  A::Rows,      C::Plain,       320, 192,            0,   1, 40, 1, Fixed(BlackWhite)},
  {S::DRG,   None, false, Sizes,    6400,  6400,  A::Rows,      C::Plain,       320, 160,            0,   1, 40, 1, Fixed(BlackWhite)},
  {S::MBG,   None, false, Sizes,    16384, 16384, A::Rows,      C::Plain,       512, 256,            0,   1, 64, 1, Fixed(BlackWhite)},
  {S::GR9,   None, false, Sizes,    7680,  7680,  A::Rows,      C::Plain,       320, 192,            0,   4, 40, 4, GrayTimes(16)},
  {S::BKG,   None, false, Sizes,    3856,  3856,  A::Rows,      C::Plain,       160, 96,             0,   2, 40, 1, Fixed(BackgroundColors)},
  {S::FNT,   None, false, Sizes,    1024,  1030,  A::Font,      C::Plain,       256, 32,             0,   1, 1,  1, Fixed(BlackWhite)},
  {S::GR7,   None, false, Sizes,    1,     12000, A::Rows,      C::Plain,       160, HeightFromSize, 0,   2, 40, 1, RegistersAtEnd(4)},
  {S::MIC,   None, false, MicSizes, 0,     0,     A::Rows,      C::Plain,       320, 192,            0,   2, 40, 2, RegistersBySize},
  // The data runs one byte past the end of the file; that byte reads 0.
  {S::MGP,   None, false, Sizes,    3845,  3845,  A::Rows,      C::Plain,       160, 96,             6,   2, 40, 1, MgpRegisters},
  {S::G10,   None, false, Sizes,    7689,  7689,  A::Rows,      C::SplitHalves, 160, 96,             0,   4, 80, 1, RegistersAtEnd(9)},
  {S::INP,   None, false, Sizes,    16000, 17000, A::Blend,     C::Plain,       320, 200,            0,   2, 40, 2, RegistersAt(16000, 4)},
  {S::LUM,   4,    false, Sizes,    4766,  4766,  A::Rows,      C::Plain,       160, 119,            6,   4, 40, 2, GrayTimes(16)},
  {S::CPR,   2,    true,  Sizes,    7680,  7680,  A::Rows,      C::Plain,       320, 192,            0,   1, 40, 1, Fixed(WhiteBlack)},
  {S::AGP8,  8,    false, AnySize,  0,     0,     A::Rows,      C::Plain,       320, 192,            10,  1, 40, 1, Fixed(WhiteBlack)},
  {S::AGP9,  9,    false, AnySize,  0,     0,     A::Rows,      C::Plain,       320, 192,            10,  4, 40, 4, PaletteEntries},
  {S::AGP10, 10,   false, AnySize,  0,     0,     A::Rows,      C::SplitHalves, 160, 96,             10,  4, 80, 1, RegistersAt(1, 9)},
  {S::AGP15, 15,   false, AnySize,  0,     0,     A::Rows,      C::Plain,       320, 192,            10,  2, 40, 2, GrayTimes(64)},
  {S::SHC,   None, false, Sizes,    17920, 17920, A::TwoPlanes, C::Plain,       320, 192,            0,   1, 40, 1, Fixed(PlaneGrays)},
  {S::SHP,   None, false, Sizes,    4384,  4384,  A::Rows,      C::Plain,       160, 96,             528, 2, 40, 1, RegistersAt(4368, 4)},
}};
// clang-format on

static_assert(RowsFollowTheEnum(Layouts, &decltype(Layouts)::value_type::Screen),
              "one layout per Atari8Screen, in its order");

constexpr int64_t CprScreenBytes = 7680;

// A screen of 240 scan lines holds at most 120 rows of the modes whose rows
// are two scan lines high.
constexpr int MaxDoubleLineRows = 120;

bool SizeAccepted(const ScreenLayout& layout, int64_t size) {
  switch (layout.Sizes) {
    case SizeRule::Range:
      return size >= layout.MinSize && size <= layout.MaxSize;
    case SizeRule::MicRule: {
      const int64_t rest = size % 40;
      return rest == 0 || rest == 3 || rest == 4 || rest == 5;
    }
    case SizeRule::Any:
      return true;
  }
  return false;
}

// CPR: everything after the leading byte is run-length packed. A literal
// that runs past the end of the file makes the file unreadable (nullopt).
std::optional<TQFile> UnpackCpr(TQFile& f) {
  TQFile out(TQFile::MemoryPath, "rw");
  f.Seek(1);
  try {
    // Output beyond one screen can only be refused, so the unpacking stops
    // there.
    UnpackCprRle(f, out, int(f.Size() - 1), CprScreenBytes + 1);
  } catch (const StreamError&) {
    return std::nullopt;
  }
  out.Seek(0);
  return out;
}

}  // namespace

ResultCode ReadAtari8ScreenFormat(Atari8Screen screen, TQFile& f, TQBitmap& bmp) {
  if (size_t(screen) >= Layouts.size()) return ResultUnsupported;
  const ScreenLayout& layout = Layouts[size_t(screen)];

  if (layout.LeadingByte != NoLeadingByte) {
    f.Seek(0);
    if (f.ReadByte() != layout.LeadingByte) return ResultCantOpen;
  }
  std::optional<TQFile> unpacked;
  if (layout.Packed) {
    unpacked = UnpackCpr(f);
    if (!unpacked) return ResultCantOpen;
  }
  TQFile& data = unpacked ? *unpacked : f;
  if (!SizeAccepted(layout, data.Size())) return ResultCantOpen;

  const int height = layout.Height == HeightFromSize ? int(data.Size() / layout.RowBytes) : layout.Height;
  // A file shorter than one row has nothing to show.
  if (height < 1) return ResultCantOpen;

  ValueColors colors = ColorsOf(layout.Colors, f);
  bmp.SetSize(layout.Width, height);
  switch (layout.How) {
    case Arrangement::Rows:
      DrawRows(data, layout.DataOffset, height, layout.RowBytes, layout.Bits, layout.Wide, layout.Order,
               colors, bmp);
      break;
    case Arrangement::Font:
      DrawFont(data, layout.DataOffset, colors, bmp);
      break;
    case Arrangement::Blend:
      // Without blending the first frame is shown alone.
      if (CurrentReadOptions().BlendInterlaced)
        DrawBlend(data, layout.DataOffset, height, layout.RowBytes, layout.Bits, layout.Wide, colors, bmp);
      else
        DrawRows(data, layout.DataOffset, height, layout.RowBytes, layout.Bits, layout.Wide, layout.Order,
                 colors, bmp);
      break;
    case Arrangement::TwoPlanes:
      DrawTwoPlanes(data, layout.DataOffset, height, layout.RowBytes, colors, bmp);
      break;
  }
  // Rows of 160 pixels one scan line high (more than the 120 rows of two
  // scan lines a screen holds) are twice as wide as they are tall.
  if (layout.Width == 160 && layout.Wide == 1 && height > MaxDoubleLineRows) bmp.AspectX = 2;
  return ResultOk;
}

ResultCode ReadAtari8Agp(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  switch (f.ReadByte()) {
    case 8: return ReadAtari8ScreenFormat(Atari8Screen::AGP8, f, bmp);
    case 9: return ReadAtari8ScreenFormat(Atari8Screen::AGP9, f, bmp);
    case 10: return ReadAtari8ScreenFormat(Atari8Screen::AGP10, f, bmp);
    case 15: return ReadAtari8ScreenFormat(Atari8Screen::AGP15, f, bmp);
    default: return ResultCantOpen;
  }
}

ResultCode ReadAtari8Window(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  if (f.Size() != 3072) return ResultCantOpen;
  f.Seek(0);
  const int width = f.ReadByte() + 3;
  const int height = f.ReadByte();
  if (height < 1) return ResultCantOpen;
  ValueColors colors;
  colors.Of = {AtariColor(0), AtariColor(70), AtariColor(136), AtariColor(14)};
  bmp.SetSize(width, height);
  // Rows hold whole bytes of four pixels; the one to three columns a width
  // that is not a multiple of 4 leaves over show the colour of value 0.
  bmp.Fill(colors.Of[0]);
  DrawRows(f, 2, height, width / 4, 2, 1, Columns::Plain, colors, bmp);
  return ResultOk;
}

}  // namespace lumeno
