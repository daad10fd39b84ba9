// Photoshop documents ("8BPS", and the large-document variant of version 2):
// the merged picture stored after the layers, in bitmap, gray, indexed, RGB,
// CMYK, duotone and Lab modes at 1, 8 or 16 bits, stored plainly or with
// PackBits rows (what Photoshop writes for the merged picture).
// Duotone pictures hold gray values (the ink curves are Photoshop's own and
// are not applied); an extra channel after the colour channels is the
// transparency of the merged picture, and further ones (saved selections)
// are not shown.
#include <algorithm>
#include <array>
#include <vector>

#include "core/Common.h"
#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

enum Mode { Bitmap = 0, Gray = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Duotone = 8, Lab = 9 };

int ColourChannels(int mode) {
  switch (mode) {
    case Bitmap: case Gray: case Indexed: case Duotone: return 1;
    case Rgb: case Lab: return 3;
    case Cmyk: return 4;
    default: return 0;
  }
}

}  // namespace

ResultCode DecodePsd(TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadString(4) != "8BPS") return ResultUnsupported;
  const int version = f.ReadWordBE();
  if (version != 1 && version != 2) return ResultUnsupported;
  const bool large = version == 2;
  f.Seek(12);
  const int channels = f.ReadWordBE();
  const uint32_t height = f.ReadDWordBE();
  const uint32_t width = f.ReadDWordBE();
  const int depth = f.ReadWordBE();
  const int mode = f.ReadWordBE();
  const int colour = ColourChannels(mode);
  if (colour == 0 || channels < colour || channels > 56) return ResultUnsupported;
  if (mode == Bitmap ? depth != 1 : (depth != 8 && depth != 16)) return ResultUnsupported;
  if (width == 0 || height == 0) return ResultUnsupported;
  if (const ResultCode code = CheckPictureSize(width, height)) return code;

  // Colour mode data: the palette of indexed pictures, planar R, G, B.
  const int64_t modeStart = f.Position() + 4;
  const uint32_t modeLength = f.ReadDWordBE();
  std::array<uint32_t, 256> palette{};
  if (mode == Indexed) {
    if (modeLength < 768) return ResultUnsupported;
    const ByteArr pal = f.ReadBytes(768);
    for (size_t i = 0; i < 256; ++i) palette[i] = PackARGB(pal[i], pal[256 + i], pal[512 + i], 255);
  }
  f.Seek(modeStart + modeLength);

  // Image resources: an indexed picture may name a transparent entry (1047).
  const uint32_t resLength = f.ReadDWordBE();
  if (resLength > f.Remaining()) return ResultUnsupported;
  const int64_t resEnd = f.Position() + resLength;
  while (f.Position() + 12 <= resEnd) {
    if (f.ReadString(4) != "8BIM") break;
    const int id = f.ReadWordBE();
    const int nameLength = f.ReadByte();
    f.Seek(f.Position() + nameLength + ((nameLength + 1) & 1));  // Pascal name padded to even
    const uint32_t size = f.ReadDWordBE();
    const int64_t next = f.Position() + size + (size & 1);
    if (id == 1047 && mode == Indexed && size >= 2) {
      const int index = f.ReadWordBE();
      if (index < 256) palette[size_t(index)] &= 0x00FFFFFFu;
    }
    f.Seek(next);
  }
  f.Seek(resEnd);

  // Layer and mask information: only its layer count matters. A negative
  // count says the first extra channel holds the merged transparency.
  // The length is 64 bits in a large document: compared with what the file
  // still holds before it is added to anything.
  uint64_t layerLength = f.ReadDWordBE();
  if (large) layerLength = (layerLength << 32) | f.ReadDWordBE();
  if (layerLength > uint64_t(f.Remaining())) return ResultUnsupported;
  const int64_t layerStart = f.Position();
  bool mergedAlpha = false;
  if (layerLength >= (large ? 10 : 6)) {
    if (large) f.Seek(layerStart + 8); else f.Seek(layerStart + 4);
    mergedAlpha = int16_t(f.ReadWordBE()) < 0;
  }
  f.Seek(layerStart + layerLength);
  const bool hasAlpha = channels > colour && (mergedAlpha || channels == colour + 1) && mode != Bitmap;
  const int wanted = colour + (hasAlpha ? 1 : 0);

  const int compression = f.ReadWordBE();
  const size_t rowBytes = (size_t(width) * size_t(depth) + 7) / 8;
  const size_t planeBytes = rowBytes * height;
  // PackBits turns two bytes into at most 128.
  if (const ResultCode code = CheckPictureData(width, height, int64_t(planeBytes) * wanted, f.Remaining(),
                                               compression == 1 ? 64 : 1))
    return code;
  std::vector<std::vector<uint8_t>> planes(size_t(wanted), std::vector<uint8_t>(planeBytes, 0));

  if (compression == 0) {
    for (int c = 0; c < wanted; ++c) f.ReadBlock(planes[size_t(c)].data(), int(planeBytes));
  } else if (compression == 1) {
    // Every row's packed length first, for all channels, then the rows.
    const size_t rows = size_t(height) * size_t(channels);
    if (int64_t(rows) * (large ? 4 : 2) > f.Remaining()) return ResultCantOpen;
    std::vector<uint32_t> lengths(rows);
    for (uint32_t& n : lengths) n = large ? f.ReadDWordBE() : f.ReadWordBE();
    int64_t at = f.Position();
    for (int c = 0; c < wanted; ++c)
      for (uint32_t y = 0; y < height; ++y) {
        const uint32_t n = lengths[size_t(c) * height + y];
        f.Seek(at);
        uint8_t* out = planes[size_t(c)].data() + size_t(y) * rowBytes;
        size_t x = 0;
        const int64_t end = at + n;
        while (f.Position() < end && x < rowBytes) {
          const int8_t head = int8_t(f.ReadByte());
          if (head >= 0) {
            for (int k = 0; k <= head && x < rowBytes; ++k) out[x++] = f.ReadByte();
          } else if (head != -128) {
            const uint8_t v = f.ReadByte();
            for (int k = 0; k <= -head && x < rowBytes; ++k) out[x++] = v;
          }
        }
        at = end;
      }
  } else {
    return ResultUnsupported;
  }

  // Where the merged picture holds transparency, Photoshop (and GIMP) store
  // its colours blended with white: c * a + white * (1 - a). Translucent
  // pixels get their own colours back by undoing that blend; white is the
  // channel's top value, for the a and b of Lab its middle (no colour).
  const int top = depth == 16 ? 65535 : 255;
  const bool unblend = hasAlpha && mode != Indexed;
  auto whiteOf = [&](int c) { return mode == Lab && c > 0 ? (top + 1) / 2 : top; };

  bmp.SetSize(int(width), int(height));
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t* outRow = bmp.Row(int(y));
    for (uint32_t x = 0; x < width; ++x) {
      auto raw = [&](int c) -> int {
        const uint8_t* r = planes[size_t(c)].data() + size_t(y) * rowBytes;
        return depth == 8 ? r[x] : (r[2 * x] << 8) | r[2 * x + 1];
      };
      const int alpha = hasAlpha ? raw(colour) : top;
      auto get = [&](int c) -> int {
        int v = raw(c);
        if (unblend && alpha > 0 && alpha < top) {
          const int64_t blended = int64_t(v) * top - int64_t(top - alpha) * whiteOf(c);
          v = int(std::clamp<int64_t>((blended + alpha / 2) / alpha, 0, top));
        }
        return depth == 8 ? v : (v * 255 + 32767) / 65535;
      };
      uint32_t p;
      switch (mode) {
        case Bitmap: {
          const uint8_t* r = planes[0].data() + size_t(y) * rowBytes;
          p = (r[x >> 3] >> (7 - (x & 7))) & 1 ? PackARGB(0, 0, 0, 255) : PackARGB(255, 255, 255, 255);
          break;
        }
        case Indexed: p = palette[size_t(get(0))]; break;
        case Rgb: p = PackARGB(get(0), get(1), get(2), 255); break;
        case Cmyk: {
          const TRGB c = CmykToRgb(get(0), get(1), get(2), get(3));
          p = PackARGB(c.R, c.G, c.B, 255);
          break;
        }
        case Lab: {
          const TRGB c = LabToRgb(get(0), get(1), get(2));
          p = PackARGB(c.R, c.G, c.B, 255);
          break;
        }
        default: {
          const int v = get(0);
          p = PackARGB(v, v, v, 255);
        }
      }
      if (hasAlpha) p = (p & 0x00FFFFFFu) | (uint32_t(depth == 8 ? alpha : (alpha * 255 + 32767) / 65535) << 24);
      outRow[x] = p;
    }
  }
  return ResultOk;
}

}  // namespace lumeno
