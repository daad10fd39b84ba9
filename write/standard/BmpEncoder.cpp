#include <cstdint>

#include "write/standard/StandardEncoders.h"

namespace lumeno {

// The one layout written: BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER
// (40 bytes), then 32-bit pixels as blue, green, red, alpha, rows from the
// bottom up. A 32-bit row is always a multiple of 4 bytes: no padding.
void SaveBMP(const TDisplayBitmap& picture, TQFile& out) {
  TDisplayBitmap one(1, 1);
  const TDisplayBitmap& p = picture.Empty() ? one : picture;
  const uint64_t imageSize = uint64_t(p.Width) * uint64_t(p.Height) * 4;
  if (imageSize + 54 > 0xFFFFFFFFu) throw StreamError("picture too large for a Windows bitmap");
  out.WriteText("BM");
  out.WriteDWord(uint32_t(54 + imageSize));
  out.WriteWord(0);
  out.WriteWord(0);
  out.WriteDWord(54);
  out.WriteDWord(40);
  out.WriteDWord(uint32_t(p.Width));
  out.WriteDWord(uint32_t(p.Height));  // positive: bottom-up
  out.WriteWord(1);                    // planes
  out.WriteWord(32);                   // bits per pixel
  out.WriteDWord(0);                   // no compression
  out.WriteDWord(uint32_t(imageSize));
  for (int i = 0; i < 4; ++i) out.WriteDWord(0);  // resolution, colours used, important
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
