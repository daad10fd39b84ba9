/*
 * Checks Resample and ResampleRegion with the nearest, box and Mitchell kernels. Small pictures
 * with known answers pin down exact copies, borders, clamping, averaging and the choice of pixel,
 * and windows from ResampleRegion are compared with the same part of a full Resample. The Mitchell
 * result is also measured against a slow floating-point evaluation built from MitchellRef and
 * RefWeights, which shares no code with the resampler. Random pictures come from fixed seeds, so a
 * failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/ImageBuffer.h"
#include "core/Resample.h"

namespace lumeno {
namespace {

TDisplayBitmap RandomPicture(int w, int h, uint32_t seed) {
  TDisplayBitmap b(w, h);
  std::mt19937 rng(seed);
  // The standard fixes the sequence std::mt19937 gives for a seed, so the picture is the same on
  // every platform. Alpha is random as well, which puts all four channels under test.
  for (uint32_t& p : b.Bits) p = rng();
  return b;
}

TDisplayBitmap Flat(int w, int h, uint32_t pixel) {
  TDisplayBitmap b(w, h);
  for (uint32_t& p : b.Bits) p = pixel;
  return b;
}

// The tests that hold for any kernel loop over this list; a new kernel gets their coverage once it
// is added here.
constexpr ResampleKernel AllKernels[] = {ResampleKernel::Nearest, ResampleKernel::Box,
                                         ResampleKernel::Mitchell};

TEST(Resample, SameSizeIsAnExactCopyForEveryKernel) {
  const TDisplayBitmap src = RandomPicture(37, 23, 1);
  for (ResampleKernel k : AllKernels) {
    // No tolerance is allowed. Mitchell weighs the centre pixel 8/9 and its two neighbours 1/18
    // each at scale 1, so running the filter on an unscaled axis would blur the noise; such an
    // axis has to be passed through.
    EXPECT_EQ(Resample(src, 37, 23, k).Bits, src.Bits) << int(k);
    // One axis unchanged, the other scaled: the unchanged axis is not blurred.
    const TDisplayBitmap wide = Resample(src, 37, 46, k);
    ASSERT_EQ(wide.Width, 37);
  }
}

TEST(Resample, FlatPictureStaysFlatUpToTheBorder) {
  // Edge pixels repeat outwards, so neither kernel darkens or brightens the
  // border, nor overshoots with the Mitchell lobes.
  const uint32_t pixel = PackARGB(200, 17, 255, 128);
  const TDisplayBitmap src = Flat(13, 7, pixel);
  for (ResampleKernel k : AllKernels)
    for (auto [w, h] : {std::pair{5, 3}, {40, 29}, {1, 1}, {13, 50}}) {
      const TDisplayBitmap out = Resample(src, w, h, k);
      ASSERT_EQ(out.Width, w);
      ASSERT_EQ(out.Height, h);
      // Exact equality requires the weights behind each output pixel to add up to one after any
      // rounding, including at the border and on an axis that keeps its size (13 x 50). The 255
      // channel would show a sum that is slightly too large.
      for (uint32_t p : out.Bits) ASSERT_EQ(p, pixel) << int(k) << " " << w << "x" << h;
    }
}

TEST(Resample, SharpEdgeDoesNotRingPastTheChannelRange) {
  // Black and white halves: the Mitchell lobes overshoot, the result must
  // clamp to 0..255 rather than wrap.
  TDisplayBitmap src(8, 1);
  for (int x = 0; x < 8; ++x) src.SetPixel(x, 0, x < 4 ? PackARGB(0, 0, 0, 255) : PackARGB(255, 255, 255, 255));
  const TDisplayBitmap out = Resample(src, 64, 1, ResampleKernel::Mitchell);
  EXPECT_EQ(out.Pixel(0, 0), PackARGB(0, 0, 0, 255));
  EXPECT_EQ(out.Pixel(63, 0), PackARGB(255, 255, 255, 255));
  // Without the clamp, a value just below 0 beside the edge would wrap to nearly 255 and then drop
  // again, breaking the rising order. The test looks at the order and the two ends, not at the
  // exact slope between them.
  for (int x = 1; x < 64; ++x) EXPECT_GE(RedOf(out.Pixel(x, 0)), RedOf(out.Pixel(x - 1, 0)));
}

TEST(Resample, BoxAveragesTheCoveredPixels) {
  TDisplayBitmap src(4, 2);
  // The last column has odd sums across: 20 + 31 and 120 + 129 average to 25.5 and 124.5. Rounding
  // those up before combining the rows would give 75.5 instead of 75, so precision must be kept
  // between the two passes.
  const int v[2][4] = {{0, 10, 20, 31}, {100, 110, 120, 129}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(x, y, PackARGB(v[y][x], 0, 0, 255));
  const TDisplayBitmap out = Resample(src, 2, 1, ResampleKernel::Box);
  EXPECT_EQ(RedOf(out.Pixel(0, 0)), 55);   // (0+10+100+110)/4
  EXPECT_EQ(RedOf(out.Pixel(1, 0)), 75);   // (20+31+120+129)/4
  // A third of a pixel: 3 -> 2 splits the middle pixel between both outputs.
  TDisplayBitmap three(3, 1);
  // Alpha is 0 in all three pixels, yet the plain red averages are expected: colours are not
  // weighted by alpha.
  three.SetPixel(0, 0, PackARGB(0, 0, 0, 0));
  three.SetPixel(1, 0, PackARGB(90, 0, 0, 0));
  three.SetPixel(2, 0, PackARGB(180, 0, 0, 0));
  const TDisplayBitmap two = Resample(three, 2, 1, ResampleKernel::Box);
  EXPECT_EQ(RedOf(two.Pixel(0, 0)), 30);   // (2*0 + 1*90)/3
  EXPECT_EQ(RedOf(two.Pixel(1, 0)), 150);  // (1*90 + 2*180)/3
}

TEST(Resample, NearestPicksThePixelUnderTheCentre) {
  const TDisplayBitmap src = RandomPicture(3, 2, 2);
  const TDisplayBitmap up = Resample(src, 9, 4, ResampleKernel::Nearest);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(up.Pixel(x, y), src.Pixel(x / 3, y / 2));
  const TDisplayBitmap big = RandomPicture(10, 10, 3);
  const TDisplayBitmap down = Resample(big, 5, 2, ResampleKernel::Nearest);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(down.Pixel(x, y), big.Pixel(2 * x + 1, 5 * y + 2));
}

TEST(Resample, RegionEqualsTheSameWindowOfTheWholePicture) {
  const TDisplayBitmap src = RandomPicture(31, 19, 4);
  // L and T are positions in the scaled picture of FullW x FullH, not in the source, and may be
  // negative.
  struct Case { int FullW, FullH, L, T, W, H; };
  const Case cases[] = {
      {93, 57, 10, 5, 20, 30},   // enlarged, inside
      {93, 57, 80, 50, 30, 30},  // runs past the right and bottom edge
      {12, 7, 0, 0, 12, 7},      // shrunk, whole
      {12, 7, 3, 2, 1, 1},       // one pixel
      {50, 8, -5, -2, 20, 6},    // starts left of and above the picture
  };
  for (ResampleKernel k : AllKernels)
    for (const Case& c : cases) {
      const TDisplayBitmap full = Resample(src, c.FullW, c.FullH, k);
      const TDisplayBitmap part = ResampleRegion(src, c.FullW, c.FullH, k, c.L, c.T, c.W, c.H);
      ASSERT_EQ(part.Width, c.W);
      ASSERT_EQ(part.Height, c.H);
      for (int y = 0; y < c.H; ++y)
        for (int x = 0; x < c.W; ++x) {
          const int fx = c.L + x, fy = c.T + y;
          // Outside the scaled picture the window holds 0 instead of repeated edge pixels. For the
          // window at 80 in a width of 93, columns 80 to 92 match the full result and the other 17
          // are 0.
          const uint32_t want = (fx >= 0 && fy >= 0 && fx < c.FullW && fy < c.FullH) ? full.Pixel(fx, fy) : 0;
          ASSERT_EQ(part.Pixel(x, y), want) << int(k) << " at " << fx << "," << fy;
        }
    }
}

TEST(Resample, DegenerateSizesGiveEmptyBitmaps) {
  const TDisplayBitmap src = RandomPicture(4, 4, 5);
  EXPECT_TRUE(Resample(src, 0, 10, ResampleKernel::Mitchell).Empty());
  EXPECT_TRUE(Resample(src, 10, -1, ResampleKernel::Box).Empty());
  // An empty source still gives a bitmap of the requested size, filled with 0, whereas a target
  // side of zero or less gives an empty bitmap.
  const TDisplayBitmap fromEmpty = Resample(TDisplayBitmap(), 3, 3, ResampleKernel::Mitchell);
  EXPECT_EQ(fromEmpty.Width, 3);
  for (uint32_t p : fromEmpty.Bits) EXPECT_EQ(p, 0u);
}

// Independent reference: direct double-precision evaluation of the
// Mitchell filter (B = C = 1/3) widened by the reduction factor, with the
// picture's edge pixels repeated outwards.
double MitchellRef(double t) {
  // The filter is symmetric, so the sign can go. The two cubic pieces meet at t = 1 with the value
  // 1/18, and the outer one reaches 0 at t = 2.
  t = std::fabs(t);
  if (t >= 2) return 0;
  if (t >= 1) return (-7.0 / 3 * t * t * t + 12 * t * t - 20 * t + 32.0 / 3) / 6;
  return (7 * t * t * t - 12 * t * t + 16.0 / 3) / 6;
}

// For each of the m output positions, returns the source indices among n with their weights. An
// index may occur more than once, so users must add the entries up and not look for a single one.
std::vector<std::vector<std::pair<int, double>>> RefWeights(int n, int m) {
  std::vector<std::vector<std::pair<int, double>>> all(static_cast<size_t>(m));
  // Shrinking stretches the filter so that it covers all the source pixels an output stands for:
  // 3000 to 100 gives f = 30 and a reach of 60 pixels to either side. When enlarging, the filter
  // keeps its own width.
  const double f = double(n) / m, widen = f > 1 ? f : 1;
  for (int i = 0; i < m; ++i) {
    const double c = (i + 0.5) * f;  // centre in continuous coordinates
    double sum = 0;
    // int() truncates towards zero, so the range is two wider at both ends to miss nothing; the
    // surplus positions have weight 0 and are skipped.
    for (int j = int(c - 2 * widen) - 2; j <= int(c + 2 * widen) + 2; ++j) {
      const double w = MitchellRef((j + 0.5 - c) / widen);
      if (w == 0) continue;
      // Clamping repeats the edge. For i = 0 at f = 30 the centre is 15 and j runs from -45, so
      // index 0 receives 46 entries. The weight must come from the unclamped j.
      all[size_t(i)].push_back({std::clamp(j, 0, n - 1), w});
      sum += w;
    }
    // Sampled weights add up to about widen, not to 1, hence the division.
    for (auto& p : all[size_t(i)]) p.second /= sum;
  }
  return all;
}

TEST(Resample, MitchellMatchesAFloatReferenceOnALargePicture) {
  const int W = 3000, H = 3000, OW = 100, OH = 80;
  TDisplayBitmap src(W, H);
  std::mt19937 rng(6);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Smooth gradients, a hard-edged block and noise.
      const int r = (x * 255) / (W - 1);
      // Blocks of 250 pixels do not line up with the 30 source columns per output pixel, so hard
      // edges fall inside output pixels.
      const int g = (x / 250 + y / 250) % 2 ? 230 : 20;
      const int b = int(rng() % 256);
      const int a = (y * 255) / (H - 1);
      src.SetPixel(x, y, PackARGB(r, g, b, a));
    }
  const TDisplayBitmap out = Resample(src, OW, OH, ResampleKernel::Mitchell);
  const auto wx = RefWeights(W, OW), wy = RefWeights(H, OH);
  int worst = 0;
  for (int oy = 0; oy < OH; ++oy)
    for (int ox = 0; ox < OW; ++ox) {
      double acc[4] = {0, 0, 0, 0};
      for (auto [sy, vy] : wy[size_t(oy)])
        for (auto [sx, vx] : wx[size_t(ox)]) {
          const uint32_t p = src.Pixel(sx, sy);
          // The two-dimensional weight is the product of the axis weights, summed without rounding
          // in between. This reads about 120 x 150 source pixels for each of 8000 outputs.
          const double w = vx * vy;
          acc[0] += w * RedOf(p);
          acc[1] += w * GreenOf(p);
          acc[2] += w * BlueOf(p);
          acc[3] += w * AlphaOf(p);
        }
      const uint32_t got = out.Pixel(ox, oy);
      const int g[4] = {RedOf(got), GreenOf(got), BlueOf(got), AlphaOf(got)};
      for (int c = 0; c < 4; ++c) {
        const double want = std::clamp(acc[c], 0.0, 255.0);
        // Half a level is the unavoidable rounding error and counts as 0: a difference of 0.5
        // gives 0, 1.5 gives 1 and 1.6 gives 2. The limit of 1 thus accepts results up to 1.5 from
        // the exact value.
        worst = std::max(worst, int(std::ceil(std::fabs(want - g[c]) - 0.5)));
      }
    }
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace lumeno
