#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "core/DisplayConversion.h"

namespace lumeno {
namespace {

TEST(DisplayConversion, BufferToBitmapAndBackIsLossless) {
  TQBitmap buf(7, 5);
  std::mt19937 rng(9);
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 5; ++y) buf.SetPixel(x, y, rng());  // alpha included
  buf.SetPixel(3, 2, 0x00FFFFFFu);  // fully transparent white keeps its colour
  const TDisplayBitmap bmp = BufferToBitmap(buf);
  ASSERT_EQ(bmp.Width, 7);
  ASSERT_EQ(bmp.Height, 5);
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 5; ++y) ASSERT_EQ(bmp.Pixel(x, y), buf.GetPixel(x, y));
  TQBitmap back;  // starts 1 x 1 with other content
  back.SetPixel(0, 0, 0x12345678u);
  BitmapToBuffer(bmp, back);
  EXPECT_EQ(back.Width, 7);
  EXPECT_EQ(back.Height, 5);
  EXPECT_EQ(back.Pixels, buf.Pixels);
}

TEST(DisplayConversion, AdoptingABufferMovesItsPixels) {
  TQBitmap buf(3, 2);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) buf.SetPixel(x, y, uint32_t(x * 16 + y));
  const TQBitmap copy = buf;
  const uint32_t* block = buf.Pixels.data();
  const TDisplayBitmap bmp = BufferToBitmap(std::move(buf));
  EXPECT_EQ(bmp.Bits.data(), block) << "no copy";
  ASSERT_EQ(bmp.Width, 3);
  ASSERT_EQ(bmp.Height, 2);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) EXPECT_EQ(bmp.Pixel(x, y), copy.GetPixel(x, y));
  // The buffer is left an empty picture, safe to read.
  EXPECT_EQ(buf.Width, 0);
  EXPECT_EQ(buf.GetPixel(0, 0), 0u);
}

TEST(DisplayConversion, ThumbnailSqueezesToExactlyTheGivenSize) {
  // 400 x 100: left half red, right half blue. The 100 x 80 thumbnail keeps
  // the halves side by side (squeezed horizontally, stretched vertically).
  TQBitmap buf(400, 100);
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < 100; ++y)
      buf.SetPixel(x, y, x < 200 ? PackARGB(255, 0, 0, 255) : PackARGB(0, 0, 255, 255));
  const TDisplayBitmap th = BufferToThumbnail(buf, 100, 80);
  ASSERT_EQ(th.Width, 100);
  ASSERT_EQ(th.Height, 80);
  for (int y = 0; y < 80; ++y) {
    EXPECT_EQ(th.Pixel(0, y), PackARGB(255, 0, 0, 255));
    EXPECT_EQ(th.Pixel(45, y), PackARGB(255, 0, 0, 255));
    EXPECT_EQ(th.Pixel(54, y), PackARGB(0, 0, 255, 255));
    EXPECT_EQ(th.Pixel(99, y), PackARGB(0, 0, 255, 255));
  }
}

}  // namespace
}  // namespace lumeno
