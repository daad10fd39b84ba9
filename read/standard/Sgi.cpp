// SGI image files (.bw, .rgb, .rgba, .sgi): a 512-byte big-endian header,
// then channel planes of rows from the bottom up, stored plainly or with
// SGI's run-length coding through a table of row offsets. Samples are one
// or two bytes; 1 channel is gray, 2 gray and alpha, 3 RGB, 4 or more RGBA.
#include <algorithm>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

ResultCode DecodeSgi(TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const int magic = f.ReadWordBE();
  const int storage = f.ReadByte();
  const int bpc = f.ReadByte();
  f.ReadWordBE();  // dimension: implied by the sizes below
  const int xsize = f.ReadWordBE();
  int ysize = f.ReadWordBE();
  int zsize = f.ReadWordBE();
  f.Seek(104);
  const uint32_t colormap = f.ReadDWordBE();
  if (magic != 474 || storage > 1 || (bpc != 1 && bpc != 2)) return ResultUnsupported;
  // Only plain pictures; the other kinds (old dithered and screen images,
  // bare colour maps) are not pictures of this kind.
  if (colormap != 0) return ResultUnsupported;
  if (f.Size() < 512) return ResultUnsupported;
  ysize = std::max(ysize, 1);
  zsize = std::max(zsize, 1);
  if (xsize < 1) return ResultUnsupported;
  const int used = std::min(zsize, 4);
  const int64_t rowBytes = int64_t(xsize) * bpc;
  const int64_t tableBytes = storage == 1 ? int64_t(ysize) * zsize * 8 : 0;
  if (512 + tableBytes > f.Size()) return ResultCantOpen;
  // Plain rows are stored one after another. Run-length rows go through a
  // table of offsets and lengths, which may name the same runs for every
  // row: the file holds at least that table and one row, whose runs give
  // up to 127 samples for two.
  const ResultCode fits = storage == 1
                              ? CheckPictureData(xsize, ysize, rowBytes, f.Size() - 512 - tableBytes, 64)
                              : CheckPictureData(xsize, ysize, rowBytes * ysize * used, f.Size() - 512);
  if (fits != ResultOk) return fits;
  bmp.SetSize(xsize, ysize);
  // Channels the picture does not have: gray fills green and blue, alpha is 255.
  std::vector<uint8_t> row(static_cast<size_t>(xsize));
  std::vector<uint32_t> starts;
  if (storage == 1) {
    starts.resize(size_t(ysize) * size_t(zsize));
    f.Seek(512);
    for (uint32_t& s : starts) s = f.ReadDWordBE();
  }
  auto sample = [&]() -> uint8_t {
    if (bpc == 1) return f.ReadByte();
    const uint32_t v = f.ReadWordBE();
    return uint8_t((v * 255 + 32767) / 65535);
  };

  for (int c = 0; c < used; ++c) {
    for (int y = 0; y < ysize; ++y) {
      std::fill(row.begin(), row.end(), uint8_t(0));
      if (storage == 0) {
        f.Seek(512 + (int64_t(c) * ysize + y) * int64_t(xsize) * bpc);
        for (int x = 0; x < xsize; ++x) row[size_t(x)] = sample();
      } else {
        f.Seek(starts[size_t(c) * size_t(ysize) + size_t(y)]);
        int x = 0;
        while (x < xsize && !f.Eof()) {
          const uint32_t head = bpc == 1 ? f.ReadByte() : f.ReadWordBE();
          int count = int(head & 0x7F);
          if (count == 0) break;
          if (head & 0x80) {
            for (; count > 0 && x < xsize; --count) row[size_t(x++)] = sample();
          } else {
            const uint8_t v = sample();
            for (; count > 0 && x < xsize; --count) row[size_t(x++)] = v;
          }
        }
      }
      uint32_t* outRow = bmp.Row(ysize - 1 - y);
      for (int x = 0; x < xsize; ++x) {
        uint32_t& p = outRow[x];
        const uint32_t v = row[size_t(x)];
        if (c == 0) {
          p = PackARGB(int(v), int(v), int(v), 255);
        } else if (c == 1 && zsize == 2) {
          p = (p & 0x00FFFFFFu) | (v << 24);
        } else if (c == 1) {
          p = (p & 0xFFFF00FFu) | (v << 8);
        } else if (c == 2) {
          p = (p & 0xFFFFFF00u) | v;
        } else {
          p = (p & 0x00FFFFFFu) | (v << 24);
        }
      }
    }
  }
  return ResultOk;
}

}  // namespace lumeno
