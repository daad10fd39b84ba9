// The BMP, PNG, JPEG and GIF encoders: their bytes, and how the program's own
// readers and ImageMagick read them back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../../read/standard/MagickSupport.h"
#include "read/ReadTable.h"
#include "write/standard/Quantize.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno::test {
namespace {

using Encoder = void (*)(const TDisplayBitmap&, TQFile&);

// Calls the encoder directly on a file in memory, without the save table or its checks.
std::vector<uint8_t> Encode(Encoder encoder, const TDisplayBitmap& picture) {
  TQFile out(TQFile::MemoryPath, "w");
  encoder(picture, out);
  return out.Bytes();
}

// The readers and ImageMagick take a path, so the encoded bytes have to be on disk.
std::string WriteEncoded(const TempDir& dir, const std::string& name, Encoder encoder, const TDisplayBitmap& p) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, Encode(encoder, p));
  return path;
}

// A photo-like picture: smooth colour fields, hard edges and grain.
TDisplayBitmap PhotoLike(int w, int h) {
  TDisplayBitmap p(w, h);
  // The fixed seed gives the same grain on every call, so two calls with equal sizes return equal
  // pictures.
  std::mt19937 rng(11);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = double(x) / w, fy = double(y) / h;
      int r = int(255 * (0.5 + 0.5 * std::sin(6.0 * fx + 2.0 * fy)));
      int g = int(255 * fy * fy);
      int b = int(255 * (0.5 + 0.5 * std::cos(9.0 * fx * fy)));
      // A flat disc with hard edges, centred at a third of the width and half the height, with a
      // radius of about h / 4: 12 pixels for a height of 48.
      if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < h * h / 16) r = 240, g = 200, b = 40;
      // One grain value from -8 to 8 shifts all three channels together. The clamp is needed
      // because a field can already be at 0 or 255.
      const int grain = int(rng() % 17) - 8;
      p.SetPixel(x, y, PackARGB(std::clamp(r + grain, 0, 255), std::clamp(g + grain, 0, 255),
                                std::clamp(b + grain, 0, 255), 255));
    }
  return p;
}

TDisplayBitmap WithAlpha() {
  TDisplayBitmap p(5, 3);
  // The alphas across a row are 255, 195, 135, 75 and 0. Red depends on x and green on y, so all
  // 15 colours differ. The last column is fully transparent but keeps its colour, which exposes an
  // encoder that drops the colour of invisible pixels.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) p.SetPixel(x, y, PackARGB(40 * x, 80 * y, 7 * x * y, x == 4 ? 0 : 255 - 60 * x));
  return p;
}

TEST(SaveBMP, WritesTheDocumentedLayoutByteForByte) {
  TDisplayBitmap p(2, 2);
  p.SetPixel(0, 0, 0x80112233u);  // alpha 0x80, red 0x11, green 0x22, blue 0x33
  p.SetPixel(1, 0, 0xFF445566u);
  // Colour under alpha 0 must be stored unchanged: this pixel becomes 99 88 77 00, neither cleared
  // nor multiplied by its alpha.
  p.SetPixel(0, 1, 0x00778899u);
  p.SetPixel(1, 1, 0x01AABBCCu);
  const std::vector<uint8_t> want = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size 54 + 16, data at 54
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 16, 0, 0, 0,  // info header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x99, 0x88, 0x77, 0x00, 0xCC, 0xBB, 0xAA, 0x01,  // bottom row first: B, G, R, A
      0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0xFF,
  };
  EXPECT_EQ(Encode(SaveBMP, p), want);
}

TEST(SaveBMP, ImageMagickReadsItBackIdentically) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const TDisplayBitmap p = WithAlpha();
  EXPECT_EQ(MaxDiff(MagickPixels(WriteEncoded(dir, "x.bmp", SaveBMP, p)), p), 0);
  const TDisplayBitmap photo = PhotoLike(41, 17);
  EXPECT_EQ(MaxDiff(MagickPixels(WriteEncoded(dir, "p.bmp", SaveBMP, photo)), photo), 0);
}

TEST(SaveBMP, TheProgramsBitmapReaderReadsItBackIdentically) {
  const ReadRow* row = FindReadRow("BMP");
  if (!row || row->Reader == ReadNotYetSupported) GTEST_SKIP() << "the bitmap reader is not built yet";
  TempDir dir;
  const TDisplayBitmap p = WithAlpha();
  ResultCode code = 99;
  // Comparing Bits covers the alpha and the colour of the transparent column as well. The read has
  // to come before the check of the code that it fills in.
  EXPECT_EQ(OurPixels(WriteEncoded(dir, "x.bmp", SaveBMP, p), &code).Bits, p.Bits);
  EXPECT_EQ(code, ResultOk);
}

TEST(SavePNG, RgbWhenOpaqueRgbaOtherwiseNeverInterlaced) {
  const std::vector<uint8_t> opaque = Encode(SavePNG, PhotoLike(9, 4));
  const std::vector<uint8_t> alpha = Encode(SavePNG, WithAlpha());
  // The highest offset read below is 28, so the size is checked with an ASSERT that stops the test
  // before any indexing.
  ASSERT_GT(opaque.size(), 29u);
  // IHDR at 16: width, height, depth, colour type, compression, filter, interlace.
  EXPECT_EQ(opaque[24], 8);
  EXPECT_EQ(opaque[25], 2);   // RGB
  EXPECT_EQ(opaque[28], 0);
  EXPECT_EQ(alpha[25], 6);    // RGBA
  EXPECT_EQ(alpha[28], 0);
}

TEST(SavePNG, ReadBackIdenticallyByTheProgramAndImageMagick) {
  TempDir dir;
  for (const TDisplayBitmap& p : {WithAlpha(), PhotoLike(33, 21)}) {
    const std::string path = WriteEncoded(dir, "x.png", SavePNG, p);
    // This check needs no outside tool, so the round trip is tested even where ImageMagick is not
    // installed.
    EXPECT_EQ(OurPixels(path).Bits, p.Bits);
    if (HaveTool("convert")) {
      EXPECT_EQ(MaxDiff(MagickPixels(path), p), 0);
    }
  }
}

TEST(SaveJPG, BaselineAtQuality95WithoutAlpha) {
  REQUIRE_TOOL("identify");
  TempDir dir;
  TDisplayBitmap p = PhotoLike(64, 48);
  // Clearing the top bit turns alpha 255 into 127 and leaves the colours as they were.
  for (uint32_t& v : p.Bits) v &= 0x7FFFFFFFu;  // half transparent: the JPEG has no alpha
  const std::string path = WriteEncoded(dir, "x.jpg", SaveJPG, p);
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  bool baseline = false, progressive = false;
  // Looks for frame markers: FF C0 starts a baseline frame and FF C2 a progressive one. Inside
  // compressed data an FF is followed by a stuffed 00 or a restart marker, so image data cannot
  // imitate either.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    baseline = baseline || (bytes[i] == 0xFF && bytes[i + 1] == 0xC0);
    progressive = progressive || (bytes[i] == 0xFF && bytes[i + 1] == 0xC2);
  }
  EXPECT_TRUE(baseline);
  EXPECT_FALSE(progressive);
  // JPEG files do not store a quality; identify estimates it from the quantization tables.
  EXPECT_EQ(RunCommand("identify -format %Q " + Quote(path)).Out, "95");
  const TDisplayBitmap back = OurPixels(path);
  ASSERT_EQ(back.Width, 64);
  for (uint32_t v : back.Bits) ASSERT_EQ(AlphaOf(v), 255);
  // The grain costs JPEG a few levels; a broken channel order costs a hundred.
  EXPECT_LT(MeanDiff(back, p), 6.0);
  EXPECT_LT(MeanDiff(MagickPixels(path), p), 6.0);
}

TEST(SaveGIF, FewColoursSurviveExactly) {
  TempDir dir;
  const TDisplayBitmap p = WithAlpha();  // 15 colours; alpha is dropped
  TDisplayBitmap opaque = p;
  // GIF has no partial alpha, so the expected picture is the same colours at alpha 255, including
  // the column that was fully transparent. With 15 colours the palette has room for each, and the
  // comparison can be exact.
  for (uint32_t& v : opaque.Bits) v |= 0xFF000000u;
  const std::string path = WriteEncoded(dir, "x.gif", SaveGIF, p);
  EXPECT_EQ(OurPixels(path).Bits, opaque.Bits);
  if (HaveTool("convert")) {
    EXPECT_EQ(MaxDiff(MagickPixels(path), opaque), 0);
  }
}

TEST(SaveGIF, PhotoAtMost256ColoursAndNoWorseThanImageMagick) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const TDisplayBitmap photo = PhotoLike(200, 150);
  const std::string ours = WriteEncoded(dir, "ours.gif", SaveGIF, photo);
  // PNG is lossless, so ImageMagick starts from the same pixels as our encoder and the two errors
  // can be compared.
  const std::string source = WriteEncoded(dir, "source.png", SavePNG, photo);
  const std::string theirs = dir.File("theirs.gif");
  ASSERT_TRUE(Shell("convert " + Quote(source) + " -colors 256 -dither FloydSteinberg " + Quote(theirs)));
  const CommandResult colours = RunCommand("identify -format %k " + Quote(ours));
  // The %k format prints the number of different colours in the decoded picture.
  EXPECT_LE(std::stoi(colours.Out), 256);
  const double ourError = MeanDiff(OurPixels(ours), photo);
  const double theirError = MeanDiff(MagickPixels(theirs), photo);
  // The limit is ImageMagick's own error on this picture, not a fixed number, so changing
  // PhotoLike moves both sides.
  EXPECT_LE(ourError, theirError) << "ours " << ourError << ", ImageMagick " << theirError;
  EXPECT_EQ(MaxDiff(MagickPixels(ours), OurPixels(ours)), 0);
  // The same picture always gives the same file.
  EXPECT_EQ(Encode(SaveGIF, photo), ReadFileBytes(ours));
}

TEST(Quantize, PaletteSizeAndIndicesStayInRange) {
  const TDisplayBitmap photo = PhotoLike(50, 40);
  // 256 is the most that an 8-bit index can address, and 1 is the smallest palette. Fewer colours
  // than requested are allowed, so the indices are checked against the real palette size.
  for (int colours : {1, 2, 16, 256}) {
    const TIndexedPicture q = QuantizePicture(photo, colours);
    ASSERT_GE(q.Palette.size(), 1u);
    ASSERT_LE(q.Palette.size(), size_t(colours));
    for (uint8_t i : q.Index) ASSERT_LT(i, q.Palette.size());
  }
}

// Saving by extension refuses an empty picture with SaveError, but the encoders called directly
// write a 1 x 1 file. Without convert the loop still checks that none of them throws.
TEST(StandardEncoders, AnEmptyPictureIsWrittenAsOnePixel) {
  TempDir dir;
  const TDisplayBitmap empty;
  for (auto [name, encoder] : {std::pair<const char*, Encoder>{"e.bmp", SaveBMP}, {"e.png", SavePNG},
                               {"e.jpg", SaveJPG}, {"e.gif", SaveGIF}}) {
    const std::string path = WriteEncoded(dir, name, encoder, empty);
    if (HaveTool("convert")) {
      const TDisplayBitmap back = MagickPixels(path);
      EXPECT_EQ(back.Width, 1) << name;
      EXPECT_EQ(back.Height, 1) << name;
    }
  }
}

}  // namespace
}  // namespace lumeno::test
