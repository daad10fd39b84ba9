// Two-colour pictures whose pixels follow an order or a size rule of their
// own: character cells, interleaved lines, paired pixels (two bits a pixel),
// permuted bytes, a byte a pixel (IPLab, the Degas brush), and two-plane
// gray (HR).
#include <algorithm>
#include <vector>

#include "read/mono/MonoFormats.h"
#include "read/mono/OneBitRows.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

// size bytes from offset; bytes past the end of the file are 0.
ByteArr BytesFrom(TQFile& f, int64_t offset, int size) {
  f.Seek(offset);
  return f.ReadBytes(size);
}

void DrawRows(const ByteArr& bytes, OneBitRows rows, TQBitmap& bmp) {
  TQFile data = TQFile::FromBytes(bytes);
  rows.Start = 0;
  DrawOneBitRows(data, rows, bmp);
}

OneBitRows WhiteInk(int width, int height, int64_t bytesPerRow) {
  OneBitRows rows;
  rows.Width = width;
  rows.Height = height;
  rows.BytesPerRow = bytesPerRow;
  rows.Clear = MonoBlack;
  rows.Set = MonoWhite;
  return rows;
}

}  // namespace

// The Newsroom's photos: the corners of the picture on the page (top and
// bottom line, left and right column) at 4 to 7, "NEWSROOM" at 23, rows
// from 39.
ResultCode ReadNewsroomPhoto(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!BytesAt(f, 23, "NEWSROOM")) return ResultCantOpen;
  f.Seek(4);
  const int top = f.ReadByte(), bottom = f.ReadByte();
  const int left = f.ReadByte(), right = f.ReadByte();
  if (bottom < top || right < left) return ResultCantOpen;
  OneBitRows rows = WhiteInk(right - left + 1, bottom - top + 1, PaddedBytes(right - left + 1));
  rows.Start = 39;
  const ResultCode code = CheckHeaderPicture(rows.Width, rows.Height, rows.BytesPerRow * rows.Height,
                                             f.Size() - rows.Start);
  if (code != ResultOk) return code;
  DrawOneBitRows(f, rows, bmp);
  return ResultOk;
}

// The width less 2 as a word, the height as a byte, then exactly the rows.
ResultCode ReadGephardHires(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  OneBitRows rows;
  rows.Width = f.ReadWord() + 2;
  rows.Height = f.ReadByte();
  rows.BytesPerRow = PaddedBytes(rows.Width);
  rows.Start = 3;
  rows.Clear = MonoLightGray;
  const int64_t data = rows.BytesPerRow * rows.Height;
  if (f.Size() != data + 3) return ResultCantOpen;
  const ResultCode code = CheckHeaderPicture(rows.Width, rows.Height, data, data);
  if (code != ResultOk) return code;
  DrawOneBitRows(f, rows, bmp);
  return ResultOk;
}

// IPLab: "iiii", "data" at 12, the size as 32-bit words at 20 and 24, then a
// byte a pixel from 44, shown as white where it is 255 and black elsewhere.
ResultCode ReadIpLab(const std::string&, TQFile& f, TQBitmap& bmp) {
  constexpr int Start = 44;
  if (!BytesAt(f, 0, "iiii") || !BytesAt(f, 12, "data")) return ResultCantOpen;
  f.Seek(20);
  const int64_t width = f.ReadDWord();
  const int64_t height = f.ReadDWord();
  ResultCode code = CheckPictureSize(width, height);
  if (code == ResultOk) code = CheckHeaderPicture(width, height, width * height, f.Size() - Start);
  if (code != ResultOk) return code;
  bmp.SetSize(int(width), int(height));
  f.Seek(Start);
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), int(width));
    for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, row[size_t(x)] == 255 ? MonoWhite : MonoBlack);
  }
  return ResultOk;
}

// Two kinds, told apart by the size: 240 rows of 80 bytes, each drawn on two
// lines of a 640 x 480 picture; or two bit planes of 8192 bytes giving four
// grays on 256 x 239 pixels.
ResultCode ReadHr(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (f.Size() >= 19200 && f.Size() <= 19999) {
    OneBitRows rows = WhiteInk(640, 240, 80);
    rows.Repeat = 2;
    DrawOneBitRows(f, rows, bmp);
    return ResultOk;
  }
  if (f.Size() != 16384) return ResultCantOpen;
  constexpr int Width = 256, Height = 239, PlaneBytes = 8192;
  const ByteArr planes = BytesFrom(f, 0, 2 * PlaneBytes);
  bmp.SetSize(Width, Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const int i = Width * y + x;
      const int shift = 7 - i % 8;
      const int low = (planes[size_t(i / 8)] >> shift) & 1;
      const int high = (planes[size_t(PlaneBytes + i / 8)] >> shift) & 1;
      const int gray = (2 * high + low) * 64;
      bmp.SetColor(x, y, gray, gray, gray, 255);
    }
  return ResultOk;
}

// Sketch-PadDles saves the Atari's four-colour screen of 160 x 192 pixels,
// two bits a pixel, the leftmost in bits 7 and 6. Its pictures use colours
// 0 and 1: the low bit of each pixel is white. A pixel is two screen pixels
// wide.
ResultCode ReadSketchPad(const std::string&, TQFile& f, TQBitmap& bmp) {
  constexpr int Width = 320, Height = 192, RowBytes = 40;
  if (f.Size() != RowBytes * Height) return ResultCantOpen;
  const ByteArr screen = BytesFrom(f, 0, RowBytes * Height);
  bmp.SetSize(Width, Height);
  for (int y = 0; y < Height; ++y)
    for (int j = 0; j < RowBytes; ++j) {
      const uint8_t b = screen[size_t(y * RowBytes + j)];
      for (int i = 0; i < 4; ++i) {
        const uint32_t pixel = (b >> (6 - 2 * i)) & 1 ? MonoWhite : MonoBlack;
        bmp.SetPixel(8 * j + 2 * i, y, pixel);
        bmp.SetPixel(8 * j + 2 * i + 1, y, pixel);
      }
    }
  return ResultOk;
}

// A Degas Elite brush: 8 x 8 pixels, a byte each, bit 0 white.
ResultCode ReadDegasBrush(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (f.Size() != 64) return ResultCantOpen;
  const ByteArr brush = BytesFrom(f, 0, 64);
  bmp.SetSize(8, 8);
  for (int i = 0; i < 64; ++i) bmp.SetPixel(i % 8, i / 8, brush[size_t(i)] & 1 ? MonoWhite : MonoBlack);
  return ResultOk;
}

// 256 x 32 pixels behind a 6-byte header, the 1024 bytes in an order of
// their own: the bits of a byte's place p in the file, rearranged, give its
// place d in the picture's rows of 32 bytes.
ResultCode ReadSxs(const std::string&, TQFile& f, TQBitmap& bmp) {
  constexpr int Bytes = 1024;
  if (f.Size() != 6 + Bytes) return ResultCantOpen;
  const ByteArr file = BytesFrom(f, 6, Bytes);
  ByteArr rowOrder(Bytes, 0);
  for (int p = 0; p < Bytes; ++p) {
    const int d = ((p >> 3) & 1) + 2 * ((p >> 5) & 15) + 32 * (p & 7) + 256 * ((p >> 4) & 1) +
                  512 * ((p >> 9) & 1);
    rowOrder[size_t(d)] = file[size_t(p)];
  }
  DrawRows(rowOrder, WhiteInk(256, 32, 32), bmp);
  return ResultOk;
}

// The Apple II's high-resolution screen: 192 lines of 40 bytes in the
// machine's interleaved order, 7 pixels a byte from bit 0 up; bit 7 selects
// the colour set and is not a pixel.
ResultCode ReadAppleHires(const std::string&, TQFile& f, TQBitmap& bmp) {
  constexpr int Width = 280, Height = 192;
  if (f.Size() != 8192) return ResultCantOpen;
  const ByteArr screen = BytesFrom(f, 0, 8192);
  bmp.SetSize(Width, Height);
  for (int y = 0; y < Height; ++y) {
    const int line = (y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40;
    for (int x = 0; x < Width; ++x) {
      const int bit = (screen[size_t(line + x / 7)] >> (x % 7)) & 1;
      bmp.SetPixel(x, y, bit ? MonoWhite : MonoBlack);
    }
  }
  return ResultOk;
}

// FutureOS wallpaper: 256 lines of 64 bytes, behind a 128-byte header in a
// file of 16512 bytes. Line 32 i + j is picture line 8 j + i (all first
// lines of the character rows come first); every line is drawn twice.
ResultCode ReadFutureOsWallpaper(const std::string&, TQFile& f, TQBitmap& bmp) {
  constexpr int Lines = 256, RowBytes = 64;
  int64_t start = 0;
  if (f.Size() == 16512) start = 128;
  else if (f.Size() != Lines * RowBytes) return ResultCantOpen;
  const ByteArr stored = BytesFrom(f, start, Lines * RowBytes);
  ByteArr rowOrder(stored.size());
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 32; ++j)
      std::copy_n(stored.begin() + (32 * i + j) * RowBytes, RowBytes, rowOrder.begin() + (8 * j + i) * RowBytes);
  OneBitRows rows = WhiteInk(512, Lines, RowBytes);
  rows.Repeat = 2;
  DrawRows(rowOrder, rows, bmp);
  return ResultOk;
}

}  // namespace lumeno
