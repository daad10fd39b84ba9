// The RAD (RGBE) picture reader.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "TextPictureSupport.h"
#include "read/pnm/RadPicture.h"

namespace lumeno::test {
namespace {

Bytes RadFile(int w, int h, const Bytes& pixels) {
  return Concat(Text("FORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n"),
                pixels);
}

ResultCode CodeOf(const Bytes& file) {
  TQFile f = TQFile::FromBytes(file);
  TQBitmap bmp;
  return RunReader(ReadRad, "", f, bmp);
}

TEST(Rad, SharedExponentPixels) {
  // factor 2^(e - 136): exponent 129 doubles what 128 gives; halves round to
  // even; bright values clamp at 255.
  ExpectPixels(Decode(ReadRad, RadFile(3, 2, {128, 64, 0, 129, /**/ 255, 1, 2, 128, /**/ 1, 3, 5, 136,
                                            /**/ 0, 0, 0, 0, /**/ 200, 10, 0, 255, /**/ 100, 100, 100, 127})),
               {{PackARGB(255, 128, 0, 255), PackARGB(254, 1, 2, 255), PackARGB(255, 255, 255, 255)},
                {PackARGB(0, 0, 0, 255), PackARGB(255, 255, 0, 255), PackARGB(50, 50, 50, 255)}});
}

TEST(Rad, HeaderForms) {
  const Bytes pixels = {128, 0, 0, 129, 0, 128, 0, 129};
  const std::vector<uint32_t> row = {PackARGB(255, 0, 0, 255), PackARGB(0, 255, 0, 255)};
  // A Radiance header of any length up to its empty line; the short form of
  // two lines and the resolution line; the project's FORMAT, empty line,
  // resolution line.
  for (const char* header : {"#?RADIANCE\n# made by hand\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y 1 +X 2\n",
                             "#?RGBE\n\n-Y  1  +X  2\n", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 1 +X 2\n",
                             "FORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n"}) {
    SCOPED_TRACE(header);
    ExpectPixels(Decode(ReadRad, Concat(Text(header), pixels)), {row});
  }

  const struct {
    std::string Header;
    ResultCode Code;
  } refused[] = {
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\nEXPOSURE=1\n-Y 1 +X 2\n", ResultCantOpen},  // not after the empty line
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +Y 2\n", ResultCantOpen},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 X 2\n", ResultCantOpen},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 0 +X 2\n", ResultCantOpen},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", ResultCantOpen},
      {"#?RADIANCE\n\n-Y 1 +X 3001\n", ResultTooLarge},
      {"#?RADIANCE\n\n+X 3001 -Y 1\n", ResultTooLarge},
  };
  for (const auto& c : refused) EXPECT_EQ(CodeOf(Concat(Text(c.Header), pixels)), c.Code) << c.Header;
}

TEST(Rad, EightOrientations) {
  // The picture, 2 wide and 3 high, one gray level per pixel (exponent 128
  // keeps these levels).
  const int w = 2, h = 3;
  auto level = [](int x, int y) { return 10 * (y * 2 + x) + 5; };
  std::vector<std::vector<uint32_t>> expected(h, std::vector<uint32_t>(w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) expected[size_t(y)][size_t(x)] = Gray(level(x, y));

  // The first axis names the scan lines, the second the pixels within one;
  // -Y runs from the top down, +X from left to right.
  for (const char* first : {"-Y", "+Y", "-X", "+X"})
    for (const char* second : {"-X", "+X", "-Y", "+Y"}) {
      if (first[1] == second[1]) continue;
      const bool rowsFirst = first[1] == 'Y';
      const int slowCount = rowsFirst ? h : w, fastCount = rowsFirst ? w : h;
      auto position = [](const char* axis, int i, int count) {
        const bool fromStart = (axis[1] == 'Y') == (axis[0] == '-');
        return fromStart ? i : count - 1 - i;
      };
      Bytes pixels;
      for (int s = 0; s < slowCount; ++s)
        for (int f = 0; f < fastCount; ++f) {
          const int a = position(first, s, slowCount), b = position(second, f, fastCount);
          const int g = rowsFirst ? level(b, a) : level(a, b);
          pixels.insert(pixels.end(), {uint8_t(g), uint8_t(g), uint8_t(g), 128});
        }
      const std::string res = std::string(first) + " " + std::to_string(slowCount) + " " + second + " " +
                              std::to_string(fastCount) + "\n";
      SCOPED_TRACE(res);
      ExpectPixels(Decode(ReadRad, Concat(Text("#?RADIANCE\n\n" + res), pixels)), expected);
    }
}

TEST(Rad, RunLengthScanLines) {
  // New-style: 2, 2, the length, then each component as runs (count above
  // 128) and literals.
  Bytes line = {2, 2, 0, 8};
  line.insert(line.end(), {128 + 8, 255});                                 // red: one run
  line.insert(line.end(), {8, 0, 16, 32, 48, 64, 80, 96, 112});           // green: literals
  line.insert(line.end(), {128 + 3, 100, 5, 1, 2, 3, 4, 5});              // blue: run, literals
  line.insert(line.end(), {128 + 8, 128});                                // exponent
  Bytes file = Concat(Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n"), Concat(line, line));
  std::vector<uint32_t> row;
  const int blue[8] = {100, 100, 100, 1, 2, 3, 4, 5};
  for (int x = 0; x < 8; ++x) row.push_back(PackARGB(254, 16 * x, blue[x], 255));
  ExpectPixels(Decode(ReadRad, file), {row, row});

  // Old-style: 1, 1, 1, n repeats the previous pixel n times, a second such
  // pixel in a row repeats it n x 256 times more.
  Bytes old = {50, 60, 70, 128, 1, 1, 1, 3, 9, 9, 9, 128, 1, 1, 1, 2, 1, 1, 1, 1};
  const std::vector<uint32_t> oldRow = {PackARGB(50, 60, 70, 255), PackARGB(50, 60, 70, 255),
                                        PackARGB(50, 60, 70, 255), PackARGB(50, 60, 70, 255)};
  Decoded d = Decode(ReadRad, Concat(Text("#?RADIANCE\n\n-Y 1 +X 263\n"), old));
  ASSERT_EQ(d.Code, ResultOk);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Bmp.GetPixel(x, 0), oldRow[size_t(x)]) << x;
  for (int x = 4; x < 263; ++x) ASSERT_EQ(d.Bmp.GetPixel(x, 0), Gray(9)) << x;

  // A file cut short keeps what it holds; the rest is black.
  d = Decode(ReadRad, Concat(Text("#?RADIANCE\n\n-Y 2 +X 8\n"), Concat(line, Bytes(line.begin(), line.begin() + 8))));
  ASSERT_EQ(d.Code, ResultOk);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(d.Bmp.GetPixel(x, 0), row[size_t(x)]) << x;
    EXPECT_EQ(d.Bmp.GetPixel(x, 1), Black) << x;
  }

  // Damaged runs.
  for (const Bytes& bad : {Bytes{2, 2, 0, 9, 136, 0}, Bytes{2, 2, 0, 8, 128 + 9, 1}, Bytes{2, 2, 0, 8, 0, 1},
                           Bytes{2, 2, 0, 8, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1}, Bytes{1, 1, 1, 9}})
    EXPECT_EQ(CodeOf(Concat(Text("#?RADIANCE\n\n-Y 2 +X 8\n"), bad)), ResultCantOpen);
}

// ImageMagick writes run-length scan lines (for widths from 8); its samples
// come back through the tone mapping within 2.
TEST(Rad, PeerFile) {
  REQUIRE_PEER_TOOL("convert");
  TempDir dir;
  const int w = 19, h = 5;
  Bytes rgb;
  for (int i = 0; i < w * h * 3; ++i) rgb.push_back(uint8_t((i * 37 + i / 3 * 11) % 256));
  WriteFileBytes(dir.File("a.ppm"), Concat(Text("P6\n19 5\n255\n"), rgb));
  const auto r = RunCommand("convert " + Quote(dir.File("a.ppm")) + " " + Quote("hdr:" + dir.File("a.rad")));
  ASSERT_EQ(r.Status, 0) << r.Err;
  const Bytes file = ReadFileBytes(dir.File("a.rad"));
  Decoded d = Decode(ReadRad, file);
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Bmp.Width, w);
  ASSERT_EQ(d.Bmp.Height, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[size_t((y * w + x) * 3)];
      const uint32_t got = d.Bmp.GetPixel(x, y);
      EXPECT_NEAR(RedOf(got), p[0], 2) << x << "," << y;
      EXPECT_NEAR(GreenOf(got), p[1], 2) << x << "," << y;
      EXPECT_NEAR(BlueOf(got), p[2], 2) << x << "," << y;
    }
}

}  // namespace
}  // namespace lumeno::test
