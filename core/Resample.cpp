#include "core/Resample.h"

#include "core/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumeno {

namespace {

// The contributions of source pixels to each output pixel along one axis.
// Output i takes Count[i] consecutive source pixels from First[i] with the
// weights W[Offset[i] ...]; the weights of one output sum to 1.
struct AxisTaps {
  std::vector<int> First, Count, Offset;
  std::vector<float> W;
};

// Mitchell-Netravali cubic with B = C = 1/3, support [-2, 2].
double Mitchell(double x) {
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  x = std::fabs(x);
  if (x < 1.0)
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2.0)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  return 0.0;
}

// Raw weights of source pixels lo..lo+raw.size()-1 (indices may fall outside
// the picture) for output i; the caller folds outside indices onto the edge.
void RawWeights(int srcN, int dstN, ResampleKernel kernel, int i, int& lo, std::vector<double>& raw) {
  raw.clear();
  if (kernel == ResampleKernel::Box) {
    // Exact coverage in units of 1/dstN of a source pixel: output i spans
    // [i*srcN, (i+1)*srcN), source pixel j spans [j*dstN, (j+1)*dstN).
    const int64_t a = int64_t(i) * srcN, b = int64_t(i + 1) * srcN;
    lo = int(a / dstN);
    const int hi = int((b - 1) / dstN);
    for (int j = lo; j <= hi; ++j) {
      const int64_t s = std::max<int64_t>(a, int64_t(j) * dstN);
      const int64_t e = std::min<int64_t>(b, int64_t(j + 1) * dstN);
      raw.push_back(double(std::max<int64_t>(0, e - s)));
    }
    return;
  }
  // Mitchell: the kernel is widened by the reduction factor when shrinking so
  // that every source pixel contributes.
  const double scale = double(srcN) / double(dstN);
  const double widen = std::max(1.0, scale);
  const double centre = (i + 0.5) * scale - 0.5;
  const double reach = 2.0 * widen;
  lo = int(std::floor(centre - reach));
  const int hi = int(std::ceil(centre + reach));
  for (int j = lo; j <= hi; ++j) raw.push_back(Mitchell((j - centre) / widen));
}

// Taps for the outputs from..to-1 of an axis of dstN pixels drawn from srcN.
AxisTaps MakeTaps(int srcN, int dstN, ResampleKernel kernel, int from, int to) {
  AxisTaps t;
  const int n = to - from;
  t.First.resize(size_t(n));
  t.Count.resize(size_t(n));
  t.Offset.resize(size_t(n));
  std::vector<double> raw, folded;
  for (int k = 0; k < n; ++k) {
    const int i = from + k;
    t.Offset[size_t(k)] = int(t.W.size());
    if (srcN == dstN || kernel == ResampleKernel::Nearest) {
      // Same size is an exact copy for every kernel.
      const int j = srcN == dstN ? i : int((int64_t(2 * i + 1) * srcN) / (int64_t(2) * dstN));
      t.First[size_t(k)] = std::clamp(j, 0, srcN - 1);
      t.Count[size_t(k)] = 1;
      t.W.push_back(1.0f);
      continue;
    }
    int lo = 0;
    RawWeights(srcN, dstN, kernel, i, lo, raw);
    // Indices outside the picture repeat the edge pixel: their weight goes to
    // the edge, so a flat picture stays flat up to its border.
    const int first = std::clamp(lo, 0, srcN - 1);
    const int last = std::clamp(lo + int(raw.size()) - 1, 0, srcN - 1);
    folded.assign(size_t(last - first + 1), 0.0);
    double sum = 0;
    for (size_t r = 0; r < raw.size(); ++r) {
      const int j = std::clamp(lo + int(r), 0, srcN - 1);
      folded[size_t(j - first)] += raw[r];
      sum += raw[r];
    }
    // Trim zero weights at both ends (box coverage and the kernel's zeros).
    size_t b = 0, e = folded.size();
    while (b + 1 < e && folded[b] == 0.0) ++b;
    while (e > b + 1 && folded[e - 1] == 0.0) --e;
    if (sum == 0.0) sum = 1.0;
    t.First[size_t(k)] = first + int(b);
    t.Count[size_t(k)] = int(e - b);
    for (size_t r = b; r < e; ++r) t.W.push_back(float(folded[r] / sum));
  }
  return t;
}

uint32_t PackRounded(const float* v) {
  auto ch = [](float x) {
    const float r = std::floor(x + 0.5f);
    return uint32_t(r <= 0.0f ? 0 : r >= 255.0f ? 255 : int(r));
  };
  return (ch(v[3]) << 24) | (ch(v[0]) << 16) | (ch(v[1]) << 8) | ch(v[2]);
}

// Nearest neighbour needs no arithmetic on the pixels: a plain gather.
void NearestRegion(const TPixelView& src, int fullW, int fullH, int left, int top, int w,
                   int h, TDisplayBitmap& out) {
  std::vector<int> cols(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x)
    cols[size_t(x)] = int((int64_t(2 * (left + x) + 1) * src.Width) / (int64_t(2) * fullW));
  for (int y = 0; y < h; ++y) {
    const int sy = int((int64_t(2 * (top + y) + 1) * src.Height) / (int64_t(2) * fullH));
    const uint32_t* in = src.Scanline(sy);
    uint32_t* o = out.Scanline(y);
    for (int x = 0; x < w; ++x) o[x] = in[cols[size_t(x)]];
  }
}

}  // namespace

TDisplayBitmap ResampleRegion(const TPixelView& src, int fullWidth, int fullHeight,
                              ResampleKernel kernel, int left, int top, int width, int height) {
  TDisplayBitmap out;
  if (width <= 0 || height <= 0 || fullWidth <= 0 || fullHeight <= 0) return out;
  out.SetSize(width, height);
  if (src.Empty()) return out;

  // The part of the window that lies inside the scaled picture; the rest
  // stays 0 (transparent black).
  const int x0 = std::max(left, 0), x1 = int(std::min<int64_t>(int64_t(left) + width, fullWidth));
  const int y0 = std::max(top, 0), y1 = int(std::min<int64_t>(int64_t(top) + height, fullHeight));
  if (x0 >= x1 || y0 >= y1) return out;
  const int w = x1 - x0, h = y1 - y0;

  TDisplayBitmap part;
  TDisplayBitmap& dst = (w == width && h == height) ? out : part;
  if (&dst == &part) part.SetSize(w, h);

  if (kernel == ResampleKernel::Nearest) {
    NearestRegion(src, fullWidth, fullHeight, x0, y0, w, h, dst);
  } else {
    const AxisTaps tx = MakeTaps(src.Width, fullWidth, kernel, x0, x1);
    const AxisTaps ty = MakeTaps(src.Height, fullHeight, kernel, y0, y1);
    // Horizontal pass into floats (R, G, B, A per pixel), kept unrounded.
    // Filtered source rows live in a small ring: an output row needs at most
    // maxTaps consecutive source rows, and the rows move down with it.
    int maxTaps = 1;
    for (int k = 0; k < h; ++k) maxTaps = std::max(maxTaps, ty.Count[size_t(k)]);
    int colLo = src.Width, colHi = -1;
    for (int x = 0; x < w; ++x) {
      colLo = std::min(colLo, tx.First[size_t(x)]);
      colHi = std::max(colHi, tx.First[size_t(x)] + tx.Count[size_t(x)] - 1);
    }
    const size_t rowFloats = size_t(w) * 4;
    std::vector<float> ring(size_t(maxTaps) * rowFloats);
    std::vector<int> ringRow(size_t(maxTaps), -1);
    std::vector<float> line(size_t(colHi - colLo + 1) * 4);
    // The filtered source row r, computed when not in the ring.
    auto filteredRow = [&](int r) -> const float* {
      const size_t slot = size_t(r % maxTaps);
      float* m = ring.data() + slot * rowFloats;
      if (ringRow[slot] == r) return m;
      ringRow[slot] = r;
      // Each source row is unpacked to floats once, so the inner loop is
      // plain multiply-adds over four lanes.
      const uint32_t* in = src.Scanline(r);
      for (int x = colLo; x <= colHi; ++x) {
        const uint32_t p = in[x];
        float* l = line.data() + size_t(x - colLo) * 4;
        l[0] = float(RedOf(p));
        l[1] = float(GreenOf(p));
        l[2] = float(BlueOf(p));
        l[3] = float(AlphaOf(p));
      }
      for (int x = 0; x < w; ++x) {
        float acc[4] = {0, 0, 0, 0};
        const int count = tx.Count[size_t(x)];
        const float* wt = tx.W.data() + tx.Offset[size_t(x)];
        const float* l = line.data() + size_t(tx.First[size_t(x)] - colLo) * 4;
        for (int k = 0; k < count; ++k, l += 4) {
          const float wk = wt[k];
          for (int c = 0; c < 4; ++c) acc[c] += wk * l[c];
        }
        for (int c = 0; c < 4; ++c) m[size_t(x) * 4 + size_t(c)] = acc[c];
      }
      return m;
    };

    // Vertical pass, one output row at a time.
    std::vector<float> acc(rowFloats);
    std::vector<const float*> taps(static_cast<size_t>(maxTaps));
    for (int y = 0; y < h; ++y) {
      const int first = ty.First[size_t(y)], count = ty.Count[size_t(y)];
      // Fetch all rows first: computing one may not evict another of them,
      // since they are consecutive and no more than the ring holds.
      for (int k = 0; k < count; ++k) taps[size_t(k)] = filteredRow(first + k);
      std::fill(acc.begin(), acc.end(), 0.0f);
      const float* wt = ty.W.data() + ty.Offset[size_t(y)];
      for (int k = 0; k < count; ++k) {
        const float* m = taps[size_t(k)];
        const float wk = wt[k];
        for (size_t c = 0; c < acc.size(); ++c) acc[c] += wk * m[c];
      }
      uint32_t* o = dst.Scanline(y);
      for (int x = 0; x < w; ++x) o[x] = PackRounded(acc.data() + size_t(x) * 4);
    }
  }

  if (&dst == &part) {
    for (int y = 0; y < h; ++y)
      std::copy(part.Scanline(y), part.Scanline(y) + w, out.Scanline(y0 - top + y) + (x0 - left));
  }
  return out;
}

TDisplayBitmap Resample(const TPixelView& src, int width, int height, ResampleKernel kernel) {
  return ResampleRegion(src, width, height, kernel, 0, 0, width, height);
}

}  // namespace lumeno
