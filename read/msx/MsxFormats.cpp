#include "read/msx/MsxFormats.h"

#include <algorithm>
#include <array>
#include <optional>

#include "read/msx/MsxPalette.h"
#include "read/shared/Companion.h"
#include "read/shared/Checks.h"
#include "read/ReadOptions.h"

namespace lumeno {

namespace {

// The binary-save header: 0xFE and the start address 0 read as one word.
constexpr uint16_t BinarySaveId = 254;
// Video RAM address 0 in a binary-save file.
constexpr int64_t VramStart = 7;
// Where the palette table sits in the video RAM of each screen mode.
constexpr int64_t PaletteOfScreens5And6 = VramStart + 30336;
constexpr int64_t PaletteOfScreens7To12 = VramStart + 64128;
constexpr int64_t PaletteOfScreen4 = VramStart + 0x1B80;
// Screen 4's tables end at address 0x37FF; a save must reach it.
constexpr int Screen4End = 0x37FF;

// What tells a file of the row apart, and where its pixels start.
enum class Header : uint8_t {
  BinarySave,  // 7 bytes, first word 254; pixels from offset 7
  SizeExact,   // width and height words; the file holds exactly the rows
  SizeAtLeast5,  // width and height words; any file of 5 bytes or more
  SizeAtLeast,   // width and height words; the file holds at least the pixels
};

// The second page of an interlaced picture, a binary-save file of the same
// screen beside the picture, holding the odd rows.
enum class Page : uint8_t {
  None,
  // Taken as it is, and its palette (at PaletteOffset) colours its rows:
  // the pages of screens 6 and 7, read so since they were first read.
  OwnPalette,
  // Taken only when it holds exactly the rows of the picture; the picture's
  // palette colours both pages. The 256-pixel screens become 256 x 2h, each
  // pixel twice as wide as tall.
  Checked,
};

struct ScreenLayout {
  MsxScreen Screen;
  Header Check;
  int Width, Rows;  // 0: taken from the width/height header
  int Bits;         // per pixel: 4 (high nibble left) or 2 (bits 7-6 left)
  bool DoubleRows;  // each stored row fills two picture rows
  // The rows follow one another without padding: pixel (x, y) is the
  // (y * width + x)th of the stream, whatever the width.
  bool Continuous;
  // The number of rows comes from the end address of the binary-save header
  // (a screen saved in part), at most Rows.
  bool RowsFromHeader;
  // The palette: at PaletteOffset of the picture file, or, when PaletteExt
  // is set, at offset 0 of that companion file. Entries either one lacks
  // come from Fallback.
  int64_t PaletteOffset;
  const char* PaletteExt;
  const MsxPalette* Fallback;
  Page Second;
  const char* PageExt;
};

// The 2-bit pictures without their palette file: white paper, black ink.
constexpr MsxPalette WhiteAndBlack = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                      0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                      0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                      0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};

using S = MsxScreen;
using H = Header;

using P = Page;

// clang-format off
constexpr std::array<ScreenLayout, size_t(MsxScreen::Count)> Layouts = {{
  // screen  header           width rows bits double continuous rows-from-header  palette                                    page
  {S::SC5, H::BinarySave,    256, 212, 4, false, false, true,  PaletteOfScreens5And6, nullptr, &MsxDefaultPalette,  P::Checked,    "S15"},
  {S::SR5, H::BinarySave,    256, 212, 4, false, false, true,  0,                     "pl5",   &MsxDefaultPalette,  P::None,       nullptr},
  {S::GL5, H::SizeExact,     0,   0,   4, false, false, false, 0,                     "pl5",   &MsxDefaultPalette,  P::None,       nullptr},
  {S::SC6, H::BinarySave,    512, 212, 2, true,  false, false, PaletteOfScreens5And6, nullptr, &MsxDefaultPalette,  P::OwnPalette, "S16"},
  {S::GL6, H::SizeAtLeast5,  0,   0,   2, true,  false, false, 0,                     "PL6",   &WhiteAndBlack,      P::None,       nullptr},
  {S::SC7, H::BinarySave,    512, 212, 4, true,  false, false, PaletteOfScreens7To12, nullptr, &MsxDefaultPalette,  P::OwnPalette, "S17"},
  {S::GL7, H::SizeAtLeast,   0,   0,   4, true,  true,  false, 0,                     "PL7",   &MsxRegisterPalette, P::None,       nullptr},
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

// The same for pixels packed without row padding: pixel (x, y) is the
// (y * width + x)th of the stream. The caller has checked that the file
// holds them all.
void DrawContinuousPixels(TQFile& f, int64_t offset, int width, int rows, int bits, const MsxPalette& palette,
                          RowPlacement place, TQBitmap& bmp) {
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  const int64_t count = int64_t(width) * rows;
  f.Seek(offset);
  const ByteArr data = f.ReadBytes(int((count + perByte - 1) / perByte));
  for (int64_t i = 0; i < count; ++i) {
    const int index = (data[size_t(i / perByte)] >> (bits * (perByte - 1 - int(i % perByte)))) & mask;
    const int x = int(i % width), y = place.FirstRow + place.Step * int(i / width);
    for (int k = 0; k < place.Copies; ++k) bmp.SetPixel(x, y + k, palette[size_t(index)]);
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

// The end address of a binary-save header.
int64_t EndAddress(TQFile& f) {
  f.Seek(3);
  return f.ReadWord();
}

// The second page of an interlaced screen (Page::Checked): the file of that
// extension beside the picture, when the interlaced picture is to be shown
// whole and the file is a binary save of exactly the picture's rows, as the
// machine saves a page (its end address at least its last byte). Anything
// else beside the picture is not a page of it.
std::optional<TQFile> CheckedPage(const std::string& path, const char* ext, int64_t rowBytes, int rows) {
  if (!CurrentReadOptions().BlendInterlaced) return std::nullopt;
  std::optional<TQFile> page = OpenCompanion(path, ext);
  if (!page) return std::nullopt;
  const int64_t size = page->Size();
  if (size != VramStart + rowBytes * rows || !HasIdByte(*page) || EndAddress(*page) < size - 8)
    return std::nullopt;
  return page;
}

// rows of YJK groups from offset 7, stored row r drawn at firstRow + step * r.
void DrawYjk(TQFile& f, const MsxPalette* palette, int firstRow, int step, TQBitmap& bmp) {
  f.Seek(VramStart);
  for (int r = 0; r < 212; ++r)
    for (int x = 0; x < 256; x += 4) {
      uint8_t b[4];
      for (uint8_t& v : b) v = f.ReadByte();
      uint32_t colours[4];
      MsxYjkGroup(b, palette, colours);
      for (int i = 0; i < 4; ++i) bmp.SetPixel(x + i, firstRow + step * r, colours[i]);
    }
}

// The 256 x 212 screens 10 to 12, with their second page (pageExt) when one
// lies beside them.
void DrawYjkScreen(const std::string& path, TQFile& f, const MsxPalette* palette, const char* pageExt,
                   TQBitmap& bmp) {
  std::optional<TQFile> page = CheckedPage(path, pageExt, 256, 212);
  bmp.SetSize(256, page ? 424 : 212);
  DrawYjk(f, palette, 0, page ? 2 : 1, bmp);
  if (page) {
    DrawYjk(*page, palette, 1, 2, bmp);
    bmp.AspectX = 2;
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
    if (layout.RowsFromHeader) {
      // A screen saved in part ends after its last row. An end address
      // short of one whole row says nothing (some programs leave it 0), and
      // one past the rows (the palette saved too) keeps them all.
      const int64_t saved = (EndAddress(f) + 1) / (int64_t(width) / perByte);
      if (saved >= 1 && saved < rows) rows = int(saved);
    }
  } else {
    width = f.ReadWord();
    rows = f.ReadWord();
    pixels = 4;
    if (layout.Check == Header::SizeExact && f.Size() != int64_t(width / perByte) * rows + 4)
      return ResultCantOpen;
    if (layout.Check == Header::SizeAtLeast5 && f.Size() < 5) return ResultCantOpen;
    if (layout.Check == Header::SizeAtLeast &&
        f.Size() < 4 + (int64_t(width) * rows * layout.Bits + 7) / 8)
      return ResultCantOpen;
    // Nothing to show.
    if (width < 1 || rows < 1) return ResultCantOpen;
  }
  const int copies = layout.DoubleRows ? 2 : 1;
  if (BeyondReaderSide(width, int64_t(rows) * copies)) return ResultTooLarge;

  MsxPalette palette = *layout.Fallback;
  if (layout.PaletteExt) {
    if (std::optional<TQFile> file = OpenCompanion(path, layout.PaletteExt))
      palette = ReadMsxPalette(*file, 0, *layout.Fallback);
  } else {
    palette = ReadMsxPalette(f, layout.PaletteOffset, *layout.Fallback);
  }

  // The second page, when there is one to show.
  std::optional<TQFile> page;
  if (layout.Second == Page::Checked)
    page = CheckedPage(path, layout.PageExt, width / perByte, rows);
  else if (layout.Second == Page::OwnPalette && CurrentReadOptions().BlendInterlaced)
    page = OpenCompanion(path, layout.PageExt);

  if (layout.Second == Page::Checked && page) {
    // Both pages at their own rows of a picture twice as tall.
    bmp.SetSize(width, 2 * rows);
    DrawPackedRows(f, pixels, width, rows, layout.Bits, palette, {0, 2, 1}, bmp);
    DrawPackedRows(*page, VramStart, width, rows, layout.Bits, palette, {1, 2, 1}, bmp);
    bmp.AspectX = 2;
    return ResultOk;
  }

  bmp.SetSize(width, copies * rows);
  if (layout.Continuous)
    DrawContinuousPixels(f, pixels, width, rows, layout.Bits, palette, {0, copies, copies}, bmp);
  else
    DrawPackedRows(f, pixels, width, rows, layout.Bits, palette, {0, copies, copies}, bmp);

  if (page) {
    // The odd rows, in the page's own palette. Its header is not checked.
    const MsxPalette second = ReadMsxPalette(*page, layout.PaletteOffset, palette);
    DrawPackedRows(*page, VramStart, width, rows, layout.Bits, second, {1, 2, 1}, bmp);
  }
  return ResultOk;
}

namespace {

// Screens 2 and 4: a pattern table of 768 character cells of 8 bytes (one
// bit a pixel, leftmost pixel in the top bit) at address 0 and a colour table
// of the same shape at address 8192, one byte per cell row: foreground in the
// high nibble, background in the low one. The name table at 6144 says which
// of its third's 256 patterns each cell of the screen shows, as the video
// chip reads it; drawing programs leave it in reading order, games often
// do not. A file that ends before the name table, or whose table was never
// written (all zeros), is shown in reading order.
void DrawPatternCells(TQFile& f, const MsxPalette& palette, TQBitmap& bmp) {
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
      const uint32_t ink = palette[colours[at] >> 4];
      const uint32_t paper = palette[colours[at] & 15];
      for (int bit = 0; bit < 8; ++bit)
        bmp.SetPixel(left + bit, top + line, (patterns[at] >> (7 - bit)) & 1 ? ink : paper);
    }
  }
}

}  // namespace

// Screen 2, in the first-generation chip's colours.
ResultCode ReadMsxScreen2(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!HasBinarySaveId(f)) return ResultCantOpen;
  DrawPatternCells(f, MsxScreen2Palette, bmp);
  return ResultOk;
}

// Screen 4 is screen 2 on the MSX2's chip: the same tables, and a palette,
// which the file holds at address 0x1B80 when the program saved one.
bool SniffMsxScreen4(std::span<const uint8_t> head) {
  return head.size() >= 7 && head[0] == 0xFE && (head[3] | head[4] << 8) >= Screen4End;
}

ResultCode ReadMsxScreen4(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.Size() < VramStart + Screen4End + 1 || !SniffMsxScreen4(f.ReadBytes(7))) return ResultCantOpen;
  const MsxPalette palette = IsMsxPaletteBlock(f, PaletteOfScreen4)
                                 ? ReadMsxPalette(f, PaletteOfScreen4, MsxRegisterPalette)
                                 : MsxRegisterPalette;
  DrawPatternCells(f, palette, bmp);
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

// Screen 8: one byte a pixel in fixed colours (MsxScreen8Color).
ResultCode ReadMsxScreen8(const std::string& path, TQFile& f, TQBitmap& bmp) {
  if (f.Size() < VramStart + 256 * 212 || !HasIdByte(f)) return ResultCantOpen;
  std::optional<TQFile> page = CheckedPage(path, "S18", 256, 212);
  const int step = page ? 2 : 1;
  bmp.SetSize(256, step * 212);
  for (int p = 0; p < step; ++p) {
    TQFile& from = p == 0 ? f : *page;
    from.Seek(VramStart);
    for (int y = 0; y < 212; ++y)
      for (int x = 0; x < 256; ++x) bmp.SetPixel(x, p + step * y, MsxScreen8Color(from.ReadByte()));
  }
  if (page) bmp.AspectX = 2;
  return ResultOk;
}

ResultCode ReadMsxScreen12(const std::string& path, TQFile& f, TQBitmap& bmp) {
  if (!HasIdByte(f)) return ResultCantOpen;
  DrawYjkScreen(path, f, nullptr, "S1C", bmp);
  return ResultOk;
}

ResultCode ReadMsxScreen10(const std::string& path, TQFile& f, TQBitmap& bmp) {
  if (!HasIdByte(f)) return ResultCantOpen;
  const MsxPalette palette = ReadMsxPalette(f, PaletteOfScreens7To12, MsxDefaultPalette);
  DrawYjkScreen(path, f, &palette, "S1A", bmp);
  return ResultOk;
}

// GL8: a width and a height word, then one byte a pixel in screen 8's
// colours, exactly the picture's bytes.
ResultCode ReadMsxGl8(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const int width = f.ReadWord(), rows = f.ReadWord();
  if (f.Size() != 4 + int64_t(width) * rows || width < 1 || rows < 1) return ResultCantOpen;
  if (BeyondReaderSide(width, rows)) return ResultTooLarge;
  bmp.SetSize(width, rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, MsxScreen8Color(f.ReadByte()));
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
