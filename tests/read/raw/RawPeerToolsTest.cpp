// Headerless pictures written by ImageMagick and netpbm at the sizes the
// readers recognise, compared pixel by pixel with ImageMagick's decoding.
#include <gtest/gtest.h>

#include <string>

#include "../raster/PeerPictures.h"

namespace lumeno::test {
namespace {

// ImageMagick's picture of the given size, from the shared base picture.
bool MakeSized(const std::string& base, int w, int h, const std::string& target) {
  // The "!" makes ImageMagick ignore the aspect ratio, so the result has exactly w x h pixels. The
  // target goes in unquoted because callers put options and a format prefix before the path; they
  // must quote the path themselves.
  return Shell("convert " + Quote(base) + " -resize " + std::to_string(w) + "x" + std::to_string(h) +
               "! -depth 8 " + target);
}

TEST(RawPeerTools, GrayAndRgbSamplesAtTheTableSizes) {
  REQUIRE_PEER_AVAILABLE(HaveTool("convert"), "ImageMagick");
  TempDir tmp;
  const std::string base = tmp.File("base.png");
  ASSERT_TRUE(MakeBasePicture(base));
  struct Case {
    const char* Samples;
    int Width, Height;
    // Width * Height * samples per pixel, one byte each: 320 * 200 * 3 = 192000 for rgb.
    size_t Size;
  };
  for (const Case& c : {Case{"gray", 320, 200, 64000}, {"rgb", 320, 200, 192000}, {"gray", 640, 400, 256000},
                        {"rgb", 640, 480, 921600}, {"gray", 1024, 768, 786432}}) {
    const std::string raw = tmp.File("x.raw");
    ASSERT_TRUE(MakeSized(base, c.Width, c.Height, std::string(c.Samples) + ":" + Quote(raw)));
    // With no header, the byte count is the only trace of the dimensions in the file, so it is
    // checked before any decoding.
    ASSERT_EQ(ReadFileBytes(raw).size(), c.Size);
    const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
    // ImageMagick has to be told the size and depth, while OurPixels gets nothing but the path.
    const TDisplayBitmap want =
        PamFrom("convert -size " + size + " -depth 8 " + c.Samples + ":" + Quote(raw) + " pam:-");
    // Starts at a value other than ResultOk, so a code that is never set fails the check below.
    ResultCode code = 255;
    EXPECT_TRUE(Within(OurPixels(raw, &code), want, 0)) << c.Samples << " " << size;
    EXPECT_EQ(code, ResultOk);
  }
}

TEST(RawPeerTools, OneBitScreensAreBitmapRowsWithoutTheirHeader) {
  REQUIRE_PEER_AVAILABLE(HaveTool("convert"), "ImageMagick");
  TempDir tmp;
  const std::string base = tmp.File("base.png"), pbm = tmp.File("x.pbm"), raw = tmp.File("x.raw");
  ASSERT_TRUE(MakeBasePicture(base));
  for (auto [w, h] : {std::pair{320, 200}, {640, 480}}) {
    // Thresholding first leaves pure black and white, so writing the PBM has nothing to dither.
    ASSERT_TRUE(MakeSized(base, w, h, "-colorspace gray -threshold 50% pbm:" + Quote(pbm)));
    // A binary PBM holds the same rows (1 black, leftmost pixel in the top
    // bit) after its header.
    const Bytes file = ReadFileBytes(pbm);
    // Both widths are multiples of 8, so rows need no padding bits: 320 / 8 * 200 = 8000 bytes.
    const size_t rows = size_t(w / 8) * size_t(h);
    // Also keeps the subtraction from file.end() below within the buffer.
    ASSERT_GT(file.size(), rows);
    // Counting back from the end avoids parsing the header, whose length varies with the digits of
    // the size.
    WriteFileBytes(raw, Bytes(file.end() - ptrdiff_t(rows), file.end()));
    const TDisplayBitmap want = PamFrom("convert " + Quote(pbm) + " -depth 8 pam:-");
    ResultCode code = 255;
    EXPECT_TRUE(Within(OurPixels(raw, &code), want, 0)) << w << "x" << h;
    EXPECT_EQ(code, ResultOk);
  }
}

TEST(RawPeerTools, UyvyFramesWrittenByImageMagick) {
  REQUIRE_PEER_AVAILABLE(HaveTool("convert"), "ImageMagick");
  TempDir tmp;
  const std::string base = tmp.File("base.png"), yuv = tmp.File("x.yuv");
  ASSERT_TRUE(MakeBasePicture(base));
  for (auto [w, h] : {std::pair{320, 240}, {640, 480}}) {
    ASSERT_TRUE(MakeSized(base, w, h, "uyvy:" + Quote(yuv)));
    // UYVY stores four bytes for two pixels, which share U and V: 320 * 240 * 2 = 153600.
    ASSERT_EQ(ReadFileBytes(yuv).size(), size_t(w) * size_t(h) * 2);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const TDisplayBitmap want = PamFrom("convert -size " + size + " uyvy:" + Quote(yuv) + " -colorspace sRGB -depth 8 pam:-");
    ResultCode code = 255;
    // ImageMagick converts in 16 bits and rounds its own way.
    EXPECT_TRUE(Within(OurPixels(yuv, &code), want, 2)) << size;
    EXPECT_EQ(code, ResultOk);
  }
}

}  // namespace
}  // namespace lumeno::test
