// One-bit pictures stored as run-length streams: the Atari Portfolio's
// packed screens, MacPaint, STAD's column-packed screens and Pagefox.
#include <algorithm>
#include <string_view>

#include "core/Unpack.h"
#include "read/mono/MonoFormats.h"
#include "read/mono/OneBitRows.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

// The Portfolio's screen: 240 x 64, 30 bytes a row, black ink on white.
constexpr int PortfolioScreenBytes = 30 * 64;

OneBitRows PortfolioScreen() {
  OneBitRows rows;
  rows.Width = 240;
  rows.Height = 64;
  rows.BytesPerRow = 30;
  return rows;
}

// Unpacks budget bytes from the source's position. A literal cut off by the
// end of the file ends the data: the picture shows what came before it and
// the rest of the screen clear.
TQFile UnpackPortfolio(TQFile& f, int64_t budget) {
  TQFile plain(TQFile::MemoryPath, "rw");
  try {
    UnpackPgcRle(f, plain, int(std::max<int64_t>(budget, 0)), PortfolioScreenBytes);
  } catch (const StreamError&) {
  }
  plain.Seek(0);
  return plain;
}

// A fixed buffer filled by a run-length stream: bytes beyond it are dropped.
class FixedBuffer {
 public:
  explicit FixedBuffer(size_t size) : Data(size, 0) {}
  bool Full() const { return At >= Data.size(); }
  void Put(uint8_t value, int64_t count = 1) {
    const size_t n = size_t(std::clamp<int64_t>(count, 0, int64_t(Data.size() - At)));
    std::fill_n(Data.begin() + ptrdiff_t(At), n, value);
    At += n;
  }
  ByteArr Data;

 private:
  size_t At = 0;
};

}  // namespace

ResultCode ReadPortfolioPacked(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!BytesAt(f, 0, std::string_view("PG\x01", 3))) return ResultCantOpen;
  f.Seek(3);
  TQFile plain = UnpackPortfolio(f, f.Size() - 3);
  DrawOneBitRows(plain, PortfolioScreen(), bmp);
  return ResultOk;
}

// An animation: an 8-byte file header, then chunks, each an 8-byte header
// (type, little-endian length, five more bytes) and its data. Type 0 is a
// packed frame, 255 the end of the list. The first frame is shown.
ResultCode ReadPortfolioAnimation(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!BytesAt(f, 0, "PGX")) return ResultCantOpen;
  constexpr int ChunkHeader = 8;
  constexpr int MaxChunks = 100;
  int64_t at = 8;
  for (int chunk = 0; chunk < MaxChunks; ++chunk) {
    // A list that runs off the end of the file ends there, without a frame.
    if (f.Size() - at < ChunkHeader) break;
    f.Seek(at);
    const int type = f.ReadByte();
    const int64_t length = f.ReadWord();
    at += ChunkHeader;
    if (type == 255) break;
    if (type == 0) {
      f.Seek(at);
      TQFile plain = UnpackPortfolio(f, std::min(length, f.Size() - at));
      DrawOneBitRows(plain, PortfolioScreen(), bmp);
      return ResultOk;
    }
    at += length;
  }
  return ResultSubformat;
}

// MacPaint: a 512-byte header (version, brush patterns), behind a 128-byte
// MacBinary header when the file came from a Macintosh with its type
// "PNTG" at 65; then 720 rows of 72 bytes, each packed with PackBits.
ResultCode ReadMacPaint(const std::string&, TQFile& f, TQBitmap& bmp) {
  constexpr int64_t PictureBytes = 72 * 720;
  constexpr int64_t MostBytes = 60000;
  f.Seek(65);
  const int64_t start = f.ReadString(4) == "PNTG" ? 640 : 512;
  f.Seek(start);
  TQFile plain(TQFile::MemoryPath, "rw");
  try {
    UnpackPackBits(f, plain, int(std::max<int64_t>(f.Size() - start, 0)), 1, MostBytes + 1);
  } catch (const StreamError&) {
    // A literal cut off by the end of the file: the size test decides.
  }
  if (plain.Size() < PictureBytes || plain.Size() > MostBytes) return ResultCantOpen;
  OneBitRows rows;
  rows.Width = 576;
  rows.Height = 720;
  rows.BytesPerRow = 72;
  DrawOneBitRows(plain, rows, bmp);
  return ResultOk;
}

// STAD's vertically packed screen ("pM86"): after the tag, the run marker,
// the fill value and the escape marker. A run marker and a count n give the
// fill value n + 1 times, the escape marker, a value and a count n the value
// n + 1 times; any other byte is itself. The bytes fill the screen a byte
// column at a time: 400 rows of column 0, then of column 1, ...
ResultCode ReadStadPacked(const std::string&, TQFile& f, TQBitmap& bmp) {
  constexpr int Columns = 80, Lines = 400;
  if (!BytesAt(f, 0, "pM86")) return ResultCantOpen;
  f.Seek(4);
  const uint8_t runMarker = f.ReadByte();
  const uint8_t fill = f.ReadByte();
  const uint8_t escape = f.ReadByte();
  FixedBuffer screen(size_t(Columns) * Lines);
  while (!f.Eof() && !screen.Full()) {
    const uint8_t t = f.ReadByte();
    if (t == runMarker) {
      screen.Put(fill, int64_t(f.ReadByte()) + 1);
    } else if (t == escape) {
      const uint8_t value = f.ReadByte();
      screen.Put(value, int64_t(f.ReadByte()) + 1);
    } else {
      screen.Put(t);
    }
  }
  ByteArr rowOrder(screen.Data.size());
  for (int c = 0; c < Columns; ++c)
    for (int y = 0; y < Lines; ++y) rowOrder[size_t(y) * Columns + size_t(c)] = screen.Data[size_t(c) * Lines + size_t(y)];
  TQFile data = TQFile::FromBytes(rowOrder);
  OneBitRows rows;
  rows.Width = 640;
  rows.Height = 400;
  rows.BytesPerRow = Columns;
  DrawOneBitRows(data, rows, bmp);
  return ResultOk;
}

// Pagefox and its picture parts. The first byte names the kind: "G" a
// 640 x 400 page, "B" a 320 x 200 picture, both packed with 155, a
// little-endian count and a value; "P" a part of a rows x columns cells
// (bytes 1 and 2) behind 4 rows + 2 bytes of its own, packed with 155, a
// count byte (0 standing for 256) and a value. The unpacked bytes are 8 x 8
// cells in reading order, set bits black.
ResultCode ReadPagefox(const std::string&, TQFile& f, TQBitmap& bmp) {
  constexpr size_t BufferSize = 65000;
  constexpr uint8_t RunMarker = 155;
  f.Seek(0);
  const char kind = char(f.ReadByte());
  int width = 0, height = 0;
  bool byteCounts = false;
  if (kind == 'G') {
    width = 640, height = 400;
  } else if (kind == 'B') {
    width = 320, height = 200;
  } else if (kind == 'P') {
    const int cellRows = f.ReadByte();
    const int cellColumns = f.ReadByte();
    width = 8 * cellColumns, height = 8 * cellRows;
    // Cells beyond the buffer cannot be stored; no cells is no picture.
    if (width == 0 || height == 0 || size_t(width) * size_t(height) / 8 > BufferSize) return ResultCantOpen;
    f.Seek(3 + 4 * int64_t(cellRows));
    byteCounts = true;
  } else {
    return ResultCantOpen;
  }
  FixedBuffer cells(BufferSize);
  while (!f.Eof() && !cells.Full()) {
    const uint8_t b = f.ReadByte();
    if (b != RunMarker) {
      cells.Put(b);
    } else if (byteCounts) {
      int count = f.ReadByte();
      if (count == 0) count = 256;
      cells.Put(f.ReadByte(), count);
    } else {
      const int count = f.ReadWord();
      cells.Put(f.ReadByte(), count);
    }
  }
  TQFile data = TQFile::FromBytes(CellsToRows(cells.Data, width / 8, height));
  OneBitRows rows;
  rows.Width = width;
  rows.Height = height;
  rows.BytesPerRow = width / 8;
  DrawOneBitRows(data, rows, bmp);
  return ResultOk;
}

}  // namespace lumeno
