#include "core/Orientation.h"

#include <algorithm>
#include <vector>

namespace lumeno {

namespace {

// Where the pixel (x, y) of a w x h picture lands under o.
void Map(Orientation o, int w, int h, int x, int y, int& nx, int& ny) {
  switch (o) {
    case Orientation::Normal: nx = x; ny = y; break;
    case Orientation::MirrorX: nx = w - 1 - x; ny = y; break;
    case Orientation::Rotate180: nx = w - 1 - x; ny = h - 1 - y; break;
    case Orientation::MirrorY: nx = x; ny = h - 1 - y; break;
    case Orientation::Transpose: nx = y; ny = x; break;
    case Orientation::RotateRight: nx = h - 1 - y; ny = x; break;
    case Orientation::Transverse: nx = h - 1 - y; ny = w - 1 - x; break;
    case Orientation::RotateLeft: nx = y; ny = w - 1 - x; break;
  }
}

}  // namespace

TDisplayBitmap Oriented(const TDisplayBitmap& bitmap, Orientation o) {
  if (o == Orientation::Normal || bitmap.Empty()) return bitmap;
  const int w = bitmap.Width, h = bitmap.Height;
  TDisplayBitmap out(SwapsSides(o) ? h : w, SwapsSides(o) ? w : h);
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = bitmap.Scanline(y);
    for (int x = 0; x < w; ++x) {
      int nx, ny;
      Map(o, w, h, x, y, nx, ny);
      out.SetPixel(nx, ny, row[x]);
    }
  }
  return out;
}

namespace {

struct TTiffReader {
  const TReadAt& Read;
  mutable bool Little = true;
  uint16_t U16(const uint8_t* p) const { return Little ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]); }
  uint32_t U32(const uint8_t* p) const {
    return Little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                  : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  }

  // The orientation in the TIFF structure that starts at base; 0 for none.
  int Find(uint64_t base) const {
    uint8_t head[8];
    if (Read(base, head, 8) != 8) return 0;
    if (head[0] == 'I' && head[1] == 'I') {
      Little = true;
    } else if (head[0] == 'M' && head[1] == 'M') {
      Little = false;
    } else {
      return 0;
    }
    if (U16(head + 2) != 42) return 0;
    const uint64_t ifd = base + U32(head + 4);
    uint8_t countBytes[2];
    if (Read(ifd, countBytes, 2) != 2) return 0;
    const int count = U16(countBytes);
    // A directory holds a few dozen entries; a count beyond that is noise.
    if (count <= 0 || count > 1000) return 0;
    std::vector<uint8_t> entries(size_t(count) * 12);
    if (Read(ifd + 2, entries.data(), entries.size()) != entries.size()) return 0;
    for (int i = 0; i < count; ++i) {
      const uint8_t* e = entries.data() + size_t(i) * 12;
      // Tag 0x0112, type SHORT, one value, held in the entry itself.
      if (U16(e) == 0x0112 && U16(e + 2) == 3 && U32(e + 4) >= 1) return U16(e + 8);
    }
    return 0;
  }
};

Orientation Valid(int value) {
  return value >= 1 && value <= 8 ? Orientation(value) : Orientation::Normal;
}

}  // namespace

Orientation ExifOrientation(const TReadAt& read) {
  uint8_t head[4];
  if (read(0, head, 4) != 4) return Orientation::Normal;
  TTiffReader tiff{read};
  if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')) return Valid(tiff.Find(0));
  if (head[0] != 0xFF || head[1] != 0xD8) return Orientation::Normal;
  // The markers before the first scan; Exif lives in an APP1 segment.
  uint64_t at = 2;
  for (int markers = 0; markers < 64; ++markers) {
    uint8_t m[4];
    if (read(at, m, 4) != 4 || m[0] != 0xFF) return Orientation::Normal;
    const uint8_t kind = m[1];
    if (kind == 0xD8 || kind == 0x01 || (kind >= 0xD0 && kind <= 0xD7)) {
      at += 2;
      continue;
    }
    if (kind == 0xDA || kind == 0xD9) return Orientation::Normal;
    const uint16_t length = uint16_t(m[2] << 8 | m[3]);
    if (length < 2) return Orientation::Normal;
    if (kind == 0xE1 && length >= 16) {
      uint8_t id[6];
      if (read(at + 4, id, 6) == 6 && id[0] == 'E' && id[1] == 'x' && id[2] == 'i' && id[3] == 'f' &&
          id[4] == 0 && id[5] == 0) {
        // The TIFF structure inside the segment; reads stay inside it.
        const uint64_t base = at + 10, end = at + 2 + length;
        const TReadAt inside = [&](uint64_t offset, uint8_t* out, size_t n) -> size_t {
          if (offset >= end) return 0;
          return read(offset, out, size_t(std::min<uint64_t>(n, end - offset)));
        };
        TTiffReader exif{inside};
        return Valid(exif.Find(base));
      }
    }
    at += 2 + uint64_t(length);
  }
  return Orientation::Normal;
}

Orientation TiffRemainder(Orientation file) {
  // The RGBA reader mirrors left-right for 2 and 6, turns half a turn for 3
  // and 7 and mirrors top-down for 4 and 8; what is left of each value's turn
  // after that, by value.
  constexpr Orientation Left[] = {Orientation::Normal,    Orientation::Normal,     Orientation::Normal,
                                  Orientation::Normal,    Orientation::Transpose,  Orientation::Transverse,
                                  Orientation::Transpose, Orientation::Transverse};
  return Left[uint8_t(file) - 1];
}

}  // namespace lumeno
