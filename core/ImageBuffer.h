// TQBitmap: the one decoded-image type. Every reader fills one, every writer
// reads one. Pixels are 32-bit ARGB (alpha in the top byte, blue in the low
// byte), addressed x first. The block is contiguous, row after row, top row
// first: pixel (x, y) lives at Pixels[y * Width + x], the layout decoders
// produce, encoders consume and the display bitmap shares. Code outside this
// class reaches the pixels through GetPixel/SetPixel or whole rows (Row,
// GetRow, PutRow), never by computing an index itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/BigBlock.h"
#include "core/ResultCode.h"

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
// The mean of two pixels, channel by channel, rounded down: two pictures
// that a machine showed in turn, as the eye mixed them.
constexpr uint32_t AverageARGB(uint32_t a, uint32_t b) {
  return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

// Largest picture a format reader accepts on either side (result code 4 above).
constexpr int MaxReaderSide = 3000;

// The memory guard. No reader or decoder sizes a buffer beyond these: a side
// above 65535 or more than 2^26 pixels (256 MiB of buffer) is refused.
constexpr int64_t MaxPictureSide = 65535;
constexpr int64_t MaxPicturePixels = int64_t(1) << 26;

// A program that embeds the format library may hold its decodes to fewer
// pixels than the guard allows (an image library with its own allocation
// limit): while a scope lives, decodes on its thread refuse pictures above
// maxPixels as they refuse those beyond the guard, before allocating. Scopes
// nest; a limit above the guard changes nothing.
class TPixelLimitScope {
 public:
  explicit TPixelLimitScope(int64_t maxPixels);
  ~TPixelLimitScope();
  TPixelLimitScope(const TPixelLimitScope&) = delete;
  TPixelLimitScope& operator=(const TPixelLimitScope&) = delete;

 private:
  int64_t FPrevious;
};

// The most pixels a picture decoded on this thread may have.
int64_t PixelLimit();

// The side of the largest square picture the memory guard lets this thread
// decode (8192 for the guard's 2^26 pixels): the limit a message names when
// the guard refused a picture.
int GuardSquareSide();

// How often the memory guard has refused a picture on this thread, so that
// a caller can tell whether a refusal (code 4) was the guard's or a format
// reader's own side limit. Memory that could not be had counts as the
// guard's refusal (NoteGuardRefusal).
uint64_t GuardRefusals();
void NoteGuardRefusal();

// 0 when a width x height picture may be allocated; ResultTooLarge beyond the
// guard (or the thread's lower pixel limit); ResultCantOpen for a negative
// side.
ResultCode CheckPictureSize(int64_t width, int64_t height);

// As CheckPictureSize, and ResultCantOpen when the picture's data (needBytes,
// as stored without packing) could not come from the haveBytes the file still
// holds, even at the best packing ratio of its format (bestRatio bytes of
// picture per byte of file; 1 for an uncompressed layout). Refusing such a
// file before allocating keeps a damaged header in a small file from costing
// the time and memory of the largest picture the guard allows.
ResultCode CheckPictureData(int64_t width, int64_t height, int64_t needBytes, int64_t haveBytes,
                            int64_t bestRatio = 1);

// Pictures whose size comes from header fields may be cut short and still
// show what they hold, the missing bytes reading as 0. One holding less than
// an eighth of its data is taken for a damaged header rather than allocated
// in full.
constexpr int64_t CutShortRatio = 8;

// The test for such a picture: a side below 1 is a damaged header (2); data
// (needBytes) more than CutShortRatio times what follows the header
// (haveBytes) is refused (2) before anything is allocated; beyond the memory
// guard the answer is 4.
ResultCode CheckHeaderPicture(int64_t width, int64_t height, int64_t needBytes, int64_t haveBytes);

// Raised by SetSize beyond the guard: a reader sized a buffer without asking
// CheckPictureSize first. The read dispatcher reports it as ResultTooLarge.
class PictureTooLarge : public std::length_error {
 public:
  using std::length_error::length_error;
};

class TQBitmap {
 public:
  int32_t Width = 1;
  int32_t Height = 1;
  PixelVector Pixels = PixelVector(1, 0);

  // Shape of one decoded pixel on the machine that showed the picture, as
  // width : height. 1 : 1 is square; Atari ST medium resolution is 1 : 2
  // (640 x 200 pixels filled a 4:3 screen, each one twice as tall as wide).
  // Readers set it; the viewer may scale by it at display time. It never
  // changes the pixels that are saved or converted.
  int32_t AspectX = 1;
  int32_t AspectY = 1;

  TQBitmap() = default;
  TQBitmap(int width, int height) { SetSize(width, height); }

  // Resizes keeping the pixels inside both the old and the new bounds; new
  // pixels are 0. A negative size counts as 0. Raises PictureTooLarge beyond
  // the memory guard.
  void SetSize(int width, int height);

  bool Inside(int x, int y) const {
    return unsigned(x) < unsigned(Width) && unsigned(y) < unsigned(Height);
  }

  // A coordinate outside the picture reads the nearest edge pixel (so a
  // filter may reach past the border); an empty picture reads 0.
  uint32_t GetPixel(int x, int y) const {
    if (Inside(x, y)) return Pixels[size_t(y) * size_t(Width) + size_t(x)];
    return EdgePixel(x, y);
  }

  // A store outside the picture is dropped, so a reader whose runs or
  // offsets reach past the edge never writes out of bounds.
  void SetPixel(int x, int y, uint32_t pixel) {
    if (Inside(x, y)) Pixels[size_t(y) * size_t(Width) + size_t(x)] = pixel;
  }
  void SetColor(int x, int y, int red, int green, int blue, int alpha) {
    SetPixel(x, y, PackARGB(red, green, blue, alpha));
  }

  // Row access for code that produces or consumes whole rows. Row(y) points
  // at the Width pixels of row y (y must lie inside the picture). GetRow
  // copies row y into out, PutRow stores Width pixels from in; a row outside
  // the picture reads as the nearest edge row and is dropped on store.
  uint32_t* Row(int y) { return Pixels.data() + size_t(y) * size_t(Width); }
  const uint32_t* Row(int y) const { return Pixels.data() + size_t(y) * size_t(Width); }
  void GetRow(int y, uint32_t* out) const {
    if (Width <= 0 || Height <= 0) return;
    const int row = y < 0 ? 0 : y >= Height ? Height - 1 : y;
    std::memcpy(out, Row(row), size_t(Width) * sizeof(uint32_t));
  }
  void PutRow(int y, const uint32_t* in) {
    if (unsigned(y) >= unsigned(Height) || Width <= 0) return;
    std::memcpy(Row(y), in, size_t(Width) * sizeof(uint32_t));
  }

  // Replaces red, green and blue by 255 minus the value; alpha stays.
  void Invert();

  // Copies a width x height rectangle into dest through GetPixel/SetPixel:
  // the source repeats its edges, stores outside dest are dropped.
  void CopyRect(TQBitmap& dest, int srcX, int srcY, int destX, int destY, int width,
                int height) const;

  // Fills every pixel with one value (readers use it for a background).
  void Fill(uint32_t pixel);

 private:
  uint32_t EdgePixel(int x, int y) const;
};

}  // namespace lumeno
