// PNG, TIFF, GIF and JPEG through the read dispatcher, checked against
// ImageMagick's decoding of the same files.
#include <gtest/gtest.h>

#include "MagickSupport.h"
#include "read/ReadDispatcher.h"
#include "read/standard/StandardFormats.h"

namespace lumeno::test {
namespace {

struct Variant {
  const char* Name;     // file name; its extension picks the decoder
  const char* Options;  // ImageMagick options from the base picture
  bool Alpha;           // start from the picture with alpha
  int Tolerance;
  const char* Reference = "";  // options for ImageMagick's decoding
};

// Every variant must decode (code 0) to ImageMagick's pixels within the
// tolerance. 16-bit samples may round either way; libtiff hands alpha back
// premultiplied, which costs a little precision on the way back.
const Variant Variants[] = {
    {"rgb8.png", "PNG24:", false, 0},
    {"rgba8.png", "PNG32:", true, 0},
    {"rgb16.png", "PNG48:", false, 1},
    {"rgba16.png", "PNG64:", true, 1},
    {"palette.png", "-colors 40 PNG8:", false, 0},
    {"palette-alpha.png", "-channel A -threshold 80% +channel -colors 40 PNG8:", true, 0},
    {"gray1.png", "-colorspace gray -threshold 50% -define png:bit-depth=1 -define png:color-type=0 ", false, 0},
    {"gray4.png", "-colorspace gray -define png:bit-depth=4 -define png:color-type=0 ", false, 0},
    {"gray-alpha.png", "-colorspace gray -define png:color-type=4 ", true, 0},
    {"interlaced.png", "-interlace PNG ", true, 0},
    {"strips.tif", "-compress none ", false, 0},
    {"lzw.tiff", "-compress lzw ", false, 0},
    {"tiles.tif", "-compress zip -define tiff:tile-geometry=16x16 ", false, 0},
    {"planes.tif", "-compress none -interlace plane ", false, 0},  // one plane per channel
    {"jpeg.tif", "-compress jpeg -quality 90 ", false, 3},
    {"rgb16.tif", "-depth 16 ", false, 1},
    {"gray.tif", "-colorspace gray ", false, 0},
    {"bilevel.tif", "-monochrome -compress group4 ", false, 0},
    // 16-bit colour map entries: libtiff keeps their high byte, ImageMagick rounds.
    {"palette.tif", "-colors 30 -type palette ", false, 1},
    {"alpha.tif", "-define tiff:alpha=unassociated ", true, 2},
    {"cmyk.tif", "-colorspace CMYK -depth 8 ", false, 2, "-colorspace sRGB"},
    {"plain.gif", "-colors 64 ", false, 0},
    {"interlaced.gif", "-colors 64 -interlace GIF ", false, 0},
    {"transparent.gif", "-channel A -threshold 80% +channel -colors 64 ", true, 0},
    {"baseline.jpg", "-quality 90 ", false, 3},
    {"progressive.jpeg", "-quality 90 -interlace JPEG ", false, 3},
    {"gray.jpg", "-colorspace gray ", false, 3},
    {"cmyk.jpg", "-colorspace CMYK ", false, 3, "-colorspace sRGB"},
};

TEST(LibraryDecoders, EveryVariantMatchesImageMagick) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png"), baseAlpha = dir.File("base-alpha.png");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(MakeBasePicture(baseAlpha, true));
  for (const Variant& v : Variants) {
    SCOPED_TRACE(v.Name);
    const std::string path = dir.File(v.Name);
    std::string options = v.Options;
    // "PNG8:"-style prefixes belong to the output name.
    std::string prefix;
    if (const size_t colon = options.find(':'); colon != std::string::npos) {
      const size_t start = options.rfind(' ', colon) == std::string::npos ? 0 : options.rfind(' ', colon) + 1;
      prefix = options.substr(start, colon - start + 1);
      options.erase(start, colon - start + 1);
    }
    ASSERT_TRUE(Shell("convert " + Quote(v.Alpha ? baseAlpha : base) + " " + options + " " + Quote(prefix + path)));
    const TDisplayBitmap want = MagickPixels(path, v.Reference);
    ASSERT_FALSE(want.Empty());
    ResultCode code = 99;
    const TDisplayBitmap got = OurPixels(path, &code);
    ASSERT_EQ(code, ResultOk);
    const int diff = MaxDiff(got, want);
    EXPECT_GE(diff, 0) << "size " << got.Width << "x" << got.Height;
    EXPECT_LE(diff, v.Tolerance);
  }
}

TEST(LibraryDecoders, TiffShowsItsFirstPageAndGifItsFirstFrameOnTheCanvas) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string a = dir.File("a.png"), b = dir.File("b.png");
  ASSERT_TRUE(MakeBasePicture(a));
  ASSERT_TRUE(Shell("convert -size 20x10 xc:blue " + Quote(b)));
  const std::string tif = dir.File("pages.tif");
  ASSERT_TRUE(Shell("convert " + Quote(a) + " " + Quote(b) + " " + Quote(tif)));
  EXPECT_EQ(MaxDiff(OurPixels(tif), MagickPixels(a)), 0);

  // A first frame of 37 x 23 placed at (5, 7) on a 60 x 50 screen: the rest
  // of the screen is transparent.
  const std::string gif = dir.File("frames.gif");
  ASSERT_TRUE(Shell("convert -colors 64 \\( " + Quote(a) + " -repage 60x50+5+7 \\) \\( " + Quote(b) +
                    " -repage 60x50+0+0 \\) " + Quote(gif)));
  const TDisplayBitmap got = OurPixels(gif);
  ASSERT_EQ(got.Width, 60);
  ASSERT_EQ(got.Height, 50);
  EXPECT_EQ(AlphaOf(got.Pixel(0, 0)), 0);
  EXPECT_EQ(AlphaOf(got.Pixel(59, 49)), 0);
  const TDisplayBitmap frame = MagickPixels(gif, "-repage 0x0+0+0");
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(got.Pixel(x + 5, y + 7), frame.Pixel(x, y)) << x << "," << y;
}

// The bytes of a JPEG without its JFIF segment and with a minimal Exif
// segment instead, as cameras write them.
std::vector<uint8_t> ExifOnly(const std::vector<uint8_t>& jfif) {
  if (jfif.size() < 20 || jfif[2] != 0xFF || jfif[3] != 0xE0) return {};
  const size_t app0End = 4 + size_t((jfif[4] << 8) | jfif[5]);
  std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), jfif.begin() + ptrdiff_t(app0End), jfif.end());
  return out;
}

TEST(LibraryDecoders, JpegByNameByMarkerOrBySignature) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png"), jfif = dir.File("photo.jpg");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(Shell("convert " + Quote(base) + " " + Quote(jfif)));
  const std::vector<uint8_t> jfifBytes = ReadFileBytes(jfif);
  const std::vector<uint8_t> exifBytes = ExifOnly(jfifBytes);
  ASSERT_FALSE(exifBytes.empty());
  const TDisplayBitmap want = OurPixels(jfif);
  ASSERT_FALSE(want.Empty());

  struct Case { const char* Name; bool Exif; ResultCode Code; };
  const Case cases[] = {
      {"camera.jpg", true, ResultOk},    // Exif JPEG by its extension
      {"camera.JPEG", true, ResultOk},
      {"camera.jfif", true, ResultOk},
      // No marker, no JPEG name: known by the JPEG signature once every
      // reader of the name has failed.
      {"camera.xyz", true, ResultOk},
      {"camera", true, ResultOk},
      {"misnamed.koa", false, ResultOk},     // JFIF marker found whatever the name
      {"misnamed.xyz", false, ResultOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File(c.Name);
    WriteFileBytes(path, c.Exif ? exifBytes : jfifBytes);
    ResultCode code = 99;
    const TDisplayBitmap got = OurPixels(path, &code);
    EXPECT_EQ(code, c.Code);
    if (c.Code == ResultOk) {
      EXPECT_EQ(MaxDiff(got, want), 0);
    }
  }
}

TEST(LibraryDecoders, JpegFallbackStartsWhereTheReaderLeftTheStream) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string jpg = dir.File("x.jpg");
  ASSERT_TRUE(Shell("convert -size 8x8 xc:red " + Quote(jpg)));
  // 1100 bytes of something else first: from 0 the marker lies beyond the
  // first 1024 bytes; from 1100 it is where a JPEG has it.
  std::vector<uint8_t> bytes(1100, 0xAA);
  const std::vector<uint8_t> jpeg = ReadFileBytes(jpg);
  bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp;
  EXPECT_EQ(JpegFallback("x.xyz", f, bmp), ResultCantOpen);
  f.Seek(1100);
  TQBitmap at;
  ASSERT_EQ(JpegFallback("x.xyz", f, at), ResultOk);
  EXPECT_EQ(at.Width, 8);
  // "JFIF" seen but no decodable stream from there: 1.
  std::vector<uint8_t> broken = {'J', 'F', 'I', 'F', 1, 2, 3};
  TQFile g = TQFile::FromBytes(broken);
  TQBitmap none;
  EXPECT_EQ(JpegFallback("x.xyz", g, none), ResultUnsupported);
}

}  // namespace
}  // namespace lumeno::test
