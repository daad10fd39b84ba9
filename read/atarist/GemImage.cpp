#include "read/atarist/GemImage.h"

#include <algorithm>
#include <vector>

#include "read/atarist/AtariStColor.h"
#include "read/atarist/BigEndianBytes.h"
#include "read/atarist/Bitplanes.h"
#include "read/shared/Checks.h"
#include "read/zx/ZxFormats.h"

namespace lumeno {

namespace {

constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t White = 0xFFFFFFFFu;

// A file of two ZX Spectrum screens (a "gigascreen") has this size and no
// GEM header.
constexpr int64_t ZxGigascreenSize = 13824;

struct TGemHeader {
  int HeaderBytes, Planes, PatternBytes, Width, Height;
};

TGemHeader HeaderOf(std::span<const uint8_t> d) {
  return {2 * WordAt(d, 2), WordAt(d, 4), WordAt(d, 6), WordAt(d, 12), WordAt(d, 14)};
}

// The ST's colour registers as the desktop sets them (white, red, green,
// yellow, blue, magenta, cyan, light grey, grey, light red ... black), and
// the four of medium resolution.
constexpr uint16_t StDesktop16[16] = {0x777, 0x700, 0x070, 0x770, 0x007, 0x707, 0x077, 0x555,
                                      0x333, 0x733, 0x373, 0x773, 0x337, 0x737, 0x377, 0x000};
constexpr uint16_t StDesktop4[4] = {0x777, 0x700, 0x070, 0x000};

// The colours of the pixel values: the XIMG palette when the header holds
// one (red, green, blue on a 0..1000 scale, by pixel value), else the ST's
// desktop colours for 2 and 4 planes, white and black for one plane, and a
// grey ramp from white to black for other depths.
std::vector<uint32_t> GemPalette(std::span<const uint8_t> d, const TGemHeader& h) {
  const size_t entries = size_t(1) << h.Planes;
  std::vector<uint32_t> palette(entries, Black);
  const bool ximg = h.HeaderBytes >= 22 && d.size() >= 22 && d[16] == 'X' && d[17] == 'I' && d[18] == 'M' &&
                    d[19] == 'G' && WordAt(d, 20) == 0;
  if (ximg && h.Planes > 1) {
    const size_t stored = std::min(entries, size_t(h.HeaderBytes - 22) / 6);
    auto level = [](unsigned v) { return uint8_t((std::min(v, 1000u) * 255 + 500) / 1000); };
    for (size_t i = 0; i < stored; ++i) {
      const size_t at = 22 + 6 * i;
      palette[i] = PackARGB(level(WordAt(d, at)), level(WordAt(d, at + 2)), level(WordAt(d, at + 4)), 255);
    }
    return palette;
  }
  if (h.Planes == 1) return {White, Black};
  if (h.Planes == 4 || h.Planes == 2) {
    for (size_t i = 0; i < entries; ++i)
      palette[i] = StColor(h.Planes == 4 ? StDesktop16[i] : StDesktop4[i], StColorRule::St7);
    return palette;
  }
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t g = uint8_t(255 - (i * 255 + (entries - 1) / 2) / (entries - 1));
    palette[i] = PackARGB(g, g, g, 255);
  }
  return palette;
}

}  // namespace

bool SniffGemImage(std::span<const uint8_t> head) {
  if (head.size() < 16) return false;
  const unsigned version = WordAt(head, 0);
  const TGemHeader h = HeaderOf(head);
  return (version == 1 || version == 2) && h.HeaderBytes >= 16 && h.Planes >= 1 && h.Planes <= 8 &&
         h.PatternBytes >= 1 && h.PatternBytes <= 8 && h.Width >= 1 && h.Width <= 32767 && h.Height >= 1 &&
         h.Height <= 32767;
}

namespace {

// The true-colour pictures of later GEM versions: a GEM header with 15,
// 16, 24 or 32 planes.
bool TrueColourGem(std::span<const uint8_t> d) {
  if (d.size() < 16) return false;
  ByteArr copy(d.begin(), d.begin() + 16);
  const unsigned planes = WordAt(d, 4);
  if (planes != 15 && planes != 16 && planes != 24 && planes != 32) return false;
  copy[4] = 0, copy[5] = 1;
  return SniffGemImage(copy);
}

}  // namespace

ResultCode ReadGemImage(const std::string& path, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const ByteArr data = f.ReadBytes(int(f.Size()));
  const std::span<const uint8_t> d(data);
  if (TrueColourGem(d)) return ResultSubformat;
  if (!SniffGemImage(d) || int64_t(HeaderOf(d).HeaderBytes) >= f.Size()) {
    // Two ZX Spectrum screens saved as IMG (a gigascreen) have no header:
    // the ZX family's reader takes them by their size.
    if (f.Size() == ZxGigascreenSize) return ReadZxGigascreen(path, f, bmp);
    return ResultCantOpen;
  }
  const TGemHeader h = HeaderOf(d);
  if (BeyondReaderSide(h.Width, h.Height)) return ResultTooLarge;
  const int rowBytes = PlaneBytesFor(h.Width);
  // At best a row is a few solid runs repeated 255 times.
  if (const ResultCode code = CheckPictureData(h.Width, h.Height, int64_t(rowBytes) * h.Planes * h.Height,
                                               f.Size() - h.HeaderBytes, 127 * 255))
    return code;
  const std::vector<uint32_t> palette = GemPalette(d, h);

  bmp.SetSize(h.Width, h.Height);
  size_t pos = size_t(h.HeaderBytes);
  auto atEnd = [&] { return pos >= d.size(); };
  auto next = [&]() -> uint8_t { return pos < d.size() ? d[pos++] : 0; };
  ByteArr row(size_t(rowBytes) * size_t(h.Planes), 0);
  std::vector<uint8_t> indices(size_t(h.Width), 0);
  for (int y = 0; y < h.Height;) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    int repeat = 1;
    for (int p = 0; p < h.Planes; ++p) {
      uint8_t* plane = row.data() + size_t(p) * size_t(rowBytes);
      int done = 0;
      auto put = [&](uint8_t v) {
        if (done < rowBytes) plane[done++] = v;
      };
      while (done < rowBytes && !atEnd()) {
        const uint8_t op = next();
        if (op == 0) {
          const unsigned n = next();
          if (n == 0) {
            // 0, 0, 0xFF, n: the row that follows is used n times.
            const uint8_t tag = next();
            const unsigned count = next();
            if (tag == 0xFF && count > 0) repeat = int(count);
            continue;
          }
          // A pattern run: the next pattern bytes, n times.
          uint8_t pattern[8];
          for (int i = 0; i < h.PatternBytes; ++i) pattern[i] = next();
          for (unsigned k = 0; k < n && done < rowBytes; ++k)
            for (int i = 0; i < h.PatternBytes; ++i) put(pattern[i]);
        } else if (op == 0x80) {
          // A bit string: n bytes as they stand.
          const unsigned n = next();
          for (unsigned i = 0; i < n; ++i) {
            const uint8_t v = next();
            put(v);
          }
        } else {
          // A solid run of set or clear bytes.
          const uint8_t v = (op & 0x80) ? 0xFF : 0x00;
          for (int i = 0; i < (op & 0x7F); ++i) put(v);
        }
      }
    }
    TQFile rowStream = TQFile::FromBytes(row);
    ReadLinePlanarRow(rowStream, h.Planes, rowBytes, h.Width, indices.data());
    for (int k = 0; k < repeat && y < h.Height; ++k, ++y) {
      uint32_t* out = bmp.Row(y);
      for (int x = 0; x < h.Width; ++x) out[x] = PaletteEntry(palette, indices[size_t(x)]);
    }
  }
  return ResultOk;
}

}  // namespace lumeno
