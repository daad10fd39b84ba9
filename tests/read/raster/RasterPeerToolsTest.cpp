// Raster files made or read by other programs at test time (ImageMagick,
// netpbm, Pillow), compared pixel by pixel with the program's decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "PeerPictures.h"
#include "RasterFixtures.h"

namespace lumeno::test {
namespace {

// netpbm's converters print PPM; pamtopam turns it into PAM.
TDisplayBitmap NetpbmPixels(const std::string& tool, const std::string& input) {
  return PamFrom(tool + " " + Quote(input) + " | pamtopam");
}

TDisplayBitmap Opaqued(TDisplayBitmap picture) {
  for (uint32_t& p : picture.Bits) p |= 0xFF000000u;
  return picture;
}

TEST(RasterPeerTools, AaiWrittenByImageMagick) {
  REQUIRE_PEER_AVAILABLE(HaveTool("convert"), "ImageMagick");
  TempDir tmp;
  const std::string base = tmp.File("base.png"), aai = tmp.File("x.aai");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(Shell("convert " + Quote(base) + " " + Quote(aai)));
  const TDisplayBitmap want = MagickPixels(base);
  ResultCode code = 255;
  const TDisplayBitmap got = OurPixels(aai, &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_TRUE(Within(got, want, 0));
}

// A QRT file of the given picture: per row its number, then the reds,
// greens and blues.
Bytes QrtOf(const TDisplayBitmap& p) {
  Bytes b;
  Le16(b, p.Width), Le16(b, p.Height);
  for (int y = 0; y < p.Height; ++y) {
    Le16(b, y);
    for (int shift : {16, 8, 0})
      for (int x = 0; x < p.Width; ++x) b.push_back(uint8_t(p.Bits[size_t(y * p.Width + x)] >> shift));
  }
  return b;
}

TEST(RasterPeerTools, QrtAndDisReadAsNetpbmReadsThem) {
  REQUIRE_PEER_AVAILABLE(HaveTool("convert") && HaveTool("qrttoppm") && HaveTool("pamtopam"), "ImageMagick and netpbm");
  TempDir tmp;
  const std::string base = tmp.File("base.png");
  ASSERT_TRUE(MakeBasePicture(base));
  const Bytes qrt = QrtOf(MagickPixels(base));
  for (const char* name : {"x.qrt", "x.dis"}) {
    WriteFileBytes(tmp.File(name), qrt);
    const TDisplayBitmap want = NetpbmPixels("qrttoppm", tmp.File(name));
    ASSERT_EQ(want.Width, 37);
    ResultCode code = 255;
    EXPECT_TRUE(Within(OurPixels(tmp.File(name), &code), want, 0)) << name;
    EXPECT_EQ(code, ResultOk);
  }
}

TEST(RasterPeerTools, FourOneOneSamplesSitWhereNetpbmPutsThem) {
  REQUIRE_PEER_AVAILABLE(HaveTool("411toppm") && HaveTool("pamtopam"), "netpbm");
  // Neutral chroma, random luma: netpbm expands the luma from the video
  // range (16..235), this program takes it as it is; mapping one onto the
  // other leaves only the arrangement of the samples to compare.
  std::mt19937 rng(411);
  Bytes file(4608);
  for (size_t g = 0; g < 768; ++g) {
    for (size_t k = 0; k < 4; ++k) file[g * 6 + k] = uint8_t(rng());
    file[g * 6 + 4] = file[g * 6 + 5] = 128;
  }
  TempDir tmp;
  WriteFileBytes(tmp.File("x.411"), file);
  const TDisplayBitmap want = NetpbmPixels("411toppm", tmp.File("x.411"));
  ResultCode code = 255;
  TDisplayBitmap got = OurPixels(tmp.File("x.411"), &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(got.Width, 64);
  ASSERT_EQ(got.Height, 48);
  for (uint32_t& p : got.Bits) {
    const int v = std::clamp(int(std::lround((RedOf(p) - 16) * 255.0 / 219.0)), 0, 255);
    p = PackARGB(v, v, v, 255);
  }
  EXPECT_TRUE(Within(got, want, 1));
}

// A GIMP brush of 4 bytes a pixel named "GIMP Brush".
Bytes BrushOf(int w, int h, const Bytes& rgba) {
  Bytes b;
  Be32(b, 39), Be32(b, 2), Be32(b, uint32_t(w)), Be32(b, uint32_t(h)), Be32(b, 4);
  Append(b, {'G', 'I', 'M', 'P'});
  Be32(b, 25);
  Append(b, {'G', 'I', 'M', 'P', ' ', 'B', 'r', 'u', 's', 'h', 0});
  Append(b, rgba);
  return b;
}

TEST(RasterPeerTools, GimpBrushReadAsPillowReadsIt) {
  REQUIRE_PILLOW_PEER();
  std::mt19937 rng(42);
  Bytes rgba(size_t(13 * 7 * 4));
  for (uint8_t& v : rgba) v = uint8_t(rng());
  TempDir tmp;
  WriteFileBytes(tmp.File("x.gbr"), BrushOf(13, 7, rgba));
  // The brush's fourth byte is not shown: every pixel is opaque.
  const TDisplayBitmap want = Opaqued(PillowPixels(pillow, tmp.File("x.gbr")));
  ASSERT_EQ(want.Width, 13);
  ResultCode code = 255;
  EXPECT_TRUE(Within(OurPixels(tmp.File("x.gbr"), &code), want, 0));
  EXPECT_EQ(code, ResultOk);
}

TEST(RasterPeerTools, PalmDatabaseWrittenByNetpbm) {
  REQUIRE_PEER_AVAILABLE(HaveTool("convert") && HaveTool("pamtopdbimg") && HaveTool("pdbimgtopam"),
                    "ImageMagick and netpbm");
  TempDir tmp;
  const std::string base = tmp.File("base.png"), pdb = tmp.File("x.pdb");
  ASSERT_TRUE(MakeBasePicture(base));
  // Uncompressed, 4 grays; the title is the database name, which must name
  // a .pdb file. netpbm pads the picture to 160 x 160.
  ASSERT_TRUE(Shell("(convert " + Quote(base) + " -colorspace gray -depth 8 pgm:- | pamtopdbimg -uncompressed "
                    "-title=x.pdb > " + Quote(pdb) + ")"));
  const TDisplayBitmap want = PamFrom("pdbimgtopam " + Quote(pdb));
  ASSERT_FALSE(want.Empty());
  ResultCode code = 255;
  const TDisplayBitmap got = OurPixels(pdb, &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_TRUE(Within(got, want, 1));
}

}  // namespace
}  // namespace lumeno::test
