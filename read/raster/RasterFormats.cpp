#include "read/raster/RasterFormats.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Common.h"
#include "read/shared/Checks.h"
#include "read/shared/Companion.h"
#include "read/shared/PackedColours.h"

namespace lumeno {

namespace {

// A number in the header.
enum class Number : uint8_t { None, Byte, Le16, Be16, Le32, Be32 };

struct Field {
  Number Type = Number::None;
  int32_t Offset = 0;
};

constexpr Field Byte(int32_t at) { return {Number::Byte, at}; }
constexpr Field Le16(int32_t at) { return {Number::Le16, at}; }
constexpr Field Be16(int32_t at) { return {Number::Be16, at}; }
constexpr Field Le32(int32_t at) { return {Number::Le32, at}; }
constexpr Field Be32(int32_t at) { return {Number::Be32, at}; }

// Bytes that must stand at an offset (they may hold zero bytes).
struct Signature {
  int32_t Offset = 0;
  std::string_view Text;
};

enum class SizeRule : uint8_t {
  Any,            // the file size is not tested
  Exact,          // the file is exactly FileSize bytes
  DataFillsFile,  // the file ends exactly where the pixel data does
};

enum class Geometry : uint8_t {
  Fields,        // width and height from the header fields
  FieldsTwice,   // the same, repeated SizesRepeatAfter bytes further on: both must agree
  Fixed,         // always FixedWidth x FixedHeight
  PalmDatabase,  // after the database's record list
};

enum class PaletteSource : uint8_t {
  None,       // direct colour
  Rgb,        // entries of red, green, blue bytes
  Rgb6Bit,    // the same as 6-bit values
  Bgrx,       // entries of blue, green, red and an unused byte
  Companion,  // from a file beside the picture
  Grays2Bit,  // white, light gray, dark gray, black
  Grays,      // entry i is the gray (i, i, i)
  PntColours, // the built-in table of PNT pictures; entry 0 is transparent
};

enum class DataAt : uint8_t {
  Fixed,         // DataOffset
  AfterPalette,  // DataOffset bytes after the last palette entry
  BeforeTail,    // the pixels end DataOffset bytes before the end of the file
};

enum class Pixels : uint8_t {
  Bgrx,        // blue, green, red, unused
  Rgbx,        // red, green, blue, unused
  Rgb,
  Bgr,
  Rgb6Bit,     // red, green, blue as 6-bit values
  Rgb565,      // little-endian 16-bit 5:6:5
  Texel555,    // little-endian 16-bit texel: red in bits 0-4, green 5-9, blue 10-14, bit 15 opaque
  Argb,        // alpha (255 opaque), red, green, blue
  RgbOrRgba,   // RGBA when the channel count at ChannelsAt is 4, else RGB
  ColorPlanes, // a 2-byte row number, then the row's reds, greens and blues
  YCbCr411,    // Y0 Y1 Y2 Y3 Cb Cr for four pixels
  Index8,
  Index4,      // high nibble first, rows of whole bytes
  Index2,      // first pixel in bits 7 and 6, rows of width div 4 bytes
  JgpCells,    // 2-bit pixels in character order, drawn twice as wide
};

// What a file shorter than its pixels gets. Both read the missing bytes as 0;
// they differ in how much a header may promise beyond what the file holds,
// and each format keeps the rule its files have always been read with.
enum class ShortFile : uint8_t {
  // Any shortfall within the 3000 x 3000 of the program's readers; beyond
  // it, only a file that holds all its pixels.
  WholeAbove3000,
  // The project's rule for headered pictures (CheckHeaderPicture): at least
  // an eighth of the pixels at any size.
  AnEighth,
};

struct Layout {
  RasterFormat Format;
  Signature First, Second;
  SizeRule Size;
  int32_t FileSize;
  Geometry Shape;
  Field Width, Height;
  int32_t FixedWidth, FixedHeight;
  PaletteSource Palette;
  Field EntryCount;  // None: FixedEntries
  int32_t FixedEntries, PaletteOffset, MaxEntries;
  DataAt Data;
  int32_t DataOffset;
  Pixels Encoding;
  bool BottomUp;
  ShortFile Short;
};

using F = RasterFormat;
using S = SizeRule;
using G = Geometry;
using P = PaletteSource;
using D = DataAt;
using X = Pixels;
constexpr ShortFile W3000 = ShortFile::WholeAbove3000;
constexpr ShortFile Eighth = ShortFile::AnEighth;

constexpr Signature NoSignature{};
constexpr Field NoField{};

// The channel count of KRO pictures.
constexpr int32_t KroChannelsAt = 19;
// Where a PTX header repeats its width and height.
constexpr int32_t SizesRepeatAfter = 24;

// clang-format off
constexpr std::array<Layout, size_t(RasterFormat::Count)> Layouts = {{
  // format   signatures                                               size rule            geometry  width      height     fixed       palette       entries    n    at   kept  data              pixels        bottom-up short file
  {F::AAI,    NoSignature, NoSignature,                                S::DataFillsFile, 0, G::Fields, Le32(0),   Le32(4),   0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,       8, X::Bgrx,       false, W3000},
  {F::Rgb565, {0, "C565"}, NoSignature,                                S::Any,           0, G::Fields, Le16(4),   Le16(6),   0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,       8, X::Rgb565,     false, W3000},
  {F::IPI,    NoSignature, NoSignature,                                S::DataFillsFile, 0, G::Fields, Be16(0),   Be16(2),   0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,       4, X::Rgb,        false, W3000},
  {F::IIM,    {0, "IS_IMAGE"}, NoSignature,                            S::Any,           0, G::Fields, Be16(12),  Be16(14),  0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,      16, X::Rgb,        false, W3000},
  {F::ESM,    {0, "TMS"}, NoSignature,                                 S::Any,           0, G::Fields, Be16(6),   Be16(8),   0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,     812, X::Rgb,        false, W3000},
  // The pixels are followed by a 19-byte trailer.
  {F::FMV,    {0, "<MakerVector5.0>"}, NoSignature,                    S::Any,           0, G::Fields, Le32(114), Le32(118), 0,   0,     P::None,      NoField,   0,   0,   0,   D::BeforeTail, 19, X::Rgb,        true, W3000},
  {F::HRZ,    NoSignature, NoSignature,                                S::Exact,    184320, G::Fixed,  NoField,   NoField,   256, 240,   P::None,      NoField,   0,   0,   0,   D::Fixed,       0, X::Rgb6Bit,    false, W3000},
  {F::KRO,    {0, "KRO"}, NoSignature,                                 S::Any,           0, G::Fields, Be16(6),   Be16(10),  0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,      20, X::RgbOrRgba,  false, W3000},
  {F::MBM,    {0, {"\x37\0\0\x10\x42\0\0\x10", 8}}, NoSignature,       S::Any,           0, G::Fields, Le32(36),  Le32(40),  0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,      68, X::Bgr,        false, W3000},
  {F::GBR,    {28, {"GIMP Brush\0", 11}}, NoSignature,                 S::Any,           0, G::Fields, Be32(8),   Be32(12),  0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,      39, X::Rgbx,       false, W3000},
  {F::PAT,    {20, {"GPATPattern\0", 12}}, NoSignature,                S::Any,           0, G::Fields, Be32(8),   Be32(12),  0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,      32, X::Rgb,        false, W3000},
  {F::QRT,    NoSignature, NoSignature,                                S::DataFillsFile, 0, G::Fields, Le16(0),   Le16(2),   0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,       4, X::ColorPlanes, false, W3000},
  // 16-bit texture behind a 44-byte header whose word 0 is 44.
  {F::PTX,    {0, {"\x2C\0", 2}}, NoSignature,                          S::Any,           0, G::FieldsTwice, Le16(8), Le16(10), 0, 0,    P::None,      NoField,   0,   0,   0,   D::Fixed,      44, X::Texel555,   false, Eighth},
  {F::AVS,    NoSignature, NoSignature,                                S::DataFillsFile, 0, G::Fields, Be32(0),   Be32(4),   0,   0,     P::None,      NoField,   0,   0,   0,   D::Fixed,       8, X::Argb,       false, Eighth},
  {F::YCbCr411, NoSignature, NoSignature,                              S::Exact,      4608, G::Fixed,  NoField,   NoField,   64,  48,    P::None,      NoField,   0,   0,   0,   D::Fixed,       0, X::YCbCr411,   false, W3000},

  {F::BOB,    NoSignature, NoSignature,                                S::DataFillsFile, 0, G::Fields, Le16(0),   Le16(2),   0,   0,     P::Rgb,       NoField,   256, 4,   256, D::Fixed,     772, X::Index8,     false, W3000},
  {F::CEL,    {0, "\x19\x91"}, NoSignature,                            S::Any,           0, G::Fields, Le16(2),   Le16(4),   0,   0,     P::Rgb6Bit,   NoField,   256, 32,  256, D::Fixed,     800, X::Index8,     false, W3000},
  {F::PZ1,    NoSignature, NoSignature,                                S::DataFillsFile, 0, G::Fields, Be16(2),   Be16(6),   0,   0,     P::Rgb,       Byte(8),   0,   9,   256, D::AfterPalette, 0, X::Index8,     false, W3000},
  {F::KPS,    {0, "DFIMAG00"}, NoSignature,                            S::Any,           0, G::Fields, Le16(8),   Le16(10),  0,   0,     P::Companion, NoField,   256, 0,   256, D::Fixed,      32, X::Index8,     false, W3000},
  // Six bytes lie between the palette and the pixels.
  {F::SKA,    NoSignature, NoSignature,                                S::DataFillsFile, 0, G::Fields, Le16(0),   Le16(2),   0,   0,     P::Rgb,       NoField,   256, 9,   256, D::Fixed,     777, X::Index8,     false, Eighth},
  {F::PNT,    NoSignature, NoSignature,                                S::DataFillsFile, 0, G::Fields, Le32(4),   Le32(8),   0,   0,     P::PntColours, NoField,  0,   0,   0,   D::Fixed,      20, X::Index8,     false, Eighth},
  {F::GRF,    {0, "GRFX"}, {29, "IMA"},                                S::Any,           0, G::Fields, Le16(18),  Le16(20),  0,   0,     P::Rgb,       Le16(26),  0,   32,  16,  D::AfterPalette, 6, X::Index4,     false, W3000},
  {F::Bmp2Bit, {0, "BM"}, NoSignature,                                 S::Any,           0, G::Fields, Le32(18),  Le32(22),  0,   0,     P::Bgrx,      NoField,   4,   54,  4,   D::Fixed,      70, X::Index2,     true, W3000},

  {F::PDB,    NoSignature, NoSignature,                                S::Any,           0, G::PalmDatabase, NoField, NoField, 0, 0,    P::Grays2Bit, NoField,   4,   0,   4,   D::Fixed,       0, X::Index2,     false, W3000},
  {F::VOLLABEL, {0, "\x01"}, NoSignature,                              S::DataFillsFile, 0, G::Fields, Be16(1),   Be16(3),   0,   0,     P::Grays,     NoField,   0,   0,   0,   D::Fixed,       5, X::Index8,     false, Eighth},
  {F::Bw256,  {0, "B&W256"}, NoSignature,                              S::Any,           0, G::Fields, Be16(6),   Be16(8),   0,   0,     P::Grays,     NoField,   0,   0,   0,   D::Fixed,      10, X::Index8,     false, Eighth},
  {F::JGP,    NoSignature, NoSignature,                                S::Exact,      2054, G::Fixed,  NoField,   NoField,   256, 64,    P::None,      NoField,   0,   0,   0,   D::Fixed,       6, X::JgpCells,   false, W3000},
}};
// clang-format on

static_assert(RowsFollowTheEnum(Layouts, &decltype(Layouts)::value_type::Format),
              "Layouts must list the formats in RasterFormat's order");

int64_t ReadNumber(TQFile& f, const Field& field) {
  f.Seek(field.Offset);
  switch (field.Type) {
    case Number::None: return 0;
    case Number::Byte: return f.ReadByte();
    case Number::Le16: return f.ReadWord();
    case Number::Be16: return f.ReadWordBE();
    case Number::Le32: return f.ReadDWord();
    case Number::Be32: return f.ReadDWordBE();
  }
  return 0;
}

bool HasSignature(TQFile& f, const Signature& sig) { return BytesAt(f, sig.Offset, sig.Text); }

// rows x rowBytes, saturated far above any file the readers are given, so
// that header values near 2^32 cannot overflow the size tests.
constexpr int64_t Beyond = int64_t(1) << 40;
int64_t Span(int64_t rows, int64_t rowBytes) {
  if (rows <= 0 || rowBytes <= 0) return 0;
  return rows > Beyond / rowBytes ? Beyond : rows * rowBytes;
}

// Stored bytes of one row.
int64_t RowBytes(Pixels encoding, int64_t width, int channels) {
  switch (encoding) {
    case Pixels::Bgrx:
    case Pixels::Rgbx: return 4 * width;
    case Pixels::Rgb:
    case Pixels::Bgr:
    case Pixels::Rgb6Bit: return 3 * width;
    case Pixels::Rgb565:
    case Pixels::Texel555: return 2 * width;
    case Pixels::Argb: return 4 * width;
    case Pixels::RgbOrRgba: return (channels == 4 ? 4 : 3) * width;
    case Pixels::ColorPlanes: return 3 * width + 2;
    case Pixels::YCbCr411: return width / 4 * 6;
    case Pixels::Index8: return width;
    case Pixels::Index4: return (width + 1) / 2;
    case Pixels::Index2: return width / 4;
    case Pixels::JgpCells: return 32;
  }
  return 0;
}

// The formats of this family take any picture size within the memory guard.
// A file may end before its pixels do (the missing bytes read as 0), but
// beyond the 3000 x 3000 that any of the program's readers may cost, only a
// file that really holds its pixels is decoded: a damaged header in a small
// file must not cost the time and memory of the largest picture.
ResultCode CheckWholeAbove3000(int64_t width, int64_t height, int64_t needBytes, int64_t haveBytes) {
  if (width < 1 || height < 1) return ResultCantOpen;  // a picture without pixels
  const ResultCode code = CheckPictureSize(width, height);
  if (code != ResultOk || !BeyondReaderSide(width, height)) return code;
  return CheckPictureData(width, height, needBytes, haveBytes);
}

ResultCode CheckShortFile(ShortFile rule, int64_t width, int64_t height, int64_t needBytes, int64_t haveBytes) {
  switch (rule) {
    case ShortFile::WholeAbove3000: return CheckWholeAbove3000(width, height, needBytes, haveBytes);
    case ShortFile::AnEighth: return CheckHeaderPicture(width, height, needBytes, haveBytes);
  }
  return ResultCantOpen;
}

// The colours of PNT indices 1 to 29; index 0 and the indices past the table
// are transparent.
constexpr std::array<uint32_t, 30> PntTable = {
    0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x020202, 0x000000, 0x2E1E0F, 0x01FFFF, 0x002600, 0x000000,
    0x000000, 0xFF3F00, 0xFFFF7F, 0xFF33C2, 0x5300BF, 0x000000, 0x530073, 0xBFBFBF, 0x7AAAFF, 0xFFD873,
    0x6C2105, 0xFDFDFD, 0xFFFF00, 0xFF00FF, 0x841F27, 0xFEA620, 0x2B2722, 0x000080, 0x808000, 0x778899,
};

using Palette = std::array<uint32_t, 256>;

// KPS keeps its 256 colours in a file beside the picture: the ".pal" file's
// first 1024 bytes, or a ".kpll" file's after an 8-byte header; 4 bytes an
// entry, red, blue, green and one unused. Without such a file, or for the
// entries a short file lacks, entry i is the gray (i, i, i).
void LoadKpsPalette(const std::string& path, Palette& palette) {
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = PackARGB(i, i, i, 255);
  int skip = 0;
  std::optional<TQFile> file = OpenCompanion(path, "pal");
  if (!file) {
    file = OpenCompanion(path, "kpll");
    skip = 8;
  }
  if (!file) return;
  file->Seek(skip);
  const int64_t whole = std::min<int64_t>(file->Remaining() / 4, 256);
  for (int64_t i = 0; i < whole; ++i) {
    const int red = file->ReadByte(), blue = file->ReadByte(), green = file->ReadByte();
    file->ReadByte();
    palette[size_t(i)] = PackARGB(red, green, blue, 255);
  }
}

// Entries not stored stay 0: transparent black.
void LoadPalette(const Layout& layout, const std::string& path, TQFile& f, int64_t entries,
                 Palette& palette) {
  palette.fill(0);
  const int64_t kept = std::min<int64_t>(entries, layout.MaxEntries);
  f.Seek(layout.PaletteOffset);
  switch (layout.Palette) {
    case PaletteSource::None:
      break;
    case PaletteSource::Rgb:
      for (int64_t i = 0; i < kept; ++i) {
        const int r = f.ReadByte(), g = f.ReadByte(), b = f.ReadByte();
        palette[size_t(i)] = PackARGB(r, g, b, 255);
      }
      break;
    case PaletteSource::Rgb6Bit:
      for (int64_t i = 0; i < kept; ++i) {
        const int r = f.ReadByte(), g = f.ReadByte(), b = f.ReadByte();
        palette[size_t(i)] = PackARGB(r << 2, g << 2, b << 2, 255);
      }
      break;
    case PaletteSource::Bgrx:
      for (int64_t i = 0; i < kept; ++i) {
        const int b = f.ReadByte(), g = f.ReadByte(), r = f.ReadByte();
        f.ReadByte();
        palette[size_t(i)] = PackARGB(r, g, b, 255);
      }
      break;
    case PaletteSource::Companion:
      LoadKpsPalette(path, palette);
      break;
    case PaletteSource::Grays2Bit:
      for (int i = 0; i < 4; ++i) palette[size_t(i)] = PackARGB(255 - 85 * i, 255 - 85 * i, 255 - 85 * i, 255);
      break;
    case PaletteSource::Grays:
      for (int i = 0; i < 256; ++i) palette[size_t(i)] = PackARGB(i, i, i, 255);
      break;
    case PaletteSource::PntColours:
      for (size_t i = 1; i < PntTable.size(); ++i) palette[i] = PntTable[i] | 0xFF000000u;
      break;
  }
}

// A Palm database: a 32-byte name, a header whose record count is at 76,
// 8 bytes for each record, then the picture's own header (a name, 18 and 4
// further bytes, width and height) and its pixels. Only databases that name
// themselves as ".pdb" files are taken for pictures: other programs' files
// share the extension.
bool ReadPalmGeometry(TQFile& f, int64_t& width, int64_t& height, int64_t& dataOffset) {
  f.Seek(0);
  const std::string name = f.ReadString(32);
  if (name.find(".pdb") == std::string::npos && name.find(".PDB") == std::string::npos) return false;
  f.Seek(76);
  const int64_t records = f.ReadWordBE();
  const int64_t header = 78 + 8 * records;
  f.Seek(header + 54);
  width = f.ReadWordBE();
  height = f.ReadWordBE();
  dataOffset = header + 58;
  return true;
}

// JGP stores 2048 bytes in character order: byte p belongs to line
// 16 ((p >> 8) & 3) + 8 ((p >> 10) & 1) + (p & 7), byte column (p >> 3) & 31
// of a picture of 64 lines of 32 bytes.
std::vector<uint8_t> JgpLines(TQFile& f, int64_t offset) {
  f.Seek(offset);
  const ByteArr cells = f.ReadBytes(2048);
  std::vector<uint8_t> lines(2048, 0);
  for (int p = 0; p < 2048; ++p) {
    const int line = 16 * ((p >> 8) & 3) + 8 * ((p >> 10) & 1) + (p & 7);
    lines[size_t(line * 32 + ((p >> 3) & 31))] = cells[size_t(p)];
  }
  return lines;
}

// Stores one row of the picture from its stored bytes (zeros where the file
// ended early).
void DecodeRow(Pixels encoding, const uint8_t* row, int width, int y, int channels,
               const Palette& palette, TQBitmap& bmp) {
  switch (encoding) {
    case Pixels::Bgrx:
      for (int x = 0; x < width; ++x, row += 4) bmp.SetColor(x, y, row[2], row[1], row[0], 255);
      break;
    case Pixels::Rgbx:
      for (int x = 0; x < width; ++x, row += 4) bmp.SetColor(x, y, row[0], row[1], row[2], 255);
      break;
    case Pixels::Rgb:
      for (int x = 0; x < width; ++x, row += 3) bmp.SetColor(x, y, row[0], row[1], row[2], 255);
      break;
    case Pixels::Bgr:
      for (int x = 0; x < width; ++x, row += 3) bmp.SetColor(x, y, row[2], row[1], row[0], 255);
      break;
    case Pixels::Rgb6Bit:
      for (int x = 0; x < width; ++x, row += 3) bmp.SetColor(x, y, row[0] << 2, row[1] << 2, row[2] << 2, 255);
      break;
    case Pixels::Rgb565:
      for (int x = 0; x < width; ++x, row += 2) {
        const uint32_t v = uint32_t(row[0] | (row[1] << 8));
        bmp.SetColor(x, y, int(GetBits(v, 11, 5) << 3), int(GetBits(v, 5, 6) << 2), int(GetBits(v, 0, 5) << 3), 255);
      }
      break;
    case Pixels::Texel555:
      for (int x = 0; x < width; ++x, row += 2) {
        const uint32_t v = uint32_t(row[0] | (row[1] << 8));
        bmp.SetPixel(x, y, LowRed555(v, (v & 0x8000) ? 255 : 0));
      }
      break;
    case Pixels::Argb:
      for (int x = 0; x < width; ++x, row += 4) bmp.SetColor(x, y, row[1], row[2], row[3], row[0]);
      break;
    case Pixels::RgbOrRgba:
      if (channels == 4) {
        for (int x = 0; x < width; ++x, row += 4) bmp.SetColor(x, y, row[0], row[1], row[2], row[3]);
      } else {
        for (int x = 0; x < width; ++x, row += 3) bmp.SetColor(x, y, row[0], row[1], row[2], 255);
      }
      break;
    case Pixels::ColorPlanes: {
      const uint8_t* red = row + 2;  // after the row number
      const uint8_t* green = red + width;
      const uint8_t* blue = green + width;
      for (int x = 0; x < width; ++x) bmp.SetColor(x, y, red[x], green[x], blue[x], 255);
      break;
    }
    case Pixels::YCbCr411:
      for (int x = 0; x + 3 < width; x += 4, row += 6)
        for (int k = 0; k < 4; ++k) bmp.SetPixel(x + k, y, YCbCrToRgb(row[k], row[4], row[5]));
      break;
    case Pixels::Index8:
      for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, palette[row[x]]);
      break;
    case Pixels::Index4:
      for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15]);
      break;
    case Pixels::Index2:
      // Whole bytes only: the columns after the last one stay transparent.
      for (int x = 0; x < width / 4 * 4; ++x) bmp.SetPixel(x, y, palette[(row[x / 4] >> (6 - 2 * (x % 4))) & 3]);
      break;
    case Pixels::JgpCells:
      for (int x = 0; x < 128; ++x) {
        const int gray = ((row[x / 4] >> (6 - 2 * (x % 4))) & 3) * 64;
        bmp.SetColor(2 * x, y, gray, gray, gray, 255);
        bmp.SetColor(2 * x + 1, y, gray, gray, gray, 255);
      }
      break;
  }
}

}  // namespace

ResultCode ReadRasterFormat(RasterFormat format, const std::string& path, TQFile& f, TQBitmap& bmp) {
  if (size_t(format) >= Layouts.size()) return ResultUnsupported;
  const Layout& layout = Layouts[size_t(format)];
  if (!HasSignature(f, layout.First) || !HasSignature(f, layout.Second)) return ResultCantOpen;
  if (layout.Size == SizeRule::Exact && f.Size() != layout.FileSize) return ResultCantOpen;

  int64_t width = layout.FixedWidth, height = layout.FixedHeight, dataOffset = layout.DataOffset;
  switch (layout.Shape) {
    case Geometry::Fields:
      width = ReadNumber(f, layout.Width);
      height = ReadNumber(f, layout.Height);
      break;
    case Geometry::FieldsTwice: {
      // The copy first, then the field: a file refused here is offered to the
      // JPEG fall-back from where the stream stands, which stays where these
      // files have always left it.
      const int64_t widthAgain = ReadNumber(f, {layout.Width.Type, layout.Width.Offset + SizesRepeatAfter});
      width = ReadNumber(f, layout.Width);
      if (widthAgain != width) return ResultCantOpen;
      const int64_t heightAgain = ReadNumber(f, {layout.Height.Type, layout.Height.Offset + SizesRepeatAfter});
      height = ReadNumber(f, layout.Height);
      if (heightAgain != height) return ResultCantOpen;
      break;
    }
    case Geometry::Fixed:
      break;
    case Geometry::PalmDatabase:
      if (!ReadPalmGeometry(f, width, height, dataOffset)) return ResultCantOpen;
      break;
  }
  const int64_t entries =
      layout.EntryCount.Type == Number::None ? layout.FixedEntries : ReadNumber(f, layout.EntryCount);
  const int channels = layout.Encoding == Pixels::RgbOrRgba ? (f.Seek(KroChannelsAt), f.ReadByte()) : 0;
  const int64_t rowBytes = RowBytes(layout.Encoding, width, channels);
  const int64_t pixelBytes = Span(height, rowBytes);
  switch (layout.Data) {
    case DataAt::Fixed:
      break;
    case DataAt::AfterPalette:
      dataOffset = layout.PaletteOffset + 3 * entries + layout.DataOffset;
      break;
    case DataAt::BeforeTail:
      dataOffset = f.Size() - pixelBytes - layout.DataOffset;
      // Counted back from the end: a file too small for its pixels has no
      // place where they could start.
      if (dataOffset < 0) return ResultCantOpen;
      break;
  }
  if (layout.Size == SizeRule::DataFillsFile && f.Size() != dataOffset + pixelBytes) return ResultCantOpen;
  if (const ResultCode code = CheckShortFile(layout.Short, width, height, pixelBytes, f.Size() - dataOffset))
    return code;

  Palette palette{};
  if (layout.Palette != PaletteSource::None) LoadPalette(layout, path, f, entries, palette);

  bmp.SetSize(int(width), int(height));
  if (layout.Encoding == Pixels::JgpCells) {
    const std::vector<uint8_t> lines = JgpLines(f, dataOffset);
    for (int y = 0; y < 64; ++y) DecodeRow(Pixels::JgpCells, &lines[size_t(y) * 32], 256, y, 0, palette, bmp);
    return ResultOk;
  }
  std::vector<uint8_t> row(size_t(rowBytes), 0);
  f.Seek(dataOffset);
  for (int r = 0; r < int(height); ++r) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), int(rowBytes));
    const int y = layout.BottomUp ? int(height) - 1 - r : r;
    DecodeRow(layout.Encoding, row.data(), int(width), y, channels, palette, bmp);
  }
  return ResultOk;
}

}  // namespace lumeno
