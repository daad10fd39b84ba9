// Whole-number enlargement for convert --scale and --aspect: every source
// pixel becomes a block of fx x fy equal pixels (nearest neighbour), so
// pixel art stays sharp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/DisplayBitmap.h"

namespace lumeno::cli {

// How often each pixel is repeated across and down.
struct Enlargement {
  int X = 1;
  int Y = 1;
};

// The repetition that gives pixels of aspectX : aspectY (width : height)
// their shape with square pixels: the short side is repeated the whole
// number of times nearest to the ratio (1 : 2 repeats every row twice, 2 : 1
// every column), never less than once. A ratio that is not positive counts
// as square.
inline Enlargement AspectRepetition(int aspectX, int aspectY) {
  if (aspectX <= 0 || aspectY <= 0 || aspectX == aspectY) return {};
  if (aspectY > aspectX) return {1, std::max(1, int(std::lround(double(aspectY) / aspectX)))};
  return {std::max(1, int(std::lround(double(aspectX) / aspectY))), 1};
}

// src with each pixel repeated fx times across and fy times down. The
// caller checks the new size against the memory guard first.
inline TDisplayBitmap EnlargeWhole(const TDisplayBitmap& src, int fx, int fy) {
  fx = std::max(1, fx);
  fy = std::max(1, fy);
  TDisplayBitmap out(src.Width * fx, src.Height * fy);
  for (int y = 0; y < src.Height; ++y) {
    const uint32_t* from = src.Scanline(y);
    uint32_t* to = out.Scanline(y * fy);
    for (int x = 0; x < src.Width; ++x) std::fill_n(to + size_t(x) * size_t(fx), fx, from[x]);
    for (int r = 1; r < fy; ++r) std::copy_n(to, out.Width, out.Scanline(y * fy + r));
  }
  return out;
}

}  // namespace lumeno::cli
