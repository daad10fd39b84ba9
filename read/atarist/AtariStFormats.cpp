#include "read/atarist/AtariStFormats.h"

#include <vector>

#include "core/Unpack.h"
#include "read/atarist/AtariStColor.h"
#include "read/atarist/Bitplanes.h"

namespace lumeno {

namespace {

// The three ST screen modes. A screen is always 32000 bytes.
// Medium resolution fills the same 4:3 screen as low resolution with twice
// the columns: its pixels are twice as tall as wide (AspectY 2).
struct StScreen {
  int Width, Height, Planes;
  int AspectY;
};
constexpr StScreen LowRes{320, 200, 4, 1};
constexpr StScreen MediumRes{640, 200, 2, 2};
constexpr StScreen HighRes{640, 400, 1, 1};
constexpr int ScreenBytes = 32000;

// The monochrome screen shows a clear bit as white: Degas high resolution
// pictures are drawn that way whatever their palette says.
const std::vector<uint32_t> MonoPalette = {0xFFFFFFFFu, 0xFF000000u};

// Degas: a resolution word, 16 colour words, the 32000-byte screen and, in
// the 32066-byte form, 32 bytes of colour animation settings.
ResultCode ReadDegas(TQFile& f, TQBitmap& bmp, const StScreen& screen) {
  if (f.Size() != 32034 && f.Size() != 32066) return ResultCantOpen;
  f.Seek(2);
  std::vector<uint32_t> palette = ReadStPalette(f, 16, StColorRule::St36_25);
  if (screen.Planes == 1) palette = MonoPalette;
  bmp.SetSize(screen.Width, screen.Height);
  bmp.AspectY = screen.AspectY;
  DecodeInterleaved(f, bmp, screen.Width, screen.Height, screen.Planes, palette);
  return ResultOk;
}

// Compressed Degas: the resolution word has its top bit set, 16 colour
// words, then each row PackBits-packed plane by plane (line-planar), and
// usually the 32 bytes of animation settings at the end.
ResultCode ReadDegasPacked(TQFile& f, TQBitmap& bmp, const StScreen& screen, StColorRule rule,
                           bool checkTag) {
  f.Seek(0);
  const uint16_t tag = f.ReadWord();
  if (checkTag && tag != 0x0080) return ResultCantOpen;
  f.Seek(2);
  std::vector<uint32_t> palette = ReadStPalette(f, 16, rule);
  // The packed rows may run up to the very end: files saved without the
  // animation block have no 32 bytes to spare, so the whole rest of the file
  // is the budget. Unpacking stops once the screen is complete, so the
  // animation block, where present, is never taken for picture data.
  TQFile plain(TQFile::MemoryPath, "rw");
  const int64_t rest = f.Size() - f.Position();
  try {
    UnpackPackBits(f, plain, int(rest), 1, ScreenBytes);
  } catch (const StreamError&) {
    // A run cut short by the end of the file: keep the rows unpacked so far;
    // the missing ones read as 0 like any short file.
  }
  plain.Seek(0);
  bmp.SetSize(screen.Width, screen.Height);
  bmp.AspectY = screen.AspectY;
  DecodeLinePlanar(plain, bmp, screen.Width, screen.Height, screen.Planes, palette);
  return ResultOk;
}

// The blend formats hold two screens of 273 rows that the viewer mixes.
struct BlendLayout {
  int Width, Height;  // of the picture
  int Planes, Groups, PaletteWords;
  int64_t Screen1, Screen2;
  bool DoubleRows;  // each screen row covers two picture rows
};
constexpr int BlendRows = 273;
constexpr BlendLayout BlendLow{416, 273, 4, 26, 16, 32, 56816, false};
constexpr BlendLayout BlendMedium{832, 546, 2, 52, 4, 8, 56792, true};

ResultCode ReadBlend(TQFile& f, TQBitmap& bmp, const BlendLayout& layout) {
  f.Seek(0);
  const std::vector<uint32_t> palette = ReadStPalette(f, layout.PaletteWords, StColorRule::Ste16);
  bmp.SetSize(layout.Width, layout.Height);
  std::vector<uint8_t> indices(size_t(layout.Width), 0);
  const int step = layout.DoubleRows ? 2 : 1;

  f.Seek(layout.Screen1);
  for (int r = 0; r < BlendRows; ++r) {
    ReadInterleavedRow(f, layout.Planes, layout.Groups, layout.Width, indices.data());
    for (int x = 0; x < layout.Width; ++x)
      bmp.SetPixel(x, r * step, PaletteEntry(palette, indices[size_t(x)]));
  }
  if (!CurrentReadOptions().BlendInterlaced) {
    // The first screen alone; its rows still cover two picture rows each.
    for (int y = 0; y + 1 < layout.Height && step == 2; y += 2)
      for (int x = 0; x < layout.Width; ++x) bmp.SetPixel(x, y + 1, bmp.GetPixel(x, y));
    return ResultOk;
  }
  f.Seek(layout.Screen2);
  for (int r = 0; r < BlendRows; ++r) {
    ReadInterleavedRow(f, layout.Planes, layout.Groups, layout.Width, indices.data());
    const int y = r * step;
    for (int x = 0; x < layout.Width; ++x) {
      const uint32_t mixed = AverageARGB(PaletteEntry(palette, indices[size_t(x)]), bmp.GetPixel(x, y));
      for (int k = 0; k < step; ++k) bmp.SetPixel(x, y + k, mixed);
    }
  }
  return ResultOk;
}

}  // namespace

ResultCode ReadDegasLow(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDegas(f, bmp, LowRes);
}
ResultCode ReadDegasMedium(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDegas(f, bmp, MediumRes);
}
ResultCode ReadDegasHigh(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDegas(f, bmp, HighRes);
}

ResultCode ReadDegasPackedLow(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDegasPacked(f, bmp, LowRes, StColorRule::St36, true);
}
ResultCode ReadDegasPackedMedium(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDegasPacked(f, bmp, MediumRes, StColorRule::St36, false);
}
ResultCode ReadDegasPackedHigh(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDegasPacked(f, bmp, HighRes, StColorRule::St36_25, false);
}

// NEOchrome: a flag word (0), a resolution word, 16 colour words, a file
// name, colour animation settings, reserved bytes up to offset 128, then the
// screen. Only low-resolution pictures are decoded.
ResultCode ReadNeo(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const uint16_t flag = f.ReadWordBE();
  const uint16_t resolution = f.ReadWordBE();
  if (f.Size() != 32128 || flag != 0 || resolution > 2) return ResultCantOpen;
  const std::vector<uint32_t> palette = ReadStPalette(f, 16, StColorRule::St36_25);
  if (resolution != 0) return ResultSubformat;
  f.Seek(128);
  bmp.SetSize(LowRes.Width, LowRes.Height);
  DecodeInterleaved(f, bmp, LowRes.Width, LowRes.Height, LowRes.Planes, palette);
  return ResultOk;
}

// PS1: a count n and the index words 0 .. n-1, then pictures of 32 bytes of
// palette and a 32000-byte low-resolution screen each. The first is shown.
ResultCode ReadPs1(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const int count = f.ReadWord();
  for (int k = 0; k < count; ++k)
    if (f.ReadWord() != k) return ResultCantOpen;
  f.Seek(2 + 2 * int64_t(count));
  const std::vector<uint32_t> palette = ReadStPalette(f, 16, StColorRule::St36);
  bmp.SetSize(LowRes.Width, LowRes.Height);
  DecodeInterleaved(f, bmp, LowRes.Width, LowRes.Height, LowRes.Planes, palette);
  return ResultOk;
}

ResultCode ReadBlendLow(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadBlend(f, bmp, BlendLow);
}

ResultCode ReadBlendMedium(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (f.Size() != 113576 && f.Size() != 113600) return ResultCantOpen;
  return ReadBlend(f, bmp, BlendMedium);
}

}  // namespace lumeno
