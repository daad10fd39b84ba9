// TDisplayBitmap: the picture as the viewer shows it. Row-major 32-bit ARGB,
// the memory layout of QImage::Format_ARGB32, so the viewer wraps it without
// copying. Pixel values are the same as TQBitmap's (alpha in the top byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/BigBlock.h"

namespace lumeno {

// Read access to row-major ARGB pixels owned by someone else: a display
// bitmap, or a decoded TQBitmap, whose layout is the same. The resampler
// reads through it, so neither has to be copied into the other first.
struct TPixelView {
  const uint32_t* Bits = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  const uint32_t* Scanline(int y) const { return Bits + size_t(y) * size_t(Width); }
};

class TDisplayBitmap {
 public:
  int32_t Width = 0;
  int32_t Height = 0;
  PixelVector Bits;  // Bits[y * Width + x]

  TDisplayBitmap() = default;
  TDisplayBitmap(int width, int height) { SetSize(width, height); }

  // New pixels are 0; the old content is not kept.
  void SetSize(int width, int height) {
    Width = width < 0 ? 0 : width;
    Height = height < 0 ? 0 : height;
    Bits.assign(size_t(Width) * size_t(Height), 0);
  }
  bool Empty() const { return Width <= 0 || Height <= 0; }
  uint32_t* Scanline(int y) { return Bits.data() + size_t(y) * size_t(Width); }
  const uint32_t* Scanline(int y) const { return Bits.data() + size_t(y) * size_t(Width); }
  uint32_t Pixel(int x, int y) const { return Bits[size_t(y) * size_t(Width) + size_t(x)]; }
  void SetPixel(int x, int y, uint32_t p) { Bits[size_t(y) * size_t(Width) + size_t(x)] = p; }
  operator TPixelView() const { return {Bits.data(), Width, Height}; }
};

}  // namespace lumeno
