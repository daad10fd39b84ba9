// TQBitmap: the one decoded-image type. Every reader fills one, every writer
// reads one. Pixels are 32-bit ARGB (alpha in the top byte, blue in the low
// byte), addressed x first. The block is contiguous, column after column:
// pixel (x, y) lives at Pixels[x * Height + y].
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumeno {

// Only the low 8 bits of each channel count: a computed 256 stores 0.
constexpr uint32_t PackARGB(int red, int green, int blue, int alpha) {
  return (uint32_t(alpha & 0xFF) << 24) | (uint32_t(red & 0xFF) << 16) |
         (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
}

constexpr uint8_t RedOf(uint32_t p) { return uint8_t(p >> 16); }
constexpr uint8_t GreenOf(uint32_t p) { return uint8_t(p >> 8); }
constexpr uint8_t BlueOf(uint32_t p) { return uint8_t(p); }
constexpr uint8_t AlphaOf(uint32_t p) { return uint8_t(p >> 24); }

// Largest picture a format reader accepts on either side (result code 4 above).
constexpr int MaxReaderSide = 3000;

class TQBitmap {
 public:
  enum : uint8_t { ClampReads = 1, GuardWrites = 2 };

  int32_t Width = 1;
  int32_t Height = 1;
  uint8_t Flags = 0;
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(1, 0);

  TQBitmap() = default;
  TQBitmap(int width, int height) { SetSize(width, height); }

  // Resizes keeping the pixels inside both the old and the new bounds; new
  // pixels are 0. A negative size counts as 0.
  void SetSize(int width, int height);
  void SetFlags(uint8_t flags) { Flags = flags; }

  bool Inside(int x, int y) const {
    return unsigned(x) < unsigned(Width) && unsigned(y) < unsigned(Height);
  }

  // Reads clamp when Flags bit 0 is set. Without it a coordinate outside the
  // picture is a caller error; it is clamped too rather than read out of
  // bounds, and an empty picture reads 0.
  uint32_t GetPixel(int x, int y) const {
    if (Inside(x, y)) return Pixels[size_t(x) * size_t(Height) + size_t(y)];
    return GetPixelClamped(x, y);
  }
  uint32_t GetPixelClamped(int x, int y) const;

  // Stores with Flags bit 1 skip coordinates outside the picture. Without it
  // such a store is a caller error; it is dropped rather than written out of
  // bounds, so the guarded and unguarded forms differ only in intent.
  void SetPixel(int x, int y, uint32_t pixel) {
    if (Inside(x, y)) Pixels[size_t(x) * size_t(Height) + size_t(y)] = pixel;
  }
  void SetPixelChecked(int x, int y, uint32_t pixel) { SetPixel(x, y, pixel); }
  void PutPixel(int x, int y, uint32_t pixel) { SetPixel(x, y, pixel); }
  void SetColor(int x, int y, int red, int green, int blue, int alpha) {
    SetPixel(x, y, PackARGB(red, green, blue, alpha));
  }
  void SetColorChecked(int x, int y, int red, int green, int blue, int alpha) {
    SetPixel(x, y, PackARGB(red, green, blue, alpha));
  }

  // Replaces red, green and blue by 255 minus the value; alpha stays.
  void Invert();

  // Copies a width x height rectangle into dest through GetPixel/SetPixel, so
  // the source's clamping and the destination's guarding apply.
  void CopyRect(TQBitmap& dest, int srcX, int srcY, int destX, int destY, int width,
                int height) const;

  // Fills every pixel with one value (readers use it for a background).
  void Fill(uint32_t pixel);
};

}  // namespace lumeno
