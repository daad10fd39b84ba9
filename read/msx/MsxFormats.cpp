#include "read/msx/MsxFormats.h"

#include <algorithm>
#include <array>
#include <optional>

#include "read/msx/MsxPalette.h"
#include "read/shared/Companion.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

// The binary-save header: 0xFE and the start address 0 read as one word.
constexpr uint16_t BinarySaveId = 254;
// Video RAM address 0 in a binary-save file.
constexpr int64_t VramStart = 7;
// Where the palette table sits in the video RAM of each screen mode.
constexpr int64_t PaletteOfScreens5And6 = VramStart + 30336;
constexpr int64_t PaletteOfScreens7To12 = VramStart + 64128;

// What tells a file of the row apart, and where its pixels start.
enum class Header : uint8_t {
  BinarySave,  // 7 bytes, first word 254; pixels from offset 7
  SizeExact,   // width and height words; the file holds exactly the rows
  SizeAtLeast5,  // width and height words; any file of 5 bytes or more
};

struct ScreenLayout {
  MsxScreen Screen;
  Header Check;
  int Width, Rows;  // 0: taken from the width/height header
  int Bits;         // per pixel: 4 (high nibble left) or 2 (bits 7-6 left)
  bool DoubleRows;  // each stored row fills two picture rows
  // The palette: at PaletteOffset of the picture file, or, when PaletteExt
  // is set, at offset 0 of that companion file. Entries either one lacks
  // come from Fallback.
  int64_t PaletteOffset;
  const char* PaletteExt;
  const MsxPalette* Fallback;
  // The second page of an interlaced picture, a binary-save file of the same
  // screen: its palette (at PaletteOffset) and rows go to the odd rows.
  const char* PageExt;
};

// The 2-bit pictures without their palette file: white paper, black ink.
constexpr MsxPalette WhiteAndBlack = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                      0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                      0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                      0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};

using S = MsxScreen;
using H = Header;

// clang-format off
constexpr std::array<ScreenLayout, size_t(MsxScreen::Count)> Layouts = {{
  // screen  header           width rows bits double  palette                                 page
  {S::SC5, H::BinarySave,    256, 212, 4, false,   PaletteOfScreens5And6, nullptr, &MsxDefaultPalette, nullptr},
  {S::SR5, H::BinarySave,    256, 212, 4, false,   0,                     "pl5",   &MsxDefaultPalette, nullptr},
  {S::GL5, H::SizeExact,     0,   0,   4, false,   0,                     "pl5",   &MsxDefaultPalette, nullptr},
  {S::SC6, H::BinarySave,    512, 212, 2, true,    PaletteOfScreens5And6, nullptr, &MsxDefaultPalette, "S16"},
  {S::GL6, H::SizeAtLeast5,  0,   0,   2, true,    0,                     "PL6",   &WhiteAndBlack,     nullptr},
  {S::SC7, H::BinarySave,    512, 212, 4, true,    PaletteOfScreens7To12, nullptr, &MsxDefaultPalette, "S17"},
}};
// clang-format on

static_assert(RowsFollowTheEnum(Layouts, &decltype(Layouts)::value_type::Screen),
              "one layout per MsxScreen, in its order");

// Rows of packed palette indices from offset, rowBytes bytes each. Stored row
// r is drawn at picture rows firstRow + step * r onwards, copies of them.
// Pixels beyond the stored bytes of a row take index 0.
struct RowPlacement {
  int FirstRow, Step, Copies;
};

void DrawPackedRows(TQFile& f, int64_t offset, int width, int rows, int bits, const MsxPalette& palette,
                    RowPlacement place, TQBitmap& bmp) {
  const int perByte = 8 / bits;
  const int rowBytes = width / perByte;
  const int mask = (1 << bits) - 1;
  f.Seek(offset);
  for (int r = 0; r < rows; ++r) {
    const ByteArr row = f.ReadBytes(rowBytes);
    const int y = place.FirstRow + place.Step * r;
    for (int x = 0; x < width; ++x) {
      const int at = x / perByte;
      const int index = at < rowBytes ? (row[size_t(at)] >> (bits * (perByte - 1 - x % perByte))) & mask : 0;
      for (int k = 0; k < place.Copies; ++k) bmp.SetPixel(x, y + k, palette[size_t(index)]);
    }
  }
}

bool HasBinarySaveId(TQFile& f) {
  f.Seek(0);
  return f.ReadWord() == BinarySaveId;
}

bool HasIdByte(TQFile& f) {
  f.Seek(0);
  return f.ReadByte() == 0xFE;
}

// Screens 10, 11 and 12 store colour as YJK: four pixels share 4 bytes, each
// byte's top bits the pixel's brightness Y, the low 3 bits of the four bytes
// together the two colour differences K (bytes 0, 1) and J (bytes 2, 3).
int SignedSix(int v) { return v >= 32 ? v - 64 : v; }

// n / 4 rounded to nearest, ties to even.
int QuarterRoundedEven(int n) {
  int q = n >= 0 ? n / 4 : -((-n + 3) / 4);  // floor
  const int rest = n - 4 * q;                // 0..3
  if (rest > 2 || (rest == 2 && (q & 1) != 0)) ++q;
  return q;
}

int FiveBitsTo8(int v) { return std::clamp(v, 0, 31) * 8; }

uint32_t YjkColor(int y, int j, int k) {
  // blue = 1.25 Y - J / 2 - K / 4
  return PackARGB(FiveBitsTo8(y + j), FiveBitsTo8(y + k), FiveBitsTo8(QuarterRoundedEven(5 * y - 2 * j - k)), 255);
}

// palette null: screen 12, Y in bits 3-7. Otherwise screens 10/11: a byte with
// bit 3 set is the palette colour of its top nibble, else Y is twice the top
// nibble.
void DrawYjk(TQFile& f, const MsxPalette* palette, TQBitmap& bmp) {
  bmp.SetSize(256, 212);
  f.Seek(VramStart);
  for (int y = 0; y < 212; ++y)
    for (int x = 0; x < 256; x += 4) {
      uint8_t b[4];
      for (uint8_t& v : b) v = f.ReadByte();
      const int k = SignedSix((b[0] & 7) + 8 * (b[1] & 7));
      const int j = SignedSix((b[2] & 7) + 8 * (b[3] & 7));
      for (int i = 0; i < 4; ++i) {
        uint32_t colour;
        if (!palette)
          colour = YjkColor(b[i] >> 3, j, k);
        else if (b[i] & 8)
          colour = (*palette)[b[i] >> 4];
        else
          colour = YjkColor(2 * (b[i] >> 4), j, k);
        bmp.SetPixel(x + i, y, colour);
      }
    }
}

}  // namespace

ResultCode ReadMsxScreenFormat(MsxScreen screen, const std::string& path, TQFile& f, TQBitmap& bmp) {
  if (size_t(screen) >= Layouts.size()) return ResultUnsupported;
  const ScreenLayout& layout = Layouts[size_t(screen)];
  const int perByte = 8 / layout.Bits;

  int width = layout.Width, rows = layout.Rows;
  int64_t pixels = VramStart;
  f.Seek(0);
  if (layout.Check == Header::BinarySave) {
    if (f.ReadWord() != BinarySaveId) return ResultCantOpen;
  } else {
    width = f.ReadWord();
    rows = f.ReadWord();
    pixels = 4;
    if (layout.Check == Header::SizeExact && f.Size() != int64_t(width / perByte) * rows + 4)
      return ResultCantOpen;
    if (layout.Check == Header::SizeAtLeast5 && f.Size() < 5) return ResultCantOpen;
    // Nothing to show.
    if (width < 1 || rows < 1) return ResultCantOpen;
  }
  const int height = layout.DoubleRows ? 2 * rows : rows;
  if (BeyondReaderSide(width, height)) return ResultTooLarge;

  MsxPalette palette = *layout.Fallback;
  if (layout.PaletteExt) {
    if (std::optional<TQFile> file = OpenCompanion(path, layout.PaletteExt))
      palette = ReadMsxPalette(*file, 0, *layout.Fallback);
  } else {
    palette = ReadMsxPalette(f, layout.PaletteOffset, *layout.Fallback);
  }

  bmp.SetSize(width, height);
  const int copies = layout.DoubleRows ? 2 : 1;
  DrawPackedRows(f, pixels, width, rows, layout.Bits, palette, {0, copies, copies}, bmp);

  if (layout.PageExt) {
    // The second page of an interlaced picture: the odd rows, in its own
    // palette. Its header is not checked.
    if (std::optional<TQFile> page = OpenCompanion(path, layout.PageExt)) {
      const MsxPalette second = ReadMsxPalette(*page, layout.PaletteOffset, palette);
      DrawPackedRows(*page, VramStart, width, rows, layout.Bits, second, {1, 2, 1}, bmp);
    }
  }
  return ResultOk;
}

// Screen 2: a pattern table of 768 character cells of 8 bytes (one bit a
// pixel, leftmost pixel in the top bit) at address 0 and a colour table of
// the same shape at address 8192, one byte per cell row: foreground in the
// high nibble, background in the low one. The name table at 6144 says which
// of its third's 256 patterns each cell of the screen shows, as the video
// chip reads it; drawing programs leave it in reading order, games often
// do not. A file that ends before the name table, or whose table was never
// written (all zeros), is shown in reading order.
ResultCode ReadMsxScreen2(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!HasBinarySaveId(f)) return ResultCantOpen;
  constexpr int NameTable = 6144, Cells = 768;
  f.Seek(VramStart);
  const ByteArr patterns = f.ReadBytes(6144);
  f.Seek(VramStart + 8192);
  const ByteArr colours = f.ReadBytes(6144);
  ByteArr names;
  if (f.Size() >= VramStart + NameTable + Cells) {
    f.Seek(VramStart + NameTable);
    names = f.ReadBytes(Cells);
  }
  if (std::all_of(names.begin(), names.end(), [](uint8_t n) { return n == 0; })) {
    names.resize(Cells);
    for (int cell = 0; cell < Cells; ++cell) names[size_t(cell)] = uint8_t(cell);
  }
  bmp.SetSize(256, 192);
  for (int cell = 0; cell < Cells; ++cell) {
    const int left = (cell % 32) * 8, top = (cell / 32) * 8;
    const int pattern = (cell / 256) * 256 + names[size_t(cell)];
    for (int line = 0; line < 8; ++line) {
      const size_t at = size_t(pattern) * 8 + size_t(line);
      const uint32_t ink = MsxScreen2Palette[colours[at] >> 4];
      const uint32_t paper = MsxScreen2Palette[colours[at] & 15];
      for (int bit = 0; bit < 8; ++bit)
        bmp.SetPixel(left + bit, top + line, (patterns[at] >> (7 - bit)) & 1 ? ink : paper);
    }
  }
  return ResultOk;
}

// Screen 3: 64 x 48 blocks of one colour each, two blocks a byte. The bytes
// run in 6 bands of 32 columns of 8 lines, lines innermost.
ResultCode ReadMsxScreen3(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!HasBinarySaveId(f)) return ResultCantOpen;
  bmp.SetSize(64, 48);
  f.Seek(VramStart);
  for (int band = 0; band < 6; ++band)
    for (int column = 0; column < 32; ++column)
      for (int line = 0; line < 8; ++line) {
        const uint8_t b = f.ReadByte();
        bmp.SetPixel(2 * column, 8 * band + line, MsxDefaultPalette[b >> 4]);
        bmp.SetPixel(2 * column + 1, 8 * band + line, MsxDefaultPalette[b & 15]);
      }
  return ResultOk;
}

// Screen 8: one byte a pixel, fixed colours: green in bits 5-7, red in bits
// 2-4 (3 bits each), blue in bits 0-1 standing for the 3-bit levels 0, 2, 4
// and 7.
ResultCode ReadMsxScreen8(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (f.Size() < VramStart + 256 * 212 || !HasIdByte(f)) return ResultCantOpen;
  static constexpr int BlueLevel[4] = {0, 2, 4, 7};
  bmp.SetSize(256, 212);
  f.Seek(VramStart);
  for (int y = 0; y < 212; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t b = f.ReadByte();
      bmp.SetPixel(x, y, PackARGB(((b >> 2) & 7) * 36, (b >> 5) * 36, BlueLevel[b & 3] * 36, 255));
    }
  return ResultOk;
}

ResultCode ReadMsxScreen12(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!HasIdByte(f)) return ResultCantOpen;
  DrawYjk(f, nullptr, bmp);
  return ResultOk;
}

ResultCode ReadMsxScreen10(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!HasIdByte(f)) return ResultCantOpen;
  const MsxPalette palette = ReadMsxPalette(f, PaletteOfScreens7To12, MsxDefaultPalette);
  DrawYjk(f, &palette, bmp);
  return ResultOk;
}

// A palette file holds 8 palettes of 16 entries (a trailing byte may
// follow). They are shown as 8 rows of 16 squares of 20 x 20 pixels under a
// black grid whose lines cover each square's first row and column.
ResultCode ReadMsxPaletteSwatches(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (f.Size() != 256 && f.Size() != 257) return ResultCantOpen;
  constexpr int Side = 20, Columns = 16, Rows = 8;
  bmp.SetSize(Columns * Side + 1, Rows * Side + 1);
  f.Seek(0);
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < Columns; ++j) {
      const uint8_t first = f.ReadByte();
      const uint8_t second = f.ReadByte();
      const uint32_t colour = MsxColor(first, second);
      for (int x = 0; x < Side; ++x)
        for (int y = 0; y < Side; ++y) bmp.SetPixel(Side * j + x, Side * i + y, colour);
    }
  const uint32_t black = PackARGB(0, 0, 0, 255);
  for (int y = 0; y < bmp.Height; y += Side)
    for (int x = 0; x < bmp.Width; ++x) bmp.SetPixel(x, y, black);
  for (int x = 0; x < bmp.Width; x += Side)
    for (int y = 0; y < bmp.Height; ++y) bmp.SetPixel(x, y, black);
  return ResultOk;
}

}  // namespace lumeno
