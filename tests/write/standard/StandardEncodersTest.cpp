// The BMP, PNG, JPEG and GIF encoders: their bytes, and how the program's own
// readers and ImageMagick read them back.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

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

// An opaque picture gets the 40-byte header; one with transparency the V5
// header, whose channel masks declare the fourth byte alpha (without them
// it is padding to other programs).
TEST(SaveBMP, WritesTheDocumentedLayoutsByteForByte) {
  TDisplayBitmap p(2, 2);
  p.SetPixel(0, 0, 0xFF112233u);  // alpha 0xFF, red 0x11, green 0x22, blue 0x33
  p.SetPixel(1, 0, 0xFF445566u);
  p.SetPixel(0, 1, 0xFF778899u);
  p.SetPixel(1, 1, 0xFFAABBCCu);
  const std::vector<uint8_t> opaque = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size 54 + 16, data at 54
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 16, 0, 0, 0,  // info header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x99, 0x88, 0x77, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF,  // bottom row first: B, G, R, A
      0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0xFF,
  };
  EXPECT_EQ(Encode(SaveBMP, p), opaque);

  p.SetPixel(0, 0, 0x80112233u);
  p.SetPixel(0, 1, 0x00778899u);
  std::vector<uint8_t> want = {
      'B', 'M', 154, 0, 0, 0, 0, 0, 0, 0, 138, 0, 0, 0,  // data at 14 + 124
      124, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0, 16, 0, 0, 0,  // channel masks
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF,  // red, green, blue, alpha masks
      'B', 'G', 'R', 's',                                          // sRGB
  };
  want.resize(want.size() + 48, 0);  // end points and gammas
  for (uint8_t b : {4, 0, 0, 0}) want.push_back(b);  // perceptual intent
  want.resize(want.size() + 12, 0);  // no profile, reserved
  for (uint8_t b : {0x99, 0x88, 0x77, 0x00, 0xCC, 0xBB, 0xAA, 0xFF, 0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0xFF})
    want.push_back(b);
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

// Pillow, like browsers, takes the fourth byte of a plain 32-bit bitmap for
// padding: the transparency survives only through the declared alpha mask.
TEST(SaveBMP, PillowReadsItsTransparencyBack) {
  REQUIRE_PILLOW();
  TempDir dir;
  const TDisplayBitmap p = WithAlpha();
  EXPECT_EQ(MaxDiff(PillowPixels(pillow, WriteEncoded(dir, "x.bmp", SaveBMP, p)), p), 0);
  const TDisplayBitmap photo = PhotoLike(41, 17);
  EXPECT_EQ(MaxDiff(PillowPixels(pillow, WriteEncoded(dir, "p.bmp", SaveBMP, photo)), photo), 0);
}

TEST(SaveBMP, TheProgramsBitmapReaderReadsItBackIdentically) {
  const ReadRow* row = FindReadRow("BMP");
  if (!row || row->Reader == ReadNotYetSupported) GTEST_SKIP() << "the bitmap reader is not built yet";
  TempDir dir;
  for (const TDisplayBitmap& p : {WithAlpha(), PhotoLike(41, 17)}) {
    ResultCode code = 99;
    EXPECT_EQ(OurPixels(WriteEncoded(dir, "x.bmp", SaveBMP, p), &code).Bits, p.Bits);
    EXPECT_EQ(code, ResultOk);
  }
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

std::vector<uint8_t> EncodePng(const TDisplayBitmap& p, int level, bool indexed, int threads) {
  TQFile out(TQFile::MemoryPath, "w");
  SavePNG(p, out, PngOptions{level, indexed, threads});
  return out.Bytes();
}

uint32_t ReadBe32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// What a strict checker finds in a PNG file: every chunk's CRC, the chunk
// order, and the IDAT data inflated as one zlib stream (inflate checks the
// Adler-32 at its end).
struct PngStructure {
  std::string Problem;  // empty when the file is sound
  int Depth = 0, ColourType = 0;
  std::vector<uint8_t> Filtered;  // the inflated rows, each behind its filter byte
  std::set<int> FilterTypes;
};

PngStructure CheckPng(const std::vector<uint8_t>& b, int width, int height) {
  PngStructure s;
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || !std::equal(signature, signature + 8, b.begin())) return s.Problem = "no signature", s;
  std::vector<uint8_t> idat;
  std::string order;
  for (size_t at = 8; at < b.size();) {
    if (at + 12 > b.size()) return s.Problem = "truncated chunk", s;
    const uint32_t length = ReadBe32(b, at);
    if (at + 12 + length > b.size()) return s.Problem = "chunk beyond the end", s;
    const std::string type(b.begin() + std::ptrdiff_t(at + 4), b.begin() + std::ptrdiff_t(at + 8));
    if (crc32(0, b.data() + at + 4, uInt(length + 4)) != ReadBe32(b, at + 8 + length))
      return s.Problem = "bad CRC in " + type, s;
    if (type == "IHDR") {
      if (ReadBe32(b, at + 8) != uint32_t(width) || ReadBe32(b, at + 12) != uint32_t(height))
        return s.Problem = "wrong size", s;
      s.Depth = b[at + 16], s.ColourType = b[at + 17];
    }
    if (type == "IDAT") {
      if (!order.empty() && order.back() != 'D' && order.find('D') != std::string::npos)
        return s.Problem = "IDAT chunks not consecutive", s;
      idat.insert(idat.end(), b.begin() + std::ptrdiff_t(at + 8), b.begin() + std::ptrdiff_t(at + 8 + length));
    }
    order += type == "IHDR" ? 'H' : type == "PLTE" ? 'P' : type == "tRNS" ? 't' : type == "IDAT" ? 'D' : type == "IEND" ? 'E' : '?';
    at += 12 + length;
  }
  const size_t firstData = order.find('D');
  if (order.front() != 'H' || order.back() != 'E' || firstData == std::string::npos ||
      order.find_first_of("Pt", firstData) != std::string::npos || order.find('?') != std::string::npos)
    return s.Problem = "chunk order " + order, s;
  const int channels = s.ColourType == 2 ? 3 : s.ColourType == 6 ? 4 : 1;
  const size_t stride = 1 + (size_t(width) * size_t(channels * s.Depth) + 7) / 8;
  s.Filtered.resize(stride * size_t(height) + 1);  // one byte more: a longer stream shows as a wrong length
  uLongf got = uLongf(s.Filtered.size());
  const int status = uncompress(s.Filtered.data(), &got, idat.data(), uLong(idat.size()));
  if (status != Z_OK) return s.Problem = "zlib stream: error " + std::to_string(status), s;
  if (got != stride * size_t(height)) return s.Problem = "inflated to " + std::to_string(got) + " bytes", s;
  s.Filtered.resize(got);
  for (size_t y = 0; y < size_t(height); ++y) s.FilterTypes.insert(s.Filtered[y * stride]);
  if (*s.FilterTypes.rbegin() > 4) return s.Problem = "unknown filter type", s;
  return s;
}

TDisplayBitmap Translucent(int w, int h) {
  TDisplayBitmap p = PhotoLike(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = p.Pixel(x, y);
      p.SetPixel(x, y, (v & 0xFFFFFFu) | uint32_t((x * 3 + y * 5) % 256) << 24);  // 0 to 255, colour kept under 0
    }
  return p;
}

// Rows of which each suits another filter best: noise; a copy of the row
// above (Up); black below a bright row (None); a ramp (Sub).
TDisplayBitmap FilterRows() {
  TDisplayBitmap p(40, 20);
  std::mt19937 rng(3);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const int v = 3 * x;
      const uint32_t noise = PackARGB(128 + int(rng() % 128), 128 + int(rng() % 128), 128 + int(rng() % 128), 255);
      const uint32_t pixels[4] = {noise, y ? p.Pixel(x, y - 1) : noise, PackARGB(0, 0, 0, 255), PackARGB(v, v, v, 255)};
      p.SetPixel(x, y, pixels[y % 4]);
    }
  return p;
}

// colours distinct colours in runs and noise, a few of them translucent.
TDisplayBitmap Paletted(int w, int h, int colours) {
  TDisplayBitmap p(w, h);
  std::mt19937 rng(5);
  std::vector<uint32_t> table;
  for (int i = 0; i < colours; ++i)
    table.push_back(PackARGB(i * 37 % 256, i * 91 % 256, 255 - i, i % 5 == 3 ? i * 13 % 200 : 255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.SetPixel(x, y, table[size_t((x / 6 + y / 4 + (rng() % 8 == 0 ? int(rng() % 7) : 0)) % colours)]);
  return p;
}

// Pixels that do not compress: libdeflate stores them, so the pieces of
// the large picture end in stored blocks, which must be joined as well as
// Huffman-coded ones.
TDisplayBitmap Noise(int w, int h) {
  TDisplayBitmap p(w, h);
  std::mt19937 rng(9);
  for (uint32_t& v : p.Bits) v = rng() | 0xFF000000u;
  return p;
}

// Every kind of PNG at the levels that differ in filtering and deflate, in
// one piece and in many: 1500 x 1501 is over a megapixel, so it is deflated
// in pieces of 4 MiB on several threads, and its rows (4501 or 6001 bytes
// with the filter byte) put the cuts between the pieces inside rows and
// leave the last piece short. Each file must be sound, decode to exactly the pixels written in
// the program's reader, ImageMagick and Pillow, and be the same bytes on any
// number of threads.
TEST(SavePNG, EveryKindLevelAndSizeDecodesToThePixelsWrittenOnAnyNumberOfThreads) {
  const bool magick = HaveTool("convert");
  const std::string pillow = PillowPython();
  if (!magick || pillow.empty()) {
    if (UnderCi()) FAIL() << "ImageMagick and Pillow are required when CI is set";
  }
  struct Case {
    const char* Name;
    TDisplayBitmap Picture;
    int Level;
    bool Indexed;
    int ColourType, Depth;
  };
  const TDisplayBitmap photo = PhotoLike(1500, 1501), alpha = Translucent(1500, 1501);
  TDisplayBitmap noiseAbove = photo;
  const TDisplayBitmap noise = Noise(1500, 700);
  std::copy(noise.Bits.begin(), noise.Bits.end(), noiseAbove.Bits.begin());
  const std::vector<Case> cases = {
      {"small opaque, stored", PhotoLike(33, 21), 0, false, 2, 8},
      {"small opaque", PhotoLike(33, 21), 6, false, 2, 8},
      {"small translucent, all filters", Translucent(33, 21), 9, false, 6, 8},
      {"rows for None, Up and Sub", FilterRows(), 9, false, 2, 8},
      {"small 2 colours", Paletted(33, 21, 2), 6, true, 3, 1},
      {"small 4 colours", Paletted(33, 21, 4), 1, true, 3, 2},
      {"small 13 colours", Paletted(33, 21, 13), 9, true, 3, 4},
      {"large opaque, stored", photo, 0, false, 2, 8},
      {"large opaque, fastest", photo, 1, false, 2, 8},
      {"large opaque", photo, 6, false, 2, 8},
      {"large opaque, all filters", photo, 9, false, 2, 8},
      {"large translucent", alpha, 6, false, 6, 8},
      {"large translucent, all filters", alpha, 7, false, 6, 8},
      {"large 200 colours", Paletted(1500, 1501, 200), 6, true, 3, 8},
      {"large noise", Noise(1500, 1501), 6, false, 2, 8},
      {"large noise above a photo", noiseAbove, 1, false, 2, 8},
  };
  TempDir dir;
  std::set<int> chosen;  // the filters of the files of levels 7 to 9
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDisplayBitmap& p = c.Picture;
    const std::vector<uint8_t> bytes = EncodePng(p, c.Level, c.Indexed, 0);
    const PngStructure s = CheckPng(bytes, p.Width, p.Height);
    ASSERT_EQ(s.Problem, "");
    EXPECT_EQ(s.ColourType, c.ColourType);
    EXPECT_EQ(s.Depth, c.Depth);
    // Levels 7 to 9 choose a filter per row; the others use one throughout.
    if (c.Level >= 7 && !c.Indexed)
      chosen.insert(s.FilterTypes.begin(), s.FilterTypes.end());
    else
      EXPECT_EQ(s.FilterTypes.size(), 1u);
    for (int threads : {1, 3}) EXPECT_EQ(EncodePng(p, c.Level, c.Indexed, threads), bytes) << threads << " threads";

    const std::string path = dir.File("x.png");
    WriteFileBytes(path, bytes);
    EXPECT_EQ(OurPixels(path).Bits, p.Bits);
    if (magick) {
      const CommandResult r = RunCommand("convert " + Quote(path) + " -depth 8 rgba:/dev/null");
      EXPECT_EQ(r.Status, 0);
      EXPECT_EQ(r.Err, "");
      EXPECT_EQ(MaxDiff(MagickPixels(path), p), 0);
    }
    if (!pillow.empty()) {
      EXPECT_EQ(MaxDiff(PillowPixels(pillow, path), p), 0);
    }
  }
  // So every one of the five filters was undone by the decoders above.
  EXPECT_EQ(chosen, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(SavePNG, RefusesALevelOrThreadCountOutOfRange) {
  const TDisplayBitmap p = WithAlpha();
  TQFile out(TQFile::MemoryPath, "w");
  for (const PngOptions& bad : {PngOptions{10, false, 0}, PngOptions{-1, false, 0}, PngOptions{6, false, -1}})
    EXPECT_THROW(SavePNG(p, out, bad), StreamError);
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
