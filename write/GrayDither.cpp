/*
 * Grays a picture, then settles its pixels on output levels in one forward pass, pushing each
 * rounding difference onto pixels not yet visited. The red byte alone carries the running value,
 * so ToGray has to come before Diffuse.
 */
#include "write/GrayDither.h"

namespace lumeno {

namespace {

// Red, green and blue set to one value, alpha kept.
uint32_t WithGray(uint32_t pixel, int gray) {
  return (pixel & 0xFF000000u) | PackARGB(gray, gray, gray, 0);
}

uint32_t WithRed(uint32_t pixel, int red) {
  return (pixel & 0xFF00FFFFu) | (uint32_t(red & 0xFF) << 16);
}

void AddShare(TQBitmap& buffer, int x, int y, int error, int weight) {
  const uint32_t p = buffer.GetPixel(x, y);
  // Truncation follows the addition: red 100 with error -50 and weight 7 gives 78.125, stored as
  // 78.
  buffer.SetPixel(x, y, WithRed(p, ClampToByte(RedOf(p) + double(error * weight) / 16.0)));
}

// Walks the picture in scan order; quantise maps a running value to the level
// it is stored as, and the difference goes to the neighbours.
template <typename Quantise>
void Diffuse(TQBitmap& buffer, Quantise quantise) {
  for (int y = 0; y < buffer.Height; ++y) {
    for (int x = 0; x < buffer.Width; ++x) {
      const uint32_t p = buffer.GetPixel(x, y);
      // Read only now, because earlier pixels have already added their shares here.
      const int v = RedOf(p);
      const int q = quantise(v);
      buffer.SetPixel(x, y, WithGray(p, q));
      if (v != q) DiffuseError(buffer, x, y, v - q);
    }
  }
}

}  // namespace

void ToGray(TQBitmap& buffer) {
  for (uint32_t& p : buffer.Pixels) p = WithGray(p, (RedOf(p) + GreenOf(p) + BlueOf(p)) / 3);
}

int ClampToByte(double value) {
  if (value > 255) return 255;
  if (value < 0) return 0;
  return int(value);
}

void DiffuseError(TQBitmap& buffer, int x, int y, int error) {
  const int w = buffer.Width, h = buffer.Height;
  // Shares that would fall outside the picture are dropped, not handed to the other neighbours.
  if (x + 1 <= w - 1) AddShare(buffer, x + 1, y, error, 7);
  if (y + 1 <= h - 1) {
    if (x - 1 >= 0) AddShare(buffer, x - 1, y + 1, error, 3);
    AddShare(buffer, x, y + 1, error, 5);
    if (x + 1 <= w - 1) AddShare(buffer, x + 1, y + 1, error, 1);
  }
}

void DitherToMono(TQBitmap& buffer) {
  ToGray(buffer);
  Diffuse(buffer, [](int v) { return v > 127 ? 255 : 0; });
}

void ReduceGrayLevels(TQBitmap& buffer, uint16_t levels) {
  ToGray(buffer);
  if (levels > 128) return;
  int shift = 7;
  if (levels >= 33) shift = 1;
  else if (levels >= 17) shift = 2;
  else if (levels >= 5) shift = 4;
  else if (levels >= 3) shift = 6;
  // Clearing low bits never rounds up, so the error is never negative: with shift 6, 200 becomes
  // 192 and passes on 8. Two levels give 0 and 128, not 255.
  Diffuse(buffer, [shift](int v) { return (v >> shift) << shift; });
}

}  // namespace lumeno
