// More MSX screens, on files built here byte by byte: screen 4 with and
// without a palette of its own, screen 5 saved in part, the second pages of
// interlaced screens 5, 8, 10 and 12, and the GL7/GL8 pictures with a size
// header.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/ReadOptions.h"
#include "read/msx/MsxFormats.h"
#include "read/msx/MsxPalette.h"

namespace lumeno {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CodeAs;
using test::DecodeAs;

constexpr uint32_t Rgb(int r, int g, int b) { return PackARGB(r, g, b, 255); }

// A binary-save file of vramBytes of video RAM, all 0, whose header's end
// address is end.
Bytes BinarySave(size_t vramBytes, int end = 0) {
  Bytes b(7 + vramBytes, 0);
  b[0] = 0xFE;
  b[3] = uint8_t(end & 0xFF);
  b[4] = uint8_t(end >> 8);
  return b;
}

void Put(Bytes& b, size_t at, const Bytes& values) {
  if (b.size() < at + values.size()) b.resize(at + values.size(), 0);
  std::copy(values.begin(), values.end(), b.begin() + ptrdiff_t(at));
}

// 16 entries, each told apart: red i & 7, green (i + 3) & 7, blue 7 - (i & 7)
// for i < 8, and red and blue swapped above.
Bytes PaletteBytes() {
  Bytes p;
  for (int i = 0; i < 16; ++i) {
    const int r = i < 8 ? i : 7 - (i & 7), b = i < 8 ? 7 - i : i & 7;
    p.push_back(uint8_t((r << 4) | b));
    p.push_back(uint8_t((i + 3) & 7));
  }
  return p;
}
uint32_t PaletteColour(int i) {
  const int r = i < 8 ? i : 7 - (i & 7), b = i < 8 ? 7 - i : i & 7;
  return Rgb(MsxChannel(r), MsxChannel((i + 3) & 7), MsxChannel(b));
}

std::unique_ptr<TQBitmap> DecodeFile(const std::string& path, ResultCode* code = nullptr,
                                     bool blend = true) {
  std::unique_ptr<TQBitmap> bmp;
  TReadOptions options;
  options.BlendInterlaced = blend;
  const ResultCode c = ReadImageFile(path, "", bmp, options);
  if (code) *code = c;
  return bmp;
}

// ---- Screen 4 ------------------------------------------------------------

// A screen 4 save: cell 0 shows pattern 5 of the first third, cell 300
// (row 9, column 12, second third) pattern 7 of the second third.
Bytes Screen4() {
  Bytes f = BinarySave(0x3800, 0x37FF);
  Put(f, 7 + 0x1800, {5});
  Put(f, 7 + 0x1800 + 300, {7});
  Put(f, 7 + 5 * 8 + 2, {0xA0});              // pattern 5, line 2: 1010 0000
  Put(f, 7 + 0x2000 + 5 * 8 + 2, {0x4C});     // ink 4, paper 12
  Put(f, 7 + 2048 + 7 * 8, {0x01});           // pattern 7 of the second third, line 0
  Put(f, 7 + 0x2000 + 2048 + 7 * 8, {0x93});  // ink 9, paper 3
  return f;
}

TEST(MsxScreensMore, Screen4CellsThroughTheNameTableInItsPalette) {
  Bytes f = Screen4();
  Put(f, 7 + 0x1B80, PaletteBytes());
  ResultCode code;
  auto bmp = DecodeAs(f, "SC4", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 256);
  ASSERT_EQ(bmp->Height, 192);
  const int ink[8] = {1, 0, 1, 0, 0, 0, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(bmp->GetPixel(x, 2), PaletteColour(ink[x] ? 4 : 12)) << x;
  EXPECT_EQ(bmp->GetPixel(103, 72), PaletteColour(9));
  EXPECT_EQ(bmp->GetPixel(102, 72), PaletteColour(3));
  // Cell 1 names pattern 0, all clear, colour byte 0.
  EXPECT_EQ(bmp->GetPixel(8, 2), PaletteColour(0));
}

TEST(MsxScreensMore, Screen4WithoutAValidPaletteTakesTheStartUpRegisters) {
  Bytes zero = Screen4();
  Bytes badEntry = Screen4();
  Put(badEntry, 7 + 0x1B80, PaletteBytes());
  badEntry[7 + 0x1B80 + 2 * 6] = 0x80;  // an unused bit set
  Bytes badGreen = Screen4();
  Put(badGreen, 7 + 0x1B80, PaletteBytes());
  badGreen[7 + 0x1B80 + 2 * 15 + 1] = 0x08;
  for (const Bytes* f : {&zero, &badEntry, &badGreen}) {
    ResultCode code;
    auto bmp = DecodeAs(*f, "SC4", &code);
    ASSERT_EQ(code, ResultOk);
    EXPECT_EQ(bmp->GetPixel(0, 2), MsxRegisterPalette[4]);
    EXPECT_EQ(bmp->GetPixel(1, 2), MsxRegisterPalette[12]);
    EXPECT_EQ(bmp->GetPixel(103, 72), MsxRegisterPalette[9]);
  }
  // The start-up registers in the chip's steps: (0x11, 6) and (0x64, 6).
  EXPECT_EQ(MsxRegisterPalette[2], Rgb(36, 219, 36));
  EXPECT_EQ(MsxRegisterPalette[11], Rgb(219, 219, 146));
}

TEST(MsxScreensMore, Screen4NeedsItsTablesSaved) {
  Bytes shortEnd = Screen4();
  shortEnd[3] = 0xFE;  // end 0x37FE
  Bytes cut = Screen4();
  cut.pop_back();
  Bytes wrongId = Screen4();
  wrongId[0] = 0xFD;
  EXPECT_EQ(CodeAs(Screen4(), "SC4"), ResultOk);
  EXPECT_EQ(CodeAs(shortEnd, "SC4"), ResultCantOpen);
  EXPECT_EQ(CodeAs(cut, "SC4"), ResultCantOpen);
  EXPECT_EQ(CodeAs(wrongId, "SC4"), ResultCantOpen);
  EXPECT_TRUE(SniffMsxScreen4(Screen4()));
  EXPECT_FALSE(SniffMsxScreen4(shortEnd));
}

// ---- Screen 5 rows from the header -----------------------------------------

TEST(MsxScreensMore, Screen5RowsFromTheEndAddress) {
  struct Case {
    int End;
    int Rows;
  };
  // 0x3FFF: 128 rows; 0x69FF: 212; past the rows (the palette saved too)
  // and short of one row: 212.
  const Case cases[] = {{0x3FFF, 128}, {0x407E, 128}, {0x407F, 129}, {0x69FF, 212}, {0x769F, 212}, {0x7E, 212}};
  for (const Case& c : cases) {
    Bytes f = BinarySave(212 * 128, c.End);
    Put(f, 7 + 127 * 128, {0x20});
    for (const char* ext : {"SC5", "GE5", "SR5"}) {
      ResultCode code;
      auto bmp = DecodeAs(f, ext, &code);
      ASSERT_EQ(code, ResultOk) << c.End;
      EXPECT_EQ(bmp->Width, 256);
      EXPECT_EQ(bmp->Height, c.Rows) << ext << " " << c.End;
      EXPECT_EQ(bmp->GetPixel(0, 127), MsxDefaultPalette[2]) << ext << " " << c.End;
    }
  }
}

// ---- Second pages of interlaced screens ------------------------------------

struct PageCase {
  const char* Ext;
  const char* PageExt;
  size_t RowBytes;
  Bytes FirstRow5, SecondRow5;  // the start of row 5 of each page
  uint32_t First, Second;       // the colour of pixel 0 of each row 5
};

std::vector<PageCase> PageCases() {
  return {
      {"SC5", "S15", 128, {0x90}, {0x30}, PaletteColour(9), PaletteColour(3)},
      {"SC8", "S18", 256, {0x1C}, {0xE0}, Rgb(252, 0, 0), Rgb(0, 252, 0)},
      {"SCC", "S1C", 256, {0xF8, 0xF8, 0xF8, 0xF8}, {0x80, 0x80, 0x80, 0x80}, Rgb(248, 248, 248),
       Rgb(128, 128, 160)},
      // Screen 10: bit 3 set, palette entry of the top nibble.
      {"SCA", "S1A", 256, {0x98}, {0x38}, PaletteColour(9), PaletteColour(3)},
  };
}

TEST(MsxScreensMore, SecondPagesOfRightShapeFillTheOddRows) {
  for (const PageCase& c : PageCases()) {
    SCOPED_TRACE(c.Ext);
    test::TempDir dir;
    const std::string picture = dir.File(std::string("p.") + c.Ext);
    const size_t pageBytes = 212 * c.RowBytes;
    const size_t paletteAt = c.RowBytes == 128 ? 30336 : 64128;
    Bytes first = BinarySave(paletteAt, 0xFFFF);
    Put(first, 7 + paletteAt, PaletteBytes());
    Put(first, 7 + 5 * c.RowBytes, c.FirstRow5);
    Bytes second = BinarySave(pageBytes, int(pageBytes - 1));
    Put(second, 7 + 5 * c.RowBytes, c.SecondRow5);
    test::WriteFileBytes(picture, first);

    ResultCode code;
    auto bmp = DecodeFile(picture, &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Height, 212);
    EXPECT_EQ(bmp->GetPixel(0, 5), c.First);
    EXPECT_EQ(bmp->AspectX, 1);

    const std::string page = dir.File(std::string("p.") + c.PageExt);
    test::WriteFileBytes(page, second);
    bmp = DecodeFile(picture, &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, 256);
    ASSERT_EQ(bmp->Height, 424);
    EXPECT_EQ(bmp->AspectX, 2);
    EXPECT_EQ(bmp->AspectY, 1);
    EXPECT_EQ(bmp->GetPixel(0, 10), c.First);
    EXPECT_EQ(bmp->GetPixel(0, 11), c.Second);
    EXPECT_EQ(bmp->GetPixel(0, 12), bmp->GetPixel(0, 0));

    // The first page alone when interlaced pictures are not blended.
    bmp = DecodeFile(picture, &code, false);
    ASSERT_EQ(code, ResultOk);
    EXPECT_EQ(bmp->Height, 212);

    // Not a page of the picture: a byte short, a byte long, another
    // identifier, an end address short of the data.
    Bytes shorter(second.begin(), second.end() - 1);
    Bytes longer = second;
    longer.push_back(0);
    Bytes otherId = second;
    otherId[0] = 0;
    Bytes shortEnd = second;
    shortEnd[3] = uint8_t((pageBytes - 2) & 0xFF);
    shortEnd[4] = uint8_t((pageBytes - 2) >> 8);
    for (const Bytes* wrong : {&shorter, &longer, &otherId, &shortEnd}) {
      test::WriteFileBytes(page, *wrong);
      bmp = DecodeFile(picture, &code);
      ASSERT_EQ(code, ResultOk);
      EXPECT_EQ(bmp->Height, 212);
    }
  }
}

TEST(MsxScreensMore, Screen5PageFollowsTheRowsOfTheHeader) {
  test::TempDir dir;
  Bytes first = BinarySave(128 * 128, 0x3FFF);
  Put(first, 7, {0x20});
  Bytes second = BinarySave(128 * 128, 0x3FFF);
  Put(second, 7 + 127 * 128, {0x40});
  test::WriteFileBytes(dir.File("p.sc5"), first);
  test::WriteFileBytes(dir.File("p.s15"), second);
  ResultCode code;
  auto bmp = DecodeFile(dir.File("p.sc5"), &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Height, 256);
  EXPECT_EQ(bmp->GetPixel(0, 0), MsxDefaultPalette[2]);
  EXPECT_EQ(bmp->GetPixel(0, 255), MsxDefaultPalette[4]);
  // A page of 212 rows is not a page of a 128-row picture.
  test::WriteFileBytes(dir.File("p.s15"), BinarySave(212 * 128, 212 * 128 - 1));
  bmp = DecodeFile(dir.File("p.sc5"), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->Height, 128);
}

TEST(MsxScreensMore, Screens6And7ShowTheFirstPageAloneWhenNotBlended) {
  for (const auto& [ext, pageExt] : {std::pair{"SC6", "S16"}, std::pair{"SC7", "S17"}}) {
    SCOPED_TRACE(ext);
    test::TempDir dir;
    Bytes first = BinarySave(0);
    Put(first, 7, {0xFF});
    Bytes second = BinarySave(0);
    Put(second, 7, {0x00});
    test::WriteFileBytes(dir.File(std::string("p.") + ext), first);
    test::WriteFileBytes(dir.File(std::string("p.") + pageExt), second);
    ResultCode code;
    auto blended = DecodeFile(dir.File(std::string("p.") + ext), &code, true);
    ASSERT_EQ(code, ResultOk);
    auto alone = DecodeFile(dir.File(std::string("p.") + ext), &code, false);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(alone->Height, 424);
    EXPECT_NE(blended->GetPixel(0, 1), blended->GetPixel(0, 0));
    EXPECT_EQ(alone->GetPixel(0, 1), alone->GetPixel(0, 0));
  }
}

// ---- GL7 and GL8 -----------------------------------------------------------

TEST(MsxScreensMore, Gl7NibblesRunOnAcrossRowsAndEachRowIsShownTwice) {
  test::TempDir dir;
  // 3 x 3: nine nibbles 1 2 3 / 4 5 6 / 7 8 9, no padding at the row ends.
  const Bytes gl7 = {3, 0, 3, 0, 0x12, 0x34, 0x56, 0x78, 0x90};
  test::WriteFileBytes(dir.File("p.gl7"), gl7);
  test::WriteFileBytes(dir.File("q.SH7"), gl7);
  ResultCode code;
  auto bmp = DecodeFile(dir.File("p.gl7"), &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 3);
  ASSERT_EQ(bmp->Height, 6);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(bmp->GetPixel(x, 2 * y), MsxRegisterPalette[size_t(3 * y + x + 1)]) << x << "," << y;
      EXPECT_EQ(bmp->GetPixel(x, 2 * y + 1), MsxRegisterPalette[size_t(3 * y + x + 1)]) << x << "," << y;
    }
  test::WriteFileBytes(dir.File("p.PL7"), PaletteBytes());
  test::WriteFileBytes(dir.File("q.pl7"), PaletteBytes());
  for (const char* name : {"p.gl7", "q.SH7"}) {
    bmp = DecodeFile(dir.File(name), &code);
    ASSERT_EQ(code, ResultOk) << name;
    EXPECT_EQ(bmp->GetPixel(0, 2), PaletteColour(4)) << name;
    EXPECT_EQ(bmp->GetPixel(2, 5), PaletteColour(9)) << name;
  }
  EXPECT_EQ(CodeAs(Bytes(gl7.begin(), gl7.end() - 1), "GL7"), ResultCantOpen);
  EXPECT_EQ(CodeAs(Bytes{0, 0, 3, 0, 0}, "GL7"), ResultCantOpen);
  Bytes tall = {1, 0, uint8_t(1501 & 0xFF), uint8_t(1501 >> 8)};
  tall.resize(4 + 751, 0);
  EXPECT_EQ(CodeAs(tall, "GL7"), ResultTooLarge);
}

TEST(MsxScreensMore, Gl8BytesInScreen8Colours) {
  const Bytes gl8 = {2, 0, 2, 0, 0xFF, 0x03, 0x1C, 0xE0};
  for (const char* ext : {"GL8", "SH8"}) {
    ResultCode code;
    auto bmp = DecodeAs(gl8, ext, &code);
    ASSERT_EQ(code, ResultOk) << ext;
    ASSERT_EQ(bmp->Width, 2);
    ASSERT_EQ(bmp->Height, 2);
    EXPECT_EQ(bmp->GetPixel(0, 0), Rgb(252, 252, 252));
    EXPECT_EQ(bmp->GetPixel(1, 0), Rgb(0, 0, 252));
    EXPECT_EQ(bmp->GetPixel(0, 1), Rgb(252, 0, 0));
    EXPECT_EQ(bmp->GetPixel(1, 1), Rgb(0, 252, 0));
  }
  Bytes longer = gl8;
  longer.push_back(0);
  EXPECT_EQ(CodeAs(longer, "GL8"), ResultCantOpen);
  EXPECT_EQ(CodeAs(Bytes(gl8.begin(), gl8.end() - 1), "GL8"), ResultCantOpen);
  EXPECT_EQ(CodeAs(Bytes{0, 0, 0, 0}, "GL8"), ResultCantOpen);
}

}  // namespace
}  // namespace lumeno
