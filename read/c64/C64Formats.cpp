#include "read/c64/C64Formats.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "core/Unpack.h"
#include "read/c64/C64Picture.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

// Where one piece of a TC64Picture comes from.
struct Source {
  enum Kind : uint8_t {
    Block,      // the piece's bytes, starting at Offset
    EveryCell,  // one byte at Offset, repeated over the whole piece
    Fixed,      // not stored: every byte is Value
  };
  Kind How;
  int32_t Offset;
  uint8_t Value;
};

constexpr Source At(int32_t offset) { return {Source::Block, offset, 0}; }
constexpr Source EveryCellFrom(int32_t offset) { return {Source::EveryCell, offset, 0}; }
constexpr Source Every(uint8_t value) { return {Source::Fixed, 0, value}; }
// A piece the renderer of the row does not read.
constexpr Source Unused = Every(0);

struct Pieces {
  Source Bitmap, Screen, ColorRam, Background;
};

enum class RenderMode : uint8_t {
  Hires,
  HiresInverted,  // rendered hires, then every colour inverted
  Multicolor,
  Interlaced,     // two multicolour pictures, alternating column by column
  HiresSprites,   // hires, with two layers of sprites over the middle
  Fli,            // multicolour, a screen bank per pixel row
  FliHires,       // hires, a screen bank per pixel row
  BigFli,         // two multicolour FLI pictures, one below the other
};

enum class PackScheme : uint8_t {
  None,
  EscapeFE,  // whole file: 0xFE, value, count is a run; other bytes literal
  EscapeC2,  // whole file: 0xC2, count, value is a run; 0xC2 0x00 ends the data
  DrazLace,  // 2-byte load address, 13-byte signature, escape byte, then
             // escape, count, value runs; unpacks to the DRL layout
  // Escape, count, value runs read from the end of the file down to offset
  // 2, filling the data from its end: the escape byte at offset 2, or the
  // file's last byte. Both unpack to a fixed size (MinSize, counting the
  // load address, which the stream leaves out).
  BackwardsEscapeAt2,
  BackwardsEscapeLast,
};

// Drazlace and Drazpaint save the same layout raw or packed; a packed file
// says so with its program's name after the load address.
constexpr std::string_view DrazlaceSignature = "DRAZLACE! 1.0";
constexpr std::string_view DrazpaintSignature = "DRAZPAINT 1.4";
// Drazlace's byte for the second picture's place: 0 over the first, 1 one
// pixel to the right.
constexpr int32_t DrazlaceShift = 10052;

constexpr int32_t Unbounded = std::numeric_limits<int32_t>::max();

struct Layout {
  C64Format Format;
  RenderMode Mode;
  PackScheme Packing;
  // Accepted size (inclusive) of the file, or of the unpacked data for a
  // packed row; the offsets below are in the same stream.
  int32_t MinSize, MaxSize;
  ResultCode WrongSize;
  Pieces First;
  Pieces Second;  // Interlaced only
  // A second accepted size of a raw file, outside the range (0: none).
  int32_t AlsoSize = 0;
  // Files copied off a disk without their 2-byte load address: this size is
  // read as the layout with the two bytes put back (0: not accepted).
  int32_t WithoutLoadAddress = 0;
  // Rows of a program that saves raw or packed: with this text at offset 2
  // the file is DrazLace-packed and its unpacked data must hold at least
  // MinSize bytes; without it the file is raw and must fit the range.
  std::string_view PackedSignature = {};
  // Rows that save raw or packed by size: files of these sizes are raw, any
  // other size is packed by the row's packing.
  std::array<int32_t, 3> RawSizes = {};
  // Pixel rows an FLI row shows.
  int32_t Rows = C64Height;
  // Interlaced rows: the offset of the byte that says how far the second
  // picture stands to the right of the first, in pixels (0: not stored, 1).
  int32_t ShiftByte = 0;
};

// Koala Painter's arrangement, which the packed multicolour formats unpack to.
constexpr Pieces Koala = {At(2), At(8002), At(9002), At(10002)};
// Drazlace: two bitmaps sharing one screen, colour RAM and background.
constexpr Pieces DrazlaceEven = {At(2050), At(1026), At(2), At(10050)};
constexpr Pieces DrazlaceOdd = {At(10242), At(1026), At(2), At(10050)};
// Doodle's arrangement, which JJ unpacks to.
constexpr Pieces Doodle = {At(1026), At(2), Unused, Unused};
// FLI Designer: colour RAM, eight screen banks, bitmap; no background.
constexpr Pieces FliDesigner = {At(0x2402), At(0x402), At(2), Every(0)};
// FLI Graph: a background colour per pixel row, then as FLI Designer one
// kilobyte further on.
constexpr Pieces FliGraph = {At(0x2502), At(0x502), At(0x102), At(2)};
// Hires bitmaps saved without a screen matrix: black ink on white paper.
constexpr Pieces BareBitmap = {At(2), Every(0x01), Unused, Unused};
constexpr Pieces None = {Unused, Unused, Unused, Unused};
// A multicolour file that stores no background colour: white, the paper
// colour of the multicolour pictures this program writes.
constexpr Source NoBackground = Every(1);

constexpr ResultCode CantOpen = ResultCantOpen;
constexpr ResultCode Subformat = ResultSubformat;

using F = C64Format;
using M = RenderMode;
using P = PackScheme;

// clang-format off
constexpr std::array<Layout, size_t(C64Format::Count)> Layouts = {{
  // format  mode             packing       size range            refusal    pieces: bitmap, screen, colour RAM, background
  {F::A64, M::Multicolor,    P::None,     10242, 10242,         CantOpen,  {At(2),    At(8194),  At(9218),  At(10241)}, None},
  {F::CDU, M::Multicolor,    P::None,     10277, 10277,         CantOpen,  {At(275),  At(8275),  At(9275),  At(10275)}, None},
  // The background is the byte right after the colour RAM; files from
  // 19432 bytes on are accepted, their missing tail reads as 0.
  {F::CHE, M::Multicolor,    P::None,     19432, 50000,         CantOpen,  {At(2),    At(16898), At(18434), At(19434)}, None},
  {F::CWG, M::Multicolor,    P::None,     10007, 10007,         CantOpen,  {At(2),    At(8002),  At(9002),  At(10003)}, None},
  {F::DOL, M::Multicolor,    P::None,     10242, 10242,         CantOpen,  {At(2050), At(1026),  At(2),     At(2026)},  None},
  {F::DRZ, M::Multicolor,    P::None,     10051, 10051,         CantOpen,  {At(2050), At(1026),  At(2),     At(10050)}, None,
                                                                           0, 0, DrazpaintSignature},
  {F::FPT, M::Multicolor,    P::None,     10004, 10004,         CantOpen,  {At(2),    At(8002),  At(9002),  NoBackground}, None},
  {F::GIG, M::Multicolor,    P::None,     10003, 10003,         CantOpen,  Koala, None},
  // Interpaint, Koala and Run Paint files come padded by up to three bytes
  // past the background, or without their load address.
  {F::IPT, M::Multicolor,    P::None,     10003, 10006,         CantOpen,  Koala, None, 0, 10001},
  // The background byte takes the place of the last screen cell.
  {F::ISM, M::Multicolor,    P::None,     10218, 10218,         CantOpen,  {At(1026), At(9218),  At(2),     At(10217)}, None},
  {F::KOA, M::Multicolor,    P::None,     10003, 10006,         CantOpen,  Koala, None, 0, 10001},
  // The colour RAM is followed directly by the bitmap: the file has no
  // byte for the background.
  {F::MIL, M::Multicolor,    P::None,     10022, 10022,         CantOpen,  {At(2022), At(22),    At(1022),  NoBackground}, None},
  {F::OCP, M::Multicolor,    P::None,     10018, 10018,         CantOpen,  {At(2),    At(8002),  At(9018),  At(9003)},  None},
  {F::P64, M::Multicolor,    P::None,     10050, 10050,         CantOpen,  {At(2050), At(1026),  At(2),     At(2049)},  None},
  {F::PI,  M::Multicolor,    P::None,     10242, 10242,         CantOpen,  {At(2),    At(8194),  At(9218),  At(8066)},  None},
  // One colour RAM value for the whole picture.
  {F::PMG, M::Multicolor,    P::None,     9000,  12000,         CantOpen,  {At(116),  At(8308),  EveryCellFrom(8119), At(8116)}, None},
  {F::RP,  M::Multicolor,    P::None,     9000,  12000,         CantOpen,  {At(1026), At(2),     At(9218),  At(9217)},  None},
  {F::RPM, M::Multicolor,    P::None,     10003, 10006,         CantOpen,  Koala, None, 0, 10001},
  {F::SAR, M::Multicolor,    P::None,     10000, 12000,         CantOpen,  {At(1026), At(2),     At(9218),  At(1010)},  None},
  // Bitmap Editor: Dolphin Ed's layout, saved without its unused last byte.
  {F::BED, M::Multicolor,    P::None,     10241, 10242,         CantOpen,  {At(2050), At(1026),  At(2),     At(2026)},  None},
  // Vidcom 64: Picasso 64's size with Dolphin Ed's background byte.
  {F::VID, M::Multicolor,    P::None,     10050, 10050,         CantOpen,  {At(2050), At(1026),  At(2),     At(2026)},  None},
  // Face Painter's layout with the background byte it stores after the
  // colour RAM.
  {F::FCP, M::Multicolor,    P::None,     10004, 10004,         CantOpen,  {At(2),    At(8002),  At(9002),  At(10002)}, None},

  {F::GG,  M::Multicolor,    P::EscapeFE, 10003, Unbounded,     CantOpen,  Koala, None},
  // The unpacked data ends with editor data past the background, or right
  // after it; it must reach the background byte.
  {F::AMI, M::Multicolor,    P::EscapeC2, 10003, Unbounded,     CantOpen,  Koala, None},
  // Zoomatic: Koala's data packed from the back.
  {F::ZOM, M::Multicolor,    P::BackwardsEscapeLast, 10003, 10003, CantOpen, Koala, None},

  {F::DRL, M::Interlaced,    P::None,     18242, 18242,         CantOpen,  DrazlaceEven, DrazlaceOdd,
                                                                           0, 0, DrazlaceSignature, {}, C64Height, DrazlaceShift},
  // Any size: whatever the data unpacks to is shown.
  {F::DLP, M::Interlaced,    P::DrazLace, 0,     Unbounded,     CantOpen,  DrazlaceEven, DrazlaceOdd,
                                                                           0, 0, {}, {}, C64Height, DrazlaceShift},
  {F::MCI, M::Interlaced,    P::None,     19434, 19434,         Subformat, {At(1026), At(2),     At(18434), At(1002)},
                                                                           {At(9218), At(17410), At(18434), At(1002)}},

  // Everything the layout reads ends at 9025: files saved without the unused
  // tail of the bitmap's memory are as good; 9346 is a dump with 128 more.
  {F::DD,  M::Hires,         P::None,     9026,  9218,          CantOpen,  Doodle, None, 9346},
  {F::HED, M::Hires,         P::None,     9218,  9218,          CantOpen,  {At(2),    At(8194),  Unused, Unused}, None},
  {F::IPH, M::Hires,         P::None,     9002,  9002,          CantOpen,  {At(2),    At(8002),  Unused, Unused}, None},
  {F::ISH, M::Hires,         P::None,     9194,  9194,          CantOpen,  {At(2),    At(8194),  Unused, Unused}, None},
  {F::JJ,  M::Hires,         P::EscapeFE, 8000,  10000,         CantOpen,  Doodle, None},
  // Art Studio hires: Interpaint's layout, with a border byte and up to six
  // bytes of padding after the screen.
  {F::AAS, M::Hires,         P::None,     9002,  9003,          CantOpen,  {At(2),    At(8002),  Unused, Unused}, None, 9009},

  {F::FGS, M::Hires,         P::None,     8002,  8002,          CantOpen,  BareBitmap, None},
  {F::GCD, M::Hires,         P::None,     8002,  10000,         CantOpen,  BareBitmap, None},
  {F::GIH, M::Hires,         P::None,     8002,  8002,          CantOpen,  BareBitmap, None},
  {F::HIR, M::Hires,         P::None,     8002,  8002,          CantOpen,  BareBitmap, None},
  {F::MON, M::Hires,         P::None,     8000,  12000,         CantOpen,  BareBitmap, None},
  // White ink on black paper.
  {F::HPI, M::HiresInverted, P::None,     8002,  8002,          CantOpen,  BareBitmap, None},

  // Super Hires Studio: the sprites' shapes and colours lie between the
  // bitmap and the screen (SpriteLayers).
  {F::SHS, M::HiresSprites,  P::None,     14338, 14338,         CantOpen,  {At(2),    At(0x3402), Unused, Unused}, None},

  // FLI Graph (Blackmail): raw at three sizes (the larger ones with more of
  // the editor's memory behind the bitmap), packed from the back at any other.
  {F::BML, M::Fli,           P::BackwardsEscapeAt2, 17474, 17474, CantOpen, FliGraph, None,
                                                                           0, 0, {}, {17474, 17665, 17666}},
  // FLI Designer: 17218 bytes, or padded to 17409.
  {F::FLI, M::Fli,           P::None,     17409, 17409,         CantOpen,  FliDesigner, None, 17218},
  {F::FD2, M::Fli,           P::None,     17218, 17218,         CantOpen,  FliDesigner, None},
  // Flimatic: FLI Designer's layout with one background byte in the padding.
  {F::FLM, M::Fli,           P::None,     17410, 17410,         CantOpen,  {At(0x2402), At(0x402), At(2), EveryCellFrom(0x4381)}, None},
  // FLI Editor: FLI Graph's pieces, its background table six bytes later.
  {F::FED, M::Fli,           P::None,     17665, 17665,         CantOpen,  {At(0x2502), At(0x502), At(0x102), At(8)}, None},
  // FLI Designer's layout with the background byte some converters write
  // after the bitmap.
  {F::FLIBG, M::Fli,         P::None,     17219, 17219,         CantOpen,  {At(0x2402), At(0x402), At(2), EveryCellFrom(17218)}, None},
  // Big FLI: two FLI pictures stacked, 320 x 400 (DrawBigFli).
  {F::BFL, M::BigFli,        P::None,     33795, 33795,         CantOpen,  None, None},

  // AFLI: eight screen banks, then the bitmap.
  {F::AFL, M::FliHires,      P::None,     16385, 16385,         CantOpen,  {At(0x2002), At(2), Unused, Every(0)}, None},
  // Hires FLI Designer: bitmap first; only the top 112 rows are FLI.
  {F::HFC, M::FliHires,      P::None,     16386, 16386,         CantOpen,  {At(2), At(0x2002), Unused, Every(0)}, None,
                                                                           0, 0, {}, {}, 112},
}};
// clang-format on

static_assert(RowsFollowTheEnum(Layouts, &decltype(Layouts)::value_type::Format),
              "Layouts must list the formats in C64Format's order");

// No C64 layout holds more than the machine's 64 KiB of memory; a packed file
// that expands further is refused by its size test anyway, so the unpackers
// stop there instead of filling memory with a hostile file's runs.
constexpr int64_t C64UnpackLimit = 65536;

// The unpackers stop with one byte of their budget unread; a budget one above
// the length of the packed data lets them take every byte of it.
int AllOf(int64_t packedLength) { return int(std::max<int64_t>(packedLength, 0) + 1); }

// Unpacks a stream packed from the back into unpackedSize bytes (the first
// two, where the load address stands, 0); nothing when the stream lies.
void UnpackBackwards(PackScheme packing, TQFile& f, int32_t unpackedSize, TQFile& out) {
  const ByteArr& bytes = f.Bytes();
  if (bytes.size() < 3 || unpackedSize < 2) return;
  size_t end = bytes.size();
  const uint8_t escape = packing == PackScheme::BackwardsEscapeAt2 ? bytes[2] : bytes[--end];
  ByteArr data(size_t(unpackedSize), 0);
  if (UnpackEscapeBackwards(std::span(bytes).subspan(2, end - 2), escape, std::span(data).subspan(2)))
    out.WriteBlock(data);
}

TQFile Unpack(PackScheme packing, TQFile& f, int32_t unpackedSize) {
  TQFile out(TQFile::MemoryPath, "rw");
  switch (packing) {
    case PackScheme::None:
      break;
    case PackScheme::EscapeFE:
      f.Seek(0);
      UnpackEscapeFE(f, out, AllOf(f.Size()), C64UnpackLimit);
      break;
    case PackScheme::EscapeC2:
      f.Seek(0);
      UnpackEscapeC2(f, out, AllOf(f.Size()), C64UnpackLimit);
      break;
    case PackScheme::DrazLace: {
      // The signature text at 2 decides nothing; the escape byte follows it.
      constexpr int HeaderSize = 16;
      f.Seek(HeaderSize - 1);
      const uint8_t escape = f.ReadByte();
      // Writes two filler bytes first, where the load address stands.
      UnpackEscapeCountValue(f, out, AllOf(f.Size() - HeaderSize), escape, C64UnpackLimit);
      break;
    }
    case PackScheme::BackwardsEscapeAt2:
    case PackScheme::BackwardsEscapeLast:
      UnpackBackwards(packing, f, unpackedSize, out);
      break;
  }
  out.Seek(0);
  return out;
}

// The program's name after the load address, and at least the escape byte
// and one byte of data after it.
bool PackedSignatureIn(std::span<const uint8_t> head, std::string_view sign) {
  return !sign.empty() && head.size() > sign.size() + 3 &&
         std::equal(sign.begin(), sign.end(), head.begin() + 2,
                    [](char a, uint8_t b) { return uint8_t(a) == b; });
}

bool HasPackedSignature(const Layout& layout, TQFile& f) {
  const std::string_view sign = layout.PackedSignature;
  if (sign.empty()) return false;
  f.Seek(0);
  const ByteArr head = f.ReadBytes(int(std::min<int64_t>(f.Size(), int64_t(sign.size()) + 4)));
  return PackedSignatureIn(head, sign);
}

// The file's bytes behind two zero bytes where the load address stood.
TQFile WithLoadAddress(TQFile& f) {
  TQFile out(TQFile::MemoryPath, "rw");
  out.WriteByte(0);
  out.WriteByte(0);
  f.Seek(0);
  out.CopyFrom(f, int(f.Size()));
  out.Seek(0);
  return out;
}

// Fills count bytes from the source; bytes past the end of the stream are 0.
void Gather(TQFile& f, const Source& source, uint8_t* piece, int count) {
  switch (source.How) {
    case Source::Block:
      std::fill_n(piece, count, uint8_t(0));
      f.Seek(source.Offset);
      f.ReadBlock(piece, count);
      break;
    case Source::EveryCell:
      f.Seek(source.Offset);
      std::fill_n(piece, count, f.ReadByte());
      break;
    case Source::Fixed:
      std::fill_n(piece, count, source.Value);
      break;
  }
}

void Gather(TQFile& f, const Pieces& pieces, TC64Picture& picture) {
  Gather(f, pieces.Bitmap, picture.Bitmap.data(), C64BitmapSize);
  Gather(f, pieces.Screen, picture.Screen.data(), C64CellCount);
  Gather(f, pieces.ColorRam, picture.ColorRam.data(), C64CellCount);
  Gather(f, pieces.Background, &picture.Background, 1);
}

// An FLI picture: the Screen source is the first of eight banks, each 1024
// bytes after the one before; the Background source gives one byte per
// pixel row (a block of them, one byte for all, or a fixed colour).
constexpr int32_t FliBankStride = 1024;

void Gather(TQFile& f, const Pieces& pieces, TC64FliPicture& picture) {
  Gather(f, pieces.Bitmap, picture.Bitmap.data(), C64BitmapSize);
  for (int k = 0; k < C64FliBanks; ++k) {
    Source bank = pieces.Screen;
    if (bank.How == Source::Block) bank.Offset += k * FliBankStride;
    Gather(f, bank, picture.Screens[size_t(k)].data(), C64CellCount);
  }
  Gather(f, pieces.ColorRam, picture.ColorRam.data(), C64CellCount);
  Gather(f, pieces.Background, picture.Background.data(), C64Height);
}

// Big FLI: two FLI pictures of 200 rows, the second shown below the first,
// the background black. One colour RAM of 1024 bytes at 3 serves both. The
// first picture's banks start at 0x403, its bitmap at 0x2403; the second's
// banks at 0x4403, its bitmap at 0x6403, and the second picture's memory is
// read 24 cells on: cell c of it takes the bytes of cell (c - 24) mod 1024 of
// its banks, its bitmap and the colour RAM.
void DrawBigFli(const ByteArr& file, TQBitmap& bmp) {
  constexpr int32_t ColorRam = 3, TopBanks = 0x403, TopBitmap = 0x2403;
  constexpr int32_t BottomBanks = 0x4403, BottomBitmap = 0x6403, CellWrap = 1024, CellLag = 24;
  bmp.SetSize(C64Width, 2 * C64Height);
  auto picture = std::make_unique<TC64FliPicture>();
  for (int half = 0; half < 2; ++half) {
    const int32_t banks = half == 0 ? TopBanks : BottomBanks;
    const int32_t bitmap = half == 0 ? TopBitmap : BottomBitmap;
    for (int c = 0; c < C64CellCount; ++c) {
      const int i = half == 0 ? c : (c - CellLag + CellWrap) % CellWrap;
      for (int line = 0; line < 8; ++line)
        picture->Bitmap[size_t(c * 8 + line)] = file[size_t(bitmap + i * 8 + line)];
      for (int k = 0; k < C64FliBanks; ++k)
        picture->Screens[size_t(k)][size_t(c)] = file[size_t(banks + k * FliBankStride + i)];
      picture->ColorRam[size_t(c)] = file[size_t(ColorRam + i)];
    }
    RenderC64Fli(*picture, true, bmp, half * C64Height);
  }
}

// Super Hires Studio's sprites: four sprites side by side, each 24 pixels
// wide, and eight of them stacked, 21 rows each, cover character columns 2
// to 13 of pixel rows 17 to 184, in two layers. A set bit of the front layer
// shows its sprite's colour, else a set bit of the back layer its own, else
// the bitmap.
void SpriteLayers(TQFile& f, TQBitmap& bmp) {
  constexpr int32_t Back = 0x2002, Front = 0x2802, BackColours = 0x1F42, FrontColours = 0x1F46;
  constexpr int FirstRow = 17, SpriteRows = 21, Stack = 8, FirstColumn = 2, Columns = 12;
  const ByteArr& file = f.Bytes();
  for (int sy = 0; sy < SpriteRows * Stack; ++sy) {
    for (int sc = 0; sc < Columns; ++sc) {
      const int sprite = sc / 3;
      const size_t o = size_t((sprite * Stack + sy / SpriteRows) * 64 + (sy % SpriteRows) * 3 + sc % 3);
      const uint8_t front = file[Front + o], back = file[Back + o];
      for (int k = 0; k < 8; ++k) {
        const int bit = 0x80 >> k;
        const int x = (FirstColumn + sc) * 8 + k, y = FirstRow + sy;
        if (front & bit)
          bmp.SetPixel(x, y, C64Color(file[size_t(FrontColours + sprite)]));
        else if (back & bit)
          bmp.SetPixel(x, y, C64Color(file[size_t(BackColours + sprite)]));
      }
    }
  }
}

// Drazlace with the second picture over the first: the eye mixed the two,
// so each pixel is the mean of its colours in the two pictures, each drawn
// in the chosen palette.
void MixPictures(const TC64Picture& first, const TC64Picture& second, C64PaletteChoice palette,
                 TQBitmap& bmp) {
  TQBitmap other;
  RenderC64Multicolor(first, first, false, bmp);
  RenderC64Multicolor(second, second, false, other);
  ApplyC64Palette(bmp, palette);
  ApplyC64Palette(other, palette);
  for (int y = 0; y < bmp.Height; ++y) {
    uint32_t* row = bmp.Row(y);
    const uint32_t* over = other.Row(y);
    for (int x = 0; x < bmp.Width; ++x) row[x] = AverageARGB(row[x], over[x]);
  }
}

}  // namespace

bool SniffBigFli(std::span<const uint8_t> head) { return head.size() > 2 && head[2] == 'b'; }
bool SniffDrazlace(std::span<const uint8_t> head) { return PackedSignatureIn(head, DrazlaceSignature); }
bool SniffDrazpaint(std::span<const uint8_t> head) { return PackedSignatureIn(head, DrazpaintSignature); }

ResultCode ReadC64Fli(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  const TReadOptions& options = CurrentReadOptions();
  switch (f.Size()) {
    case 17218:
    case 17409: return ReadC64Format(C64Format::FLI, f, bmp, options);
    case 17219: return ReadC64Format(C64Format::FLIBG, f, bmp, options);
    // Flimatic, not FLI Designer with one more byte of padding: the byte
    // it keeps there is the background.
    case 17410: return ReadC64Format(C64Format::FLM, f, bmp, options);
    default: return ReadC64Format(C64Format::BML, f, bmp, options);
  }
}

ResultCode ReadC64Format(C64Format format, TQFile& f, TQBitmap& bmp,
                         const TReadOptions& options) {
  if (size_t(format) >= Layouts.size()) return ResultUnsupported;
  const Layout& layout = Layouts[size_t(format)];

  std::optional<TQFile> unpacked;
  int32_t maxSize = layout.MaxSize;
  const bool rawBySize =
      f.Size() > 0 && std::find(layout.RawSizes.begin(), layout.RawSizes.end(), f.Size()) != layout.RawSizes.end();
  if (layout.Packing != PackScheme::None && !rawBySize) {
    unpacked.emplace(Unpack(layout.Packing, f, layout.MinSize));
  } else if (HasPackedSignature(layout, f)) {
    unpacked.emplace(Unpack(PackScheme::DrazLace, f, 0));
    maxSize = Unbounded;
  } else if (layout.WithoutLoadAddress != 0 && f.Size() == layout.WithoutLoadAddress) {
    unpacked.emplace(WithLoadAddress(f));
  }
  TQFile& data = unpacked ? *unpacked : f;
  const bool fits = rawBySize || (data.Size() >= layout.MinSize && data.Size() <= maxSize) ||
                    (layout.AlsoSize != 0 && data.Size() == layout.AlsoSize);
  if (!fits) return layout.WrongSize;

  switch (layout.Mode) {
    case RenderMode::Fli:
    case RenderMode::FliHires: {
      auto fli = std::make_unique<TC64FliPicture>();
      Gather(data, layout.First, *fli);
      bmp.SetSize(C64Width, layout.Rows);
      RenderC64Fli(*fli, layout.Mode == RenderMode::Fli, bmp, 0, layout.Rows);
      ApplyC64Palette(bmp, options.C64Palette);
      return ResultOk;
    }
    case RenderMode::BigFli:
      if (!SniffBigFli(data.Bytes())) return layout.WrongSize;
      DrawBigFli(data.Bytes(), bmp);
      ApplyC64Palette(bmp, options.C64Palette);
      return ResultOk;
    default:
      break;
  }

  TC64Picture first;
  Gather(data, layout.First, first);
  switch (layout.Mode) {
    case RenderMode::Hires:
      RenderC64Hires(first, bmp);
      break;
    case RenderMode::HiresInverted:
      // The palette is chosen before inverting: the inverted colours are
      // the chosen palette's complements.
      RenderC64Hires(first, bmp);
      ApplyC64Palette(bmp, options.C64Palette);
      bmp.Invert();
      return ResultOk;
    case RenderMode::HiresSprites:
      RenderC64Hires(first, bmp);
      SpriteLayers(data, bmp);
      break;
    case RenderMode::Multicolor:
      RenderC64Multicolor(first, first, false, bmp);
      break;
    case RenderMode::Interlaced: {
      uint8_t shift = 1;
      if (layout.ShiftByte != 0) {
        data.Seek(layout.ShiftByte);
        shift = data.ReadByte();
        // Only these two places are known.
        if (shift > 1) return ResultSubformat;
      }
      if (!options.BlendInterlaced) {
        RenderC64Multicolor(first, first, false, bmp);
        break;
      }
      TC64Picture second;
      Gather(data, layout.Second, second);
      if (shift == 0) {
        MixPictures(first, second, options.C64Palette, bmp);
        return ResultOk;
      }
      // One pixel to the right: the right half of each double-wide pixel
      // shows the second picture.
      RenderC64Multicolor(first, second, true, bmp);
      break;
    }
    default:
      break;
  }
  ApplyC64Palette(bmp, options.C64Palette);
  return ResultOk;
}

SizeMatch C64SizeFit(C64Format format, int64_t fileSize) {
  if (size_t(format) >= Layouts.size()) return {};
  const Layout& layout = Layouts[size_t(format)];
  if (layout.Packing != PackScheme::None) return {};
  if ((layout.MinSize == layout.MaxSize && fileSize == layout.MinSize) ||
      (layout.AlsoSize != 0 && fileSize == layout.AlsoSize) ||
      (layout.WithoutLoadAddress != 0 && fileSize == layout.WithoutLoadAddress))
    return {SizeFit::Exact, fileSize, fileSize};
  if (fileSize >= layout.MinSize && fileSize <= layout.MaxSize)
    return {SizeFit::Range, layout.MinSize, layout.MaxSize};
  return {};
}

}  // namespace lumeno
