#include "read/eightbit/EightBitFormats.h"

#include <algorithm>
#include <array>

#include "core/Common.h"

namespace lumeno {

uint32_t SamColor(uint8_t value) {
  auto bit = [&](int n) { return int(GetBits(value, n, 1)); };
  const int bright = 36 * bit(3);
  return PackARGB(73 * bit(1) + 146 * bit(5) + bright, 73 * bit(2) + 146 * bit(6) + bright,
                  73 * bit(0) + 146 * bit(4) + bright, 255);
}

// The SAM Coupé's mode 4: 256 x 192 pixels of 4 bits, high nibble left, 128
// bytes a row, then the 16 palette registers.
ResultCode ReadSamMode4(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  constexpr int Width = 256, Height = 192, RowBytes = Width / 2;
  constexpr int64_t Registers = int64_t(RowBytes) * Height;
  if (f.Size() != 24617) return ResultCantOpen;

  std::array<uint32_t, 16> colors{};
  f.Seek(Registers);
  for (uint32_t& c : colors) c = SamColor(f.ReadByte());

  bmp.SetSize(Width, Height);
  f.Seek(0);
  for (int y = 0; y < Height; ++y) {
    const ByteArr row = f.ReadBytes(RowBytes);
    for (int x = 0; x < Width; ++x)
      bmp.SetPixel(x, y, colors[GetBits(row[size_t(x / 2)], x % 2 == 0 ? 4 : 0, 4)]);
  }
  return ResultOk;
}

namespace {

// A 5-bit colour field to 8 bits: 0 to 24 spread over 0 to 255; the fields
// above 24 have no level of their own and show full intensity.
uint8_t SxgLevel(uint32_t v) { return uint8_t(v >= 24 ? 255 : v * 255 / 24); }

// An SXG palette word: blue in bits 0-4, green 5-9, red 10-14. With bit 15
// set the fields are shifted to 8 bits, otherwise they go through the level
// table.
uint32_t SxgColor(uint16_t word) {
  const uint32_t blue = GetBits(word, 0, 5), green = GetBits(word, 5, 5), red = GetBits(word, 10, 5);
  if (word & 0x8000) return PackARGB(int(red << 3), int(green << 3), int(blue << 3), 255);
  return PackARGB(SxgLevel(red), SxgLevel(green), SxgLevel(blue), 255);
}

}  // namespace

// SXG: byte 127 and "SXG", the mode at 7, then width, height and two
// self-relative positions: the palette at 12 + 2 + a, the pixels at
// 14 + 2 + b. Mode 1 packs two 4-bit indices a byte, every other mode stores
// one index byte a pixel.
ResultCode ReadSxgPicture(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadString(4) != "\x7FSXG") return ResultCantOpen;
  f.Seek(7);
  const int mode = f.ReadByte();
  const int width = f.ReadWord();
  const int height = f.ReadWord();
  const int64_t palettePos = int64_t(f.ReadWord()) + 14;
  const int64_t pixelPos = int64_t(f.ReadWord()) + 16;
  if (width < 1 || height < 1) return ResultCantOpen;

  const int64_t rowBytes = mode == 1 ? (width + 1) / 2 : width;
  if (const ResultCode code =
          CheckPictureData(width, height, rowBytes * height, f.Size() - pixelPos);
      code != ResultOk)
    return code;

  // The palette fills the space up to the pixels; indices have 8 bits, so
  // entries past 256 are never shown. Indices without an entry show black.
  std::array<uint32_t, 256> colors;
  colors.fill(PackARGB(0, 0, 0, 255));
  const int64_t entries = std::clamp<int64_t>((pixelPos - palettePos) / 2, 0, 256);
  f.Seek(palettePos);
  for (int64_t i = 0; i < entries; ++i) colors[size_t(i)] = SxgColor(f.ReadWord());

  bmp.SetSize(width, height);
  f.Seek(pixelPos);
  for (int y = 0; y < height; ++y) {
    const ByteArr row = f.ReadBytes(int(rowBytes));
    for (int x = 0; x < width; ++x) {
      const uint8_t index =
          mode == 1 ? uint8_t(GetBits(row[size_t(x / 2)], x % 2 == 0 ? 4 : 0, 4)) : row[size_t(x)];
      bmp.SetPixel(x, y, colors[index]);
    }
  }
  return ResultOk;
}

// PAL: a 40-byte header ("AH", 10 at offset 6, the last entry's number at
// 12), then entries of red, green and blue as the high bytes of 16-bit
// components. The file is made of 512-byte records and an entry never
// straddles two: one that would not fit starts the next record. Shown as up
// to 16 x 16 squares of 20 pixels in a black grid; there are 256 squares, so
// entries after the 256th are not shown.
ResultCode ReadPaletteSwatches(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  constexpr int Square = 20, Side = 16 * Square + 1;
  constexpr int64_t Record = 512, EntryBytes = 6;
  f.Seek(0);
  const ByteArr header = f.ReadBytes(40);
  if (header[0] != 'A' || header[1] != 'H' || header[6] != 10) return ResultCantOpen;
  const int entries = std::min(header[12] + 256 * header[13] + 1, 256);

  bmp.SetSize(Side, Side);
  int64_t pos = 40;
  for (int e = 0; e < entries; ++e) {
    f.Seek(pos);
    const ByteArr entry = f.ReadBytes(int(EntryBytes));
    const uint32_t color = PackARGB(entry[0], entry[2], entry[4], 255);
    for (int dy = 0; dy < Square; ++dy)
      for (int dx = 0; dx < Square; ++dx)
        bmp.SetPixel((e % 16) * Square + dx, (e / 16) * Square + dy, color);
    pos += EntryBytes;
    if (pos % Record > Record - EntryBytes) pos += Record - pos % Record;
  }

  const uint32_t black = PackARGB(0, 0, 0, 255);
  for (int line = 0; line < Side; line += Square)
    for (int i = 0; i < Side; ++i) {
      bmp.SetPixel(i, line, black);
      bmp.SetPixel(line, i, black);
    }
  return ResultOk;
}

}  // namespace lumeno
