#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "WriteTestSupport.h"
#include "write/C64Writers.h"
#include "write/SaveImage.h"

namespace lumeno::test {
namespace {

// Where the C64 readers find each piece; -1 where a format keeps none.
struct Layout {
  const char* Key;
  int Size;
  int Bitmap, Screen, Color, Background;
  int ScreenLength = 1000, ColorLength = 1000;
};

const Layout Multicolor[] = {
    {"KOA", 10003, 2, 8002, 9002, 10002},
    {"A64", 10242, 2, 8194, 9218, 10241},
    {"CDU", 10277, 275, 8275, 9275, 10275},
    {"CHE", 20482, 2, 16898, 18434, 19434},
    {"CWG", 10007, 2, 8002, 9002, 10003},
    {"DOL", 10242, 2050, 1026, 2, 2026},
    {"DRZ", 10051, 2050, 1026, 2, 10050},
    {"FPT", 10004, 2, 8002, 9002, -1},
    {"GIG", 10003, 2, 8002, 9002, 10002},
    {"IPT", 10003, 2, 8002, 9002, 10002},
    {"ISM", 10218, 1026, 9218, 2, 10217, 999},
    {"MIL", 10022, 2022, 22, 1022, -1},
    {"OCP", 10018, 2, 8002, 9018, 9003},
    {"P64", 10050, 2050, 1026, 2, 2049},
    {"PI", 10242, 2, 8194, 9218, 8066},
    {"PMG", 9332, 116, 8308, 8119, 8116, 1000, 1},
    {"RP", 10242, 1026, 2, 9218, 9217},
    {"RPM", 10003, 2, 8002, 9002, 10002},
    {"SAR", 10219, 1026, 2, 9218, 1010},
};

const Layout Hires[] = {
    {"ISH", 9194, 2, 8194, -1, -1}, {"MON", 8002, 2, -1, -1, -1},
    {"DD", 9218, 1026, 2, -1, -1},  {"FGS", 8002, 2, -1, -1, -1},
    {"GCD", 8002, 2, -1, -1, -1},   {"GIH", 8002, 2, -1, -1, -1},
    {"HBM", 8002, 2, -1, -1, -1},   {"HIR", 8002, 2, -1, -1, -1},
    {"HED", 9218, 2, 8194, -1, -1}, {"IPH", 9002, 2, 8002, -1, -1},
};

// The whole file a layout gives for a bitmap of one repeated byte: the
// pieces at their places, 0 everywhere else.
ByteArr Expected(const Layout& l, uint8_t bitmapByte, uint8_t screenByte) {
  ByteArr f(size_t(l.Size), 0);
  auto put = [&](int at, int n, uint8_t v) {
    if (at >= 0) std::fill_n(f.begin() + at, n, v);
  };
  put(l.Bitmap, 8000, bitmapByte);
  put(l.Screen, l.ScreenLength, screenByte);
  put(l.Color, l.ColorLength, 4);
  put(l.Background, 1, 1);
  return f;
}

TEST(C64Writers, FileSizes) {
  EXPECT_EQ(C64Keys().size(), 29u);
  for (const auto& s : {Noise(1, 1), Noise(7, 3), Noise(4000, 10)}) {
    for (const Layout& l : Multicolor) EXPECT_EQ(EncodeByExtension(l.Key, s).size(), size_t(l.Size)) << l.Key;
    for (const Layout& l : Hires) EXPECT_EQ(EncodeByExtension(l.Key, s).size(), size_t(l.Size)) << l.Key;
  }
}

// Black fills the bitmap with pair 3 (colour RAM) or set bits; white with
// pair 0 (background) or clear bits. FGS too: its reader shows set bits
// black, like every hires format without a screen matrix.
TEST(C64Writers, LayoutsOfBlackAndWhitePictures) {
  const TDisplayBitmap black = Solid(31, 17, Black), white = Solid(31, 17, White);
  for (const Layout& l : Multicolor) {
    EXPECT_EQ(EncodeByExtension(l.Key, black), Expected(l, 255, 0x3E)) << l.Key;
    EXPECT_EQ(EncodeByExtension(l.Key, white), Expected(l, 0, 0x3E)) << l.Key;
  }
  for (const Layout& l : Hires) {
    EXPECT_EQ(EncodeByExtension(l.Key, black), Expected(l, 255, 1)) << l.Key;
    EXPECT_EQ(EncodeByExtension(l.Key, white), Expected(l, 0, 1)) << l.Key;
  }
}

TEST(C64Writers, MulticolorPairsFollowBrightness) {
  // Four bands at the four levels, at the writer's own 160 x 200.
  TDisplayBitmap p(160, 200);
  const int band[4] = {192, 128, 64, 0};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 160; ++x) p.SetPixel(x, y, Gray(band[x / 40]));
  const ByteArr koa = EncodeByExtension("KOA", p);
  for (int cell = 0; cell < 1000; ++cell)
    for (int line = 0; line < 8; ++line)
      ASSERT_EQ(koa[size_t(2 + cell * 8 + line)], 0x55 * ((cell % 40) / 10)) << cell;
}

TEST(C64Writers, HiresBitsInCellOrder) {
  TDisplayBitmap p = Solid(320, 200, White);
  p.SetPixel(9, 10, Black);     // cell row 1, column 1, line 2, second pixel
  p.SetPixel(319, 199, Black);  // the very last bit
  const ByteArr mon = EncodeByExtension("MON", p);
  EXPECT_EQ(mon[2 + 320 + 8 + 2], 0x40);
  EXPECT_EQ(mon[8001], 0x01);
  EXPECT_EQ(std::count(mon.begin(), mon.end(), 0), 8002 - 2);
  EXPECT_EQ(EncodeByExtension("FGS", p), mon);
}

TEST(C64Writers, EncodersAppendTheBitmapOnly) {
  TQBitmap buffer;
  TQFile multi(TQFile::MemoryPath, "w"), hires(TQFile::MemoryPath, "w");
  multi.WriteByte(7);
  EncodeC64Multicolor(Solid(3, 3, Black), buffer, multi);
  EncodeC64Hires(Solid(3, 3, Black), buffer, hires);
  EXPECT_EQ(multi.Bytes(), [] { ByteArr b(8001, 255); b[0] = 7; return b; }());
  EXPECT_EQ(hires.Bytes(), ByteArr(8000, 255));
}

}  // namespace
}  // namespace lumeno::test
