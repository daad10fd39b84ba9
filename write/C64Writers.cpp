#include "write/C64Writers.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "read/c64/C64Picture.h"
#include "write/C64ColorFit.h"
#include "write/GrayDither.h"
#include "write/ScaleToBuffer.h"

namespace lumeno {

namespace {

// Palette indices of the fixed colours.
constexpr uint8_t C64Black = 0, C64White = 1, C64Cyan = 3, C64Purple = 4, C64LightBlue = 14;

// Multicolour: pair 0 the white background, 1 cyan and 2 light blue from the
// screen byte's nibbles, 3 purple from the colour RAM: light to dark.
constexpr uint8_t MultiScreen = C64Cyan << 4 | C64LightBlue;  // 0x3E
constexpr uint8_t MultiColorRam = C64Purple;
constexpr uint8_t MultiBackground = C64White;
// Hires: set bits black (high nibble), clear bits white (low nibble).
constexpr uint8_t HiresScreen = C64Black << 4 | C64White;  // 0x01

enum class Piece : uint8_t {
  End,
  Bitmap,     // 8000 bytes
  Screen,     // 1000 bytes
  Screen999,  // the first 999 screen bytes
  ColorRam,   // 1000 bytes
  OneColor,   // a single colour-RAM byte standing for all cells
  Background, // 1 byte
  Zeros,      // Count bytes 0
};

struct Part {
  Piece Kind = Piece::End;
  int Count = 0;
};

constexpr Part Bm{Piece::Bitmap}, Scr{Piece::Screen}, Scr999{Piece::Screen999},
    Col{Piece::ColorRam}, Col1{Piece::OneColor}, Bg{Piece::Background};
constexpr Part Z(int n) { return {Piece::Zeros, n}; }

enum class Mode { Hires, Multicolor };

struct C64Layout {
  std::string_view Key;
  Mode Kind;
  // After the two bytes 0 that stand where C64 files carry a load address.
  std::array<Part, 8> Parts;
};

// clang-format off
constexpr C64Layout Layouts[] = {
    // Hires.
    {"ISH", Mode::Hires, {Bm, Z(192), Scr}},
    {"MON", Mode::Hires, {Bm}},
    {"DD", Mode::Hires, {Scr, Z(24), Bm, Z(192)}},
    // Like every screen-less hires format, FGS is read as black ink on white
    // paper, so it stores black pixels as set bits too.
    {"FGS", Mode::Hires, {Bm}},
    {"GCD", Mode::Hires, {Bm}},
    {"GIH", Mode::Hires, {Bm}},
    {"HBM", Mode::Hires, {Bm}},
    {"HIR", Mode::Hires, {Bm}},
    {"HED", Mode::Hires, {Bm, Z(192), Scr, Z(24)}},
    {"IPH", Mode::Hires, {Bm, Scr}},
    // Multicolour.
    {"KOA", Mode::Multicolor, {Bm, Scr, Col, Bg}},
    // The last byte of the filler after the colour RAM is where the format
    // keeps its background colour.
    {"A64", Mode::Multicolor, {Bm, Z(192), Scr, Z(24), Col, Z(23), Bg}},
    {"CDU", Mode::Multicolor, {Z(273), Bm, Scr, Col, Bg, Z(1)}},
    {"CHE", Mode::Multicolor, {Bm, Z(8896), Scr, Z(536), Col, Bg, Z(1047)}},
    {"CWG", Mode::Multicolor, {Bm, Scr, Col, Z(1), Bg, Z(3)}},
    {"DOL", Mode::Multicolor, {Col, Z(24), Scr, Bg, Z(23), Bm, Z(192)}},
    {"DRZ", Mode::Multicolor, {Col, Z(24), Scr, Z(24), Bm, Bg}},
    {"FPT", Mode::Multicolor, {Bm, Scr, Col, Z(2)}},
    {"GIG", Mode::Multicolor, {Bm, Scr, Col, Bg}},
    {"IPT", Mode::Multicolor, {Bm, Scr, Col, Bg}},
    // The background takes the place of the thousandth screen byte.
    {"ISM", Mode::Multicolor, {Col, Z(24), Bm, Z(192), Scr999, Bg}},
    {"MIL", Mode::Multicolor, {Z(20), Scr, Col, Bm}},
    {"OCP", Mode::Multicolor, {Bm, Scr, Z(1), Bg, Z(14), Col}},
    {"P64", Mode::Multicolor, {Col, Z(24), Scr, Z(23), Bg, Bm}},
    {"PI", Mode::Multicolor, {Bm, Z(64), Bg, Z(127), Scr, Z(24), Col, Z(24)}},
    // One colour-RAM byte for the whole screen.
    {"PMG", Mode::Multicolor, {Z(114), Bm, Bg, Z(2), Col1, Z(188), Scr, Z(24)}},
    {"RP", Mode::Multicolor, {Scr, Z(24), Bm, Z(191), Bg, Col, Z(24)}},
    {"RPM", Mode::Multicolor, {Bm, Scr, Col, Bg}},
    {"SAR", Mode::Multicolor, {Scr, Z(8), Bg, Z(15), Bm, Z(192), Col, Z(1)}},
};
// clang-format on

const C64Layout* FindLayout(std::string_view key) {
  for (const C64Layout& l : Layouts)
    if (l.Key == key) return &l;
  return nullptr;
}

// Whether the layout stores a piece of either kind.
bool Stores(const C64Layout& layout, Piece one, Piece other) {
  return std::any_of(layout.Parts.begin(), layout.Parts.end(),
                     [&](const Part& p) { return p.Kind == one || p.Kind == other; });
}

void MulticolorBitmap(const TDisplayBitmap& picture, TQBitmap& buffer,
                      std::array<uint8_t, C64BitmapSize>& bitmap) {
  ScaleToBuffer(picture, buffer, C64Width / 2, C64Height);
  ReduceGrayLevels(buffer, 4);
  for (int y = 0; y < C64Height; ++y)
    for (int cx = 0; cx < 40; ++cx) {
      int v = 0;
      for (int j = 0; j < 4; ++j) {
        const int level = RedOf(buffer.GetPixel(4 * cx + j, y)) >> 6;
        v = v << 2 | (3 - level);
      }
      bitmap[size_t(C64BitmapIndex(y, cx))] = uint8_t(v);
    }
}

void HiresBitmap(const TDisplayBitmap& picture, TQBitmap& buffer,
                 std::array<uint8_t, C64BitmapSize>& bitmap) {
  ScaleToBuffer(picture, buffer, C64Width, C64Height);
  DitherToMono(buffer);
  for (int y = 0; y < C64Height; ++y)
    for (int cx = 0; cx < 40; ++cx) {
      int v = 0;
      for (int j = 0; j < 8; ++j) {
        const bool black = (RedOf(buffer.GetPixel(8 * cx + j, y)) & 1) == 0;
        v = v << 1 | (black ? 1 : 0);
      }
      bitmap[size_t(C64BitmapIndex(y, cx))] = uint8_t(v);
    }
}

}  // namespace

void EncodeC64Multicolor(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  std::array<uint8_t, C64BitmapSize> bitmap;
  MulticolorBitmap(picture, buffer, bitmap);
  out.WriteBlock(bitmap.data(), bitmap.size());
}

void EncodeC64Hires(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  std::array<uint8_t, C64BitmapSize> bitmap;
  HiresBitmap(picture, buffer, bitmap);
  out.WriteBlock(bitmap.data(), bitmap.size());
}

void WriteC64Format(std::string_view key, const TDisplayBitmap& picture, TQBitmap& buffer,
                    TQFile& out) {
  const C64Layout* layout = FindLayout(key);
  if (!layout) throw std::logic_error("no C64 writer for " + std::string(key));

  TC64Picture pic;
  const TWriteOptions& options = CurrentWriteOptions();
  if (options.Colors == ColorChoice::Fit && Stores(*layout, Piece::Screen, Piece::Screen999)) {
    // The rules the format's reader applies to what it finds.
    TC64FitRules rules;
    rules.Multicolor = layout->Kind == Mode::Multicolor;
    if (rules.Multicolor && !Stores(*layout, Piece::Background, Piece::Background))
      rules.FixedBackground = C64White;  // the background its reader assumes
    rules.SharedColorRam = Stores(*layout, Piece::OneColor, Piece::OneColor);
    rules.LastCellLowIsBackground = Stores(*layout, Piece::Screen999, Piece::Screen999);
    FitC64Picture(picture, rules, options, buffer, pic);
  } else if (layout->Kind == Mode::Multicolor) {
    MulticolorBitmap(picture, buffer, pic.Bitmap);
    pic.Screen.fill(MultiScreen);
    pic.ColorRam.fill(MultiColorRam);
    pic.Background = MultiBackground;
  } else {
    HiresBitmap(picture, buffer, pic.Bitmap);
    pic.Screen.fill(HiresScreen);
  }

  out.WriteWord(0);  // load address
  for (const Part& part : layout->Parts) {
    switch (part.Kind) {
      case Piece::End: return;
      case Piece::Bitmap: out.WriteBlock(pic.Bitmap.data(), pic.Bitmap.size()); break;
      case Piece::Screen: out.WriteBlock(pic.Screen.data(), pic.Screen.size()); break;
      case Piece::Screen999: out.WriteBlock(pic.Screen.data(), pic.Screen.size() - 1); break;
      case Piece::ColorRam: out.WriteBlock(pic.ColorRam.data(), pic.ColorRam.size()); break;
      case Piece::OneColor: out.WriteByte(pic.ColorRam[0]); break;
      case Piece::Background: out.WriteByte(pic.Background); break;
      case Piece::Zeros: out.WriteBlock(ByteArr(size_t(part.Count), 0)); break;
    }
  }
}

std::vector<std::string_view> C64Keys() {
  std::vector<std::string_view> keys;
  for (const C64Layout& l : Layouts) keys.push_back(l.Key);
  return keys;
}

}  // namespace lumeno
