#include "read/mono/MonoFormats.h"

#include <algorithm>
#include <string_view>

#include "read/mono/OneBitRows.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

// Where the width and height come from when the layout has no fixed size.
enum class SizeFields : uint8_t {
  Fixed,
  Ti92,        // big-endian words: height at 88, width at 90
  VdcBitmap,   // big-endian words: width at 4, height at 6
  PaintWords,  // little-endian words: width at 4, height at 6
  PhoneBytes,  // one byte each: width at 7, height at 8
};

enum class RowLength : uint8_t {
  Fixed,   // the row's RowBytes
  Whole,   // width div 8: the last width mod 8 pixels are not stored
  Padded,  // the last byte of a row holds the leftover pixels
};

// Start is an offset from the beginning of the file, or counted back from
// its end: the calculators append their picture to a header of any length.
enum class Origin : uint8_t { FromStart, FromEnd };

struct PlainRow {
  MonoLayout Layout;
  int64_t Size;           // exact file size; 0 for any
  std::string_view Tag;   // bytes the file holds at TagAt; empty for none
  int TagAt;
  Origin From;
  int64_t Start;
  int Width, Height;      // used with SizeFields::Fixed
  SizeFields Fields;
  RowLength Row;
  int RowBytes;           // used with RowLength::Fixed
  uint32_t Clear, Set;    // the colours of a clear and a set bit
};

constexpr uint32_t W = MonoWhite, B = MonoBlack;
using L = MonoLayout;
constexpr auto Start = Origin::FromStart;
constexpr auto End = Origin::FromEnd;
constexpr auto Fixed = SizeFields::Fixed;
constexpr auto Bytes = RowLength::Fixed;

// A layout may have several rows (two accepted tags, two sizes); the first
// whose size and tag match decodes the file.
// clang-format off
constexpr PlainRow Rows[] = {
  // layout      size   tag                     at  from   start  w    h    size fields              row length          bytes  0  1
  {L::TI73,      0,     "**TI73**",             0,  End,   758,   96,  63,  Fixed,                   Bytes,              12,    W, B},
  {L::TI82,      0,     "**TI82**",             0,  End,   758,   96,  63,  Fixed,                   Bytes,              12,    W, B},
  {L::TI83,      0,     "**TI83**",             0,  End,   758,   96,  63,  Fixed,                   Bytes,              12,    W, B},
  {L::TI83,      0,     "**TI83F*",             0,  End,   758,   96,  63,  Fixed,                   Bytes,              12,    W, B},
  {L::TI85,      0,     "**TI85**",             0,  End,   1010,  128, 63,  Fixed,                   Bytes,              16,    W, B},
  {L::TI86,      0,     "**TI86**",             0,  End,   1010,  128, 63,  Fixed,                   Bytes,              16,    W, B},
  {L::TI92,      0,     "**TI92**",             0,  Start, 92,    240, 102, Fixed,                   Bytes,              30,    W, B},
  {L::TI92Sized, 0,     "**TI92**",             0,  Start, 92,    0,   0,   SizeFields::Ti92,        RowLength::Whole,   0,     W, B},
  {L::V2I,       0,     "**TI92P*",             0,  End,   3093,  240, 103, Fixed,                   Bytes,              30,    W, B},
  {L::NLM,       0,     "NLM ",                 0,  Start, 10,    0,   0,   SizeFields::PhoneBytes,  RowLength::Padded,  0,     MonoPhoneGreen, B},
  {L::PGF,       1920,  "",                     0,  Start, 0,     240, 64,  Fixed,                   Bytes,              30,    W, B},
  {L::GFB,       0,     "GF25",                 0,  Start, 24,    640, 400, Fixed,                   Bytes,              80,    W, B},
  {L::DOO,       32000, "",                     0,  Start, 0,     640, 400, Fixed,                   Bytes,              80,    W, B},
  {L::DA4,       64000, "",                     0,  Start, 0,     640, 800, Fixed,                   Bytes,              80,    W, B},
  {L::SUH,       32034, "",                     0,  Start, 34,    640, 400, Fixed,                   Bytes,              80,    W, B},
  {L::SD2,       32128, "",                     0,  Start, 48,    640, 400, Fixed,                   Bytes,              80,    W, B},
  {L::PSC,       0,     "tm89PS",               0,  Start, 15,    640, 400, Fixed,                   Bytes,              80,    W, B},
  {L::PA3,       0,     "PABLO PACKED PICTURE", 0,  Start, 79,    640, 400, Fixed,                   Bytes,              80,    W, B},
  {L::HS2,       94815, "",                     0,  Start, 0,     840, 903, Fixed,                   Bytes,              105,   B, W},
  {L::PSAB,      272,   "",                     0,  Start, 2,     48,  45,  Fixed,                   Bytes,              6,     W, B},
  {L::PSAB,      574,   "",                     0,  Start, 2,     88,  52,  Fixed,                   Bytes,              11,    W, B},
  {L::MAX,       6154,  "",                     0,  Start, 5,     256, 192, Fixed,                   Bytes,              32,    B, W},
  {L::P41,       6155,  "",                     0,  Start, 5,     256, 192, Fixed,                   Bytes,              32,    B, W},
  {L::KFX,       420,   "",                     0,  Start, 0,     56,  60,  Fixed,                   Bytes,              7,     B, W},
  // The rows of a VDC bitmap are whole bytes, the last one padded.
  {L::VBM,       0,     "BM\xCB",               0,  Start, 8,     0,   0,   SizeFields::VdcBitmap,   RowLength::Padded,  0,     W, B},
  // Windows 1 Paint: the key words 0x6144, 0x4D6E spell "DanM".
  {L::MSP,       0,     "DanM",                 0,  Start, 32,    0,   0,   SizeFields::PaintWords,  RowLength::Padded,  0,     B, W},
};
// clang-format on

bool Matches(TQFile& f, const PlainRow& row) {
  if (row.Size != 0 && f.Size() != row.Size) return false;
  if (row.Tag.empty()) return true;
  return BytesAt(f, row.TagAt, row.Tag);
}

ResultCode Decode(TQFile& f, const PlainRow& row, TQBitmap& bmp) {
  OneBitRows rows;
  // A calculator file shorter than its picture starts the rows at 0; they
  // then run past the end of the file and read as 0.
  rows.Start = row.From == Origin::FromEnd ? std::max<int64_t>(f.Size() - row.Start, 0) : row.Start;
  rows.Clear = row.Clear;
  rows.Set = row.Set;

  int64_t width = row.Width, height = row.Height;
  switch (row.Fields) {
    case SizeFields::Fixed:
      break;
    case SizeFields::Ti92:
      f.Seek(88);
      height = f.ReadWordBE();
      width = f.ReadWordBE();
      break;
    case SizeFields::VdcBitmap:
      f.Seek(4);
      width = f.ReadWordBE();
      height = f.ReadWordBE();
      break;
    case SizeFields::PaintWords:
      f.Seek(4);
      width = f.ReadWord();
      height = f.ReadWord();
      break;
    case SizeFields::PhoneBytes:
      f.Seek(7);
      width = f.ReadByte();
      height = f.ReadByte();
      break;
  }
  switch (row.Row) {
    case RowLength::Fixed: rows.BytesPerRow = row.RowBytes; break;
    case RowLength::Whole: rows.BytesPerRow = WholeBytes(width); break;
    case RowLength::Padded: rows.BytesPerRow = PaddedBytes(width); break;
  }
  if (row.Fields != SizeFields::Fixed) {
    const ResultCode code =
        CheckHeaderPicture(width, height, rows.BytesPerRow * height, f.Size() - rows.Start);
    if (code != ResultOk) return code;
  }
  rows.Width = int(width);
  rows.Height = int(height);
  DrawOneBitRows(f, rows, bmp);
  return ResultOk;
}

}  // namespace

ResultCode ReadMonoLayout(MonoLayout layout, TQFile& f, TQBitmap& bmp) {
  for (const PlainRow& row : Rows)
    if (row.Layout == layout && Matches(f, row)) return Decode(f, row, bmp);
  return ResultCantOpen;
}

}  // namespace lumeno
