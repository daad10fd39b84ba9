// Pictures made by another program at test time: a random source picture
// written as a binary pixmap, the tool's command run beside it, the result
// decoded by one of our readers and compared pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "../pnm/TextPictureSupport.h"

namespace lumeno::test {

// A w x h picture of random colours that holds 0 and 255 in every channel,
// so that a scaling from the smallest to the largest value is the identity.
struct TSourcePicture {
  int W = 0, H = 0;
  Bytes Rgb;  // rows from the top, red, green, blue
  uint8_t At(int x, int y, int c) const { return Rgb[size_t((y * W + x) * 3 + c)]; }
  Bytes Ppm() const { return Concat(Text("P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n"), Rgb); }
  // The red channel as a graymap.
  Bytes Pgm() const {
    Bytes b = Text("P5\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n");
    for (int i = 0; i < W * H; ++i) b.push_back(Rgb[size_t(i * 3)]);
    return b;
  }
};

inline TSourcePicture RandomPicture(int w, int h, unsigned seed) {
  TSourcePicture p{w, h, Bytes(size_t(w * h * 3))};
  std::mt19937 rng(seed);
  for (auto& b : p.Rgb) b = uint8_t(rng());
  for (int c = 0; c < 3; ++c) p.Rgb[size_t(c)] = 0, p.Rgb[size_t(3 + c)] = 255;
  return p;
}

// Runs a shell command inside dir; fails the test when it fails.
inline void RunIn(const TempDir& dir, const std::string& cmd) {
  const auto r = RunCommand("(cd " + Quote(dir.Path().string()) + " && " + cmd + ")");
  ASSERT_EQ(r.Status, 0) << cmd << ": " << r.Err;
}

inline Decoded DecodeFile(ReaderFn reader, const std::string& path) {
  TQFile f = TQFile::FromBytes(ReadFileBytes(path));
  Decoded d;
  d.Code = RunReader(reader, path, f, d.Bmp);
  return d;
}

// Every pixel within tolerance of expected(x, y); alpha must match exactly.
template <class Expected>
void ExpectNear(const Decoded& d, int w, int h, int tolerance, Expected expected, const std::string& what) {
  ASSERT_EQ(d.Code, ResultOk) << what;
  ASSERT_EQ(d.Bmp.Width, w) << what;
  ASSERT_EQ(d.Bmp.Height, h) << what;
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t got = d.Bmp.GetPixel(x, y), want = expected(x, y);
      const bool near = std::abs(RedOf(got) - RedOf(want)) <= tolerance &&
                        std::abs(GreenOf(got) - GreenOf(want)) <= tolerance &&
                        std::abs(BlueOf(got) - BlueOf(want)) <= tolerance && AlphaOf(got) == AlphaOf(want);
      if (!near && ++wrong < 5)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << std::hex << " got " << got << " want " << want;
    }
}

}  // namespace lumeno::test
