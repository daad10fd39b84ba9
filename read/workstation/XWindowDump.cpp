// The X window dump: big-endian 32-bit header values, the window's name up
// to the header size the file declares, a colour map of 12-byte entries
// (pixel value, 16-bit red, green and blue, flags, pad), then the pixel rows,
// bytes-per-line apart.
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/ImageBuffer.h"
#include "read/shared/ChannelMask.h"
#include "read/workstation/WorkstationFormats.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

constexpr int ColourEntryBytes = 12;
constexpr uint32_t ZPixmap = 2;
constexpr uint32_t MsbFirst = 1;

struct DumpHeader {
  int64_t HeaderSize = 0;
  uint32_t Format = ZPixmap;
  int64_t Width = 0, Height = 0;
  uint32_t ByteOrder = MsbFirst;
  int BitsPerPixel = 0;
  int64_t BytesPerLine = 0;
  uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
  int64_t Colours = 0;  // entries of the colour map stored in the file
};

// Version 6 (X10): display type, display planes, pixmap format, width,
// height, then six 16-bit window values. No colour map is read from it.
DumpHeader ReadVersion6(TQFile& f, int64_t headerSize) {
  DumpHeader h;
  h.HeaderSize = headerSize;
  f.ReadDWordBE();  // display type
  h.BitsPerPixel = int(std::min<uint32_t>(f.ReadDWordBE(), 4)) * 8;
  f.ReadDWordBE();  // pixmap format: the X10 values differ, rows are taken as pixels
  h.Width = f.ReadDWordBE();
  h.Height = f.ReadDWordBE();
  for (int i = 0; i < 6; ++i) f.ReadWordBE();
  h.BytesPerLine = h.Width * (h.BitsPerPixel / 8);
  return h;
}

DumpHeader ReadVersion7(TQFile& f, int64_t headerSize) {
  DumpHeader h;
  h.HeaderSize = headerSize;
  h.Format = f.ReadDWordBE();
  f.ReadDWordBE();  // depth
  h.Width = f.ReadDWordBE();
  h.Height = f.ReadDWordBE();
  f.ReadDWordBE();  // x offset
  h.ByteOrder = f.ReadDWordBE();
  f.ReadDWordBE();  // bitmap unit
  f.ReadDWordBE();  // bitmap bit order
  f.ReadDWordBE();  // bitmap pad
  h.BitsPerPixel = int(std::min<uint32_t>(f.ReadDWordBE(), 64));
  h.BytesPerLine = f.ReadDWordBE();
  f.ReadDWordBE();  // visual class
  h.RedMask = f.ReadDWordBE();
  h.GreenMask = f.ReadDWordBE();
  h.BlueMask = f.ReadDWordBE();
  f.ReadDWordBE();  // bits per colour
  f.ReadDWordBE();  // entries of the visual's colour map, not those stored here
  h.Colours = f.ReadDWordBE();
  for (int i = 0; i < 5; ++i) f.ReadDWordBE();  // window width, height, x, y, border
  return h;
}

// A 16-bit colour component to 8 bits, rounded.
int Scale16(uint32_t v) { return int((v * 255 + 32767) / 65535); }

// The colour map by pixel value, for pictures of up to 8 bits; without a
// map the values are gray levels.
std::array<uint32_t, 256> ColourTable(TQFile& f, const DumpHeader& h) {
  std::array<uint32_t, 256> table;
  const int maxValue = (1 << h.BitsPerPixel) - 1;
  for (int v = 0; v < 256; ++v) {
    const int level = std::min(v, maxValue) * 255 / maxValue;
    table[size_t(v)] = PackARGB(level, level, level, 255);
  }
  if (h.Colours == 0) return table;
  table.fill(PackARGB(0, 0, 0, 255));
  const int64_t entries = std::min(h.Colours, f.Remaining() / ColourEntryBytes);
  for (int64_t i = 0; i < entries; ++i) {
    const uint32_t pixel = f.ReadDWordBE();
    const int r = Scale16(f.ReadWordBE()), g = Scale16(f.ReadWordBE()), b = Scale16(f.ReadWordBE());
    f.ReadWordBE();  // flags, pad
    if (pixel < 256) table[pixel] = PackARGB(r, g, b, 255);
  }
  return table;
}

}  // namespace

// Pixels of 4 and 8 bits go through the colour map; pixels of 16, 24 and 32
// bits are split by the red, green and blue masks, their bytes in the
// dump's byte order.
ResultCode ReadXWindowDump(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const int64_t headerSize = f.ReadDWordBE();
  const uint32_t version = f.ReadDWordBE();
  if (version != 6 && version != 7) return ResultCantOpen;
  DumpHeader h = version == 6 ? ReadVersion6(f, headerSize) : ReadVersion7(f, headerSize);

  const int bpp = h.BitsPerPixel;
  if (bpp == 1) return ResultSubformat;
  if (BeyondReaderSide(h.Width, h.Height)) return ResultTooLarge;
  // Bit planes one after another (the XY formats) and unusual pixel sizes
  // are not read.
  if (h.Format != ZPixmap || (bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
    return ResultSubformat;

  // The window's name lies between the fixed values and the declared size.
  const int64_t mapAt = std::max(h.HeaderSize, f.Position());
  f.Seek(mapAt);
  std::array<uint32_t, 256> table{};
  if (bpp <= 8) table = ColourTable(f, h);
  const int64_t pixelsAt = mapAt + std::min(h.Colours, f.Size()) * ColourEntryBytes;
  const int64_t rowBytes = (h.Width * bpp + 7) / 8;
  const int64_t stride = std::max(h.BytesPerLine, int64_t(0));
  const int64_t needBytes = h.Height > 0 ? stride * (h.Height - 1) + rowBytes : 0;
  if (const ResultCode code = CheckHeaderPicture(h.Width, h.Height, needBytes, f.Size() - pixelsAt);
      code != ResultOk)
    return code;

  if (h.RedMask == 0 && h.GreenMask == 0 && h.BlueMask == 0) {
    h.RedMask = bpp == 16 ? 0xF800 : 0xFF0000;
    h.GreenMask = bpp == 16 ? 0x07E0 : 0xFF00;
    h.BlueMask = bpp == 16 ? 0x001F : 0xFF;
  }
  const ChannelMask red(h.RedMask), green(h.GreenMask), blue(h.BlueMask);
  const bool msbFirst = h.ByteOrder == MsbFirst;
  const int unit = bpp / 8;

  bmp.SetSize(int(h.Width), int(h.Height));
  for (int y = 0; y < int(h.Height); ++y) {
    f.Seek(pixelsAt + y * stride);
    const ByteArr row = f.ReadBytes(int(rowBytes));
    for (int x = 0; x < int(h.Width); ++x) {
      uint32_t pixel;
      if (bpp == 4) {
        const bool high = (x % 2 == 0) == msbFirst;
        pixel = table[GetBits(row[size_t(x / 2)], high ? 4 : 0, 4)];
      } else if (bpp == 8) {
        pixel = table[row[size_t(x)]];
      } else {
        const uint8_t* p = row.data() + size_t(x) * size_t(unit);
        uint32_t v = 0;
        for (int i = 0; i < unit; ++i) v |= uint32_t(p[i]) << (8 * (msbFirst ? unit - 1 - i : i));
        pixel = PackARGB(red(v), green(v), blue(v), 255);
      }
      bmp.SetPixel(x, y, pixel);
    }
  }
  return ResultOk;
}

}  // namespace lumeno
