#include "read/bbc/BbcFormats.h"

#include <array>

#include "read/shared/Checks.h"
#include "read/shared/ScatteredBits.h"

namespace lumeno {

namespace {

// Two colours: each pixel one bit, the leftmost in bit 7. Four colours: the
// high nibble holds the high bit of the four pixels. Sixteen colours: the two
// pixels take every other bit, the high bit first.
constexpr ScatteredBits FourColourBits = {4, 2, {{{3, 7}, {2, 6}, {1, 5}, {0, 4}}}};
constexpr ScatteredBits SixteenColourBits = {2, 4, {{{1, 3, 5, 7}, {0, 2, 4, 6}}}};

// The physical colours the mode's logical colours start with. In mode 2,
// colours 8 to 15 flash between a colour and its complement; a still
// picture shows the first phase, the colour less 8.
using Palette = std::array<uint8_t, 16>;
constexpr Palette TwoColours = {0, 7};
constexpr Palette FourColours = {0, 1, 3, 7};
constexpr Palette SixteenColours = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};

struct Layout {
  BbcMode Mode;
  int Width;
  int RowBytes;  // the bytes of one line: the byte columns of a character row
  const ScatteredBits* Bits;
  const Palette* Colours;
  // The shape of a pixel on the monitor (width : height): every mode fills
  // the same screen, so 640 pixels a line are tall and 160 wide.
  int AspectX, AspectY;
};

constexpr int Lines = 256;

constexpr std::array<Layout, size_t(BbcMode::Count)> Layouts = {{
    {BbcMode::Mode0, 640, 80, &OneBitMsbFirst, &TwoColours, 1, 2},
    {BbcMode::Mode1, 320, 80, &FourColourBits, &FourColours, 1, 1},
    {BbcMode::Mode2, 160, 80, &SixteenColourBits, &SixteenColours, 2, 1},
    {BbcMode::Mode4, 320, 40, &OneBitMsbFirst, &TwoColours, 1, 1},
    {BbcMode::Mode5, 160, 40, &FourColourBits, &FourColours, 2, 1},
}};
static_assert(RowsFollowTheEnum(Layouts, &Layout::Mode));

// Physical colour: red in bit 0, green in bit 1, blue in bit 2.
uint32_t PhysicalColour(int p) { return PackARGB(p & 1 ? 255 : 0, p & 2 ? 255 : 0, p & 4 ? 255 : 0, 255); }

}  // namespace

ResultCode ReadBbcScreenMode(BbcMode mode, TQFile& f, TQBitmap& bmp) {
  if (size_t(mode) >= Layouts.size()) return ResultUnsupported;
  const Layout& layout = Layouts[size_t(mode)];
  const int64_t size = int64_t(layout.RowBytes) * Lines;
  if (f.Size() != size) return ResultCantOpen;
  f.Seek(0);
  const ByteArr screen = f.ReadBytes(int(size));
  const ScatteredBits& bits = *layout.Bits;
  bmp.SetSize(layout.Width, Lines);
  bmp.AspectX = layout.AspectX;
  bmp.AspectY = layout.AspectY;
  for (int y = 0; y < Lines; ++y) {
    uint32_t* row = bmp.Row(y);
    const size_t line = size_t(y / 8) * size_t(layout.RowBytes) * 8 + size_t(y % 8);
    for (int x = 0; x < layout.Width; ++x) {
      const uint8_t b = screen[line + 8 * size_t(x / bits.PixelsPerByte)];
      row[x] = PhysicalColour((*layout.Colours)[size_t(bits.Colour(b, x % bits.PixelsPerByte))]);
    }
  }
  return ResultOk;
}

}  // namespace lumeno
