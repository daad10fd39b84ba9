// DR Halo CUT pictures. A file of exactly 1188 bytes is a 96 x 99 monochrome
// picture (12 bytes a row, leftmost pixel in the top bit, 1 white). Any other
// file is a palette picture: width, height and a reserved zero word, then
// per row a byte count and runs. A run byte with the top bit set is followed
// by one palette index repeated (byte - 128) times; otherwise it is followed
// by that many literal indices.
//
// The colours live in the ".pal" file beside the picture: "AH" at 0, the
// colour count minus one at 12 and 6-byte entries (red, green, blue as
// little-endian words, the low byte used) from 40. The palette file is
// written in 512-byte blocks and no entry crosses a block end.
#include <algorithm>
#include <array>
#include <optional>

#include "read/raster/RasterFormats.h"
#include "read/shared/Companion.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

constexpr int64_t MonochromeSize = 1188;
constexpr int MonochromeWidth = 96, MonochromeHeight = 99;

using Palette = std::array<uint32_t, 256>;

// After an entry that ends more than this far into its block the next entry
// starts at the following block.
constexpr int64_t PaletteBlock = 512, PaletteBlockUse = 506;
constexpr int64_t PaletteEntriesAt = 40, PaletteEntrySize = 6;

// Entries the palette file does not define stay 0 (transparent black); a
// file that is not a Halo palette defines none. Without a palette file the
// indices show as grays.
Palette LoadCutPalette(const std::string& path) {
  Palette palette{};
  std::optional<TQFile> file = OpenCompanion(path, "pal");
  if (!file) {
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = PackARGB(i, i, i, 255);
    return palette;
  }
  if (file->ReadString(2) != "AH") return palette;
  file->Seek(12);
  const int entries = std::min(file->ReadWord() + 1, 256);
  int64_t at = PaletteEntriesAt;
  for (int i = 0; i < entries; ++i) {
    file->Seek(at);
    const int red = file->ReadWord() & 0xFF, green = file->ReadWord() & 0xFF, blue = file->ReadWord() & 0xFF;
    palette[size_t(i)] = PackARGB(red, green, blue, 255);
    const int64_t block = at / PaletteBlock * PaletteBlock;
    at += PaletteEntrySize;
    if (at - block > PaletteBlockUse) at = block + PaletteBlock;
  }
  return palette;
}

ResultCode ReadCutMonochrome(const std::string&, TQFile& f, TQBitmap& bmp) {
  bmp.SetSize(MonochromeWidth, MonochromeHeight);
  f.Seek(0);
  for (int y = 0; y < MonochromeHeight; ++y)
    for (int b = 0; b < MonochromeWidth / 8; ++b) {
      const uint8_t bits = f.ReadByte();
      for (int i = 0; i < 8; ++i) {
        const int v = (bits >> (7 - i)) & 1 ? 255 : 0;
        bmp.SetColor(b * 8 + i, y, v, v, v, 255);
      }
    }
  return ResultOk;
}

}  // namespace

ResultCode ReadCutPalette(const std::string& path, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const int width = f.ReadWord(), height = f.ReadWord(), reserved = f.ReadWord();
  if (reserved != 0) return ResultCantOpen;
  if (BeyondReaderSide(width, height)) return ResultTooLarge;
  if (width < 1 || height < 1) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height)) return code;

  const Palette palette = LoadCutPalette(path);
  bmp.SetSize(width, height);
  // Rows are read one after another; runs reaching past the width are
  // dropped, and a row whose data ends early keeps the rest transparent.
  for (int y = 0; y < height; ++y) {
    const int packed = f.ReadWord();
    int used = 0, x = 0;
    while (used < packed) {
      const int b = f.ReadByte();
      if (b & 0x80) {
        const uint32_t colour = palette[f.ReadByte()];
        for (int i = 0; i < b - 128; ++i) bmp.SetPixel(x++, y, colour);
        used += 2;
      } else {
        for (int i = 0; i < b; ++i) bmp.SetPixel(x++, y, palette[f.ReadByte()]);
        used += b + 1;
      }
    }
  }
  return ResultOk;
}

namespace {

bool MonochromeSized(TQFile& f) { return f.Size() == MonochromeSize; }
bool AnySize(TQFile&) { return true; }

constexpr ReadVariant CutVariants[] = {
    {"Monochrome CUT picture 96 x 99 (CUT, 1188 bytes)", MonochromeSized, ReadCutMonochrome},
    {"Dr. Halo CUT picture (palette from .pal)", AnySize, ReadCutPalette},
};

}  // namespace

ResultCode ReadCut(const std::string& path, TQFile& f, TQBitmap& bmp) {
  for (const ReadVariant& v : CutVariants)
    if (v.Picks(f)) return v.Reader(path, f, bmp);
  return ResultCantOpen;
}

std::span<const ReadVariant> CutPictureVariants() { return CutVariants; }

}  // namespace lumeno
