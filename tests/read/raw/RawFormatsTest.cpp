// Headerless pictures recognised by their size: RAW, YUV, RWL/RWH and DAP.
#include <gtest/gtest.h>

#include <string>

#include "../raster/RasterFixtures.h"
#include "core/Common.h"

namespace lumeno::test {
namespace {

TEST(RawPicture, TheFileSizeChoosesLayoutAndGeometry) {
  struct Case {
    size_t Size;
    int Width, Height;
    const char* Layout;  // "G", "RGB" or "M"
  };
  const Case cases[] = {
      {64000, 320, 200, "G"},      {192000, 320, 200, "RGB"},    {8000, 320, 200, "M"},
      {256000, 640, 400, "G"},     {921600, 640, 480, "RGB"},    {115200, 1280, 720, "M"},
      {43200, 720, 480, "M"},      {1440000, 800, 600, "RGB"},   {2764800, 1280, 720, "RGB"},
      {6912000, 1920, 1200, "RGB"}, {288000, 1920, 1200, "M"},    {2073600, 1920, 1080, "G"},
      // Any other size: a gray square of side floor(sqrt(size + 1.1)).
      {100, 10, 10, "G"},          {99, 10, 10, "G"},            {120, 11, 11, "G"},
      {121, 11, 11, "G"},
  };
  for (const Case& c : cases) {
    Bytes file(c.Size, 0);
    const std::string layout = c.Layout;
    // The first pixel white and, for the byte layouts, the last pixel of the
    // first row a known colour.
    if (layout == "G") file[0] = 255;
    if (layout == "RGB") Put(file, 0, {255, 255, 255});
    if (layout == "M") file[0] = 0x7F;  // leftmost pixel white, the next black
    const Decoded d = ReadAs(file, "RAW");
    ASSERT_EQ(d.Code, ResultOk) << c.Size;
    ASSERT_EQ(d.Width(), c.Width) << c.Size;
    ASSERT_EQ(d.Height(), c.Height) << c.Size;
    EXPECT_EQ(d.At(0, 0), White) << c.Size;
    if (layout == "M") {
      EXPECT_EQ(d.At(1, 0), Black) << c.Size;
      EXPECT_EQ(d.At(c.Width - 1, c.Height - 1), White) << c.Size;
    } else {
      EXPECT_EQ(d.At(c.Width - 1, c.Height - 1), Black) << c.Size;
    }
  }
}

TEST(RawPicture, ByteLayouts) {
  // 100 bytes: 10 x 10 gray, rows from the top.
  Bytes gray(100, 0);
  gray[10 * 3 + 4] = 77;
  Decoded d = ReadAs(gray, "RAW");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(4, 3), Opaque(77, 77, 77));
  // 99 bytes: also 10 x 10, the last pixel read past the end.
  d = ReadAs(Bytes(99, 200), "RAW");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(8, 9), Opaque(200, 200, 200));
  EXPECT_EQ(d.At(9, 9), Black);
  // RGB: red, green, blue.
  Bytes rgb(192000, 0);
  Put(rgb, (320 * 2 + 1) * 3, {10, 20, 30});
  d = ReadAs(rgb, "RAW");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(1, 2), Opaque(10, 20, 30));
}

TEST(YuvFrame, GroupsOfUYVYGiveTwoPixels) {
  // 8 bytes: a 2 x 2 square, a group a row; the first row is white then
  // black.
  Decoded d = ReadAs({128, 255, 128, 0, 1, 2, 3, 4}, "YUV");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 2);
  ASSERT_EQ(d.Height(), 2);
  EXPECT_EQ(d.At(0, 0), White);
  EXPECT_EQ(d.At(1, 0), Black);
  EXPECT_EQ(d.At(0, 1), YCbCrToRgb(2, 1, 3));
  EXPECT_EQ(d.At(1, 1), YCbCrToRgb(4, 1, 3));

  // 153600 bytes are 320 x 240, not a square.
  Bytes frame(153600, 128);
  Put(frame, 640 + 4, {60, 90, 200, 100});  // row 1, pixels 2 and 3
  d = ReadAs(frame, "YUV");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 320);
  ASSERT_EQ(d.Height(), 240);
  EXPECT_EQ(d.At(2, 1), YCbCrToRgb(90, 60, 200));
  EXPECT_EQ(d.At(3, 1), YCbCrToRgb(100, 60, 200));

  // 18 bytes: a 3 x 3 square; one group a row, the third column stays empty.
  d = ReadAs(Bytes(18, 128), "YUV");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 3);
  EXPECT_EQ(d.At(1, 2), Opaque(128, 128, 128));
  EXPECT_EQ(d.At(2, 0), Transparent);
}

TEST(InvertedGray, TwoScreenSizes) {
  Bytes big(256000, 255);
  big[0] = 0;
  big[640 + 1] = 55;
  for (const char* ext : {"RWL", "RWH"}) {
    Decoded d = ReadAs(big, ext);
    ASSERT_EQ(d.Code, ResultOk) << ext;
    ASSERT_EQ(d.Width(), 640);
    ASSERT_EQ(d.Height(), 400);
    EXPECT_EQ(d.At(0, 0), White);
    EXPECT_EQ(d.At(1, 1), Opaque(200, 200, 200));
    EXPECT_EQ(d.At(5, 5), Black);
  }
  const Decoded small = ReadAs(Bytes(64000, 0), "RWH");
  ASSERT_EQ(small.Code, ResultOk);
  EXPECT_EQ(small.Width(), 320);
  EXPECT_EQ(small.Height(), 200);
  EXPECT_EQ(OwnReaderCode(Bytes(64001, 0), "RWL"), ResultCantOpen);
}

TEST(IndexedScreen, PaletteAfterThePixels) {
  Bytes dap(77568, 0);
  dap[320 * 7 + 3] = 5;
  dap[76800 + 5] = 255;        // red of entry 5
  dap[76800 + 256 + 6] = 255;  // green of entry 6
  dap[76800 + 512 + 6] = 128;  // blue of entry 6
  dap[320 * 239 + 319] = 6;
  const Decoded d = ReadAs(dap, "DAP");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 320);
  ASSERT_EQ(d.Height(), 240);
  EXPECT_EQ(d.At(3, 7), Red);
  EXPECT_EQ(d.At(319, 239), Opaque(0, 255, 128));
  EXPECT_EQ(d.At(0, 0), Black);
  EXPECT_EQ(OwnReaderCode(Bytes(77567, 0), "DAP"), ResultCantOpen);
}

}  // namespace
}  // namespace lumeno::test
