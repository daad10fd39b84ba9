// Maki-chan graphics: a small file built byte by byte, streams that lie, and
// pictures packed here by the format's rules (a plain encoder below) that
// must decode to the picture they were made from.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/msx/MagReader.h"

namespace lumeno {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CodeAs;
using test::DecodeAs;

constexpr uint32_t Rgb(int r, int g, int b) { return PackARGB(r, g, b, 255); }

void PutWord(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void PutDWord(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The header fields of a file, before its streams.
struct MagFields {
  uint8_t Machine = 0x03, Flags = 0, Mode = 0;
  int Left = 0, Top = 0, Right = 7, Bottom = 0;
};

// The signature, a comment ended by 0x1A, the 32-byte header, the palette
// (entry i: green i * 16 + 1, red i * 16 + 2, blue i * 16 + 3, as bytes) and
// the three streams in the order flag A, flag B, pixels.
Bytes MagFile(const MagFields& m, const Bytes& flagA, const Bytes& flagB, const Bytes& pixels) {
  const std::string lead = "MAKI02  MSX  artist comment\x1A";
  Bytes f(lead.begin(), lead.end());
  const size_t h = f.size();
  const size_t entries = (m.Mode & 0x80) ? 256 : 16;
  f.resize(h + 32, 0);
  f[h + 1] = m.Machine;
  f[h + 2] = m.Flags;
  f[h + 3] = m.Mode;
  PutWord(f, h + 4, uint32_t(m.Left));
  PutWord(f, h + 6, uint32_t(m.Top));
  PutWord(f, h + 8, uint32_t(m.Right));
  PutWord(f, h + 10, uint32_t(m.Bottom));
  for (size_t i = 0; i < entries; ++i) {
    f.push_back(uint8_t(i * 16 + 1));
    f.push_back(uint8_t(i * 16 + 2));
    f.push_back(uint8_t(i * 16 + 3));
  }
  const size_t a = f.size() - h, b = a + flagA.size(), p = b + flagB.size();
  PutDWord(f, h + 12, uint32_t(a));
  PutDWord(f, h + 16, uint32_t(b));
  PutDWord(f, h + 20, uint32_t(flagB.size()));
  PutDWord(f, h + 24, uint32_t(p));
  PutDWord(f, h + 28, uint32_t(pixels.size()));
  f.insert(f.end(), flagA.begin(), flagA.end());
  f.insert(f.end(), flagB.begin(), flagB.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

uint32_t Entry(int i) { return Rgb((i * 16 + 2) & 0xFF, (i * 16 + 1) & 0xFF, (i * 16 + 3) & 0xFF); }

// ---- One file by hand ------------------------------------------------------

// 8 x 3, 16 colours: one 4-byte group a row. Row 0: two literal units
// (12 34, 56 78). Row 1: flag A bit set, flag B 0x40: unit 0 takes code 4
// (one row up), unit 1 code 0 (literal 9A BC). Row 2: flag A bit clear, the
// flags stay 0x40: unit 0 copies row 1, unit 1 is literal DE F0.
Bytes HandMade(MagFields m = {}) {
  m.Bottom = 2;
  return MagFile(m, {0x40}, {0x40}, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
}

TEST(MagReader, UnitsFlagsAndPaletteOrder) {
  ResultCode code;
  auto bmp = DecodeAs(HandMade(), "MAG", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 8);
  ASSERT_EQ(bmp->Height, 3);
  const int rows[3][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 9, 10, 11, 12}, {1, 2, 3, 4, 13, 14, 15, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bmp->GetPixel(x, y), Entry(rows[y][x])) << x << "," << y;
  EXPECT_EQ(bmp->AspectX, 1);
  EXPECT_EQ(bmp->AspectY, 1);
  // The same file under the other names.
  EXPECT_EQ(CodeAs(HandMade(), "MKI"), ResultOk);
  auto max = DecodeAs(HandMade(), "MAX", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(max->Pixels, bmp->Pixels);
  // Under a name that says nothing, the signature finds the reader.
  auto misnamed = DecodeAs(HandMade(), "DAT", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(misnamed->Pixels, bmp->Pixels);
  EXPECT_TRUE(SniffMag(HandMade()));
  EXPECT_FALSE(SniffMag(Bytes{'M', 'A', 'K', 'I', '0', '1', 'A', ' '}));
}

TEST(MagReader, LeftEdgeFromItsBoundaryAndDotShape) {
  // Left 5 with 16 colours: stored from column 0, so 8 wide.
  MagFields m;
  m.Left = 5;
  m.Mode = 0x01;  // 200-row screen: each dot twice as tall
  ResultCode code;
  auto bmp = DecodeAs(HandMade(m), "MAG", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->Width, 8);
  EXPECT_EQ(bmp->AspectX, 1);
  EXPECT_EQ(bmp->AspectY, 2);
  m = {};
  m.Flags = 0x10;  // MSX interlaced: twice the rows
  bmp = DecodeAs(HandMade(m), "MAG", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->AspectX, 2);
  EXPECT_EQ(bmp->AspectY, 1);
  // Not on MSX the flags byte means something else.
  m.Machine = 0x62;
  bmp = DecodeAs(HandMade(m), "MAG", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->AspectX, 1);
}

TEST(MagReader, MsxYjkData) {
  // 256 colours, 4 x 1, MSX screen 12 data: four bytes 0xF8, Y 31.
  MagFields m;
  m.Mode = 0x80;
  m.Flags = 0x44;
  m.Right = 3;
  ResultCode code;
  auto bmp = DecodeAs(MagFile(m, {0x00}, {}, {0xF8, 0xF8, 0xF8, 0xF8}), "MAG", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 4);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp->GetPixel(x, 0), Rgb(248, 248, 248));
  // Screen 6 data (four 2-bit pixels a byte) is a variant not read.
  m.Flags = 0x60;
  EXPECT_EQ(CodeAs(MagFile(m, {0x00}, {}, {1, 2, 3, 4}), "MAG"), ResultSubformat);
}

TEST(MagReader, StreamsThatLie) {
  const MagFields m;
  MagFields row2 = m;
  row2.Bottom = 1;
  MagFields huge = m;
  huge.Right = 3000;
  MagFields inverted = m;
  inverted.Left = 16;
  inverted.Right = 7;
  Bytes flagAFar = HandMade();
  PutDWord(flagAFar, 28 + 12, 100000);  // H is at 28
  Bytes notZero = HandMade();
  notZero[28] = 1;
  Bytes noEnd = HandMade();
  noEnd[27] = ' ';
  for (size_t i = 28; i < noEnd.size(); ++i)
    if (noEnd[i] == 0x1A) noEnd[i] = 0;
  Bytes old = HandMade();
  old[5] = '1';

  struct Case {
    const char* Name;
    Bytes File;
    ResultCode Code;
  };
  const Case cases[] = {
      {"as made", HandMade(), ResultOk},
      // Flag A asks for a change that flag B does not hold.
      {"flag B short", MagFile(row2, {0x40}, {}, {1, 2, 3, 4, 5, 6}), ResultCantOpen},
      // Fewer pixel bytes than the literal units need.
      {"pixels short", MagFile(m, {0x00}, {}, {1, 2, 3}), ResultCantOpen},
      // Row 0 copying from the row above.
      {"copy above the picture", MagFile(m, {0x80}, {0x40}, {1, 2, 3, 4}), ResultCantOpen},
      // Unit 0 copying from the unit on its left.
      {"copy left of the picture", MagFile(m, {0x80}, {0x10}, {1, 2, 3, 4}), ResultCantOpen},
      // Code 15 (16 rows up) on row 1.
      {"copy 16 rows up", MagFile(row2, {0x40}, {0xF0}, {1, 2, 3, 4, 5, 6}), ResultCantOpen},
      {"flag A past the end", flagAFar, ResultCantOpen},
      {"header byte 0 set", notZero, ResultCantOpen},
      {"no end of the comment", noEnd, ResultCantOpen},
      {"older format", old, ResultSubformat},
      {"no signature", Bytes(64, 0), ResultCantOpen},
      {"wider than the readers", MagFile(huge, Bytes(200, 0), {}, {}), ResultTooLarge},
      {"right of left", MagFile(inverted, {0}, {}, {}), ResultCantOpen},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeAs(c.File, "MAG"), c.Code) << c.Name;
}

// ---- Packed here -------------------------------------------------------------

struct Picture {
  int Width = 0, Height = 0;
  bool Colours256 = false;
  std::vector<uint8_t> Index;  // Width * Height palette indices
};

// Packs a picture by the format's rules: each 2-byte unit takes the first
// copy code whose source holds the same bytes, else its bytes go to the pixel
// stream; each row's flag bytes are stored as changes against the row above.
// Counts the copies made, so that a test can tell they were exercised.
Bytes Encode(const Picture& p, int* copies = nullptr) {
  static constexpr int Dx[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  static constexpr int Dy[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};
  const int lineBytes = p.Colours256 ? p.Width : (p.Width + 1) / 2;
  const int groups = (lineBytes + 3) / 4, stride = 4 * groups;
  std::vector<uint8_t> rows(size_t(stride * p.Height), 0);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const uint8_t v = p.Index[size_t(y * p.Width + x)];
      uint8_t& b = rows[size_t(y * stride + (p.Colours256 ? x : x / 2))];
      b = p.Colours256 ? v : uint8_t(b | (x % 2 ? v : v << 4));
    }
  Bytes flagA((size_t(groups) * size_t(p.Height) + 7) / 8, 0), flagB, pixels;
  std::vector<uint8_t> flags(size_t(groups), 0);
  size_t bit = 0;
  if (copies) *copies = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int j = 0; j < groups; ++j) {
      int codes[2] = {0, 0};
      for (int half = 0; half < 2; ++half) {
        const int unit = 2 * j + half;
        const uint8_t* at = &rows[size_t(y * stride + 2 * unit)];
        for (int n = 1; n < 16 && codes[half] == 0; ++n) {
          if (Dy[n] > y || Dx[n] > unit) continue;
          const uint8_t* from = at - Dy[n] * stride - 2 * Dx[n];
          if (from[0] == at[0] && from[1] == at[1]) codes[half] = n;
        }
        if (codes[half] == 0) {
          pixels.push_back(at[0]);
          pixels.push_back(at[1]);
        } else if (copies) {
          ++*copies;
        }
      }
      const uint8_t now = uint8_t(codes[0] << 4 | codes[1]);
      if (now != flags[size_t(j)]) {
        flagA[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        flagB.push_back(uint8_t(now ^ flags[size_t(j)]));
        flags[size_t(j)] = now;
      }
      ++bit;
    }
  MagFields m;
  m.Machine = 0x62;
  m.Mode = p.Colours256 ? 0x80 : 0x00;
  m.Left = 0;
  m.Right = p.Width - 1;
  m.Top = 10;
  m.Bottom = 10 + p.Height - 1;
  return MagFile(m, flagA, flagB, pixels);
}

// Stripes, a block repeated down and across, and noise: every copy code
// finds work, and some units none.
Picture Drawn(int width, int height, bool colours256, unsigned seed) {
  Picture p{width, height, colours256, {}};
  std::mt19937 random(seed);
  const int colours = colours256 ? 256 : 16;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int v;
      if (y < height / 3)
        v = (x / 3 + y / 5) % colours;
      else if (y < 2 * height / 3)
        v = ((x / 8) % 2 == (y / 4) % 2) ? 3 : int(random() % colours);
      else
        v = int(random() % colours);
      p.Index.push_back(uint8_t(v));
    }
  return p;
}

TEST(MagReader, PicturesPackedByTheRulesDecodeToThemselves) {
  struct Case {
    int Width, Height;
    bool Colours256;
  };
  // Widths that fill the last group and ones that do not.
  const Case cases[] = {{64, 48, false}, {61, 40, false}, {32, 40, true}, {30, 37, true}, {8, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << (c.Colours256 ? " 256" : " 16"));
    const Picture picture = Drawn(c.Width, c.Height, c.Colours256, unsigned(c.Width * 31 + c.Height));
    int copies = 0;
    const Bytes file = Encode(picture, &copies);
    if (c.Height > 1) {
      EXPECT_GT(copies, 0);
    }
    ResultCode code;
    auto bmp = DecodeAs(file, "MAG", &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, c.Width);
    ASSERT_EQ(bmp->Height, c.Height);
    int wrong = 0;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        if (bmp->GetPixel(x, y) != Entry(picture.Index[size_t(y * c.Width + x)])) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

// Every cut of a packed file fails cleanly or decodes.
TEST(MagReader, CutFilesNeverReadPastTheirStreams) {
  const Bytes file = Encode(Drawn(40, 24, false, 7));
  for (size_t size = 0; size < file.size(); size += 7) {
    const ResultCode code = CodeAs(Bytes(file.begin(), file.begin() + ptrdiff_t(size)), "MAG");
    EXPECT_TRUE(code == ResultCantOpen || code == ResultOk || code == ResultEmpty) << size;
  }
}

}  // namespace
}  // namespace lumeno
