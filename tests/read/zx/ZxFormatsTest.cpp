// The ZX Spectrum and Timex readers, on screens built here byte by byte with
// a different value in every byte, so that a wrong offset, bit order,
// interleave or colour order shows; and the real screens against
// ImageMagick's reader of the standard screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/standard/MagickSupport.h"
#include "read/zx/ZxFormats.h"

namespace lumeno {
namespace {

using test::Bytes;
using test::CodeAs;
using test::DecodeAs;

constexpr uint32_t Rgb(int r, int g, int b) { return PackARGB(r, g, b, 255); }

// The colour table of the machine, written out: G R B from the top bit of
// the colour number, 0xD7 normal and 0xFF bright.
constexpr uint32_t Normal[8] = {0x000000, 0x0000D7, 0xD70000, 0xD700D7, 0x00D700, 0x00D7D7, 0xD7D700, 0xD7D7D7};
constexpr uint32_t Bright[8] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};
uint32_t Colour(int c, bool bright) { return 0xFF000000u | (bright ? Bright : Normal)[c & 7]; }

// Where row y of the bitmap starts, said the long way: the third of the
// screen, the line inside the character cell, the cell row inside the third.
int RowStart(int y) { return (y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32; }

// Bitmap bytes that differ from their neighbours in every direction.
uint8_t Pattern(int k) { return uint8_t(k * 37 + 11 + (k >> 8)); }
// Attributes with every ink, paper and bright, and the flash bit on some.
uint8_t AttributeNumber(int k) { return uint8_t((k * 13 + (k >> 3)) & 0xFF); }

Bytes Bitmap() {
  Bytes b(6144);
  for (int k = 0; k < 6144; ++k) b[size_t(k)] = Pattern(k);
  return b;
}

// The colour the standard reading gives a pixel of bitmap byte value bits
// under attribute a.
uint32_t Expected(uint8_t bits, int i, uint8_t a) {
  const bool bright = (a & 0x40) != 0;
  return (bits & (0x80 >> i)) ? Colour(a & 7, bright) : Colour((a >> 3) & 7, bright);
}

std::unique_ptr<TQBitmap> Decode(const Bytes& bytes, const std::string& ext, bool blend = true,
                                 ResultCode* code = nullptr) {
  TReadOptions options;
  options.BlendInterlaced = blend;
  TQFile f = TQFile::FromBytes(bytes);
  std::unique_ptr<TQBitmap> out;
  const ResultCode c = ReadImageStream("/no/such/folder/picture." + ext, "", f, out, options);
  if (code) *code = c;
  return out;
}

// Checks every pixel of a 256 x 192 screen at (left, top) against a rule
// giving the attribute of byte column j in row y and the bitmap offset of
// that row.
template <typename AttributeOf, typename RowOf>
void ExpectScreen(const TQBitmap& got, const Bytes& file, AttributeOf attributeOf, RowOf rowOf, int left = 0,
                  int top = 0) {
  int wrong = 0;
  for (int y = 0; y < 192; ++y)
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 8; ++i) {
        const uint32_t want = Expected(file[size_t(rowOf(y) + j)], i, attributeOf(j, y));
        if (got.GetPixel(left + 8 * j + i, top + y) != want && ++wrong < 5)
          ADD_FAILURE() << "pixel " << 8 * j + i << "," << y;
      }
  EXPECT_EQ(wrong, 0);
}

TEST(ZxScreen, RowsInterleaveAndAttributesColourTheirCells) {
  Bytes file = Bitmap();
  for (int k = 0; k < 768; ++k) file.push_back(AttributeNumber(k));
  for (const char* ext : {"scr", "SCR"}) {
    const auto got = DecodeAs(file, ext);
    ASSERT_TRUE(got) << ext;
    EXPECT_EQ(got->Width, 256);
    EXPECT_EQ(got->Height, 192);
    EXPECT_EQ(got->AspectX, 1);
    EXPECT_EQ(got->AspectY, 1);
    ExpectScreen(*got, file, [&](int j, int y) { return file[size_t(6144 + (y / 8) * 32 + j)]; }, RowStart);
  }
  // The places the interleave puts the first pixel of rows 0, 1, 8 and 64.
  for (const auto& [offset, y] : {std::pair{0, 0}, {256, 1}, {32, 8}, {2048, 64}}) {
    Bytes one(6912, 0);
    for (int k = 6144; k < 6912; ++k) one[size_t(k)] = 0x38;  // black ink on white paper
    one[size_t(offset)] = 0x80;
    const auto got = DecodeAs(one, "scr");
    ASSERT_TRUE(got);
    for (int row : {0, 1, 8, 64})
      EXPECT_EQ(got->GetPixel(0, row), row == y ? Colour(0, false) : Colour(7, false)) << offset << " " << row;
    EXPECT_EQ(got->GetPixel(1, y), Colour(7, false));
  }
}

TEST(ZxScreen, FifteenColoursAndFlashShowsItsFirstPhase) {
  // Cell n: ink n & 7 on paper 7 - ink, bright for n >= 8, flash for n >= 16.
  Bytes file(6912, 0);
  for (int n = 0; n < 32; ++n) {
    const int ink = n & 7;
    file[size_t(6144 + n)] = uint8_t(ink | ((7 - ink) << 3) | ((n & 8) ? 0x40 : 0) | ((n & 16) ? 0x80 : 0));
    file[size_t(n)] = 0xF0;  // four ink pixels, four paper pixels in row 0
  }
  const auto got = DecodeAs(file, "scr");
  ASSERT_TRUE(got);
  for (int n = 0; n < 32; ++n) {
    const int ink = n & 7;
    EXPECT_EQ(got->GetPixel(8 * n, 0), Colour(ink, n & 8)) << n;
    EXPECT_EQ(got->GetPixel(8 * n + 7, 0), Colour(7 - ink, n & 8)) << n;
  }
  // The brief's samples: 0x47 white on black, bright; 0x07 the normal white;
  // 0xC7 as 0x47.
  EXPECT_EQ(got->GetPixel(8 * 15, 0), Rgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(got->GetPixel(8 * 15 + 7, 0), Rgb(0, 0, 0));
  EXPECT_EQ(got->GetPixel(8 * 7, 0), Rgb(0xD7, 0xD7, 0xD7));
  EXPECT_EQ(got->GetPixel(8 * 31, 0), Rgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(ZxColour(3, false), Rgb(0xD7, 0, 0xD7));
}

TEST(ZxScreen, SizesTellTheScreensApart) {
  Bytes screen = Bitmap();
  for (int k = 0; k < 768; ++k) screen.push_back(AttributeNumber(k));
  const auto standard = DecodeAs(screen, "scr");
  ASSERT_TRUE(standard);

  // A border byte after the screen changes nothing.
  Bytes bordered = screen;
  bordered.push_back(0x05);
  const auto withBorder = DecodeAs(bordered, "scr");
  ASSERT_TRUE(withBorder);
  EXPECT_EQ(withBorder->Pixels, standard->Pixels);

  // The bitmap alone: set bits in the normal white, clear ones black.
  const Bytes bare = Bitmap();
  const auto bitmap = DecodeAs(bare, "scr");
  ASSERT_TRUE(bitmap);
  ExpectScreen(*bitmap, bare, [](int, int) { return uint8_t(0x07); }, RowStart);

  // The Amstrad's size goes to its reader.
  const auto cpc = DecodeAs(Bytes(16384, 0x55), "scr");
  ASSERT_TRUE(cpc);
  EXPECT_NE(cpc->Width, 256);
  // Sizes of no machine, and a screen cut short or padded.
  for (size_t size : {size_t(1), size_t(768), size_t(6143), size_t(6911), size_t(6914), size_t(7040),
                      size_t(12290), size_t(20000)}) {
    Bytes other = screen;
    other.resize(size, 0x11);
    EXPECT_EQ(CodeAs(other, "scr"), ResultCantOpen) << size;
  }
  // The Windows screen savers that the program also names SCR.
  Bytes saver = {'M', 'Z', 0x90, 0};
  saver.resize(30000, 0);
  EXPECT_EQ(CodeAs(saver, "scr"), ResultCantOpen);
}

TEST(ZxUlaPlus, PaletteGroupsFollowFlashAndBrightAndBlueWidensByItsTopBit) {
  Bytes file(6976, 0);
  // Entry i: green i >> 3 & 7, red i & 7, blue i & 3 — every entry differs.
  for (int i = 0; i < 64; ++i) file[size_t(6912 + i)] = uint8_t((((i >> 3) & 7) << 5) | ((i & 7) << 2) | (i & 3));
  // Cells 0..3: ink 1, paper 2 with flash/bright 00, 01, 10, 11; cell 4:
  // ink 7, paper 5, bright.
  const uint8_t attributes[] = {0x11, 0x51, 0x91, 0xD1, 0x6F};
  for (int c = 0; c < 5; ++c) {
    file[size_t(6144 + c)] = attributes[c];
    file[size_t(c)] = 0xF0;
  }
  auto entry = [&](int i) {
    const int level3[] = {0, 36, 73, 109, 146, 182, 219, 255};
    const int blue3[] = {0, 3, 5, 7};  // 2-bit blue b becomes (b << 1) | (b != 0)
    return Rgb(level3[i & 7], level3[(i >> 3) & 7], level3[blue3[i & 3]]);
  };
  const auto got = DecodeAs(file, "scr");
  ASSERT_TRUE(got);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(got->GetPixel(8 * c, 0), entry(c * 16 + 1)) << c;
    EXPECT_EQ(got->GetPixel(8 * c + 7, 0), entry(c * 16 + 8 + 2)) << c;
  }
  EXPECT_EQ(got->GetPixel(32, 0), entry(16 + 7));
  EXPECT_EQ(got->GetPixel(39, 0), entry(16 + 8 + 5));
  // Entry 1 holds blue 1: (1 << 1) | 1 = 3, shown as 109; entry 2 blue 5.
  EXPECT_EQ(BlueOf(entry(1)), 109);
  EXPECT_EQ(BlueOf(entry(2)), 182);
  EXPECT_EQ(BlueOf(entry(3)), 255);
  // Rows of pixels beyond the first cell row use the second row's cells.
  EXPECT_EQ(got->GetPixel(0, 8), entry(0 * 16 + 8 + 0));

  // The Timex hi-colour screen with a palette behind it reads the same way.
  Bytes timex(12352, 0);
  for (int i = 0; i < 64; ++i) timex[size_t(12288 + i)] = file[size_t(6912 + i)];
  timex[0] = 0xF0;
  timex[6144] = 0xD1;
  const auto hi = DecodeAs(timex, "scr");
  ASSERT_TRUE(hi);
  EXPECT_EQ(hi->GetPixel(0, 0), entry(48 + 1));
  EXPECT_EQ(hi->GetPixel(7, 0), entry(48 + 10));
  EXPECT_EQ(hi->GetPixel(0, 1), entry(0 + 8));
}

TEST(ZxMulticolour, TheThreeEightByOneOrdersAndTheEightByTwo) {
  Bytes file = Bitmap();
  for (int k = 0; k < 6144; ++k) file.push_back(AttributeNumber(k));
  const auto attrAt = [&](int offset) { return file[size_t(6144 + offset)]; };
  // Timex: the attribute of bitmap byte k is byte 6144 + k.
  const auto timex = DecodeAs(file, "scr");
  ASSERT_TRUE(timex);
  ExpectScreen(*timex, file, [&](int j, int y) { return attrAt(RowStart(y) + j); }, RowStart);
  // MLT: attributes in display order, bitmap interleaved.
  const auto mlt = DecodeAs(file, "mlt");
  ASSERT_TRUE(mlt);
  ExpectScreen(*mlt, file, [&](int j, int y) { return attrAt(32 * y + j); }, RowStart);
  // MC: both in display order.
  const auto mc = DecodeAs(file, "mc");
  ASSERT_TRUE(mc);
  ExpectScreen(*mc, file, [&](int j, int y) { return attrAt(32 * y + j); }, [](int y) { return 32 * y; });
  EXPECT_NE(timex->Pixels, mlt->Pixels);
  EXPECT_NE(mlt->Pixels, mc->Pixels);

  // IFL: one attribute row for every two pixel rows.
  Bytes ifl(file.begin(), file.begin() + 9216);
  const auto pairs = DecodeAs(ifl, "ifl");
  ASSERT_TRUE(pairs);
  ExpectScreen(*pairs, ifl, [&](int j, int y) { return attrAt(32 * (y / 2) + j); }, RowStart);

  for (const auto& [ext, size] : {std::pair{"mlt", 12287}, {"mc", 12289}, {"ifl", 9215}, {"ifl", 12288}}) {
    Bytes other = file;
    other.resize(size_t(size));
    EXPECT_EQ(CodeAs(other, ext), ResultCantOpen) << ext << " " << size;
  }
}

Bytes HiRes(uint8_t mode) {
  Bytes file(12289, 0);
  for (int k = 0; k < 12288; ++k) file[size_t(k)] = Pattern(k);
  file[12288] = mode;
  return file;
}

TEST(ZxTimexHiRes, ColumnsAlternateBetweenTheTwoBitmapsInTheModesColours) {
  const Bytes file = HiRes(0x06);  // ink 0: black on white
  const auto got = DecodeAs(file, "scr");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Width, 512);
  ASSERT_EQ(got->Height, 192);
  // Half as wide as high: shown 512 x 384 with the pixel aspect.
  EXPECT_EQ(got->AspectX, 1);
  EXPECT_EQ(got->AspectY, 2);
  int wrong = 0;
  for (int y = 0; y < 192; ++y)
    for (int k = 0; k < 64; ++k) {
      const uint8_t bits = file[size_t((k % 2) * 6144 + RowStart(y) + k / 2)];
      for (int i = 0; i < 8; ++i) {
        const uint32_t want = (bits & (0x80 >> i)) ? Colour(0, true) : Colour(7, true);
        if (got->GetPixel(8 * k + i, y) != want) ++wrong;
      }
    }
  EXPECT_EQ(wrong, 0);
  // Bits 3-5 of the mode byte are the ink, paper its complement, bright.
  for (const auto& [mode, ink] : {std::pair{0x3E, 7}, {0x16, 2}, {0x0E, 1}}) {
    Bytes m = HiRes(uint8_t(mode));
    m[0] = 0x80;
    const auto other = DecodeAs(m, "scr");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetPixel(0, 0), Colour(ink, true)) << mode;
    EXPECT_EQ(other->GetPixel(1, 0), Colour(7 - ink, true)) << mode;
  }
}

// Two screens: the first with white-on-blue cells, the second with
// yellow-on-red, their bitmaps different.
Bytes Gigascreen() {
  Bytes file;
  for (int frame = 0; frame < 2; ++frame) {
    for (int k = 0; k < 6144; ++k) file.push_back(frame ? uint8_t(~Pattern(k)) : Pattern(k));
    for (int k = 0; k < 768; ++k) file.push_back(frame ? uint8_t(0x16 | ((k & 1) << 6)) : uint8_t(0x0F));
  }
  return file;
}

TEST(ZxGigascreen, TwoScreensMixOrTheFirstAloneWhenNotBlended) {
  const Bytes file = Gigascreen();
  for (const char* ext : {"img", "scr"}) {
    const auto mixed = Decode(file, ext);
    ASSERT_TRUE(mixed) << ext;
    int wrong = 0;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) {
        const int k = RowStart(y) + x / 8, cell = (y / 8) * 32 + x / 8;
        const uint32_t a = Expected(file[size_t(k)], x % 8, file[size_t(6144 + cell)]);
        const uint32_t b = Expected(file[size_t(6912 + k)], x % 8, file[size_t(6912 + 6144 + cell)]);
        const uint32_t want = Rgb((RedOf(a) + RedOf(b)) / 2, (GreenOf(a) + GreenOf(b)) / 2, (BlueOf(a) + BlueOf(b)) / 2);
        if (mixed->GetPixel(x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << ext;

    const auto first = Decode(file, ext, false);
    ASSERT_TRUE(first);
    const Bytes alone(file.begin(), file.begin() + 6912);
    ExpectScreen(*first, alone, [&](int j, int y) { return alone[size_t(6144 + (y / 8) * 32 + j)]; }, RowStart);
  }
  Bytes shorter = file;
  shorter.pop_back();
  EXPECT_EQ(CodeAs(shorter, "img"), ResultCantOpen);
}

TEST(ZxBorderScreen, TheScreenSitsInsideRunsOfBorderColour) {
  Bytes file = Bitmap();
  for (int k = 0; k < 768; ++k) file.push_back(AttributeNumber(k));
  // Border byte n: left run colour n % 8, right run (n / 8) % 8, bright and
  // flash bits set to show they are not read.
  for (int n = 0; n < 4224; ++n) file.push_back(uint8_t(0xC0 | (n % 64)));
  const auto got = DecodeAs(file, "bsc");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Width, 384);
  ASSERT_EQ(got->Height, 304);
  ExpectScreen(*got, file, [&](int j, int y) { return file[size_t(6144 + (y / 8) * 32 + j)]; }, RowStart, 64, 64);
  // The runs of a border byte, in the order the file holds them.
  auto byteAt = [&](int x, int y) {
    if (y < 64) return y * 24 + x / 16;
    if (y < 256) return 64 * 24 + (y - 64) * 8 + (x < 64 ? x / 16 : 4 + (x - 320) / 16);
    return 64 * 24 + 192 * 8 + (y - 256) * 24 + x / 16;
  };
  int wrong = 0;
  for (int y = 0; y < 304; ++y)
    for (int x = 0; x < 384; ++x) {
      if (x >= 64 && x < 320 && y >= 64 && y < 256) continue;
      const uint8_t b = file[size_t(6912 + byteAt(x, y))];
      const uint32_t want = Colour((x % 16) < 8 ? b & 7 : (b >> 3) & 7, false);
      if (got->GetPixel(x, y) != want && ++wrong < 5) ADD_FAILURE() << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
  file.pop_back();
  EXPECT_EQ(CodeAs(file, "bsc"), ResultCantOpen);
}

TEST(ZxAttributes, EachCellShowsItsInkAndPaperAsACheckerboard) {
  Bytes file;
  for (int k = 0; k < 768; ++k) file.push_back(AttributeNumber(k));
  const auto got = DecodeAs(file, "atr");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Width, 256);
  int wrong = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t a = file[size_t((y / 8) * 32 + x / 8)];
      const bool bright = (a & 0x40) != 0;
      const uint32_t want = ((x ^ y) & 1) ? Colour(a & 7, bright) : Colour((a >> 3) & 7, bright);
      if (got->GetPixel(x, y) != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  file.push_back(0);
  EXPECT_EQ(CodeAs(file, "atr"), ResultCantOpen);
}

Bytes Cells(int columns, int rows, int cellBytes) {
  Bytes file = {'c', 'h', 'r', '$', uint8_t(columns), uint8_t(rows), uint8_t(cellBytes)};
  for (int n = 0; n < columns * rows * cellBytes; ++n)
    file.push_back(n % 9 == 8 ? AttributeNumber(n / 9 + 5) : Pattern(n));
  return file;
}

TEST(ZxCharacterCells, CellsInReadingOrderWithTheirAttributesAndTwoFramesMixed) {
  EXPECT_TRUE(SniffZxCharacterCells(Cells(1, 1, 9)));
  EXPECT_FALSE(SniffZxCharacterCells(Bytes{'c', 'h', 'r'}));
  EXPECT_FALSE(SniffZxCharacterCells(Bytes{'C', 'H', 'R', '$'}));

  const Bytes file = Cells(5, 3, 9);
  const auto got = DecodeAs(file, "ch$");
  ASSERT_TRUE(got);
  // Under another name the signature finds the reader.
  const auto misnamed = DecodeAs(file, "dat");
  ASSERT_TRUE(misnamed);
  EXPECT_EQ(misnamed->Pixels, got->Pixels);
  ASSERT_EQ(got->Width, 40);
  ASSERT_EQ(got->Height, 24);
  int wrong = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const size_t cell = 7 + size_t((y / 8) * 5 + x / 8) * 9;
      if (got->GetPixel(x, y) != Expected(file[cell + size_t(y % 8)], x % 8, file[cell + 8])) ++wrong;
    }
  EXPECT_EQ(wrong, 0);

  const Bytes doubled = Cells(2, 2, 18);
  const auto mixed = Decode(doubled, "CH$");
  const auto first = Decode(doubled, "CH$", false);
  ASSERT_TRUE(mixed && first);
  int wrongMixed = 0, wrongFirst = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const size_t cell = 7 + size_t((y / 8) * 2 + x / 8) * 18;
      const uint32_t a = Expected(doubled[cell + size_t(y % 8)], x % 8, doubled[cell + 8]);
      const uint32_t b = Expected(doubled[cell + 9 + size_t(y % 8)], x % 8, doubled[cell + 17]);
      const uint32_t want = Rgb((RedOf(a) + RedOf(b)) / 2, (GreenOf(a) + GreenOf(b)) / 2, (BlueOf(a) + BlueOf(b)) / 2);
      if (mixed->GetPixel(x, y) != want) ++wrongMixed;
      if (first->GetPixel(x, y) != a) ++wrongFirst;
    }
  EXPECT_EQ(wrongMixed, 0);
  EXPECT_EQ(wrongFirst, 0);

  // The size must be the header's exactly; other cell sizes are a kind not
  // read; no cells at all is a damaged header.
  Bytes longer = file;
  longer.push_back(0);
  EXPECT_EQ(CodeAs(longer, "ch$"), ResultCantOpen);
  Bytes shorter = file;
  shorter.pop_back();
  EXPECT_EQ(CodeAs(shorter, "ch$"), ResultCantOpen);
  EXPECT_EQ(CodeAs(Cells(4, 4, 8), "ch$"), ResultSubformat);
  EXPECT_EQ(CodeAs(Cells(0, 3, 9), "ch$"), ResultCantOpen);
  EXPECT_EQ(CodeAs(Bytes{'c', 'h', 'r', '$', 1}, "ch$"), ResultCantOpen);
  Bytes unsigned_ = file;
  unsigned_[0] = 'C';
  EXPECT_EQ(CodeAs(unsigned_, "ch$"), ResultCantOpen);
}

// ---- against ImageMagick ----

// ImageMagick draws the normal level as 0xC0; the brief's level is 0xD7.
TDisplayBitmap WithNormalLevel(TDisplayBitmap picture) {
  for (uint32_t& p : picture.Bits) {
    auto level = [](int v) { return v == 0xC0 ? 0xD7 : v; };
    p = PackARGB(level(RedOf(p)), level(GreenOf(p)), level(BlueOf(p)), AlphaOf(p));
  }
  return picture;
}

std::vector<std::string> RealScreens() {
  std::vector<std::string> files;
  const std::filesystem::path folder = std::filesystem::path(LUMENO_TEST_DATA) / "golden/zx";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".scr") files.push_back(entry.path().string());
  return files;
}

TEST(ZxScreen, MatchesImageMagickWithItsNormalLevelMapped) {
  REQUIRE_PEER_TOOL("convert");
  test::TempDir dir;
  // A screen of every attribute, flash included, beside the real ones.
  Bytes random = Bitmap();
  for (int k = 0; k < 768; ++k) random.push_back(uint8_t(k * 97 + 3));
  const std::string made = dir.File("made.scr");
  test::WriteFileBytes(made, random);
  std::vector<std::string> files = RealScreens();
  ASSERT_FALSE(files.empty());
  files.push_back(made);
  for (const std::string& file : files) {
    std::unique_ptr<TQBitmap> ours;
    ASSERT_EQ(ReadImageFile(file, "", ours), ResultOk) << file;
    const TDisplayBitmap magick = WithNormalLevel(test::MagickPixels("scr:" + file));
    ASSERT_EQ(magick.Width, 256) << file;
    ASSERT_EQ(magick.Height, 192) << file;
    int wrong = 0;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x)
        if (ours->GetPixel(x, y) != magick.Bits[size_t(y) * 256 + size_t(x)]) ++wrong;
    EXPECT_EQ(wrong, 0) << file;
  }
}

}  // namespace
}  // namespace lumeno
