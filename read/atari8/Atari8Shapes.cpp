// Player and missile shapes: the sprite graphics of the Atari 8-bit
// machines, 240 rows tall. A player is 8 pixels wide (one byte a row), a
// missile 2 (two bits a row); each object has a colour register in front of
// the data. Set bits are drawn in the register's colour over palette entry 0.
#include <array>

#include "core/Common.h"
#include "read/atari8/Atari8Formats.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

struct ShapeLayout {
  Atari8Shape Shape;
  int32_t Size, OtherSize;  // the accepted file sizes (OtherSize 0: one size only)
  int Width;
  int Objects;           // object i has its register in byte i
  int32_t DataOffset;
  int32_t ObjectBytes;   // from one object's data to the next (0: they share bytes)
  int ObjectColumns;     // from one object's left column to the next
  int Bits;              // an object's width: bits of a row
  int RowsPerByte;       // rows of one object in a byte, the first in the top bits
  int ObjectShift;       // objects sharing a byte: object i's bits start at bit i x this
};

constexpr int Rows = 240;

using H = Atari8Shape;

// clang-format off
constexpr std::array<ShapeLayout, size_t(Atari8Shape::Count)> Layouts = {{
  // shape          sizes      width objects data bytes/object columns bits rows/byte shift
  {H::Players4,     964, 0,    40,   4,      4,   240,         10,     8,   1,        0},
  // Missile j: bit 2j + 1 at column 4j, bit 2j at column 4j + 1.
  {H::Missiles4,    244, 0,    16,   4,      4,   0,           4,      2,   1,        2},
  // 60 bytes of four rows each, whichever of the two sizes.
  {H::Missile,      241, 61,   2,    1,      1,   0,           0,      2,   4,        0},
  {H::Player,       241, 0,    8,    1,      1,   0,           0,      8,   1,        0},
}};
// clang-format on

static_assert(RowsFollowTheEnum(Layouts, &decltype(Layouts)::value_type::Shape),
              "one layout per Atari8Shape, in its order");

}  // namespace

ResultCode ReadAtari8ShapeFormat(Atari8Shape shape, TQFile& f, TQBitmap& bmp) {
  if (size_t(shape) >= Layouts.size()) return ResultUnsupported;
  const ShapeLayout& layout = Layouts[size_t(shape)];
  if (f.Size() != layout.Size && f.Size() != layout.OtherSize) return ResultCantOpen;

  f.Seek(0);
  const ByteArr file = f.ReadBytes(int(f.Size()));
  auto byteAt = [&](int64_t offset) { return offset < int64_t(file.size()) ? file[size_t(offset)] : 0; };

  bmp.SetSize(layout.Width, Rows);
  bmp.Fill(AtariColor(0));
  const uint32_t mask = (1u << layout.Bits) - 1;
  for (int i = 0; i < layout.Objects; ++i) {
    const uint32_t color = AtariColor(byteAt(i));
    for (int y = 0; y < Rows; ++y) {
      const uint8_t b = byteAt(layout.DataOffset + int64_t(i) * layout.ObjectBytes + y / layout.RowsPerByte);
      const int shift = (layout.RowsPerByte - 1 - y % layout.RowsPerByte) * layout.Bits + i * layout.ObjectShift;
      const uint32_t row = (b >> shift) & mask;
      for (int k = 0; k < layout.Bits; ++k)
        if (GetBits(row, layout.Bits - 1 - k, 1)) bmp.SetPixel(i * layout.ObjectColumns + k, y, color);
    }
  }
  return ResultOk;
}

}  // namespace lumeno
