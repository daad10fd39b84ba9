// TQBitmap: sizing, the memory guard, edge reads and dropped stores, Invert and
// CopyRect.
#include <gtest/gtest.h>

#include <thread>

#include "core/ImageBuffer.h"

namespace lumeno {
namespace {

// A w x h buffer whose pixel (x, y) is 0xFF000000 + x * 256 + y.
TQBitmap Numbered(int w, int h) {
  TQBitmap b;
  // The buffer starts as 1 x 1, so it must be sized before the loop, because stores outside the
  // picture are dropped. Each pixel encodes its own position: (2, 1) becomes 0xFF000201, with x
  // from bit 8 up and y in the low byte, so a misplaced pixel shows in its value.
  b.SetSize(w, h);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) b.SetPixel(x, y, 0xFF000000u + uint32_t(x * 256 + y));
  return b;
}

TEST(ImageBuffer, NewBufferIsOneTransparentBlackPixel) {
  const TQBitmap b;
  EXPECT_EQ(b.Width, 1);
  EXPECT_EQ(b.Height, 1);
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
}

TEST(ImageBuffer, PixelsAreRowMajor) {
  const TQBitmap b = Numbered(3, 2);
  // The index is y * Width + x, here 1 * 3 + 2 = 5, the last of six pixels.
  EXPECT_EQ(b.Pixels[1 * 3 + 2], b.GetPixel(2, 1));
  EXPECT_EQ(b.GetPixel(2, 1), 0xFF000201u);
  EXPECT_EQ(b.Row(1), b.Pixels.data() + 3);
  EXPECT_EQ(b.Row(1)[0], b.GetPixel(0, 1));
}

TEST(ImageBuffer, WholeRowsGoInAndOut) {
  TQBitmap b = Numbered(3, 2);
  const uint32_t row[3] = {1, 2, 3};
  b.PutRow(1, row);
  EXPECT_EQ(b.GetPixel(0, 1), 1u);
  EXPECT_EQ(b.GetPixel(2, 1), 3u);
  EXPECT_EQ(b.GetPixel(2, 0), 0xFF000200u) << "the other row is untouched";
  // A row outside the picture reads the nearest edge row; a store is dropped.
  uint32_t got[3] = {};
  // Row 7 clamps to row 1, which now holds the stored 1, 2, 3; row -1 clamps to row 0, still
  // numbered, so got[1] is pixel (1, 0).
  b.GetRow(7, got);
  EXPECT_EQ(got[2], 3u);
  b.GetRow(-1, got);
  EXPECT_EQ(got[1], 0xFF000100u);
  const auto before = b.Pixels;
  b.PutRow(2, row);
  b.PutRow(-1, row);
  EXPECT_EQ(b.Pixels, before);
}

TEST(ImageBuffer, ResizeKeepsTheOverlapAndZeroesTheRest) {
  TQBitmap b = Numbered(2, 2);
  // Growing from 2 x 2 to 3 x 3 keeps 4 of the 9 pixels, which leaves 5 zeros to count.
  b.SetSize(3, 3);
  int zeros = 0;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      if (x < 2 && y < 2) EXPECT_EQ(b.GetPixel(x, y), 0xFF000000u + uint32_t(x * 256 + y));
      else zeros += b.GetPixel(x, y) == 0;
    }
  EXPECT_EQ(zeros, 5);

  // The row length drops from 3 to 1, so kept pixels change their index: (0, 1) moves from 3 to 1.
  b.SetSize(1, 3);
  EXPECT_EQ(b.GetPixel(0, 1), 0xFF000001u);
  EXPECT_EQ(b.GetPixel(0, 2), 0u);

  // With no pixels there is no edge to clamp to, and a read gives 0.
  b.SetSize(0, 4);
  EXPECT_TRUE(b.Pixels.empty());
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
}

TEST(ImageBuffer, ReadsOutsideThePictureGiveTheNearestEdge) {
  const TQBitmap b = Numbered(4, 3);
  // x = -5 clamps to 0 and y = 10 to 2; each axis clamps on its own.
  EXPECT_EQ(b.GetPixel(-5, b.Height + 7), b.GetPixel(0, b.Height - 1));
  EXPECT_EQ(b.GetPixel(9, -1), b.GetPixel(3, 0));
}

TEST(ImageBuffer, StoresOutsideThePictureChangeNothing) {
  TQBitmap b = Numbered(3, 2);
  const auto before = b.Pixels;
  // Unchecked, x = 3 in row 0 would be index 3, which is pixel (0, 1). A bounds check on the index
  // alone would miss it, so the whole block is compared.
  b.SetPixel(b.Width, 0, 0x12345678u);
  b.SetPixel(0, -1, 0x12345678u);
  b.SetPixel(-1, 1, 0x12345678u);
  b.SetColor(1, b.Height, 1, 2, 3, 4);
  EXPECT_EQ(b.Pixels, before);
}

TEST(ImageBuffer, MemoryGuard) {
  struct Case {
    // Need is weighed against Have * Ratio: 234 * 128 = 29952 falls short of 30000, while 235 *
    // 128 = 30080 covers it. A Need of 0 leaves only the size rules to decide.
    int64_t W, H, Need, Have, Ratio;
    ResultCode Code;
  };
  const Case cases[] = {
      {65535, 1024, 0, 0, 1, ResultOk},          // 2^26 - 1024 pixels
      {65536, 1, 0, 0, 1, ResultTooLarge},       // a side above 65535
      {8193, 8192, 0, 0, 1, ResultTooLarge},     // just above 2^26 pixels
      {1LL << 40, 1LL << 40, 0, 0, 1, ResultTooLarge},  // no overflow
      {-1, 5, 0, 0, 1, ResultCantOpen},
      {100, 100, 30000, 29999, 1, ResultCantOpen},  // raw layout the file lacks
      {100, 100, 30000, 30000, 1, ResultOk},
      {100, 100, 30000, 235, 128, ResultOk},        // 235 * 128 >= 30000
      {100, 100, 30000, 234, 128, ResultCantOpen},
      {100, 100, 30000, 1, INT64_MAX, ResultOk},    // a ratio cannot overflow
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckPictureData(c.W, c.H, c.Need, c.Have, c.Ratio), c.Code)
        << c.W << " x " << c.H << ", " << c.Need << " of " << c.Have;

  TQBitmap b;
  EXPECT_THROW(b.SetSize(65536, 1), PictureTooLarge);
  EXPECT_EQ(b.Width, 1) << "a refused size leaves the buffer as it was";
}

TEST(ImageBuffer, APixelLimitHoldsOnlyItsThreadAndScope) {
  {
    TPixelLimitScope limit(1000);
    // The limit is inclusive: 100 * 10 = 1000 passes, 1100 does not.
    EXPECT_EQ(CheckPictureSize(100, 10), ResultOk);
    EXPECT_EQ(CheckPictureSize(100, 11), ResultTooLarge);
    TQBitmap b;
    EXPECT_THROW(b.SetSize(100, 11), PictureTooLarge);
    {
      TPixelLimitScope looser(MaxPicturePixels);  // an inner scope cannot widen it
      EXPECT_EQ(CheckPictureSize(100, 11), ResultTooLarge);
    }
    ResultCode elsewhere = ResultOk;
    // Joining at once makes the result ready to read on the next line.
    std::thread([&] { elsewhere = CheckPictureSize(100, 11); }).join();
    EXPECT_EQ(elsewhere, ResultOk);
  }
  // 2^24 pixels pass again once the scope has ended.
  EXPECT_EQ(CheckPictureSize(4096, 4096), ResultOk);
}

TEST(ImageBuffer, ChannelsKeepOnlyTheirLowByte) {
  TQBitmap b;
  // 300 keeps 300 - 256 = 44 (0x2C), 256 becomes 0 and -1 becomes 0xFF.
  b.SetColor(0, 0, 300, 256, -1, 255);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFF2C00FFu);
  EXPECT_EQ(RedOf(b.GetPixel(0, 0)), 44);
  EXPECT_EQ(PackARGB(0x12, 0x34, 0x56, 0x78), 0x78123456u);
}

TEST(ImageBuffer, InvertFlipsColoursAndKeepsAlpha) {
  TQBitmap b;
  b.SetSize(2, 1);
  b.SetColor(0, 0, 10, 20, 30, 40);
  // A fully transparent pixel has its colour inverted too.
  b.SetColor(1, 0, 255, 0, 128, 0);
  const auto before = b.Pixels;
  b.Invert();
  EXPECT_EQ(b.GetPixel(0, 0), PackARGB(245, 235, 225, 40));
  EXPECT_EQ(b.GetPixel(1, 0), PackARGB(0, 255, 127, 0));
  // 255 - (255 - v) = v, so a second call restores every channel.
  b.Invert();
  EXPECT_EQ(b.Pixels, before);
}

TEST(ImageBuffer, CopyRect) {
  TQBitmap src = Numbered(3, 2);
  TQBitmap dst;
  dst.SetSize(4, 2);
  // Source columns 1..4 of a 3-wide picture: the last column repeats.
  src.CopyRect(dst, 1, 0, 0, 0, 4, 2);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(dst.GetPixel(0, y), src.GetPixel(1, y));
    EXPECT_EQ(dst.GetPixel(1, y), src.GetPixel(2, y));
    EXPECT_EQ(dst.GetPixel(2, y), src.GetPixel(2, y));
    EXPECT_EQ(dst.GetPixel(3, y), src.GetPixel(2, y));
  }

  // What falls outside the destination is skipped.
  TQBitmap small;
  small.SetSize(2, 2);
  // Only source pixel (0, 0) lands inside, at (1, 1); the other five fall beyond the 2 x 2
  // picture.
  src.CopyRect(small, 0, 0, 1, 1, 3, 2);
  EXPECT_EQ(small.GetPixel(1, 1), src.GetPixel(0, 0));
  EXPECT_EQ(small.GetPixel(0, 0), 0u);

  // Nothing for an empty rectangle.
  TQBitmap untouched;
  // Source pixel (0, 0) is 0xFF000000, so even one copied pixel would show against the initial 0.
  src.CopyRect(untouched, 0, 0, 0, 0, 0, 5);
  src.CopyRect(untouched, 0, 0, 0, 0, 5, -1);
  EXPECT_EQ(untouched.GetPixel(0, 0), 0u);
}

}  // namespace
}  // namespace lumeno
