#include <cstdint>

#include "write/standard/StandardEncoders.h"

namespace lumeno {

namespace {

constexpr uint32_t FileHeaderBytes = 14;
constexpr uint32_t InfoHeaderBytes = 40;   // BITMAPINFOHEADER
constexpr uint32_t V5HeaderBytes = 124;    // BITMAPV5HEADER
constexpr uint32_t BiRgb = 0, BiBitfields = 3;
constexpr uint32_t LcsSrgb = 0x73524742;   // "sRGB"
constexpr uint32_t LcsGmImages = 4;        // perceptual rendering intent

bool HasTransparency(const TDisplayBitmap& p) {
  for (int y = 0; y < p.Height; ++y) {
    const uint32_t* row = p.Scanline(y);
    for (int x = 0; x < p.Width; ++x)
      if ((row[x] >> 24) != 0xFF) return true;
  }
  return false;
}

// The file header and the information header. An opaque picture gets the
// plain 40-byte header, whose fourth byte of a 32-bit pixel is padding to
// every reader. A picture with transparency gets the V5 header with channel
// masks, whose alpha mask is what readers take as the declaration of alpha
// (the fourth byte of an uncompressed 32-bit bitmap is padding to them).
void WriteBitmapHeaders(const TDisplayBitmap& p, TQFile& out) {
  const bool alpha = HasTransparency(p);
  const uint32_t infoBytes = alpha ? V5HeaderBytes : InfoHeaderBytes;
  const uint32_t pixelOffset = FileHeaderBytes + infoBytes;
  const uint64_t imageSize = uint64_t(p.Width) * uint64_t(p.Height) * 4;
  if (imageSize + pixelOffset > 0xFFFFFFFFu) throw StreamError("picture too large for a Windows bitmap");
  out.WriteText("BM");
  out.WriteDWord(uint32_t(pixelOffset + imageSize));
  out.WriteWord(0);
  out.WriteWord(0);
  out.WriteDWord(pixelOffset);
  out.WriteDWord(infoBytes);
  out.WriteDWord(uint32_t(p.Width));
  out.WriteDWord(uint32_t(p.Height));  // positive: bottom-up
  out.WriteWord(1);                    // planes
  out.WriteWord(32);                   // bits per pixel
  out.WriteDWord(alpha ? BiBitfields : BiRgb);
  out.WriteDWord(uint32_t(imageSize));
  for (int i = 0; i < 4; ++i) out.WriteDWord(0);  // resolution, colours used, important
  if (!alpha) return;
  // Red, green, blue and alpha masks: the bytes blue, green, red, alpha.
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) out.WriteDWord(mask);
  out.WriteDWord(LcsSrgb);
  for (int i = 0; i < 9 + 3; ++i) out.WriteDWord(0);  // end points and gammas, unused for sRGB
  out.WriteDWord(LcsGmImages);
  for (int i = 0; i < 3; ++i) out.WriteDWord(0);  // no profile, reserved
}

}  // namespace

// Two layouts: BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes)
// for an opaque picture, or BITMAPV5HEADER (124 bytes) with channel masks
// for one with transparency; then 32-bit pixels as blue, green, red, alpha,
// rows from the bottom up. A 32-bit row is always a multiple of 4 bytes: no
// padding.
void SaveBMP(const TDisplayBitmap& picture, TQFile& out) {
  TDisplayBitmap one(1, 1);
  const TDisplayBitmap& p = picture.Empty() ? one : picture;
  WriteBitmapHeaders(p, out);
  ByteArr row(size_t(p.Width) * 4);
  for (int y = p.Height - 1; y >= 0; --y) {
    const uint32_t* src = p.Scanline(y);
    for (int x = 0; x < p.Width; ++x) {
      const uint32_t v = src[x];
      uint8_t* d = row.data() + size_t(x) * 4;
      d[0] = uint8_t(v);
      d[1] = uint8_t(v >> 8);
      d[2] = uint8_t(v >> 16);
      d[3] = uint8_t(v >> 24);
    }
    out.WriteBlock(row);
  }
}

}  // namespace lumeno
