// The Atari 8-bit readers. Every format is described here a second time, as
// a function that says the colour of pixel (x, y) from the file's bytes;
// each reader must decode a file of noise exactly so, which a wrong offset,
// bit order, column order or register mapping cannot. The edge cases of the
// formats follow as small hand-built files.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "core/Common.h"
#include "core/DisplayBitmap.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"

using namespace lumeno;
using lumeno::test::Bytes;

namespace {

// ---- Helpers ---------------------------------------------------------------

Bytes Noise(size_t size, uint64_t seed) {
  // This is a xorshift generator, so a size and seed give the same bytes on each run and a failing
  // pixel can be reproduced. A xorshift state of 0 would stay 0 for good; the + 1 keeps seed 0
  // usable.
  Bytes out(size);
  uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
  for (uint8_t& b : out) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    b = uint8_t(s >> 24);
  }
  return out;
}

// The table is loaded on the first call and shared afterwards. Entry numbers wrap at 256, and
// alpha is forced to 255, so results compare directly with what GetPixel returns for an opaque
// picture.
uint32_t Palette(int n) {
  static const TRGBAArr palette = [] {
    TRGBAArr p;
    LoadAtariPalette(p);
    return p;
  }();
  const TRGBA& c = palette[size_t(n & 255)];
  return PackARGB(c.R, c.G, c.B, 255);
}

// Models pass 16 * nibble or 64 * pair, so the brightest level they reach is 240 or 192, not 255.
constexpr uint32_t Gray(int level) { return PackARGB(level, level, level, 255); }
constexpr uint32_t Black = Gray(0), White = Gray(255);

// Byte i of the file; past the end 0.
uint8_t At(const Bytes& b, int64_t i) { return i >= 0 && i < int64_t(b.size()) ? b[size_t(i)] : 0; }
// Pixel i of packed rows starting at offset (first pixel in the top bits).
int Bit(const Bytes& b, int64_t offset, int i) { return (At(b, offset + i / 8) >> (7 - i % 8)) & 1; }
// The first pixel sits in the top two bits: 0x1B is 00 01 10 11, giving values 0, 1, 2, 3. Several
// tests below rely on that byte to show all four values side by side.
int Pair(const Bytes& b, int64_t offset, int i) { return (At(b, offset + i / 4) >> (6 - 2 * (i % 4))) & 3; }
// Even pixels take the high half of the byte: 0x18 gives 1, then 8.
int Nibble(const Bytes& b, int64_t offset, int i) { return (At(b, offset + i / 2) >> (i % 2 ? 0 : 4)) & 15; }

using test::CodeAs;
using test::DecodeAs;

using Model = std::function<uint32_t(const Bytes&, int x, int y)>;

// Decodes the file and compares every pixel with the model; reports the
// first few differences.
void ExpectPicture(const Bytes& file, const std::string& ext, int width, int height, const Model& model,
                   const std::string& name) {
  // The ASSERTs return from this helper only, so a caller looping over cases goes on to the next
  // one. The trace carries the case name into each message.
  SCOPED_TRACE(name);
  ResultCode code;
  const auto bmp = DecodeAs(file, ext, &code);
  // This has to come before bmp is used, since a failed decode need not leave a picture.
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, width);
  ASSERT_EQ(bmp->Height, height);
  // Both loops test this count, so a completely wrong picture stops after five messages instead of
  // reporting tens of thousands.
  int wrong = 0;
  for (int y = 0; y < height && wrong < 5; ++y)
    for (int x = 0; x < width && wrong < 5; ++x)
      if (bmp->GetPixel(x, y) != model(file, x, y)) {
        ++wrong;
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << bmp->GetPixel(x, y) << " instead of "
                      << model(file, x, y);
      }
}

// ---- The formats, told again -------------------------------------------------

uint32_t TwoOf(int v, uint32_t zero, uint32_t one) { return v ? one : zero; }

// Channels are averaged one at a time, so a carry cannot spill into the neighbouring channel, and
// an odd sum rounds down: 0x5C and 0xFF give (92 + 255) / 2 = 173.
uint32_t Blend(uint32_t a, uint32_t b) {
  auto avg = [&](int shift) { return (((a >> shift) & 255) + ((b >> shift) & 255)) / 2; };
  return PackARGB(int(avg(16)), int(avg(8)), int(avg(0)), 255);
}

// G10 and AGP mode 10: value r of the row at column 2r, value r + 80 at 2r + 1;
// values without a register (9 to 15) show register 0.
uint32_t NineRegisters(const Bytes& b, int64_t data, int64_t registers, int x, int y) {
  // A row is 80 bytes, or 160 nibbles. The first 40 bytes fill the even columns and the next 40
  // the odd ones: column 3 is nibble 81, the low half of byte 40 of the row.
  const int value = Nibble(b, data + 80 * y, x % 2 == 0 ? x / 2 : x / 2 + 80);
  return Palette(At(b, registers + (value < 9 ? value : 0)));
}

// Each two-bit value covers two columns. What is left after whole 40-byte rows says where the
// registers are: 7684 leaves 4, 7685 leaves 5, and 7683 leaves 3, which falls to the fixed entries
// 0, 4, 8 and 12.
uint32_t MicColor(const Bytes& b, int x, int y) {
  const int64_t size = int64_t(b.size());
  const int v = Pair(b, 40 * y, x / 2);
  switch (size % 40) {
    case 4: return Palette(At(b, size - 4 + v));
    // The four registers start six bytes from the end, so two bytes follow them. With 7685 bytes
    // the first register is byte 7679, which is also the last byte of row 191.
    case 5: return Palette(At(b, size - 6 + v));
    default: return Palette(4 * v);
  }
}

// Picture data starts at byte 6, so in a 3845-byte file the last byte of row 95 would be byte
// 3845, one past the end, and At makes it 0.
uint32_t MgpColor(const Bytes& b, int x, int y) {
  const int v = Pair(b, 6 + 40 * y, x);
  // The whole byte is compared, so a number above 3 matches no value and leaves all four registers
  // fixed. A matching value takes its colour from the row instead, entries 16 to 111 over 96 rows.
  if (At(b, 5) == v) return Palette(y + 16);
  // The registers are stored as 1, 2, 3, 0, so value 0 looks in byte 3 and value 1 in byte 0.
  const int headerByte[4] = {3, 0, 1, 2};
  return Palette(At(b, headerByte[v]));
}

// The layout is 24 font numbers, one for each character row, then fonts of 1024 bytes, then 960
// screen cells and 5 registers. The screen is found from the end (960 + 5 = 965) because the
// number of fonts varies.
uint32_t CharacterScreenColor(const Bytes& b, int x, int y) {
  const int64_t size = int64_t(b.size()), screen = size - 965;
  // Row 192 lies below the 24 character rows. Going on would take its font number from byte 24 and
  // its characters from the registers.
  if (y == 192) return Palette(0);
  const int k = x / 2;
  const int c = At(b, screen + (y / 8) * 40 + k / 4);
  const int font = 24 + 1024 * At(b, y / 8);
  // The low seven bits choose the character, eight bytes each. Bit 7 does not change the shape; it
  // only moves value 3 from register 2 to register 3.
  const int v = (At(b, font + (c & 127) * 8 + y % 8) >> ((3 - k % 4) * 2)) & 3;
  const int reg = v == 0 ? 4 : v == 1 ? 0 : v == 2 ? 1 : (c & 128) ? 3 : 2;
  // Bit 0 of a register is dropped, so 0x21 and 0x20 show the same colour.
  return Palette(At(b, size - 5 + reg) & 254);
}

// A cell is nine bytes, an attribute followed by eight lines. The 40 x 30 cells end at byte 10800,
// where five tables of 240 bytes follow, one colour per picture row for each value. Bit 7 of the
// attribute sends value 3 to the fifth table.
uint32_t CharacterRowsColor(const Bytes& b, int x, int y) {
  const int cell = ((y / 8) * 40 + x / 4) * 9;
  int v = (At(b, cell + 1 + y % 8) >> ((3 - x % 4) * 2)) & 3;
  if (v == 3 && (At(b, cell) & 128)) v = 4;
  return Palette(At(b, 10800 + 240 * v + y) & 254);
}

// The picture is byte 0 plus 3 pixels wide, but a row holds only whole bytes. A width byte of 0
// gives 3 / 4 = 0 bytes, so all three columns fall outside the data and show entry 0.
uint32_t WindowColor(const Bytes& b, int x, int y) {
  const int rowBytes = (At(b, 0) + 3) / 4;
  const int entries[4] = {0, 70, 136, 14};
  return Palette(entries[x < 4 * rowBytes ? Pair(b, 2 + rowBytes * y, x) : 0]);
}

// One row of the noise test: the file to make, the picture size it must decode to, and the colour
// expected at each pixel.
struct ScreenCase {
  const char* Name;
  const char* Ext;
  size_t Size;
  // A value of 0 or more overwrites byte 0 of the noise, for formats whose reader looks at that
  // byte before it decodes.
  int Leading;  // -1: noise
  int Width, Height;
  Model Color;
};

// The list is built on the first call and handed out by reference, so the models live as long as
// the program.
const std::vector<ScreenCase>& ScreenCases() {
  static const std::vector<ScreenCase> cases = {
      {"GR8", "GR8", 7680, -1, 320, 192, [](const Bytes& b, int x, int y) { return TwoOf(Bit(b, 40 * y, x), Black, White); }},
      {"DRG", "DRG", 6400, -1, 320, 160, [](const Bytes& b, int x, int y) { return TwoOf(Bit(b, 40 * y, x), Black, White); }},
      {"MBG", "MBG", 16384, -1, 512, 256, [](const Bytes& b, int x, int y) { return TwoOf(Bit(b, 64 * y, x), Black, White); }},
      {"GR9", "GR9", 7680, -1, 320, 192, [](const Bytes& b, int x, int y) { return Gray(16 * Nibble(b, 40 * y, x / 4)); }},
      {"BKG", "BKG", 3856, -1, 160, 96,
       [](const Bytes& b, int x, int y) {
         // The four colours are constants here, and the 16 bytes after the 96 rows of 40 play no
         // part.
         const uint32_t colors[4] = {0xFF2D2D2D, 0xFF7E6B00, 0xFFF1F1F1, 0xFFC05E8C};
         return colors[Pair(b, 40 * y, x)];
       }},
      {"FNT", "FNT", 1027, -1, 256, 32,
       [](const Bytes& b, int x, int y) {
         const int c = (y / 8) * 32 + x / 8;
         return TwoOf((At(b, c * 8 + y % 8) >> (7 - x % 8)) & 1, Black, White);
       }},
      {"GR7 full", "GR7", 7684, -1, 160, 192,
       [](const Bytes& b, int x, int y) { return Palette(At(b, 7680 + Pair(b, 40 * y, x))); }},
      {"GR7 largest", "GR7", 12000, -1, 160, 300,
       [](const Bytes& b, int x, int y) { return Palette(At(b, 11996 + Pair(b, 40 * y, x))); }},
      {"MIC, registers at the end", "MIC", 7684, -1, 320, 192, MicColor},
      {"MIC, registers 6 from the end", "MIC", 7685, -1, 320, 192, MicColor},
      {"MIC, fixed registers", "MIC", 7683, -1, 320, 192, MicColor},
      {"MGP", "MGP", 3845, -1, 160, 96, MgpColor},
      {"G10", "G10", 7689, -1, 160, 96, [](const Bytes& b, int x, int y) { return NineRegisters(b, 0, 7680, x, y); }},
      {"INP", "INP", 16500, -1, 320, 200,
       [](const Bytes& b, int x, int y) {
         // Two frames of 8000 bytes share the four registers at 16000. The blend is of the
         // looked-up colours, not of the pixel values.
         const uint32_t a = Palette(At(b, 16000 + Pair(b, 40 * y, x / 2)));
         const uint32_t c = Palette(At(b, 16000 + Pair(b, 8000 + 40 * y, x / 2)));
         return Blend(a, c);
       }},
      {"LUM", "LUM", 4766, 4, 160, 119, [](const Bytes& b, int x, int y) { return Gray(16 * Nibble(b, 6 + 40 * y, x / 2)); }},
      {"AGP mode 8", "AGP", 7690, 8, 320, 192,
       [](const Bytes& b, int x, int y) { return TwoOf(Bit(b, 10 + 40 * y, x), White, Black); }},
      {"AGP mode 9", "AGP", 7690, 9, 320, 192,
       [](const Bytes& b, int x, int y) { return Palette(Nibble(b, 10 + 40 * y, x / 4)); }},
      {"AGP mode 10", "AGP", 7690, 10, 160, 96,
       [](const Bytes& b, int x, int y) { return NineRegisters(b, 10, 1, x, y); }},
      {"AGP mode 15", "AGP", 7690, 15, 320, 192,
       [](const Bytes& b, int x, int y) { return Gray(64 * Pair(b, 10 + 40 * y, x / 2)); }},
      {"SHC", "SHC", 17920, -1, 320, 192,
       [](const Bytes& b, int x, int y) {
         // Two one-bit planes of 7680 bytes make the index, with the second plane counting 2. More
         // set bits give a darker level, so swapping the planes would exchange 87 and 73.
         const int levels[4] = {115, 87, 73, 45};
         return Gray(levels[Bit(b, 40 * y, x) + 2 * Bit(b, 7680 + 40 * y, x)]);
       }},
      {"SHP", "SHP", 4384, -1, 160, 96,
       [](const Bytes& b, int x, int y) { return Palette(At(b, 4368 + Pair(b, 528 + 40 * y, x))); }},
      {"ALL, three fonts", "ALL", 989 + 3 * 1024, -1, 320, 193, CharacterScreenColor},
      {"MCH", "MCH", 12000, -1, 160, 240, CharacterRowsColor},
      {"4PL", "4PL", 964, -1, 40, 240,
       [](const Bytes& b, int x, int y) {
         // Four colours come first, then four shapes of 240 bytes, one byte per row. Each shape is
         // eight pixels wide in a ten-pixel slot, so columns 8 and 9 of a slot stay background.
         const int i = x / 10, k = x % 10;
         if (k < 8 && (At(b, 4 + 240 * i + y) >> (7 - k)) & 1) return Palette(At(b, i));
         return Palette(0);
       }},
      {"4MI", "4MI", 244, -1, 16, 240,
       [](const Bytes& b, int x, int y) {
         // One byte holds a row of all four shapes, shape j in bits 2j + 1 and 2j with the left
         // pixel in the higher bit. Column 12 is shape 3, k = 0, so it reads bit 7. The last two
         // columns of each slot are background.
         const int j = x / 4, k = x % 4;
         if (k < 2 && (At(b, 4 + y) >> (2 * j + 1 - k)) & 1) return Palette(At(b, j));
         return Palette(0);
       }},
      {"MIS of 241 bytes", "MIS", 241, -1, 2, 240,
       [](const Bytes& b, int x, int y) {
         // A byte covers four rows, the topmost in its high bits, so 60 bytes describe 240 rows.
         // In a file of 241 bytes the model still looks no further than byte 60.
         return (At(b, 1 + y / 4) >> ((3 - y % 4) * 2 + 1 - x)) & 1 ? Palette(At(b, 0)) : Palette(0);
       }},
      {"MIS of 61 bytes", "MIS", 61, -1, 2, 240,
       [](const Bytes& b, int x, int y) {
         return (At(b, 1 + y / 4) >> ((3 - y % 4) * 2 + 1 - x)) & 1 ? Palette(At(b, 0)) : Palette(0);
       }},
      {"PLA", "PLA", 241, -1, 8, 240,
       [](const Bytes& b, int x, int y) { return (At(b, 1 + y) >> (7 - x)) & 1 ? Palette(At(b, 0)) : Palette(0); }},
  };
  return cases;
}

TEST(Atari8Formats, NoiseDecodesAsTheFormatSays) {
  // Each case takes its own seed, so no two cases share the same noise. Inserting a case changes
  // the noise of those after it.
  uint64_t seed = 1;
  for (const ScreenCase& c : ScreenCases()) {
    Bytes file = Noise(c.Size, seed++);
    if (c.Leading >= 0) file[0] = uint8_t(c.Leading);
    // Character screens: font numbers that name one of the file's fonts.
    if (std::string(c.Ext) == "ALL")
      for (int i = 0; i < 24; ++i) file[size_t(i)] %= 3;
    ExpectPicture(file, c.Ext, c.Width, c.Height, c.Color, c.Name);
  }
}

TEST(Atari8Formats, WindowTakesItsSizeFromTheHeader) {
  // These give pictures 160, 4 and 3 pixels wide, with 40, 1 and 0 bytes a row. At 160 the 90 rows
  // need 3600 bytes and the file has 3070 after its header, so the last rows must read as 0.
  for (int widthByte : {157, 1, 0}) {
    Bytes file = Noise(3072, 40 + uint64_t(widthByte));
    file[0] = uint8_t(widthByte);
    file[1] = 90;
    ExpectPicture(file, "WND", widthByte + 3, 90, WindowColor, "width byte " + std::to_string(widthByte));
  }
}

// CPR: byte 2, then runs: 128 + count word + literal bytes, 129..255 short
// literals, 0 + count word + a repeated byte, 1..127 short repeats.
TEST(Atari8Formats, PackedScreenUnpacksEveryKindOfRun) {
  // The fills have to be done before pack runs, because it copies literals from this buffer and
  // writes the two repeats by hand. The boundaries 1000, 1100, 2000 and 2300 must match in both
  // places.
  Bytes plain = Noise(7680, 99);
  std::fill(plain.begin() + 1000, plain.begin() + 1100, 0x5A);  // 100 = 0x64: a short repeat
  std::fill(plain.begin() + 2000, plain.begin() + 2300, 0xC3);  // 300: a long repeat
  // The packed file of plain[0, end).
  auto pack = [&](size_t end) {
    Bytes file = {2};
    // A count of up to 127 fits in the leading byte (128 + 127 = 255). Longer ones need the bare
    // 128 and a count word. The 100 bytes from 1100 become byte 228, while the other literals take
    // the long form.
    auto literal = [&](size_t from, size_t to) {
      if (to - from <= 127) {
        file.push_back(uint8_t(128 + (to - from)));
      } else {
        file.push_back(128);
        test::Be16(file, int(to - from));
      }
      file.insert(file.end(), plain.begin() + ptrdiff_t(from), plain.begin() + ptrdiff_t(to));
    };
    literal(0, 1000);
    file.insert(file.end(), {100, 0x5A});
    literal(1100, 1200);
    literal(1200, 2000);
    file.push_back(0);
    test::Be16(file, 300);
    file.push_back(0xC3);
    // end only shortens this last literal, so it must not be below 2300.
    literal(2300, end);
    return file;
  };
  const Bytes file = pack(7680);
  // The model ignores the packed file and reads the unpacked bytes, since packed offsets say
  // nothing about pixel positions.
  ExpectPicture(file, "CPR", 320, 192,
                [&](const Bytes&, int x, int y) { return TwoOf(Bit(plain, 40 * y, x), White, Black); }, "CPR");

  // One byte more or less of unpacked data, a wrong leading byte, a literal
  // that runs past the end of the file.
  Bytes longer = file;
  // A short repeat of one zero, which is a valid run but brings the total to 7681 bytes.
  longer.insert(longer.end(), {1, 0});
  Bytes wrongLead = file;
  wrongLead[0] = 3;
  // The last literal still promises 5380 bytes while only 5370 remain.
  const Bytes cut(file.begin(), file.end() - 10);
  // The last literal's own count is correct here, so the total of 7679 is the only thing wrong.
  EXPECT_EQ(CodeAs(pack(7679), "CPR"), ResultCantOpen);
  EXPECT_EQ(CodeAs(longer, "CPR"), ResultCantOpen);
  EXPECT_EQ(CodeAs(wrongLead, "CPR"), ResultCantOpen);
  EXPECT_EQ(CodeAs(cut, "CPR"), ResultCantOpen);
}

// ---- Sizes and leading bytes ---------------------------------------------------

TEST(Atari8Formats, SizesAndLeadingBytes) {
  // The rest of the file is zeros, so a case turns on its length and, where one is given, its
  // first byte.
  auto sized = [](size_t size, int first = -1) {
    Bytes b(size, 0);
    if (first >= 0 && size > 0) b[0] = uint8_t(first);
    return b;
  };
  struct Case {
    const char* Ext;
    Bytes File;
    ResultCode Code;
  };
  // Many cases sit on either side of a limit: INP opens from 16000 to 17000 bytes and fails one
  // byte beyond each end. For MIC the remainder by 40 decides: 0, 3 and 5 open here (8005 is 200
  // rows and 5), while 1, 2 and 6 do not.
  const Case cases[] = {
      {"GR8", sized(7680), ResultOk},     {"GR8", sized(7681), ResultCantOpen},
      {"GR8", sized(7679), ResultCantOpen}, {"DRG", sized(6401), ResultCantOpen},
      {"MBG", sized(16383), ResultCantOpen}, {"GR9", sized(7681), ResultCantOpen},
      {"BKG", sized(3840), ResultCantOpen}, {"FNT", sized(1024), ResultOk},
      {"FNT", sized(1030), ResultOk},     {"FNT", sized(1023), ResultCantOpen},
      {"FNT", sized(1031), ResultCantOpen}, {"GR7", sized(12000), ResultOk},
      {"GR7", sized(12001), ResultCantOpen}, {"GR7", sized(40), ResultOk},
      // Fewer bytes than one row: nothing to show.
      {"GR7", sized(39), ResultCantOpen}, {"MIC", sized(7680), ResultOk},
      {"MIC", sized(7681), ResultCantOpen}, {"MIC", sized(7682), ResultCantOpen},
      {"MIC", sized(7686), ResultCantOpen}, {"MIC", sized(3), ResultOk},
      {"MIC", sized(8005), ResultOk},     {"MGP", sized(3844), ResultCantOpen},
      {"G10", sized(7688), ResultCantOpen}, {"INP", sized(16000), ResultOk},
      {"INP", sized(17000), ResultOk},    {"INP", sized(15999), ResultCantOpen},
      {"INP", sized(17001), ResultCantOpen}, {"LUM", sized(4766, 4), ResultOk},
      {"LUM", sized(4766, 3), ResultCantOpen}, {"LUM", sized(4767, 4), ResultCantOpen},
      {"AGP", sized(1, 8), ResultOk},     {"AGP", sized(7690, 7), ResultCantOpen},
      {"AGP", sized(7690, 11), ResultCantOpen}, {"AGP", sized(7690, 0), ResultCantOpen},
      {"CPR", sized(1, 2), ResultCantOpen}, {"4PL", sized(963), ResultCantOpen},
      {"4MI", sized(245), ResultCantOpen}, {"MIS", sized(62), ResultCantOpen},
      {"MIS", sized(240), ResultCantOpen}, {"PLA", sized(61), ResultCantOpen},
      {"ALL", sized(989), ResultCantOpen},  // no font at all      {"ALL", sized(2013), ResultOk},
      {"ALL", sized(2014), ResultCantOpen}, {"ALL", sized(988), ResultCantOpen},
      {"MCH", sized(11999), ResultCantOpen}, {"SHC", sized(17921), ResultCantOpen},
      {"SHP", sized(4383), ResultCantOpen}, {"WND", sized(3071), ResultCantOpen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodeAs(c.File, c.Ext), c.Code) << c.Ext << " of " << c.File.size() << " bytes";
}

TEST(Atari8Formats, ShortFilesReadZerosPastTheEnd) {
  // GR7 of 7684 bytes: 192 rows, the registers in bytes 7680 to 7683.
  Bytes gr7(7684, 0);
  gr7[0] = 0x1B;  // values 0, 1, 2, 3
  gr7[7680] = 0x10, gr7[7681] = 0x24, gr7[7682] = 0x38, gr7[7683] = 0x9F;
  auto bmp = DecodeAs(gr7, "GR7");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->Height, 192);
  // Pixel x has value x, so it must show the register at 7680 + x.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp->GetPixel(x, 0), Palette(gr7[size_t(7680 + x)])) << x;

  // MIC of 3 bytes: the fixed registers, the missing rows value 0.
  bmp = DecodeAs({0x1B, 0, 0}, "MIC");
  ASSERT_TRUE(bmp);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(bmp->GetPixel(x, 0), Palette(4 * (x / 2))) << x;
  // The last pixel is far beyond the three bytes and must be value 0, not an error or leftover
  // memory.
  EXPECT_EQ(bmp->GetPixel(319, 191), Palette(0));

  // INP of 16000 bytes: the registers are missing and read 0.
  bmp = DecodeAs(Noise(16000, 5), "INP");
  ASSERT_TRUE(bmp);
  // The frames are noise, but with all four registers reading 0 both give entry 0, and so does
  // their blend. One pixel is enough as a sample.
  EXPECT_EQ(bmp->GetPixel(17, 33), Palette(0));

  // MGP: the last data byte lies past the end of the file and reads 0
  // (register 0), whatever the file's last byte holds.
  Bytes mgp(3845, 0xFF);
  // The 0xFF data is value 3 throughout, which takes byte 2. The 9 in byte 5 matches no value and
  // keeps the row ramp out of the way.
  mgp[3] = 0x46, mgp[2] = 0x88, mgp[5] = 9;
  bmp = DecodeAs(mgp, "MGP");
  ASSERT_TRUE(bmp);
  // Row 95 starts at byte 3806. Columns 152 to 155 come from byte 3844, the last in the file, and
  // columns 156 to 159 from byte 3845, which is not there.
  for (int x = 152; x < 156; ++x) EXPECT_EQ(bmp->GetPixel(x, 95), Palette(0x88)) << x;
  for (int x = 156; x < 160; ++x) EXPECT_EQ(bmp->GetPixel(x, 95), Palette(0x46)) << x;
}

// ---- Colour registers --------------------------------------------------------

TEST(Atari8Formats, MicWithoutRegistersShowsFourGrays) {
  Bytes mic(7680, 0);
  mic[0] = 0x1B;
  const auto bmp = DecodeAs(mic, "MIC");
  ASSERT_TRUE(bmp);
  // The colours are spelled out instead of taken from Palette, so this also checks the loaded
  // table at entries 0, 4, 8 and 12.
  const uint32_t expected[4] = {0xFF2D2D2D, 0xFF656565, 0xFF9D9D9D, 0xFFD5D5D5};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(bmp->GetPixel(2 * v, 0), expected[v]) << v;
    EXPECT_EQ(bmp->GetPixel(2 * v + 1, 0), expected[v]) << v;
  }
}

TEST(Atari8Formats, MgpRampRegister) {
  Bytes mgp(3845, 0);
  mgp[0] = 0x24, mgp[1] = 0x38, mgp[2] = 0x9F, mgp[3] = 0x46;  // registers 1, 2, 3, 0
  for (int y = 0; y < 96; ++y) mgp[size_t(6 + 40 * y)] = 0x1B;   // values 0, 1, 2, 3 on every row
  // 4 matches no value, so all registers stay fixed; 0 and 2 replace one value each. Rows 0, 1 and
  // 95 then expect entries 16, 17 and 111.
  for (int ramp : {4, 0, 2}) {
    mgp[5] = uint8_t(ramp);
    const auto bmp = DecodeAs(mgp, "MGP");
    ASSERT_TRUE(bmp);
    const int fixed[4] = {0x46, 0x24, 0x38, 0x9F};
    for (int y : {0, 1, 95})
      for (int v = 0; v < 4; ++v)
        EXPECT_EQ(bmp->GetPixel(v, y), Palette(v == ramp ? y + 16 : fixed[v]))
            << "ramp " << ramp << ", row " << y << ", value " << v;
  }
}

TEST(Atari8Formats, NineRegistersColumnOrderAndValuesWithoutRegister) {
  Bytes g10(7689, 0);
  // The registers run 0x12, 0x23 and so on up to 0x9A, all different, so a wrong register shows as
  // a wrong colour.
  for (int i = 0; i < 9; ++i) g10[size_t(7680 + i)] = uint8_t(0x12 + 0x11 * i);
  g10[0] = 0x18;   // values 1 and 8 at columns 0 and 2
  g10[40] = 0x9F;  // values 80 and 81 of the row, 9 and 15: columns 1 and 3
  const auto bmp = DecodeAs(g10, "G10");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetPixel(0, 0), Palette(0x23));
  EXPECT_EQ(bmp->GetPixel(2, 0), Palette(0x9A));
  // 9 to 15 have no register of their own: register 0.
  EXPECT_EQ(bmp->GetPixel(1, 0), Palette(0x12));
  EXPECT_EQ(bmp->GetPixel(3, 0), Palette(0x12));
}

TEST(Atari8Formats, InterlacedFramesBlend) {
  Bytes inp(16004, 0);
  inp[16000] = 0x0F, inp[16001] = 0x10, inp[16002] = 0x00, inp[16003] = 0x94;
  inp[0] = 0x1B, inp[8000] = 0x1B;  // identical frames: values 0, 1, 2, 3
  // Byte 1 starts at column 8. Register 2 (entry 0, level 45) over register 0 (level 255) gives
  // 300 / 2 = 150, or 0x96.
  inp[1] = 0x80, inp[8001] = 0x00;  // dark gray (entry 0) over white (entry 15)
  // Byte 2 starts at column 16. The sums 347, 290 and 255 halve to 173, 145 and 127, so rounding
  // up would show in red and blue.
  inp[2] = 0x40, inp[8002] = 0x00;  // entry 0x10 (5C2300) over white: halves round down
  const auto bmp = DecodeAs(inp, "INP");
  ASSERT_TRUE(bmp);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(bmp->GetPixel(2 * v + 1, 0), Palette(inp[size_t(16000 + v)])) << v;
  EXPECT_EQ(bmp->GetPixel(8, 0), 0xFF969696u);
  EXPECT_EQ(bmp->GetPixel(16, 0), PackARGB(173, 145, 127, 255));
  EXPECT_EQ(bmp->GetPixel(17, 0), PackARGB(173, 145, 127, 255));
}

// ---- Character pictures -------------------------------------------------------

TEST(Atari8Formats, CharacterScreenFontNumbers) {
  // One font; every character row must use font 0.
  Bytes all(2013, 0);
  all[24 + 8 * 5] = 0x1B;                  // character 5, line 0: values 0, 1, 2, 3
  all[2013 - 965] = 5;                     // screen cell 0
  all[2013 - 965 + 1] = 5 + 128;           // cell 1: the same character, inverse
  // The registers become 0x21, 0x43, 0x65, 0x87 and 0xA9. Being odd, they fail the test if the
  // reader keeps bit 0.
  for (int r = 0; r < 5; ++r) all[size_t(2013 - 5 + r)] = uint8_t(0x21 + 0x22 * r);  // odd values
  auto bmp = DecodeAs(all, "ALL");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->Height, 193);
  // Listed by pixel value: value 0 takes the last register, and values 1 to 3 take the first
  // three.
  const int normal[4] = {0x21 + 0x22 * 4, 0x21, 0x43, 0x65};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(bmp->GetPixel(2 * v, 0), Palette(normal[v] & 254)) << v;
    EXPECT_EQ(bmp->GetPixel(2 * v + 1, 0), Palette(normal[v] & 254)) << v;
  }
  // Column 14 is the fourth two-column pixel of cell 1.
  EXPECT_EQ(bmp->GetPixel(14, 0), Palette(0x87 & 254));  // value 3, inverse: register 3
  EXPECT_EQ(bmp->GetPixel(10, 192), Palette(0));         // the extra row

  // With a single font, number 1 points past the fonts. The first and last character rows are both
  // tried, so a check that misses either end is caught.
  for (int row : {0, 23}) {
    Bytes other = all;
    other[size_t(row)] = 1;
    EXPECT_EQ(CodeAs(other, "ALL"), ResultCantOpen) << row;
  }
}

TEST(Atari8Formats, CharacterRowsInverseUsesTheFifthTable) {
  Bytes mch(12000, 0);
  mch[1] = 0xFF;             // cell 0, line 0: four pixels of value 3
  // Cells are nine bytes apart, so cell 1 has its attribute in byte 9 and its first line in byte
  // 10.
  mch[9] = 0x80, mch[10] = 0xFF;  // cell 1: inverse
  // Row 0 of the fourth and fifth tables. The odd values must come out as 0x34 and 0x56.
  mch[10800 + 3 * 240] = 0x35, mch[10800 + 4 * 240] = 0x57;
  const auto bmp = DecodeAs(mch, "MCH");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetPixel(0, 0), Palette(0x34));
  EXPECT_EQ(bmp->GetPixel(4, 0), Palette(0x56));
}

// ---- Shapes ------------------------------------------------------------------------

TEST(Atari8Formats, ShapesDrawOnlySetBits) {
  Bytes missiles(244, 0);
  missiles[0] = 0x24, missiles[1] = 0x36, missiles[2] = 0x48, missiles[3] = 0x5A;
  // Byte 4 is row 0, and its top bit lands at column 12. Byte 5 is row 1, and its lowest bit lands
  // at column 1.
  missiles[4] = 0x80;  // missile 3, left column
  missiles[5] = 0x01;  // missile 0, right column
  const auto bmp = DecodeAs(missiles, "4MI");
  ASSERT_TRUE(bmp);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 16; ++x) {
      uint32_t expected = Palette(0);
      if (y == 0 && x == 12) expected = Palette(0x5A);
      if (y == 1 && x == 1) expected = Palette(0x24);
      ASSERT_EQ(bmp->GetPixel(x, y), expected) << x << "," << y;
    }

  Bytes player(241, 0);
  player[0] = 0x76;
  // Byte 0 is the colour, so row 7 is byte 8.
  player[1 + 7] = 0x80;
  const auto pla = DecodeAs(player, "PLA");
  ASSERT_TRUE(pla);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pla->GetPixel(x, 7), x == 0 ? Palette(0x76) : Palette(0)) << x;
}

// ---- Files of the program's own writers ------------------------------------------

TEST(Atari8Formats, MonochromeWritersAndReadersAgree) {
  test::TempDir dir;
  for (const auto& [ext, width, height] : {std::tuple{"DRG", 320, 160}, std::tuple{"MBG", 512, 256}}) {
    SCOPED_TRACE(ext);
    TDisplayBitmap picture(width, height);
    // The pattern is pure black and white because these formats store one bit per pixel. The x * y
    // term keeps rows and columns from repeating evenly, so a shifted or swapped row would not
    // pass unnoticed.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture.SetPixel(x, y, ((x / 3 + y / 5 + x * y) % 7) < 3 ? White : Black);
    const std::string path = dir.File(std::string("p.") + ext);
    // The extension picks the writer here and the reader below, so this shows that the two agree,
    // while the noise test checks the reader against the layout itself.
    SaveByExtension(picture, path);
    std::unique_ptr<TQBitmap> back;
    ASSERT_EQ(ReadImageFile(path, "", back), ResultOk);
    ASSERT_EQ(back->Width, width);
    ASSERT_EQ(back->Height, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) ASSERT_EQ(back->GetPixel(x, y), picture.Pixel(x, y)) << x << "," << y;
  }
}

}  // namespace
