#include <gtest/gtest.h>

#include "WriteTestSupport.h"
#include "write/GrayDither.h"

namespace lumeno::test {
namespace {

TEST(GrayDither, ToGrayAveragesAndKeepsAlpha) {
  TQBitmap b(3, 1);
  b.SetPixel(0, 0, PackARGB(255, 255, 255, 7));
  b.SetPixel(1, 0, PackARGB(255, 0, 0, 255));
  b.SetPixel(2, 0, PackARGB(1, 1, 0, 0));
  ToGray(b);
  EXPECT_EQ(b.GetPixel(0, 0), PackARGB(255, 255, 255, 7));
  EXPECT_EQ(b.GetPixel(1, 0), PackARGB(85, 85, 85, 255));
  EXPECT_EQ(b.GetPixel(2, 0), PackARGB(0, 0, 0, 0));
}

TEST(GrayDither, ClampToByteTruncatesInsideAndClampsOutside) {
  const struct { double In; int Out; } cases[] = {
      {255.9, 255}, {-0.5, 0}, {17.999, 17}, {256.0, 255}, {0.0, 0}, {72.4375, 72}, {-300, 0}};
  for (const auto& c : cases) EXPECT_EQ(ClampToByte(c.In), c.Out) << c.In;
}

// Which neighbours receive which sixteenths, at the corners and edges of a
// 3 x 2 picture.
TEST(GrayDither, DiffuseErrorSharesAndEdges) {
  const struct {
    int X, Y;
    int Expect[2][3];  // red of each pixel afterwards, rows top to bottom
  } cases[] = {
      {1, 0, {{0, 0, 7}, {3, 5, 1}}},  // interior column: all four
      {0, 0, {{0, 7, 0}, {5, 1, 0}}},  // first column: nothing down-left
      {2, 0, {{0, 0, 0}, {0, 3, 5}}},  // last column: nothing to the right
      {0, 1, {{0, 0, 0}, {0, 7, 0}}},  // last row: only to the right
      {2, 1, {{0, 0, 0}, {0, 0, 0}}},  // last pixel: nothing at all
  };
  for (const auto& c : cases) {
    TQBitmap b = GrayBuffer(3, 2, 0);
    DiffuseError(b, c.X, c.Y, 16);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(RedOf(b.GetPixel(x, y)), c.Expect[y][x]) << c.X << "," << c.Y << " at " << x << "," << y;
  }
}

TEST(GrayDither, DiffuseErrorAddsExactSixteenthsBeforeClamping) {
  TQBitmap b = GrayBuffer(2, 1, 200);
  DiffuseError(b, 0, 0, 63);  // 63 x 7 / 16 = 27.5625
  EXPECT_EQ(RedOf(b.GetPixel(1, 0)), 227);

  b = GrayBuffer(2, 1, 128);
  DiffuseError(b, 0, 0, -127);  // -55.5625
  EXPECT_EQ(RedOf(b.GetPixel(1, 0)), 72);

  b = GrayBuffer(2, 2, 250);
  DiffuseError(b, 0, 0, 255);  // would pass 255
  EXPECT_EQ(RedOf(b.GetPixel(1, 0)), 255);
  b = GrayBuffer(2, 2, 3);
  DiffuseError(b, 0, 0, -255);
  EXPECT_EQ(RedOf(b.GetPixel(0, 1)), 0);

  TQBitmap one = GrayBuffer(1, 1, 100);
  DiffuseError(one, 0, 0, 200);
  EXPECT_EQ(one.GetPixel(0, 0), Gray(100));
}

TEST(GrayDither, DitherToMonoOfTwoGrayPixels) {
  TQBitmap row = GrayBuffer(2, 1, 128);
  DitherToMono(row);
  EXPECT_EQ(row.GetPixel(0, 0), White);  // 128 and up is white; error -127
  EXPECT_EQ(row.GetPixel(1, 0), Black);  // 128 - 55.5625 gives 72

  TQBitmap column = GrayBuffer(1, 2, 128);
  DitherToMono(column);
  EXPECT_EQ(column.GetPixel(0, 0), White);
  EXPECT_EQ(column.GetPixel(0, 1), Black);  // 128 - 39.6875

  TQBitmap edge = GrayBuffer(1, 1, 127);
  DitherToMono(edge);
  EXPECT_EQ(edge.GetPixel(0, 0), Black);
}

TEST(GrayDither, BlackAndWhiteStayAsTheyAre) {
  for (int v : {0, 255}) {
    TQBitmap a = GrayBuffer(5, 4, v), b = GrayBuffer(5, 4, v);
    DitherToMono(a);
    ReduceGrayLevels(b, 2);
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(RedOf(a.GetPixel(x, y)), v);
        EXPECT_EQ(RedOf(b.GetPixel(x, y)), v == 255 ? 128 : 0);  // two levels: 0 and 128
      }
  }
}

// The dithered picture keeps the brightness: a quarter-gray area comes out
// about one quarter white, evenly spread, not in one corner.
TEST(GrayDither, DitherKeepsBrightness) {
  TQBitmap b = GrayBuffer(32, 32, 64);
  DitherToMono(b);
  int white = 0, whiteTopHalf = 0;
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) {
      const int r = RedOf(b.GetPixel(x, y));
      ASSERT_TRUE(r == 0 || r == 255);
      white += r == 255;
      whiteTopHalf += r == 255 && y < 16;
    }
  EXPECT_NEAR(white, 257, 26);  // truncating the shares loses a little light
  EXPECT_NEAR(whiteTopHalf, white / 2, 12);
}

// A single pixel diffuses nothing, so white shows the top level kept for each
// requested number of levels.
TEST(GrayDither, ReduceGrayLevelsPicksThePowerOfTwo) {
  const struct { int Levels; int WhiteBecomes; } cases[] = {
      {65535, 255}, {200, 255}, {129, 255}, {128, 254}, {33, 254}, {32, 252}, {17, 252},
      {16, 240}, {5, 240}, {4, 192}, {3, 192}, {2, 128}, {1, 128}, {0, 128}};
  for (const auto& c : cases) {
    TQBitmap b(1, 1);
    b.SetPixel(0, 0, PackARGB(255, 255, 255, 9));
    ReduceGrayLevels(b, uint16_t(c.Levels));
    EXPECT_EQ(b.GetPixel(0, 0), PackARGB(c.WhiteBecomes, c.WhiteBecomes, c.WhiteBecomes, 9))
        << c.Levels;
  }
}

TEST(GrayDither, ReduceGrayLevelsOnlyGraysAbove128) {
  TQBitmap b(2, 1);
  b.SetPixel(0, 0, PackARGB(10, 20, 33, 255));
  b.SetPixel(1, 0, PackARGB(201, 201, 201, 255));
  ReduceGrayLevels(b, 200);
  EXPECT_EQ(b.GetPixel(0, 0), Gray(21));
  EXPECT_EQ(b.GetPixel(1, 0), Gray(201));
}

TEST(GrayDither, FourLevelsCarryTheRemainderForward) {
  // 255 keeps 192 and passes 27.5625 on: 200 runs at 227, keeps 192 and
  // passes 35 x 7 / 16 = 15.3125 on: 60 runs at 75 and keeps 64.
  TQBitmap b(3, 1);
  b.SetPixel(0, 0, Gray(255));
  b.SetPixel(1, 0, Gray(200));
  b.SetPixel(2, 0, Gray(60));
  ReduceGrayLevels(b, 4);
  EXPECT_EQ(b.GetPixel(0, 0), Gray(192));
  EXPECT_EQ(b.GetPixel(1, 0), Gray(192));
  EXPECT_EQ(b.GetPixel(2, 0), Gray(64));

  TQBitmap ramp(64, 8);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 8; ++y) ramp.SetPixel(x, y, Gray(x * 4));
  ReduceGrayLevels(ramp, 4);
  for (uint32_t p : ramp.Pixels) EXPECT_EQ(RedOf(p) % 64, 0);
}

}  // namespace
}  // namespace lumeno::test
