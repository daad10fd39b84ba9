// Fitted colours of the C64 writers: a C64 picture comes back exactly in
// every layout that can hold it, a photo keeps to each format's colour
// rules and looks far more like itself than in the fixed colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "read/c64/C64Picture.h"
#include "write/SaveImage.h"
#include "write/WriteOptions.h"
#include "WriteTestSupport.h"

using namespace lumeno;

namespace {

// Formats whose reader takes every piece from the file.
const std::vector<std::string> FreeMulticolor = {"KOA", "A64", "CDU", "CHE", "CWG", "DOL", "DRZ", "GIG",
                                                 "IPT", "OCP", "P64", "PI",  "RP",  "RPM", "SAR"};
// Formats with a rule of their own: no background byte (white is assumed),
// one colour-RAM value for every cell, the background in the last cell.
const std::vector<std::string> RuledMulticolor = {"FPT", "MIL", "PMG", "ISM"};
const std::vector<std::string> HiresWithScreen = {"ISH", "DD", "HED", "IPH"};

EncodeOptions Fitted(DitherChoice dither = DitherChoice::None) {
  EncodeOptions options;
  options.Colors = ColorChoice::Fit;
  options.Dither = dither;
  return options;
}

std::unique_ptr<TQBitmap> Decode(const ByteArr& file, const std::string& key) {
  TQFile f = TQFile::FromBytes(file);
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageStream("picture." + key, "", f, out), ResultOk) << key;
  return out;
}

std::unique_ptr<TQBitmap> RoundTrip(const TDisplayBitmap& picture, const std::string& key,
                                    const EncodeOptions& options = Fitted()) {
  return Decode(EncodeByExtension(key, picture, options), key);
}

// A C64 picture as a reader shows it: noise through a multicolour layout
// (every cell four colours, the background shared) or a hires one.
TDisplayBitmap C64Picture(const std::string& key, int size, unsigned seed) {
  const TDisplayBitmap noise = test::Noise(size, 1, seed);
  ByteArr file(static_cast<size_t>(size));
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(noise.Bits[i]);
  return BufferToBitmap(*Decode(file, key));
}

// A picture no C64 shows: smooth colours, a few shapes and fine stripes.
TDisplayBitmap Photo() {
  TDisplayBitmap b(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int r = x * 255 / 319, g = y * 255 / 199, bl = 128 + int(100 * std::sin(x / 20.0 + y / 30.0));
      if ((x - 100) * (x - 100) + (y - 90) * (y - 90) < 900) r = 230, g = 40, bl = 40;
      if (y > 160 && (x / 3) % 2) r = g = bl = 20;
      b.SetPixel(x, y, PackARGB(r, g, bl, 255));
    }
  return b;
}

double MeanError(const TDisplayBitmap& source, const TQBitmap& got) {
  double sum = 0;
  for (int y = 0; y < source.Height; ++y)
    for (int x = 0; x < source.Width; ++x) {
      const uint32_t a = source.Pixel(x, y), b = got.GetPixel(x, y);
      sum += std::abs(int(RedOf(a)) - int(RedOf(b))) + std::abs(int(GreenOf(a)) - int(GreenOf(b))) +
             std::abs(int(BlueOf(a)) - int(BlueOf(b)));
    }
  return sum / (3.0 * source.Width * source.Height);
}

::testing::AssertionResult Same(const TDisplayBitmap& expected, const TQBitmap& got) {
  if (got.Width != expected.Width || got.Height != expected.Height)
    return ::testing::AssertionFailure() << "size " << got.Width << "x" << got.Height;
  int differ = 0;
  for (int y = 0; y < expected.Height; ++y)
    for (int x = 0; x < expected.Width; ++x) differ += got.GetPixel(x, y) != expected.Pixel(x, y);
  if (differ) return ::testing::AssertionFailure() << differ << " pixels differ";
  return ::testing::AssertionSuccess();
}

// The colours of each cell of a picture read back: at most `most` per cell,
// and, in multicolour, one colour common to all cells that use four.
void ExpectCellRules(const TQBitmap& picture, int cellWidth, size_t most, const std::string& key) {
  std::set<uint32_t> sharedByFullCells;
  bool first = true;
  for (int cy = 0; cy < 25; ++cy)
    for (int cx = 0; cx < 40; ++cx) {
      std::set<uint32_t> colors;
      for (int y = cy * 8; y < cy * 8 + 8; ++y)
        for (int x = cx * 8; x < cx * 8 + 8; ++x) colors.insert(picture.GetPixel(x, y));
      ASSERT_LE(colors.size(), most) << key << " cell " << cx << "," << cy;
      if (cellWidth == 4 && colors.size() == 4) {
        if (first) sharedByFullCells = colors, first = false;
        std::set<uint32_t> common;
        for (uint32_t c : colors)
          if (sharedByFullCells.count(c)) common.insert(c);
        sharedByFullCells = common;
      }
    }
  if (!first) EXPECT_FALSE(sharedByFullCells.empty()) << key << ": cells of four colours share none";
}

}  // namespace

TEST(C64ColorFit, AC64PictureIsWrittenBackExactlyInEveryLayoutThatHoldsIt) {
  const TDisplayBitmap koala = C64Picture("KOA", 10003, 3);
  for (const std::string& key : FreeMulticolor) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(Same(koala, *RoundTrip(koala, key)));
  }
  // A format with a rule of its own gives back what it holds exactly.
  for (const std::string& key : RuledMulticolor) {
    SCOPED_TRACE(key);
    const TDisplayBitmap held = BufferToBitmap(*RoundTrip(koala, key));
    EXPECT_TRUE(Same(held, *RoundTrip(held, key)));
    EXPECT_TRUE(Same(held, *RoundTrip(held, "KOA")));
  }
  const TDisplayBitmap hires = C64Picture("IPH", 9002, 4);
  for (const std::string& key : HiresWithScreen) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(Same(hires, *RoundTrip(hires, key)));
  }
}

TEST(C64ColorFit, APhotoKeepsEachFormatsColourRulesAndLooksLikeItself) {
  const TDisplayBitmap photo = Photo();
  for (DitherChoice dither : {DitherChoice::None, DitherChoice::Bayer4, DitherChoice::Diffuse}) {
    SCOPED_TRACE(std::string(DitherChoiceName(dither)));
    for (const std::string& key : {"KOA", "PMG", "FPT", "ISM"})
      ExpectCellRules(*RoundTrip(photo, key, Fitted(dither)), 4, 4, key);
    for (const std::string& key : HiresWithScreen)
      ExpectCellRules(*RoundTrip(photo, key, Fitted(dither)), 8, 2, key);
  }
  const double fixed = MeanError(photo, *RoundTrip(photo, "KOA", EncodeOptions{}));
  const double fitted = MeanError(photo, *RoundTrip(photo, "KOA"));
  const double hires = MeanError(photo, *RoundTrip(photo, "IPH"));
  EXPECT_LT(fitted, fixed / 2) << "fixed " << fixed;
  EXPECT_LT(hires, fixed / 2) << "fixed " << fixed;
}

TEST(C64ColorFit, FittingFollowsThePaletteAndLeavesTheFixedColoursAlone) {
  // Fitted to the palette the picture was shown in, it comes back exactly.
  TReadOptions pepto;
  pepto.C64Palette = C64PaletteChoice::Pepto;
  const TDisplayBitmap koala = C64Picture("KOA", 10003, 5);
  TDisplayBitmap inPepto = koala;
  {
    TQBitmap b;
    b.SetSize(koala.Width, koala.Height);
    for (int y = 0; y < koala.Height; ++y)
      for (int x = 0; x < koala.Width; ++x) b.SetPixel(x, y, koala.Pixel(x, y));
    ApplyC64Palette(b, C64PaletteChoice::Pepto);
    inPepto = BufferToBitmap(b);
  }
  EncodeOptions options = Fitted();
  options.C64Palette = C64PaletteChoice::Pepto;
  const ByteArr file = EncodeByExtension("KOA", inPepto, options);
  TQFile f = TQFile::FromBytes(file);
  std::unique_ptr<TQBitmap> back;
  ASSERT_EQ(ReadImageStream("picture.koa", "", f, back, pepto), ResultOk);
  EXPECT_TRUE(Same(inPepto, *back));

  // The fixed colours are the default and ignore the picture's colours.
  EXPECT_EQ(EncodeByExtension("KOA", koala), EncodeByExtension("KOA", koala, EncodeOptions{}));
  EXPECT_NE(EncodeByExtension("KOA", koala), file);
  // Screen-less hires formats have nothing to fit: black ink on white.
  EXPECT_EQ(EncodeByExtension("HIR", koala, Fitted()), EncodeByExtension("HIR", koala));
}
