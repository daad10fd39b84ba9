#include "read/cpc/CpcFormats.h"

#include <algorithm>
#include <array>
#include <optional>

#include "read/ReadTable.h"
#include "read/shared/Companion.h"
#include "read/shared/ScatteredBits.h"

namespace lumeno {

namespace {

constexpr int HeaderSize = 128;
constexpr int ScreenBytes = 16384;
// A screen saved without the last 48 bytes of its bank, which the display
// never shows.
constexpr int ShortScreenBytes = 16336;
// Windows as wide as an overscan screen (96 bytes) and as tall as one; the
// trailer's height is a byte, so 255 lines are the most a file can say.
constexpr int MaxWindowWidth = 768, MaxWindowHeight = 272;
constexpr int WindowTrailer = 5;
constexpr size_t MaxWindowBytes = size_t(MaxWindowWidth / 8) * MaxWindowHeight + WindowTrailer;

// The pixels of a byte in modes 0, 1 and 2. The gate array takes the bits
// of a pixel from places spread over the byte: in mode 1 the high nibble
// holds bit 0 of the four pixels, the low nibble bit 1; mode 0's two pixels
// take every other bit.
constexpr std::array<ScatteredBits, 3> ModeBits = {{
    {2, 4, {{{7, 3, 5, 1}, {6, 2, 4, 0}}}},
    {4, 2, {{{7, 3}, {6, 2}, {5, 1}, {4, 0}}}},
    OneBitMsbFirst,
}};

// The firmware's 27 colours: each gun off, half or full, f = 9 green +
// 3 red + blue.
uint32_t FirmwareColour(int f) {
  constexpr int Level[3] = {0x00, 0x80, 0xFF};
  return PackARGB(Level[(f / 3) % 3], Level[f / 9], Level[f % 3], 255);
}

// The gate array's colour numbers (as programs store them, bits 0-4) and
// the firmware colour each one shows.
constexpr std::array<uint8_t, 32> HardwareToFirmware = {13, 13, 19, 25, 1,  7,  10, 16, 7,  25, 24,
                                                         26, 6,  8,  15, 17, 1,  19, 18, 20, 0,  2,
                                                         9,  11, 4,  22, 21, 23, 3,  5,  12, 14};

// The inks the firmware sets at power-on. Inks 14 and 15 flash between two
// colours; a still picture shows the first.
constexpr std::array<uint8_t, 16> DefaultInks = {1, 24, 20, 6, 26, 0, 2, 8, 10, 12, 14, 16, 18, 22, 1, 16};

struct Inks {
  int Mode = 1;
  std::array<uint32_t, 16> Colour{};
};

Inks PowerOnInks() {
  Inks inks;
  for (size_t i = 0; i < 16; ++i) inks.Colour[i] = FirmwareColour(DefaultInks[i]);
  return inks;
}

uint16_t Word(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

// The fields of an AMSDOS header that do not depend on the file: a length
// repeated at 64 (as 24 bits), the checksum of bytes 0..66 at 67. A length of
// 0 is no file's: 128 zero bytes, which sum right, are no header.
bool HeaderFieldsAgree(std::span<const uint8_t> h) {
  if (h.size() < size_t(HeaderSize) || Word(h, 24) == 0) return false;
  unsigned sum = 0;
  for (size_t i = 0; i < 67; ++i) sum += h[i];
  return Word(h, 67) == (sum & 0xFFFF) && h[64] == h[24] && h[65] == h[25] && h[66] == 0;
}

ByteArr Head(TQFile& f, int64_t n) {
  f.Seek(0);
  return f.ReadBytes(int(std::min<int64_t>(f.Size(), n)));
}

// A header whose length is what follows it: a screen whose first bytes
// happen to sum right (all zero, say) does not pass, as its length word
// would have to be its own size less 128.
bool HasAmsdosHeader(TQFile& f) {
  if (f.Size() < HeaderSize) return false;
  const ByteArr h = Head(f, HeaderSize);
  return HeaderFieldsAgree(h) && int64_t(Word(h, 24)) == f.Size() - HeaderSize;
}

// The file's bytes after its AMSDOS header, if it has one.
ByteArr Payload(TQFile& f) {
  const int64_t start = HasAmsdosHeader(f) ? HeaderSize : 0;
  f.Seek(start);
  return f.ReadBytes(int(f.Size() - start));
}

bool StartsPacked(std::span<const uint8_t> b) {
  return b.size() >= 3 && b[0] == 'M' && b[1] == 'J' && b[2] == 'H';
}

// Art Studio's packing: blocks of "MJH", the count of bytes the block
// unpacks to (a word), then the block's data, in which 0x01, count, value is
// a run (count 0 standing for 256) and any other byte stands for itself.
// Blocks are read until limit bytes are out, the data end, or no "MJH"
// stands where a block should start (*end is that place); the caller tells
// whether what came out is enough. Data that end inside a block are a
// damaged file (nullopt).
std::optional<ByteArr> UnpackMjh(std::span<const uint8_t> in, size_t limit, size_t* end = nullptr) {
  ByteArr out;
  size_t at = 0;
  while (out.size() < limit && at < in.size()) {
    if (!StartsPacked(in.subspan(at)) || at + 5 > in.size()) break;
    const size_t count = Word(in, at + 3);
    at += 5;
    const size_t blockEnd = std::min(out.size() + count, limit);
    while (out.size() < blockEnd) {
      if (at >= in.size()) return std::nullopt;
      const uint8_t b = in[at++];
      if (b != 0x01) {
        out.push_back(b);
        continue;
      }
      if (at + 2 > in.size()) return std::nullopt;
      const size_t run = in[at] == 0 ? 256 : in[at];
      const uint8_t value = in[at + 1];
      at += 2;
      // A run past the block's count is cut at it.
      out.insert(out.end(), std::min(run, blockEnd - out.size()), value);
    }
  }
  if (end) *end = at;
  return out;
}

// The companion's inks: 239 bytes (367 behind an AMSDOS header), the mode
// at 0, then twelve animation frames of each ink from 3; the first frame is
// the picture's. Anything else about the file (its size, a mode above 2, a
// value that is no colour number) leaves the defaults.
std::optional<Inks> ReadArtStudioPalette(TQFile& pal) {
  constexpr int PaletteBytes = 239;
  const ByteArr data = Payload(pal);
  if (data.size() != size_t(PaletteBytes) || data[0] > 2) return std::nullopt;
  Inks inks;
  inks.Mode = data[0];
  for (size_t i = 0; i < 16; ++i) {
    const uint8_t hw = data[3 + 12 * i];
    if (hw < 0x40 || hw > 0x5F) return std::nullopt;
    inks.Colour[i] = FirmwareColour(HardwareToFirmware[hw & 0x1F]);
  }
  return inks;
}

Inks InksFor(const std::string& path) {
  if (std::optional<TQFile> pal = OpenCompanion(path, "PAL"))
    if (std::optional<Inks> inks = ReadArtStudioPalette(*pal)) return *inks;
  return PowerOnInks();
}

// Where the bytes of a picture's lines stand: the screen's lines are
// interleaved in eight blocks of 2048 bytes (line y in block y mod 8), a
// window's follow one another.
struct Geometry {
  int RowBytes;
  int Lines;
  int LineBlock;  // 0: lines one after another
  int WidthBits;  // the width in mode-2 pixels
};

constexpr Geometry ScreenGeometry = {80, 200, 2048, 640};

ResultCode DrawCpcPicture(const ByteArr& data, const Geometry& g, const Inks& inks, TQBitmap& bmp) {
  const ScatteredBits& bits = ModeBits[size_t(inks.Mode)];
  const int width = (g.WidthBits + bits.Depth - 1) / bits.Depth;
  const ResultCode code = CheckPictureSize(width, g.Lines);
  if (code != ResultOk) return code;
  bmp.SetSize(width, g.Lines);
  // On the monitor a mode-0 pixel is twice as wide as tall, a mode-2 pixel
  // twice as tall as wide.
  bmp.AspectX = inks.Mode == 0 ? 2 : 1;
  bmp.AspectY = inks.Mode == 2 ? 2 : 1;
  for (int y = 0; y < g.Lines; ++y) {
    const size_t line = g.LineBlock ? size_t(y % 8) * size_t(g.LineBlock) + size_t(y / 8) * size_t(g.RowBytes)
                                    : size_t(y) * size_t(g.RowBytes);
    uint32_t* row = bmp.Row(y);
    for (int x = 0; x < width; ++x) {
      const size_t at = line + size_t(x / bits.PixelsPerByte);
      const uint8_t b = at < data.size() ? data[at] : 0;
      row[x] = inks.Colour[size_t(bits.Colour(b, x % bits.PixelsPerByte))];
    }
  }
  return ResultOk;
}

// A window's size from its last five bytes; nullopt beyond the limits.
std::optional<Geometry> WindowTrailerOf(std::span<const uint8_t> data) {
  if (data.size() < size_t(WindowTrailer)) return std::nullopt;
  const size_t end = data.size();
  const int widthBits = Word(data, end - 4);
  const int lines = data[end - 2];
  if (widthBits < 1 || widthBits > MaxWindowWidth || lines < 1 || lines > MaxWindowHeight) return std::nullopt;
  return Geometry{(widthBits + 7) / 8, lines, 0, widthBits};
}

size_t WindowBytes(const Geometry& g) { return size_t(g.RowBytes) * size_t(g.Lines); }

// The window's rows and size: plain rows followed by the trailer; or packed
// blocks that unpack to rows and trailer, or to the rows alone with the
// trailer after the blocks.
std::optional<std::pair<ByteArr, Geometry>> WindowData(const ByteArr& data) {
  if (std::optional<Geometry> g = WindowTrailerOf(data); g && WindowBytes(*g) + WindowTrailer == data.size())
    return std::pair{data, *g};
  if (!StartsPacked(data)) return std::nullopt;
  size_t end = 0;
  std::optional<ByteArr> rows = UnpackMjh(data, MaxWindowBytes, &end);
  if (!rows) return std::nullopt;
  if (std::optional<Geometry> g = WindowTrailerOf(*rows); g && WindowBytes(*g) + WindowTrailer == rows->size())
    return std::pair{std::move(*rows), *g};
  if (data.size() - end == size_t(WindowTrailer))
    if (std::optional<Geometry> g = WindowTrailerOf(data); g && WindowBytes(*g) == rows->size())
      return std::pair{std::move(*rows), *g};
  return std::nullopt;
}

}  // namespace

bool SniffCpcScreen(std::span<const uint8_t> head) {
  if (StartsPacked(head)) return true;
  if (!HeaderFieldsAgree(head)) return false;
  const int length = Word(head, 24);
  return length == ScreenBytes || length == ShortScreenBytes || StartsPacked(head.subspan(HeaderSize));
}

bool SniffCpcWindow(std::span<const uint8_t> head) {
  if (StartsPacked(head) || HeaderFieldsAgree(head)) return true;
  if (head.size() >= SniffBytes) return false;
  const std::optional<Geometry> g = WindowTrailerOf(head);
  return g && WindowBytes(*g) + WindowTrailer == head.size();
}

bool IsCpcScreen(TQFile& f) {
  if (f.Size() == ScreenBytes || f.Size() == ShortScreenBytes) return true;
  const int64_t start = HasAmsdosHeader(f) ? HeaderSize : 0;
  const int64_t data = f.Size() - start;
  if (start && (data == ScreenBytes || data == ShortScreenBytes)) return true;
  f.Seek(start);
  return StartsPacked(f.ReadBytes(3));
}

ResultCode ReadCpcScreen(const std::string& path, TQFile& f, TQBitmap& bmp) {
  if (!IsCpcScreen(f)) return ResultCantOpen;
  // A file of a screen's size is the screen, whatever its first bytes.
  const bool bare = f.Size() == ScreenBytes || f.Size() == ShortScreenBytes;
  ByteArr data = bare ? Head(f, f.Size()) : Payload(f);
  if (StartsPacked(data) && data.size() != size_t(ScreenBytes) && data.size() != size_t(ShortScreenBytes)) {
    std::optional<ByteArr> unpacked = UnpackMjh(data, ScreenBytes);
    if (!unpacked || unpacked->size() != size_t(ScreenBytes)) return ResultCantOpen;
    data = std::move(*unpacked);
  }
  return DrawCpcPicture(data, ScreenGeometry, InksFor(path), bmp);
}

ResultCode ReadCpcWindow(const std::string& path, TQFile& f, TQBitmap& bmp) {
  const std::optional<std::pair<ByteArr, Geometry>> window = WindowData(Payload(f));
  if (!window) return ResultCantOpen;
  return DrawCpcPicture(window->first, window->second, InksFor(path), bmp);
}

}  // namespace lumeno
