// Pictures for the writer tests.
#pragma once

#include <cstdint>
#include <random>

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"

namespace lumeno::test {

// Opaque, with the same value in all three channels; callers pass 0 to 255.
inline uint32_t Gray(int v) { return PackARGB(v, v, v, 255); }
constexpr uint32_t White = PackARGB(255, 255, 255, 255);
constexpr uint32_t Black = PackARGB(0, 0, 0, 255);

inline TDisplayBitmap Solid(int w, int h, uint32_t pixel) {
  TDisplayBitmap b(w, h);
  for (uint32_t& p : b.Bits) p = pixel;
  return b;
}

// Opaque noise, the same for the same seed.
inline TDisplayBitmap Noise(int w, int h, unsigned seed = 1) {
  TDisplayBitmap b(w, h);
  std::mt19937 rng(seed);
  // The low 24 random bits become the colour and the alpha is forced to 255. The C++ standard
  // fixes the sequence of mt19937, so a seed gives the same picture on every platform.
  for (uint32_t& p : b.Bits) p = 0xFF000000u | (rng() & 0xFFFFFFu);
  return b;
}

inline TQBitmap GrayBuffer(int w, int h, int v) {
  TQBitmap b(w, h);
  b.Fill(Gray(v));
  return b;
}

}  // namespace lumeno::test
