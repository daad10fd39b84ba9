// The ZX Spectrum screen writer: a screen read and saved again comes back
// pixel for pixel, a photo keeps the machine's rules (two colours of one
// brightness in every 8 x 8 cell) and looks like itself, and the file is the
// 6912 bytes the machine loads.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "read/zx/ZxFormats.h"
#include "write/SaveImage.h"
#include "WriteTestSupport.h"

using namespace lumeno;

namespace {

EncodeOptions With(DitherChoice dither, ColorChoice colors = ColorChoice::Fit) {
  EncodeOptions options;
  options.Colors = colors;
  options.Dither = dither;
  return options;
}

std::unique_ptr<TQBitmap> DecodeScr(const ByteArr& file) {
  TQFile f = TQFile::FromBytes(file);
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageStream("picture.scr", "", f, out), ResultOk);
  return out;
}

TDisplayBitmap Shown(const TQBitmap& b) {
  TDisplayBitmap d(b.Width, b.Height);
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) d.SetPixel(x, y, b.GetPixel(x, y));
  return d;
}

int Differing(const TDisplayBitmap& a, const TQBitmap& b) {
  if (a.Width != b.Width || a.Height != b.Height) return -1;
  int n = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) n += a.Pixel(x, y) != b.GetPixel(x, y);
  return n;
}

// Every 8 x 8 cell holds at most two colours, both of one brightness (black
// belongs to both).
void ExpectCellRules(const TQBitmap& got) {
  ASSERT_EQ(got.Width, 256);
  ASSERT_EQ(got.Height, 192);
  std::set<uint32_t> normal, bright;
  for (int c = 0; c < 8; ++c) normal.insert(ZxColour(c, false)), bright.insert(ZxColour(c, true));
  for (int cy = 0; cy < 192; cy += 8)
    for (int cx = 0; cx < 256; cx += 8) {
      std::set<uint32_t> colours;
      for (int y = cy; y < cy + 8; ++y)
        for (int x = cx; x < cx + 8; ++x) colours.insert(got.GetPixel(x, y));
      ASSERT_LE(colours.size(), 2u) << cx << "," << cy;
      bool allNormal = true, allBright = true;
      for (uint32_t c : colours) allNormal = allNormal && normal.count(c), allBright = allBright && bright.count(c);
      ASSERT_TRUE(allNormal || allBright) << cx << "," << cy;
    }
}

TDisplayBitmap Photo(int w, int h) {
  TDisplayBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r = x * 255 / (w - 1), g = y * 255 / (h - 1), bl = 128 + int(100 * std::sin(x / 20.0 + y / 30.0));
      if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < h * h / 16) r = 230, g = 40, bl = 40;
      b.SetPixel(x, y, PackARGB(r, g, bl, 255));
    }
  return b;
}

}  // namespace

TEST(ZxScreenWriter, AScreenReadAndSavedAgainComesBackExactly) {
  // A screen of random bytes: every ink, paper, bright and flash; and the
  // real screens of the golden folder.
  std::mt19937 rng(35);
  std::vector<ByteArr> screens(1, ByteArr(6912));
  for (uint8_t& b : screens[0]) b = uint8_t(rng());
  for (const char* name : {"monty.scr", "speccy2012.scr"})
    screens.push_back(test::ReadFileBytes(std::string(LUMENO_TEST_DATA) + "/golden/zx/" + name));
  for (const ByteArr& screen : screens) {
    ASSERT_EQ(screen.size(), 6912u);
    const TDisplayBitmap picture = Shown(*DecodeScr(screen));
    for (DitherChoice dither : {DitherChoice::None, DitherChoice::Bayer4, DitherChoice::Diffuse})
      for (ColorChoice colors : {ColorChoice::Fit, ColorChoice::Fixed}) {
        const ByteArr file = EncodeByExtension("SCR", picture, With(dither, colors));
        ASSERT_EQ(file.size(), 6912u);
        EXPECT_EQ(Differing(picture, *DecodeScr(file)), 0) << DitherChoiceName(dither);
      }
  }
}

TEST(ZxScreenWriter, APhotoKeepsTheCellRulesAndLooksLikeItself) {
  for (DitherChoice dither : {DitherChoice::None, DitherChoice::Bayer2, DitherChoice::Bayer8, DitherChoice::Diffuse}) {
    SCOPED_TRACE(std::string(DitherChoiceName(dither)));
    ExpectCellRules(*DecodeScr(EncodeByExtension("SCR", Photo(400, 300), With(dither))));
  }
  const TDisplayBitmap sized = Photo(256, 192);
  const auto got = DecodeScr(EncodeByExtension("SCR", sized, With(DitherChoice::None)));
  double sum = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint32_t a = sized.Pixel(x, y), b = got->GetPixel(x, y);
      sum += std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) + std::abs(BlueOf(a) - BlueOf(b));
    }
  // Two of 15 colours a cell over the whole colour cube.
  EXPECT_LT(sum / (3.0 * 256 * 192), 60);
  // A flat picture in a colour of the machine is that colour everywhere.
  const auto flat = DecodeScr(EncodeByExtension("SCR", test::Solid(256, 192, ZxColour(5, true)), With(DitherChoice::None)));
  EXPECT_EQ(Differing(test::Solid(256, 192, ZxColour(5, true)), *flat), 0);
}

TEST(ZxScreenWriter, TheFileIsTheBitmapInTheMachinesOrderThenTheAttributes) {
  // Cell (1, 0) white-on-blue bright with its top left pixel white, the
  // rest of the screen black; the pixel of row 1 at x = 8 white too.
  TDisplayBitmap picture = test::Solid(256, 192, ZxColour(0, false));
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) picture.SetPixel(x, y, ZxColour(1, true));
  picture.SetPixel(8, 0, ZxColour(7, true));
  picture.SetPixel(8, 1, ZxColour(7, true));
  const ByteArr file = EncodeByExtension("SCR", picture, With(DitherChoice::None));
  ASSERT_EQ(file.size(), 6912u);
  const uint8_t a = file[6144 + 1];
  EXPECT_EQ(a & 0x40, 0x40);
  EXPECT_EQ(a & 0x80, 0);
  const int ink = a & 7, paper = (a >> 3) & 7;
  EXPECT_EQ(std::set<int>({ink, paper}), (std::set<int>{1, 7}));
  const uint8_t white = ink == 7 ? 0x80 : 0x7F;
  EXPECT_EQ(file[1], white);        // row 0
  EXPECT_EQ(file[256 + 1], white);  // row 1 starts 256 bytes on
  EXPECT_EQ(file[512 + 1], ink == 7 ? 0x00 : 0xFF);  // row 2: all blue
}
