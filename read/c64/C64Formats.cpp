#include "read/c64/C64Formats.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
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
};

enum class PackScheme : uint8_t {
  None,
  EscapeFE,  // whole file: 0xFE, value, count is a run; other bytes literal
  EscapeC2,  // whole file: 0xC2, count, value is a run; 0xC2 0x00 ends the data
  DrazLace,  // 2-byte load address, 13-byte signature, escape byte, then
             // escape, count, value runs; unpacks to the DRL layout
};

// Drazlace and Drazpaint save the same layout raw or packed; a packed file
// says so with its program's name after the load address.
constexpr std::string_view DrazlaceSignature = "DRAZLACE! 1.0";
constexpr std::string_view DrazpaintSignature = "DRAZPAINT 1.4";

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
};

// Koala Painter's arrangement, which the packed multicolour formats unpack to.
constexpr Pieces Koala = {At(2), At(8002), At(9002), At(10002)};
// Drazlace: two bitmaps sharing one screen, colour RAM and background.
constexpr Pieces DrazlaceEven = {At(2050), At(1026), At(2), At(10050)};
constexpr Pieces DrazlaceOdd = {At(10242), At(1026), At(2), At(10050)};
// Doodle's arrangement, which JJ unpacks to.
constexpr Pieces Doodle = {At(1026), At(2), Unused, Unused};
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

  {F::DRL, M::Interlaced,    P::None,     18242, 18242,         CantOpen,  DrazlaceEven, DrazlaceOdd,
                                                                           0, 0, DrazlaceSignature},
  // Any size: whatever the data unpacks to is shown.
  {F::DLP, M::Interlaced,    P::DrazLace, 0,     Unbounded,     CantOpen,  DrazlaceEven, DrazlaceOdd},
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

TQFile Unpack(PackScheme packing, TQFile& f) {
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
  }
  out.Seek(0);
  return out;
}

bool HasPackedSignature(const Layout& layout, TQFile& f) {
  const std::string_view sign = layout.PackedSignature;
  if (sign.empty() || f.Size() <= int64_t(sign.size()) + 3) return false;
  f.Seek(2);
  return f.ReadString(int(sign.size())) == sign;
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

}  // namespace

ResultCode ReadC64Format(C64Format format, TQFile& f, TQBitmap& bmp,
                         const TReadOptions& options) {
  if (size_t(format) >= Layouts.size()) return ResultUnsupported;
  const Layout& layout = Layouts[size_t(format)];

  std::optional<TQFile> unpacked;
  int32_t maxSize = layout.MaxSize;
  if (layout.Packing != PackScheme::None) {
    unpacked.emplace(Unpack(layout.Packing, f));
  } else if (HasPackedSignature(layout, f)) {
    unpacked.emplace(Unpack(PackScheme::DrazLace, f));
    maxSize = Unbounded;
  } else if (layout.WithoutLoadAddress != 0 && f.Size() == layout.WithoutLoadAddress) {
    unpacked.emplace(WithLoadAddress(f));
  }
  TQFile& data = unpacked ? *unpacked : f;
  const bool fits = (data.Size() >= layout.MinSize && data.Size() <= maxSize) ||
                    (layout.AlsoSize != 0 && data.Size() == layout.AlsoSize);
  if (!fits) return layout.WrongSize;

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
    case RenderMode::Multicolor:
      RenderC64Multicolor(first, first, false, bmp);
      break;
    case RenderMode::Interlaced: {
      if (!options.BlendInterlaced) {
        RenderC64Multicolor(first, first, false, bmp);
        break;
      }
      TC64Picture second;
      Gather(data, layout.Second, second);
      RenderC64Multicolor(first, second, true, bmp);
      break;
    }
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

// The program's name after the load address, with data behind it (as
// HasPackedSignature asks).
bool SniffDrazlace(std::span<const uint8_t> head) {
  return head.size() > DrazlaceSignature.size() + 3 && BytesAt(head, 2, DrazlaceSignature);
}

bool SniffDrazpaint(std::span<const uint8_t> head) {
  return head.size() > DrazpaintSignature.size() + 3 && BytesAt(head, 2, DrazpaintSignature);
}

}  // namespace lumeno
