#include "read/apple/AppleFormats.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "read/raster/RasterFormats.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

using Palette16 = std::array<uint32_t, 16>;

ByteArr WholeFile(TQFile& f) {
  f.Seek(0);
  return f.ReadBytes(int(f.Size()));
}

uint8_t ByteAt(std::span<const uint8_t> b, size_t i) { return i < b.size() ? b[i] : 0; }
int WordAt(std::span<const uint8_t> b, size_t i) { return ByteAt(b, i) | ByteAt(b, i + 1) << 8; }
uint32_t LongAt(std::span<const uint8_t> b, size_t i) {
  return uint32_t(WordAt(b, i)) | uint32_t(WordAt(b, i + 2)) << 16;
}

// True when the bytes start with the signature (compared as bytes: its
// high-ASCII letters are above 127).
bool SignatureAt(std::span<const uint8_t> b, std::string_view signature) {
  if (b.size() < signature.size()) return false;
  for (size_t i = 0; i < signature.size(); ++i)
    if (b[i] != uint8_t(signature[i])) return false;
  return true;
}

// A IIgs colour: a little-endian word $0RGB, four bits a component.
uint32_t GsColour(int word) {
  return PackARGB(((word >> 8) & 15) * 17, ((word >> 4) & 15) * 17, (word & 15) * 17, 255);
}

// 16 colour words from offset; reversed palettes (the 3200-colour screens)
// store colour 15 first.
Palette16 GsPalette(std::span<const uint8_t> b, size_t offset, bool reversed = false) {
  Palette16 p{};
  for (int e = 0; e < 16; ++e) p[size_t(reversed ? 15 - e : e)] = GsColour(WordAt(b, offset + 2 * size_t(e)));
  return p;
}

// ---- the super high-resolution screen -----------------------------------

// A row's control byte: its palette, fill mode and 640 mode.
constexpr uint8_t ScbPalette = 0x0F;
constexpr uint8_t ScbFill = 0x20;
constexpr uint8_t Scb640 = 0x80;

constexpr int ScreenRows = 200, ScreenRowBytes = 160;
constexpr size_t ScreenPixelBytes = size_t(ScreenRows) * ScreenRowBytes;  // 32000
constexpr size_t ScreenScbAt = 32000, ScreenPalettesAt = 32256, ScreenBytes = 32768;

// A picture as the video chip sees it: lines of bytes, each with its
// control byte and its 16 colours.
struct TScreenLine {
  size_t Start = 0;  // of its bytes in Pixels
  size_t Bytes = 0;
  uint8_t Control = 0;
  Palette16 Colours{};
};

struct TScreen {
  ByteArr Pixels;
  std::vector<TScreenLine> Lines;
  int Width = 0;  // pixels of a line; 0: as many as its bytes hold
};

int LinePixels(const TScreen& s, const TScreenLine& line) {
  const int64_t held = int64_t(line.Bytes) * ((line.Control & Scb640) ? 4 : 2);
  return int(s.Width > 0 ? std::min<int64_t>(held, s.Width) : held);
}

// Draws the screen. A picture with any 640-mode line is drawn at 640-mode
// resolution, its 320-mode lines with every pixel doubled; a 640-mode pixel
// is half as wide as it is tall.
ResultCode DrawScreen(const TScreen& s, TQBitmap& bmp) {
  const bool any640 = std::any_of(s.Lines.begin(), s.Lines.end(),
                                  [](const TScreenLine& l) { return (l.Control & Scb640) != 0; });
  int width = 0;
  for (const TScreenLine& line : s.Lines)
    width = std::max(width, LinePixels(s, line) * (any640 && !(line.Control & Scb640) ? 2 : 1));
  const int height = int(s.Lines.size());
  if (width < 1 || height < 1) return ResultCantOpen;
  if (BeyondReaderSide(width, height)) return ResultTooLarge;
  if (const ResultCode code = CheckPictureSize(width, height)) return code;
  bmp.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    const TScreenLine& line = s.Lines[size_t(y)];
    const int n = LinePixels(s, line);
    auto byteOf = [&](int i) { return ByteAt(s.Pixels, line.Start + size_t(i)); };
    if (line.Control & Scb640) {
      // Four pixels a byte, from bits 7-6 down; the pixel's place in its
      // byte picks one of four groups of the palette.
      static constexpr int Group[4] = {8, 12, 0, 4};
      for (int x = 0; x < n; ++x) {
        const int v = (byteOf(x / 4) >> (6 - 2 * (x % 4))) & 3;
        bmp.SetPixel(x, y, line.Colours[size_t(Group[x % 4] + v)]);
      }
      continue;
    }
    const int repeat = any640 ? 2 : 1;
    uint32_t previous = line.Colours[0];
    for (int x = 0; x < n; ++x) {
      const int v = (byteOf(x / 2) >> (x % 2 ? 0 : 4)) & 15;
      // Fill mode: a 0 repeats the colour on its left.
      const uint32_t c = (v == 0 && (line.Control & ScbFill)) ? previous : line.Colours[size_t(v)];
      previous = c;
      for (int r = 0; r < repeat; ++r) bmp.SetPixel(x * repeat + r, y, c);
    }
  }
  if (any640) bmp.AspectY = 2;
  return ResultOk;
}

// ---- the containers -------------------------------------------------------

enum class Packing : uint8_t { None, PackBytes };

enum class Colours : uint8_t {
  ScreenControl,  // the screen's own control bytes and 16 palettes (after its pixels)
  RowsReversed,   // 200 palettes at PaletteAt, one a row, colour 15 first
  One,            // one palette at PaletteAt for every row, 320 mode
};

struct TContainer {
  AppleScreen Screen;
  int64_t FileSize;             // exact size, or 0
  std::string_view Signature;   // at offset 0
  Packing Pack;
  int64_t DataAt;               // where the pixels (or their packing) start
  size_t DataBytes;             // bytes of the unpacked data
  Colours Palettes;
  int64_t PaletteAt;
};

using S = AppleScreen;
constexpr std::string_view App3201("\xC1\xD0\xD0\x00", 4);
constexpr int64_t PaintworksData = 546;
constexpr int PaintworksMaxRows = 400;

constexpr std::array<TContainer, 6> Containers = {{
    {S::SuperHires,   32768, "",      Packing::None,      0,     ScreenBytes,      Colours::ScreenControl, 0},
    {S::Brooks,       38400, "",      Packing::None,      0,     ScreenPixelBytes, Colours::RowsReversed,  32000},
    {S::Packed3201,   0,     App3201, Packing::PackBytes, 6404,  ScreenPixelBytes, Colours::RowsReversed,  4},
    {S::PackedScreen, 0,     "",      Packing::PackBytes, 0,     ScreenBytes,      Colours::ScreenControl, 0},
    {S::Paintworks,   0,     "",      Packing::PackBytes, PaintworksData,
     size_t(PaintworksMaxRows) * ScreenRowBytes, Colours::One, 0},
    // Apple Preferred Format: its blocks are read by ReadPreferred.
    {S::Preferred,    0,     "",      Packing::None,      0,     0,                Colours::One,           0},
}};
static_assert(RowsFollowTheEnum(Containers, &TContainer::Screen));

// The screen of a container's data: 200 rows of 160 bytes (Paintworks: as
// many rows as the data holds, at least 200).
TScreen ScreenOf(const TContainer& c, std::span<const uint8_t> file, ByteArr data) {
  TScreen s;
  int rows = ScreenRows;
  if (c.Screen == S::Paintworks)
    rows = std::clamp(int((data.size() + ScreenRowBytes - 1) / ScreenRowBytes), ScreenRows, PaintworksMaxRows);
  s.Pixels = std::move(data);
  const Palette16 one = GsPalette(file, size_t(c.PaletteAt));
  for (int y = 0; y < rows; ++y) {
    TScreenLine line;
    line.Start = size_t(y) * ScreenRowBytes;
    line.Bytes = ScreenRowBytes;
    switch (c.Palettes) {
      case Colours::ScreenControl:
        line.Control = ByteAt(s.Pixels, ScreenScbAt + size_t(y));
        line.Colours = GsPalette(s.Pixels, ScreenPalettesAt + 32 * size_t(line.Control & ScbPalette));
        break;
      case Colours::RowsReversed:
        line.Colours = GsPalette(file, size_t(c.PaletteAt) + 32 * size_t(y), true);
        break;
      case Colours::One:
        line.Colours = one;
        break;
    }
    s.Lines.push_back(line);
  }
  return s;
}

// The data of a container: its bytes as stored, or unpacked (a packing that
// ends early leaves the rest 0).
ByteArr DataOf(const TContainer& c, std::span<const uint8_t> file) {
  const size_t at = size_t(std::min<int64_t>(c.DataAt, int64_t(file.size())));
  if (c.Pack == Packing::PackBytes) return UnpackPackBytes(file.subspan(at), c.DataBytes);
  return ByteArr(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(std::min(file.size(), at + c.DataBytes)));
}

bool Fits(const TContainer& c, std::span<const uint8_t> file) {
  if (c.FileSize && int64_t(file.size()) != c.FileSize) return false;
  return SignatureAt(file, c.Signature);
}

ResultCode DecodeContainer(const TContainer& c, std::span<const uint8_t> file, TQBitmap& bmp) {
  if (!Fits(c, file)) return ResultCantOpen;
  return DrawScreen(ScreenOf(c, file, DataOf(c, file)), bmp);
}

// ---- Apple Preferred Format -----------------------------------------------

// A block: its length (including the length and the name), its name, and
// its data.
struct TBlock {
  std::string_view Name;
  std::span<const uint8_t> Data;
};

// The blocks up to the end of the file, or nullopt when the first one is
// not a block. A block whose length passes the end is cut there; one too
// short for its own name ends the list, and so does the 1024th (real files
// hold a handful).
constexpr size_t MaxBlocks = 1024;

std::optional<std::vector<TBlock>> Blocks(std::span<const uint8_t> file) {
  std::vector<TBlock> blocks;
  size_t at = 0;
  while (file.size() - at >= 5 && blocks.size() < MaxBlocks) {
    const uint32_t length = LongAt(file, at);
    const size_t nameLength = file[at + 4];
    if (length < 5 + nameLength || nameLength == 0) break;
    const size_t end = at + std::min<size_t>(length, file.size() - at);
    if (at + 5 + nameLength > end) break;
    const std::string_view name(reinterpret_cast<const char*>(file.data() + at + 5), nameLength);
    if (!std::all_of(name.begin(), name.end(), [](char ch) { return ch > 32 && ch < 127; })) break;
    blocks.push_back({name, file.subspan(at + 5 + nameLength, end - (at + 5 + nameLength))});
    at = end;
  }
  if (blocks.empty()) return std::nullopt;
  return blocks;
}

constexpr int PreferredMaxWidth = 1280, PreferredMaxHeight = 1024;

ResultCode ReadPreferred(std::span<const uint8_t> file, TQBitmap& bmp) {
  const auto blocks = Blocks(file);
  if (!blocks) return ResultCantOpen;
  const TBlock* main = nullptr;
  const TBlock* multi = nullptr;
  for (const TBlock& b : *blocks) {
    if (b.Name == "MAIN" && !main) main = &b;
    if (b.Name == "MULTIPAL" && !multi) multi = &b;
  }
  if (!main) return ResultCantOpen;
  const std::span<const uint8_t> m = main->Data;
  // MasterMode, PixelsPerScanLine, NumColorTables and the tables,
  // NumScanLines and a directory entry per line (packed bytes, mode), then
  // the lines packed one by one.
  const int width = WordAt(m, 2);
  const size_t tables = size_t(WordAt(m, 4));
  size_t at = 6 + 32 * tables;
  const int height = WordAt(m, at);
  at += 2;
  if (width < 1 || height < 1 || at > m.size()) return ResultCantOpen;
  if (width > PreferredMaxWidth || height > PreferredMaxHeight) return ResultTooLarge;
  if (at + 4 * size_t(height) > m.size()) return ResultCantOpen;
  // Lines packed with PackBytes hold at most 128 bytes a packed byte: a
  // directory that asks for more than the block could hold is a lie.
  int64_t lineBytes = 0;
  for (int y = 0; y < height; ++y)
    lineBytes += (WordAt(m, at + 4 * size_t(y) + 2) & Scb640) ? (width + 3) / 4 : (width + 1) / 2;
  if (const ResultCode code = CheckPictureData(width, height, lineBytes, int64_t(m.size()), 128)) return code;
  std::vector<Palette16> palettes;
  for (size_t t = 0; t < tables; ++t) palettes.push_back(GsPalette(m, 6 + 32 * t));

  TScreen s;
  s.Width = width;
  size_t packedAt = at + 4 * size_t(height);
  for (int y = 0; y < height; ++y) {
    const size_t packed = size_t(WordAt(m, at + 4 * size_t(y)));
    TScreenLine line;
    line.Control = uint8_t(WordAt(m, at + 4 * size_t(y) + 2));
    line.Bytes = size_t((line.Control & Scb640) ? (width + 3) / 4 : (width + 1) / 2);
    const size_t p = line.Control & ScbPalette;
    if (p < palettes.size()) line.Colours = palettes[p];
    else std::fill(line.Colours.begin(), line.Colours.end(), PackARGB(0, 0, 0, 255));
    const size_t from = std::min(packedAt, m.size());
    ByteArr bytes = UnpackPackBytes(m.subspan(from, std::min(packed, m.size() - from)), line.Bytes);
    bytes.resize(line.Bytes, 0);
    line.Start = s.Pixels.size();
    s.Pixels.insert(s.Pixels.end(), bytes.begin(), bytes.end());
    packedAt += packed;
    s.Lines.push_back(line);
  }
  // MULTIPAL: a palette a line, in the normal order, over the line's own.
  if (multi) {
    const size_t count = std::min<size_t>(size_t(WordAt(multi->Data, 0)), s.Lines.size());
    for (size_t y = 0; y < count && 2 + 32 * (y + 1) <= multi->Data.size(); ++y)
      s.Lines[y].Colours = GsPalette(multi->Data, 2 + 32 * y);
  }
  return DrawScreen(s, bmp);
}

// ---- double high resolution ----------------------------------------------

constexpr int DoubleHiresBytes = 16384, HiresPage = 8192;
constexpr int HiresLines = 192, DoubleHiresDots = 560;

// The 560 dots of line y: aux and main bytes in turn, 7 dots a byte from
// bit 0 up (bit 7 is not shown). The line starts at the high-resolution
// screen's interleaved address, in both pages.
std::array<uint8_t, DoubleHiresDots> DoubleHiresLine(std::span<const uint8_t> file, int y) {
  std::array<uint8_t, DoubleHiresDots> dots{};
  const size_t line = size_t((y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40);
  for (int i = 0; i < 80; ++i) {
    const uint8_t b = file[(i % 2 ? HiresPage : 0) + line + size_t(i / 2)];
    for (int bit = 0; bit < 7; ++bit) dots[size_t(7 * i + bit)] = (b >> bit) & 1;
  }
  return dots;
}

// The 16 colours of four dots, the first dot the most significant bit.
constexpr std::array<uint32_t, 16> DoubleHiresColours = {
    0xFF000000, 0xFFDD0033, 0xFF885500, 0xFFFF6600, 0xFF007722, 0xFF555555, 0xFF11DD00, 0xFFFFFF00,
    0xFF000099, 0xFFDD22DD, 0xFFAAAAAA, 0xFFFF9988, 0xFF2222FF, 0xFF66AAFF, 0xFF44FF99, 0xFFFFFFFF,
};

}  // namespace

ByteArr UnpackPackBytes(std::span<const uint8_t> in, size_t maxOutput, size_t* consumed) {
  ByteArr out;
  size_t at = 0;
  while (at < in.size() && out.size() < maxOutput) {
    const uint8_t flag = in[at++];
    const size_t n = size_t(flag & 0x3F) + 1;
    const size_t room = maxOutput - out.size();
    switch (flag >> 6) {
      case 0: {
        const size_t take = std::min({n, in.size() - at, room});
        out.insert(out.end(), in.begin() + ptrdiff_t(at), in.begin() + ptrdiff_t(at + take));
        at += std::min(n, in.size() - at);
        break;
      }
      case 1:
      case 3: {
        const uint8_t v = ByteAt(in, at);
        at = std::min(at + 1, in.size());
        out.insert(out.end(), std::min(room, (flag >> 6) == 3 ? 4 * n : n), v);
        break;
      }
      case 2: {
        uint8_t group[4];
        for (int i = 0; i < 4; ++i) group[i] = ByteAt(in, at + size_t(i));
        at = std::min(at + 4, in.size());
        for (size_t i = 0; i < 4 * n && out.size() < maxOutput; ++i) out.push_back(group[i % 4]);
        break;
      }
    }
  }
  if (consumed) *consumed = at;
  return out;
}

bool SniffPacked3201(std::span<const uint8_t> head) { return SignatureAt(head, App3201); }

// Blocks from the start, each a length that covers at least its name and a
// name of printable letters, up to a MAIN block among those whose head the
// bytes hold.
bool SniffPreferred(std::span<const uint8_t> head) {
  size_t at = 0;
  while (head.size() - at >= 5) {
    const uint32_t length = LongAt(head, at);
    const size_t nameLength = head[at + 4];
    if (nameLength == 0 || nameLength > 15 || length < 5 + nameLength || head.size() - at < 5 + nameLength)
      return false;
    const auto name = head.subspan(at + 5, nameLength);
    if (!std::all_of(name.begin(), name.end(), [](uint8_t ch) { return ch > 32 && ch < 127; })) return false;
    if (SignatureAt(name, "MAIN") && nameLength == 4) return true;
    if (length > head.size() - at) return false;
    at += length;
  }
  return false;
}

template <AppleScreen Screen>
ResultCode ReadAppleScreen(const std::string&, TQFile& f, TQBitmap& bmp) {
  const ByteArr file = WholeFile(f);
  // The 3201 files of another packing: "NRL" in high ASCII.
  if (Screen == S::Packed3201 && SignatureAt(file, std::string_view("\xCE\xD2\xCC\x00", 4))) return ResultSubformat;
  if constexpr (Screen == S::Preferred) {
    if (!SniffPreferred(file)) return ResultCantOpen;
    return ReadPreferred(file, bmp);
  } else {
    return DecodeContainer(Containers[size_t(Screen)], file, bmp);
  }
}

template ResultCode ReadAppleScreen<S::SuperHires>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadAppleScreen<S::Brooks>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadAppleScreen<S::Packed3201>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadAppleScreen<S::PackedScreen>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadAppleScreen<S::Paintworks>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadAppleScreen<S::Preferred>(const std::string&, TQFile&, TQBitmap&);

ResultCode ReadAppleGsPic(const std::string& path, TQFile& f, TQBitmap& bmp) {
  if (f.Size() == Containers[size_t(S::SuperHires)].FileSize) return ReadAppleScreen<S::SuperHires>(path, f, bmp);
  if (f.Size() == Containers[size_t(S::Brooks)].FileSize) return ReadAppleScreen<S::Brooks>(path, f, bmp);
  return ResultCantOpen;
}

ResultCode ReadPntPicture(const std::string& path, TQFile& f, TQBitmap& bmp) {
  // The indexed picture's size header decides first, as it always has.
  const ResultCode indexed = ReadRaster<RasterFormat::PNT>(path, f, bmp);
  if (indexed == ResultOk) return indexed;
  const ByteArr file = WholeFile(f);
  // Apple Preferred: blocks, one of them MAIN.
  if (SniffPreferred(file)) {
    const ResultCode code = ReadPreferred(file, bmp);
    if (code != ResultCantOpen) return code;
  }
  // A packed screen: the whole file unpacks to exactly one screen.
  size_t used = 0;
  const ByteArr screen = UnpackPackBytes(file, ScreenBytes + 1, &used);
  if (screen.size() == ScreenBytes && used == file.size())
    return DrawScreen(ScreenOf(Containers[size_t(S::PackedScreen)], file, screen), bmp);
  // Paintworks: a palette and a background colour of IIgs colour words (the
  // top four bits of each clear), then patterns and the packed rows.
  if (file.size() > size_t(PaintworksData)) {
    bool colourWords = true;
    for (size_t i = 0; i < 17; ++i) colourWords = colourWords && (ByteAt(file, 2 * i + 1) & 0xF0) == 0;
    if (colourWords) return ReadAppleScreen<S::Paintworks>(path, f, bmp);
  }
  return indexed;
}

ResultCode ReadDoubleHires(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (f.Size() != DoubleHiresBytes) return ResultCantOpen;
  const ByteArr file = WholeFile(f);
  bmp.SetSize(DoubleHiresDots / 4, HiresLines);
  for (int y = 0; y < HiresLines; ++y) {
    const auto dots = DoubleHiresLine(file, y);
    for (int x = 0; x < DoubleHiresDots / 4; ++x) {
      const uint8_t* d = dots.data() + 4 * x;
      bmp.SetPixel(x, y, DoubleHiresColours[size_t(8 * d[0] + 4 * d[1] + 2 * d[2] + d[3])]);
    }
  }
  // Four dots make a pixel: on the machine's screen it is about twice as
  // wide as it is tall.
  bmp.AspectX = 2;
  return ResultOk;
}

ResultCode ReadDoubleHiresMono(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (f.Size() != DoubleHiresBytes) return ResultCantOpen;
  const ByteArr file = WholeFile(f);
  bmp.SetSize(DoubleHiresDots, HiresLines);
  for (int y = 0; y < HiresLines; ++y) {
    const auto dots = DoubleHiresLine(file, y);
    for (int x = 0; x < DoubleHiresDots; ++x)
      bmp.SetPixel(x, y, dots[size_t(x)] ? PackARGB(255, 255, 255, 255) : PackARGB(0, 0, 0, 255));
  }
  // A dot is about half as wide as it is tall.
  bmp.AspectY = 2;
  return ResultOk;
}

}  // namespace lumeno
