#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "WriteTestSupport.h"
#include "write/RasterWriters.h"
#include "write/SaveImage.h"

namespace lumeno::test {
namespace {

ByteArr Encode(const std::string& key, const TDisplayBitmap& picture) {
  return EncodeByExtension(key, picture);
}

ByteArr Cat(std::initializer_list<ByteArr> parts) {
  ByteArr out;
  for (const ByteArr& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

ByteArr Text(const std::string& s) { return ByteArr(s.begin(), s.end()); }
ByteArr Repeat(size_t n, uint8_t v) { return ByteArr(n, v); }
ByteArr Head(const ByteArr& b, size_t n) { return ByteArr(b.begin(), b.begin() + ptrdiff_t(std::min(n, b.size()))); }
ByteArr Tail(const ByteArr& b, size_t from) { return ByteArr(b.begin() + ptrdiff_t(std::min(from, b.size())), b.end()); }

constexpr uint32_t Red = PackARGB(255, 0, 0, 255), Blue = PackARGB(0, 0, 255, 255);

// Every member writes its size for pictures of any size and shape: the fixed
// screens always the same, the others their header plus the samples.
TEST(RasterWriters, FileSizes) {
  using Size = std::function<size_t(size_t w, size_t h)>;
  auto text = [](const std::string& s) { return s.size(); };
  const struct { const char* Key; Size Bytes; } cases[] = {
      {"PNM", [&](size_t w, size_t h) { return text("P6\r" + std::to_string(w) + " " + std::to_string(h) + "\r255\r") + 3 * w * h; }},
      {"PGM", [&](size_t w, size_t h) { return text("P5\r" + std::to_string(w) + " " + std::to_string(h) + "\r255\r") + w * h; }},
      {"HRZ", [](size_t, size_t) { return size_t(184320); }},
      {"RWL", [](size_t, size_t) { return size_t(256000); }},
      {"B_W", [](size_t, size_t) { return size_t(10 + 307200); }},
      {"VOLLABEL", [](size_t, size_t) { return size_t(5 + 307200); }},
      {"GR9", [](size_t, size_t) { return size_t(7680); }},
      {"LUM", [](size_t, size_t) { return size_t(6 + 4760); }},
      {"AAI", [](size_t w, size_t h) { return 8 + 4 * w * h; }},
      {"AVS", [](size_t w, size_t h) { return 8 + 4 * w * h; }},
      {"IIM", [](size_t w, size_t h) { return 16 + 3 * w * h; }},
      {"MTV", [&](size_t w, size_t h) { return text(std::to_string(w) + " " + std::to_string(h) + "\r\n") + 3 * w * h; }},
      {"VST", [](size_t w, size_t h) { return 36 + 3 * w * h; }},
      {"IPI", [](size_t w, size_t h) { return 4 + 3 * w * h; }},
      {"565", [](size_t, size_t) { return size_t(8 + 614400); }},
      {"XGA", [](size_t, size_t) { return size_t(368640); }},
      {"PAT", [](size_t w, size_t h) { return 32 + 3 * w * h; }},
      {"GBR", [](size_t w, size_t h) { return 39 + 4 * w * h; }},
      // The 26-byte header, the lengths of the colour-mode data and of the
      // resources, the resource, the layer section's length and the
      // compression word.
      {"PSD", [](size_t w, size_t h) { return 26 + 4 + 4 + 28 + 6 + 3 * w * h; }},
      {"DIS", [](size_t w, size_t h) { return 4 + (2 + 3 * w) * h; }},
      {"RAD", [&](size_t w, size_t h) {
         return text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n") + 4 * w * h;
       }},
  };
  ASSERT_EQ(std::size(cases) + 1, RasterKeys().size());  // PCX is packed: its size is the picture's
  for (const auto& s : {std::pair{1, 1}, std::pair{7, 3}, std::pair{4000, 10}}) {
    const TDisplayBitmap picture = Noise(s.first, s.second);
    for (const auto& c : cases)
      EXPECT_EQ(Encode(c.Key, picture).size(), c.Bytes(size_t(s.first), size_t(s.second)))
          << c.Key << " " << s.first << "x" << s.second;
  }
}

TEST(RasterWriters, PortableImages) {
  TDisplayBitmap p(2, 1);
  p.SetPixel(0, 0, Red);
  p.SetPixel(1, 0, Blue);
  EXPECT_EQ(Encode("PNM", p), Cat({Text("P6\r2 1\r255\r"), {255, 0, 0, 0, 0, 255}}));
  // Gray is the plain mean of the three channels, the remainder dropped.
  TDisplayBitmap q(3, 1);
  q.SetPixel(0, 0, Red);
  q.SetPixel(1, 0, PackARGB(1, 1, 0, 255));
  q.SetPixel(2, 0, PackARGB(10, 20, 31, 255));
  EXPECT_EQ(Encode("PGM", q), Cat({Text("P5\r3 1\r255\r"), {85, 0, 20}}));
}

// The full-colour formats of the picture's own size: header and pixel order
// on a 2 x 2 picture whose pixels all differ.
TEST(RasterWriters, HeadersAndPixelLayouts) {
  TDisplayBitmap p(2, 2);
  p.SetPixel(0, 0, PackARGB(1, 2, 3, 255));
  p.SetPixel(1, 0, PackARGB(4, 5, 6, 128));
  p.SetPixel(0, 1, PackARGB(7, 8, 9, 255));
  p.SetPixel(1, 1, PackARGB(10, 11, 12, 0));
  const ByteArr rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const struct { const char* Key; ByteArr Expect; } cases[] = {
      {"AAI", Cat({{2, 0, 0, 0, 2, 0, 0, 0}, {3, 2, 1, 255, 6, 5, 4, 128, 9, 8, 7, 255, 12, 11, 10, 0}})},
      // Alpha first, as it is: 255 for an opaque pixel.
      {"AVS", Cat({{0, 0, 0, 2, 0, 0, 0, 2}, {255, 1, 2, 3, 128, 4, 5, 6, 255, 7, 8, 9, 0, 10, 11, 12}})},
      {"IIM", Cat({Text("IS_IMAGE"), {0, 4, 0, 0, 0, 2, 0, 2}, rgb})},
      {"MTV", Cat({Text("2 2\r\n"), rgb})},
      {"IPI", Cat({{0, 2, 0, 2}, rgb})},
      // A Targa of type 2 with an 18-byte ID that holds the tag; blue, green,
      // red, bottom row first.
      {"VST", Cat({{18, 0, 2}, Repeat(9, 0), {2, 0, 2, 0, 24, 0, 0, 0}, Text("IGCH"), Repeat(12, 0),
                   {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}})},
      {"PAT", Cat({{0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3}, Text("GPATPattern"), {0}, rgb})},
      {"GBR", Cat({{0, 0, 0, 39, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 4}, Text("GIMP    GIMP Brush"), {0},
                   {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 0}})},
      // Per row: the row's reds, greens and blues; DIS leads each with its number.
      {"DIS", Cat({{2, 0, 2, 0}, {0, 0, 1, 4, 2, 5, 3, 6}, {1, 0, 7, 10, 8, 11, 9, 12}})},
      // Run-length encoded (no runs here: every byte below 0xC0 is itself).
      {"PCX", Cat({{10, 5, 1, 8, 0, 0, 0, 0, 1, 0, 1, 0, 72, 0, 72, 0}, Repeat(48, 0), {0, 3, 2, 0, 1, 0, 0, 0, 0, 0},
                   Repeat(54, 0), {1, 4, 2, 5, 3, 6, 7, 10, 8, 11, 9, 12}})},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.Key, p), c.Expect) << c.Key;
}

// PCX rows are run-length encoded plane line by plane line: runs of up to
// 63 bytes, a byte from 0xC0 up always behind a count, and a line of odd
// width padded to an even number of bytes.
TEST(RasterWriters, PcxPacksItsPlaneLines) {
  TDisplayBitmap p(3, 1);
  p.SetPixel(0, 0, PackARGB(200, 7, 9, 255));
  p.SetPixel(1, 0, PackARGB(200, 7, 0, 255));
  p.SetPixel(2, 0, PackARGB(5, 7, 0, 255));
  const ByteArr got = Encode("PCX", p);
  ASSERT_GT(got.size(), 128u);
  EXPECT_EQ(got[2], 1);                                 // encoding 1
  EXPECT_EQ(got[66] | got[67] << 8, 4);                 // bytes per plane line: 3 made even
  EXPECT_EQ(got[8] | got[9] << 8, 2);                   // the window still ends at x = 2
  EXPECT_EQ(ByteArr(got.begin() + 128, got.end()),
            (ByteArr{0xC2, 200, 5, 0,       // red: a run of two 200s, 5, the padding
                     0xC3, 7, 0,            // green: three 7s, the padding
                     9, 0xC3, 0}));         // blue: 9, then 0 twice and the padding as one run
  // Long runs are cut at 63 bytes.
  const ByteArr wide = Encode("PCX", Solid(130, 1, PackARGB(0xC5, 0, 1, 255)));
  EXPECT_EQ(ByteArr(wide.begin() + 128, wide.begin() + 134), (ByteArr{0xFF, 0xC5, 0xFF, 0xC5, 0xC4, 0xC5}));
}

TEST(RasterWriters, Photoshop) {
  TDisplayBitmap p(2, 1);
  p.SetPixel(0, 0, PackARGB(1, 2, 3, 255));
  p.SetPixel(1, 0, PackARGB(4, 5, 6, 255));
  const ByteArr expect = Cat({
      Text("8BPS"), {0, 1}, Repeat(6, 0), {0, 3}, {0, 0, 0, 1}, {0, 0, 0, 2}, {0, 8}, {0, 3}, {0, 0, 0, 0},
      {0, 0, 0, 28},
      Text("8BIM"), {3, 237, 0, 0, 0, 0, 0, 16}, {0, 72, 0, 1, 0, 1, 0, 1, 0, 72, 0, 1, 0, 1, 0, 1},
      {0, 0, 0, 0, 0, 0},
      {1, 4, 2, 5, 3, 6},  // planes: red, green, blue
  });
  EXPECT_EQ(Encode("PSD", p), expect);
  // The format's first version describes no side above 30000.
  EXPECT_NO_THROW(Encode("PSD", Solid(30000, 1, White)));
  EXPECT_THROW(Encode("PSD", Solid(30001, 1, White)), SaveError);
  EXPECT_THROW(Encode("PSD", Solid(1, 30001, White)), SaveError);
}

// The fixed screens of a white and a black picture.
TEST(RasterWriters, FixedScreensOfWhiteAndBlack) {
  const TDisplayBitmap white = Solid(33, 17, White), black = Solid(5, 900, Black);
  const struct { const char* Key; ByteArr Header; size_t Body; uint8_t WhiteByte, BlackByte; } cases[] = {
      {"HRZ", {}, 184320, 63, 0},
      {"RWL", {}, 256000, 0, 255},
      {"B_W", Cat({Text("B&W256"), {2, 128, 1, 224}}), 307200, 255, 0},
      // The volume label's size is big-endian, as its readers take it.
      {"VOLLABEL", {1, 2, 128, 1, 224}, 307200, 255, 0},
      {"GR9", {}, 7680, 255, 0},
      {"LUM", {4, 0, 0, 0, 0, 0}, 4760, 255, 0},
      {"565", Cat({Text("C565"), {128, 2, 224, 1}}), 614400, 255, 0},
      {"XGA", {}, 368640, 255, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.Key, white), Cat({c.Header, Repeat(c.Body, c.WhiteByte)})) << c.Key;
    EXPECT_EQ(Encode(c.Key, black), Cat({c.Header, Repeat(c.Body, c.BlackByte)})) << c.Key;
  }
}

// A picture of the screen's size is not resampled by a uniform colour, so
// the channel reductions show.
TEST(RasterWriters, SampleReductions) {
  const uint32_t c = PackARGB(0xAB, 0xCD, 0xEF, 255);
  // 565: red 10101, green 110011, blue 11101.
  const uint16_t word = 0b10101'110011'11101;
  const ByteArr le = Encode("565", Solid(640, 480, c)), be = Encode("XGA", Solid(384, 480, c));
  ByteArr leWords, beWords;
  for (int i = 0; i < 307200; ++i) leWords.push_back(uint8_t(word)), leWords.push_back(uint8_t(word >> 8));
  for (int i = 0; i < 184320; ++i) beWords.push_back(uint8_t(word >> 8)), beWords.push_back(uint8_t(word));
  EXPECT_EQ(Tail(le, 8), leWords);
  EXPECT_EQ(be, beWords);
  const ByteArr hrz = Encode("HRZ", Solid(256, 240, c));
  EXPECT_EQ(Head(hrz, 6), ByteArr({0xAB >> 2, 0xCD >> 2, 0xEF >> 2, 0xAB >> 2, 0xCD >> 2, 0xEF >> 2}));
  // Gray (0xAB + 0xCD + 0xEF) div 3 = 205; the volume label and B_W store it,
  // RWL its complement.
  EXPECT_EQ(Encode("VOLLABEL", Solid(640, 480, c))[5], 205);
  EXPECT_EQ(Encode("RWL", Solid(640, 400, c))[0], 50);
}

// Sixteen grays, two pixels a byte: the left pixel in the high nibble.
TEST(RasterWriters, SixteenGraysPackLeftPixelHigh) {
  TDisplayBitmap p = Solid(80, 192, Black);
  for (int y = 0; y < 192; ++y) p.SetPixel(1, y, Gray(16 * 9));
  for (int y = 189; y < 192; ++y)
    for (int x = 0; x < 80; ++x) p.SetPixel(x, y, White);
  // Resampling a sharp edge leaves small ripples: compare the nibbles of the
  // first byte of a middle row and of the last row.
  const ByteArr gr9 = Encode("GR9", p);
  EXPECT_EQ(gr9[size_t(100 * 40)] & 0xF0, 0x00);
  EXPECT_GE(gr9[size_t(100 * 40)] & 0x0F, 8);
  EXPECT_EQ(gr9[size_t(191 * 40 + 20)], 0xFF);
}

// Flat RGBE samples with the exponent 128. Mantissas that Radiance readers
// take for run-length codes are stored doubled under exponent 127 (or
// quadrupled under 126), the same value.
TEST(RasterWriters, RadianceHeaderAndSamples) {
  TDisplayBitmap p(3, 2);
  p.SetPixel(0, 0, PackARGB(10, 20, 30, 255));
  p.SetPixel(1, 0, PackARGB(1, 1, 1, 255));    // old-style run marker
  p.SetPixel(2, 0, PackARGB(2, 2, 5, 255));    // not at a row's start: stays
  p.SetPixel(0, 1, PackARGB(2, 2, 5, 255));    // a row's start: a run-length row marker
  p.SetPixel(1, 1, PackARGB(2, 2, 200, 255));
  p.SetPixel(2, 1, PackARGB(255, 0, 0, 255));
  EXPECT_EQ(Encode("RAD", p), Cat({Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n"),
                                  {10, 20, 30, 128, 2, 2, 2, 127, 2, 2, 5, 128},
                                  {4, 4, 10, 127, 2, 2, 200, 128, 255, 0, 0, 128}}));
  TDisplayBitmap q(1, 1);
  q.SetPixel(0, 0, PackARGB(1, 1, 1, 255));  // at a row's start 2, 2, 2 would announce a run too
  const ByteArr one = Encode("RAD", q);
  EXPECT_EQ(Tail(one, one.size() - 4), ByteArr({4, 4, 4, 126}));
}

TEST(RasterWriters, ThePictureIsNotChanged) {
  const TDisplayBitmap picture = Noise(50, 40, 3);
  const TDisplayBitmap copy = picture;
  for (std::string_view key : RasterKeys()) Encode(std::string(key), picture);
  EXPECT_EQ(picture.Bits, copy.Bits);
}

}  // namespace
}  // namespace lumeno::test
