#include "read/atarist/StPackedFormats.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "read/atarist/AtariStColor.h"
#include "read/atarist/Bitplanes.h"
#include "read/atarist/BigEndianBytes.h"
#include "read/msx/MsxFormats.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

using Span = std::span<const uint8_t>;

constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t White = 0xFFFFFFFFu;
constexpr size_t ScreenBytes = 32000;
constexpr size_t ScreenWords = ScreenBytes / 2;

// The three screen modes of the ST. Medium resolution's pixels are twice as
// tall as wide.
struct StMode {
  int Width, Height, Planes, Colours, AspectY;
};
constexpr StMode Modes[3] = {{320, 200, 4, 16, 1}, {640, 200, 2, 4, 1 + 1}, {640, 400, 1, 2, 1}};

// count ST colour words from at, converted by the rule of these readers.
std::vector<uint32_t> WordsPalette(Span d, size_t at, int count, StColorRule rule = StColorRule::St7) {
  std::vector<uint32_t> out(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) out[size_t(i)] = StColor(WordAt(d, at + 2 * size_t(i)), rule);
  return out;
}

// A fixed-size output that drops what a run writes beyond its end.
class TOutput {
 public:
  explicit TOutput(size_t size, uint8_t fill = 0) : Bytes(size, fill) {}
  bool Full() const { return At >= Bytes.size(); }
  void Put(uint8_t v) {
    if (At < Bytes.size()) Bytes[At++] = v;
  }
  void Repeat(uint8_t v, uint64_t n) {
    const size_t k = size_t(std::min<uint64_t>(n, Bytes.size() - At));
    std::fill_n(Bytes.begin() + long(At), k, v);
    At += k;
  }
  // n bytes from the cursor; what does not fit is skipped over.
  void Copy(TByteCursor& c, uint64_t n) {
    for (; n > 0 && !Full() && !c.AtEnd(); --n) Put(c.Byte());
    c.Skip(n);
  }
  ByteArr Bytes;
  size_t At = 0;
};

// Screens stored plane after plane (all rows of plane 0, then plane 1 ...)
// rearranged into the ST's interleaved order.
ByteArr PlanarToInterleaved(const ByteArr& planar, int planes, int planeRowBytes, int rows) {
  const size_t planeBytes = size_t(planeRowBytes) * size_t(rows);
  ByteArr out(planeBytes * size_t(planes), 0);
  for (int p = 0; p < planes; ++p)
    for (int y = 0; y < rows; ++y)
      for (int j = 0; j < planeRowBytes; ++j) {
        const size_t from = size_t(p) * planeBytes + size_t(y) * size_t(planeRowBytes) + size_t(j);
        const size_t to = size_t(y) * size_t(planes) * size_t(planeRowBytes) + size_t(j / 2) * 2 * size_t(planes) +
                          2 * size_t(p) + size_t(j % 2);
        if (from < planar.size()) out[to] = planar[from];
      }
  return out;
}

// Tiny and Imagic send the screen's words column by column: word k goes to
// row k mod 200, word column 4 x ((k div 200) mod 20) + k div 4000, so that
// the first 4000 words fill plane 0 of every group, top to bottom.
ByteArr PlaceByColumns(const std::vector<uint16_t>& words) {
  ByteArr screen(ScreenBytes, 0);
  for (size_t k = 0; k < std::min(words.size(), ScreenWords); ++k) {
    const size_t row = k % 200, column = 4 * ((k / 200) % 20) + k / 4000;
    const size_t at = row * 160 + column * 2;
    screen[at] = uint8_t(words[k] >> 8);
    screen[at + 1] = uint8_t(words[k]);
  }
  return screen;
}

// ---- the picture description --------------------------------------------

// One screen with its colours, or finished pixels.
struct TStFrame {
  int Width = 320, Height = 200, Planes = 4;
  // Screen rows above this one are not shown (Spectrum 512 and PhotoChrome
  // leave row 0 to the display's own palette loading).
  int FirstRow = 0;
  ByteArr Screen;  // interleaved, Height rows
  // One palette (RowColours 0) or RowColours entries for every shown row.
  std::vector<uint32_t> Colours;
  int RowColours = 0;
  // Which entry of its row's palette a pixel of index c at column x takes.
  int (*Lookup)(int x, unsigned c) = nullptr;
  // Width x shown rows of finished pixels, when the twist renders itself.
  std::vector<uint32_t> Pixels;

  int ShownRows() const { return Height - FirstRow; }
};

struct TStPicture {
  std::vector<TStFrame> Frames;
  int AspectY = 1;
};

std::vector<uint32_t> Render(const TStFrame& fr) {
  if (!fr.Pixels.empty()) return fr.Pixels;
  const int rows = fr.ShownRows();
  std::vector<uint32_t> out(size_t(fr.Width) * size_t(rows), Black);
  TQFile screen = TQFile::FromBytes(fr.Screen);
  const int groups = GroupsFor(fr.Width);
  std::vector<uint8_t> indices(size_t(fr.Width), 0);
  for (int r = 0; r < rows; ++r) {
    screen.Seek(int64_t(fr.FirstRow + r) * groups * fr.Planes * 2);
    ReadInterleavedRow(screen, fr.Planes, groups, fr.Width, indices.data());
    uint32_t* line = out.data() + size_t(r) * size_t(fr.Width);
    const size_t base = size_t(r) * size_t(fr.RowColours);
    for (int x = 0; x < fr.Width; ++x) {
      const unsigned c = indices[size_t(x)];
      const size_t entry = fr.Lookup ? base + size_t(fr.Lookup(x, c)) : base + c;
      line[x] = PaletteEntry(fr.Colours, unsigned(std::min<size_t>(entry, UINT32_MAX)));
    }
  }
  return out;
}

// A frame of the screen mode with one palette of colour words from at
// (high resolution: white and black whatever the file holds, as the
// monochrome monitor shows it).
TStFrame ModeFrame(const StMode& m, Span d, size_t paletteAt, ByteArr screen) {
  TStFrame fr;
  fr.Width = m.Width;
  fr.Height = m.Height;
  fr.Planes = m.Planes;
  fr.Screen = std::move(screen);
  fr.Screen.resize(size_t(m.Width) * size_t(m.Height) * size_t(m.Planes) / 8, 0);
  fr.Colours = m.Planes == 1 ? std::vector<uint32_t>{White, Black} : WordsPalette(d, paletteAt, m.Colours);
  return fr;
}

ByteArr BytesFrom(Span d, size_t at, size_t n) {
  ByteArr out(n, 0);
  if (at < d.size()) std::copy_n(d.begin() + long(at), std::min(n, d.size() - at), out.begin());
  return out;
}

// ---- Spectrum 512 ---------------------------------------------------------

constexpr int SpectrumRowColours = 48;
constexpr int SpectrumRecords = 199 * 3;
constexpr size_t SpectrumBitmapBytes = 199 * 160;

// Each of the three 16-colour banks of a row takes over for index c at its
// own column: the hardware reloads the registers while the row is drawn.
int SpectrumEntry(int x, unsigned c) {
  const int t = 10 * int(c) + ((c & 1) ? -5 : 1);
  if (x < t) return int(c);
  if (x < t + 160) return int(c) + 16;
  return int(c) + 32;
}

TStFrame SpectrumFrame(ByteArr screen, std::vector<uint32_t> colours) {
  TStFrame fr;
  fr.FirstRow = 1;
  fr.Screen = std::move(screen);
  fr.Screen.resize(ScreenBytes, 0);
  fr.Colours = std::move(colours);
  fr.RowColours = SpectrumRowColours;
  fr.Lookup = SpectrumEntry;
  return fr;
}

ResultCode UnpackSpu(Span d, TStPicture& pic) {
  pic.Frames.push_back(SpectrumFrame(BytesFrom(d, 0, ScreenBytes),
                                     WordsPalette(d, ScreenBytes, SpectrumRecords * 16)));
  return ResultOk;
}

// The compressed forms: "SP", a zero word, the lengths of the packed bitmap
// and of the packed palettes. The bitmap unpacks to rows 1..199 plane by
// plane.
struct TSpectrumParts {
  TByteCursor Bitmap, Palettes;
};
TSpectrumParts SpectrumParts(Span d) {
  const uint64_t n1 = LongAt(d, 4), n2 = LongAt(d, 8);
  const uint64_t paletteAt = std::min<uint64_t>(12 + n1, d.size());
  return {TByteCursor(d, 12, paletteAt), TByteCursor(d, paletteAt, paletteAt + n2)};
}

ByteArr SpectrumScreenFromPlanes(const ByteArr& planes) {
  ByteArr screen(160, 0);
  const ByteArr rows = PlanarToInterleaved(planes, 4, 40, 199);
  screen.insert(screen.end(), rows.begin(), rows.end());
  return screen;
}

ResultCode UnpackSpc(Span d, TStPicture& pic) {
  if (!SniffSpectrumPacked(d)) return ResultCantOpen;
  TSpectrumParts parts = SpectrumParts(d);
  // 0..127: x + 1 literal bytes; -128..-1: the next byte -x + 2 times.
  TOutput out(SpectrumBitmapBytes);
  TByteCursor& c = parts.Bitmap;
  while (!out.Full() && !c.AtEnd()) {
    const int x = int8_t(c.Byte());
    if (x >= 0) {
      out.Copy(c, uint64_t(x) + 1);
    } else {
      if (c.AtEnd()) break;
      out.Repeat(c.Byte(), uint64_t(2 - x));
    }
  }
  // A record per bank: a mask, then a colour word for each set bit among
  // 0..14. Entry 15 and the clear bits are black.
  std::vector<uint32_t> colours(size_t(SpectrumRecords) * 16, Black);
  TByteCursor& p = parts.Palettes;
  for (int rec = 0; rec < SpectrumRecords && !p.AtEnd(); ++rec) {
    const uint16_t mask = p.Word();
    for (int bit = 0; bit < 15; ++bit)
      if (mask & (1u << bit)) colours[size_t(rec) * 16 + size_t(bit)] = StColor(p.Word(), StColorRule::St7);
  }
  pic.Frames.push_back(SpectrumFrame(SpectrumScreenFromPlanes(out.Bytes), std::move(colours)));
  return ResultOk;
}

ResultCode UnpackSps(Span d, TStPicture& pic) {
  if (!SniffSpectrumPacked(d)) return ResultCantOpen;
  TSpectrumParts parts = SpectrumParts(d);
  // 0..127: the next byte b + 3 times; 128..255: b - 127 literal bytes.
  TOutput out(SpectrumBitmapBytes);
  TByteCursor& c = parts.Bitmap;
  while (!out.Full() && !c.AtEnd()) {
    const unsigned b = c.Byte();
    if (b >= 128) {
      out.Copy(c, b - 127);
    } else {
      if (c.AtEnd()) break;
      out.Repeat(c.Byte(), b + 3);
    }
  }
  // Bit 0 of the palette section's last byte says how the bitmap is
  // ordered: 1 as the other compressed form, 0 in vertical strips of one
  // plane's byte column.
  const size_t paletteAt = parts.Palettes.Position();
  const size_t paletteEnd = paletteAt + parts.Palettes.Left();
  const bool strips = paletteEnd > paletteAt && (d[paletteEnd - 1] & 1) == 0;
  ByteArr screen;
  if (!strips) {
    screen = SpectrumScreenFromPlanes(out.Bytes);
  } else {
    screen.assign(ScreenBytes, 0);
    for (size_t a = 0; a < SpectrumBitmapBytes; ++a)
      screen[160 + 160 * (a % 199) + 8 * ((a % 7960) / 398) + 2 * (a / 7960) + (a % 398) / 199] = out.Bytes[a];
  }
  // Per record a 14-bit mask; entry k (1..14) is stored when bit 14 - k is
  // set, as 3 bits each of red, green and blue.
  std::vector<uint32_t> colours(size_t(SpectrumRecords) * 16, Black);
  TBitCursor bits(d, paletteAt, paletteEnd);
  for (int rec = 0; rec < SpectrumRecords && !bits.AtEnd(); ++rec) {
    const unsigned mask = bits.Bits(14);
    for (int k = 1; k <= 14; ++k)
      if (mask & (1u << (14 - k))) {
        const unsigned r = bits.Bits(3), g = bits.Bits(3), b = bits.Bits(3);
        colours[size_t(rec) * 16 + size_t(k)] = StColor(uint16_t(r << 8 | g << 4 | b), StColorRule::St7);
      }
  }
  pic.Frames.push_back(SpectrumFrame(std::move(screen), std::move(colours)));
  return ResultOk;
}

// ---- Tiny -------------------------------------------------------------------

// A resolution byte (3..5: the same with 4 bytes of colour animation
// settings), 16 colour words, the counts of control bytes and data words,
// then the control bytes and the data words.
ResultCode UnpackTiny(Span d, TStPicture& pic) {
  if (!SniffTiny(d)) return ResultCantOpen;
  const int r = d[0];
  const size_t h = r >= 3 ? 41 : 37;
  const size_t controls = WordAt(d, h - 4), dataWords = WordAt(d, h - 2);
  if (h + controls > d.size()) return ResultCantOpen;
  TByteCursor ctl(d, h, h + controls);
  TByteCursor data(d, h + controls, h + controls + 2 * dataWords);
  std::vector<uint16_t> words;
  words.reserve(ScreenWords);
  auto room = [&] { return ScreenWords - words.size(); };
  auto literal = [&](size_t n) {
    for (; n > 0 && room() > 0 && data.Left() >= 2; --n) words.push_back(data.Word());
  };
  auto repeat = [&](size_t n) {
    if (data.Left() < 2) return;
    words.insert(words.end(), std::min(n, room()), data.Word());
  };
  // x < 0: -x literal words; 0: a count word from the controls, one word
  // repeated; 1: a count word, that many literal words; 2..127: one word x
  // times.
  while (room() > 0 && !ctl.AtEnd() && data.Left() >= 2) {
    const int x = int8_t(ctl.Byte());
    if (x < 0) {
      literal(size_t(-x));
    } else if (x <= 1) {
      const size_t n = ctl.Word();
      if (x == 0) repeat(n);
      else literal(n);
    } else {
      repeat(size_t(x));
    }
  }
  const StMode& m = Modes[r % 3];
  pic.AspectY = m.AspectY;
  pic.Frames.push_back(ModeFrame(m, d, h - 36, PlaceByColumns(words)));
  return ResultOk;
}

// ---- CrackArt ---------------------------------------------------------------

// "CA", a compressed flag, the resolution, 16, 4 or no colour words, then
// the screen, plain or packed.
ResultCode UnpackCrackArt(Span d, TStPicture& pic) {
  if (!SniffCrackArt(d)) return ResultCantOpen;
  const StMode& m = Modes[d[3]];
  const size_t start = 4 + (m.Planes == 1 ? 0 : 2 * size_t(m.Colours));
  if (d[2] == 0) {
    pic.AspectY = m.AspectY;
    pic.Frames.push_back(ModeFrame(m, d, 4, BytesFrom(d, start, ScreenBytes)));
    return ResultOk;
  }
  // The packed stream: an escape byte, the fill byte of the whole screen
  // and a step. Bytes go to positions that advance by the step; past the
  // end of the screen the next column begins one byte further on.
  TByteCursor c(d, start);
  const uint8_t esc = c.Byte(), fill = c.Byte();
  const size_t step = c.Word();
  ByteArr screen(ScreenBytes, fill);
  size_t at = 0, column = 0, done = step == 0 ? ScreenBytes : 0;
  auto advance = [&] {
    ++done;
    at += step;
    if (at >= ScreenBytes) at = ++column;
  };
  auto repeat = [&](uint8_t v, size_t n) {
    for (; n > 0 && done < ScreenBytes; --n) {
      screen[at] = v;
      advance();
    }
  };
  while (done < ScreenBytes && !c.AtEnd()) {
    const uint8_t a = c.Byte();
    if (a != esc) {
      repeat(a, 1);
      continue;
    }
    if (c.AtEnd()) break;
    const uint8_t b = c.Byte();
    if (b == esc) {
      repeat(esc, 1);
    } else if (b == 0) {
      const size_t n = c.Byte();
      repeat(c.Byte(), n + 1);
    } else if (b == 1) {
      const size_t n = c.Word();
      repeat(c.Byte(), n + 1);
    } else if (b == 2) {
      const size_t n = c.Byte();
      if (n == 0) break;  // the end mark
      const size_t skip = 256 * n + c.Byte() + 1;
      for (size_t i = 0; i < skip && done < ScreenBytes; ++i) advance();
    } else {
      repeat(c.Byte(), size_t(b) + 1);
    }
  }
  pic.AspectY = m.AspectY;
  pic.Frames.push_back(ModeFrame(m, d, 4, std::move(screen)));
  return ResultOk;
}

// ---- PhotoChrome --------------------------------------------------------------

constexpr size_t PhotoChromeColours = 200 * 48 + 16;

// The registers reload at their own columns, further apart than Spectrum
// 512's: index c moves on a bank at 4c, then at 4c + 76 (14: 148, 15: 152)
// and, below 14, once more at 176 + 10c - 6 (c mod 2).
int PhotoChromeEntry(int x, unsigned c) {
  const int ci = int(c);
  int i = ci;
  if (x >= 4 * ci) i += 16;
  if ((ci < 14 && x >= 4 * ci + 76) || (ci == 14 && x >= 148) || (ci == 15 && x >= 152)) i += 16;
  if (ci < 14 && x >= 176 + 10 * ci - 6 * (ci % 2)) i += 16;
  return i;
}

// A count word of control bytes, each followed by its own data: x < 0: -x
// literal units; 0: a count word and one unit repeated; 1: a count word and
// that many literal units; x > 1: one unit x times. Every control byte is
// read (so the next section starts right), what passes size units is
// dropped. A unit is a byte or a word.
template <int Unit>
std::vector<uint16_t> UnpackPhotoChromeRuns(TByteCursor& c, size_t size) {
  std::vector<uint16_t> out;
  out.reserve(size);
  auto unit = [&]() -> uint16_t { return Unit == 1 ? c.Byte() : c.Word(); };
  auto repeat = [&](uint64_t n) {
    const uint16_t v = unit();
    out.insert(out.end(), size_t(std::min<uint64_t>(n, size - out.size())), v);
  };
  auto literal = [&](uint64_t n) {
    for (; n > 0 && out.size() < size && !c.AtEnd(); --n) out.push_back(unit());
    c.Skip(n * Unit);
  };
  const size_t controls = c.Word();
  for (size_t i = 0; i < controls && !c.AtEnd(); ++i) {
    const int x = int8_t(c.Byte());
    if (x < 0) literal(uint64_t(-x));
    else if (x == 0) repeat(c.Word());
    else if (x == 1) literal(c.Word());
    else repeat(uint64_t(x));
  }
  out.resize(size, 0);
  return out;
}

ResultCode UnpackPhotoChrome(Span d, TStPicture& pic) {
  if (!SniffPhotoChrome(d)) return ResultCantOpen;
  const uint8_t mode = d[4];
  TByteCursor c(d, 6);
  std::vector<uint16_t> bitmap[2], palette[2];
  const int screens = mode == 0 ? 1 : 2;
  for (int s = 0; s < screens; ++s) {
    bitmap[s] = UnpackPhotoChromeRuns<1>(c, ScreenBytes);
    palette[s] = UnpackPhotoChromeRuns<2>(c, PhotoChromeColours);
  }
  // The second screen may hold only its difference from the first.
  if (screens == 2 && !(mode & 1))
    for (size_t i = 0; i < ScreenBytes; ++i) bitmap[1][i] ^= bitmap[0][i];
  if (screens == 2 && !(mode & 2))
    for (size_t i = 0; i < PhotoChromeColours; ++i) palette[1][i] ^= palette[0][i];
  for (int s = 0; s < screens; ++s) {
    const ByteArr planes(bitmap[s].begin(), bitmap[s].end());
    TStFrame fr;
    fr.FirstRow = 1;
    fr.Screen = PlanarToInterleaved(planes, 4, 40, 200);
    for (uint16_t w : palette[s]) fr.Colours.push_back(StColor(w, StColorRule::St7));
    fr.RowColours = 48;
    fr.Lookup = PhotoChromeEntry;
    pic.Frames.push_back(std::move(fr));
  }
  return ResultOk;
}

// ---- Multi Palette Picture ------------------------------------------------------

struct MppMode {
  int Width, Height;
  int RowColours, Fixed, Border;
  int FirstChange;
  int (*Step)(int k);  // columns from change k to change k + 1
};
constexpr MppMode MppModes[4] = {
    {320, 199, 54, 0, 1, 33, [](int k) { return k == 15 ? 88 : k == 31 ? 12 : k == 37 ? 100 : 4; }},
    {320, 199, 48, 0, 1, 9, [](int k) { return (k & 1) ? 16 : 4; }},
    {320, 199, 56, 0, 1, 5, [](int) { return 8; }},
    {416, 273, 54, 6, 0, 69, [](int k) { return k == 15 ? 112 : k == 31 ? 12 : k == 37 ? 100 : 4; }},
};

// "MPP", the mode, flags (bit 0: 12-bit STE colours, bit 1: 15-bit colours,
// bit 2: two frames), the length of an extra header at 8. Each frame is a
// bit-packed palette of every row, then the interleaved 4-plane screen.
ResultCode UnpackMultiPalette(Span d, TStPicture& pic) {
  if (!SniffMultiPalette(d)) return ResultCantOpen;
  const MppMode& m = MppModes[d[3]];
  const unsigned flags = d[4];
  const bool ste = flags & 1, extra = flags & 2;
  const int bits = 3 * (3 + (ste ? 1 : 0) + (extra ? 1 : 0));
  const int frames = (flags & 4) ? 2 : 1;
  const int stored = m.RowColours - m.Fixed - 2 * m.Border;
  const size_t paletteBytes = (size_t(stored) * size_t(m.Height) * size_t(bits) + 15) / 16 * 2;
  const size_t screenBytes = size_t(m.Width) / 2 * size_t(m.Height);
  uint64_t at = 12 + uint64_t(LongAt(d, 8));
  auto colourOf = [&](unsigned v) -> uint32_t {
    if (!ste && !extra) return StColor(uint16_t((v >> 6 & 7) << 8 | (v >> 3 & 7) << 4 | (v & 7)), StColorRule::St7);
    if (!extra) return StColor(uint16_t(v), StColorRule::Ste17);
    // 15 bits: the STE word plus one more low bit of red (14), green (13)
    // and blue (12).
    auto level = [&](int nibbleShift, int lowBit) {
      const unsigned nib = (v >> nibbleShift) & 15;
      const unsigned four = (nib & 7) << 1 | (nib >> 3);
      return uint8_t(((four << 1 | ((v >> lowBit) & 1)) * 255 + 15) / 31);
    };
    return PackARGB(level(8, 14), level(4, 13), level(0, 12), 255);
  };
  const int groups = GroupsFor(m.Width);
  for (int fno = 0; fno < frames; ++fno) {
    if (at >= d.size()) break;
    TBitCursor pal(d, size_t(at), size_t(std::min<uint64_t>(at + paletteBytes, d.size())));
    TQFile screen = TQFile::FromBytes(BytesFrom(d, size_t(std::min<uint64_t>(at + paletteBytes, d.size())), screenBytes));
    at += paletteBytes + screenBytes;
    TStFrame fr;
    fr.Width = m.Width;
    fr.Height = m.Height;
    fr.Pixels.assign(size_t(m.Width) * size_t(m.Height), Black);
    std::vector<uint8_t> indices(size_t(m.Width), 0);
    const int borderAt = (m.RowColours - 1) / 16 * 16;
    for (int y = 0; y < m.Height; ++y) {
      // The row's entries by position: border entries are black and not
      // stored; the fixed registers are not stored either.
      std::vector<uint32_t> row(size_t(m.RowColours), Black);
      for (int pos = m.Fixed; pos < m.RowColours; ++pos) {
        if (m.Border && (pos == 0 || pos == borderAt)) continue;
        row[size_t(pos)] = colourOf(pal.Bits(bits));
      }
      std::array<uint32_t, 16> reg{};
      for (int i = 0; i < 16; ++i) reg[size_t(i)] = row[size_t(i)];
      ReadInterleavedRow(screen, 4, groups, m.Width, indices.data());
      int change = 0, nextX = m.FirstChange;
      const int changes = m.RowColours - 16;
      uint32_t* out = fr.Pixels.data() + size_t(y) * size_t(m.Width);
      for (int x = 0; x < m.Width; ++x) {
        while (change < changes && x >= nextX) {
          reg[size_t(m.Fixed + change % (16 - m.Fixed))] = row[size_t(16 + change)];
          nextX += m.Step(change);
          ++change;
        }
        out[x] = reg[indices[size_t(x)] & 15];
      }
    }
    pic.Frames.push_back(std::move(fr));
  }
  if (pic.Frames.empty()) return ResultCantOpen;
  return ResultOk;
}

// ---- Imagic -------------------------------------------------------------------

// "IMDC", the resolution, 16 colour words, dates, the base picture's name
// and sizes; at 64 a compressed flag. Plain: the screen from 65. Packed: a
// delta flag (0xFF: a picture of its own), a byte, the escape byte, then
// the runs; the bytes come column by column as in Tiny.
ResultCode UnpackImagic(Span d, TStPicture& pic) {
  if (!SniffImagic(d)) return ResultCantOpen;
  const unsigned res = WordAt(d, 4);
  if (res > 2) return ResultCantOpen;
  const StMode& m = Modes[res];
  pic.AspectY = m.AspectY;
  if (d.size() > 64 && d[64] == 0) {
    pic.Frames.push_back(ModeFrame(m, d, 6, BytesFrom(d, 65, ScreenBytes)));
    return ResultOk;
  }
  if (d.size() < 68) return ResultCantOpen;
  // A frame that holds only the changes to another picture.
  if (d[65] != 0xFF) return ResultSubformat;
  const uint8_t esc = d[67];
  TByteCursor c(d, 68);
  TOutput out(ScreenBytes);
  while (!out.Full() && !c.AtEnd()) {
    const uint8_t x = c.Byte();
    if (x != esc) {
      out.Put(x);
      continue;
    }
    const unsigned n = c.Byte();
    if (n == 0) break;
    if (n >= 2) {
      out.Repeat(c.Byte(), n);
    } else {
      uint64_t ones = 0;
      unsigned k = c.Byte();
      while (k == 1 && !c.AtEnd()) ++ones, k = c.Byte();
      out.Repeat(c.Byte(), 256 * ones + k);
    }
  }
  std::vector<uint16_t> words(ScreenWords);
  for (size_t k = 0; k < ScreenWords; ++k) words[k] = uint16_t(out.Bytes[2 * k] << 8 | out.Bytes[2 * k + 1]);
  pic.Frames.push_back(ModeFrame(m, d, 6, PlaceByColumns(words)));
  return ResultOk;
}

// ---- ComputerEyes -------------------------------------------------------------

// "EYES", the resolution, 8 words of settings; the samples from 22, column
// by column.
ResultCode UnpackComputerEyes(Span d, TStPicture& pic) {
  constexpr size_t Data = 22;
  if (!SniffComputerEyes(d)) return ResultCantOpen;
  const unsigned res = WordAt(d, 4);
  TStFrame fr;
  if (res == 0) {
    // Three 64000-byte planes of red, green and blue; 6 bits count.
    if (d.size() != 192022) return ResultCantOpen;
    fr.Width = 320;
    fr.Pixels.resize(320 * 200);
    auto level = [](uint8_t v) { return uint8_t(((v & 63u) * 255 + 31) / 63); };
    for (size_t i = 0; i < 64000; ++i)
      fr.Pixels[(i % 200) * 320 + i / 200] =
          PackARGB(level(d[Data + i]), level(d[Data + 64000 + i]), level(d[Data + 128000 + i]), 255);
  } else if (res == 1) {
    // 640 x 200 words: red in bits 10-14, green 5-9, blue 0-4.
    if (d.size() != 256022) return ResultCantOpen;
    fr.Width = 640;
    fr.Pixels.resize(640 * 200);
    auto level = [](unsigned v) { return uint8_t(((v & 31u) * 255 + 15) / 31); };
    for (size_t i = 0; i < 128000; ++i) {
      const unsigned w = WordAt(d, Data + 2 * i);
      fr.Pixels[(i % 200) * 640 + i / 200] = PackARGB(level(w >> 10), level(w >> 5), level(w), 255);
    }
    pic.AspectY = 2;
  } else if (res == 2) {
    // 640 x 400 grey, the sum of three 6-bit samples; each column gives
    // its even rows, then its odd rows.
    if (d.size() != 256022) return ResultCantOpen;
    fr.Width = 640;
    fr.Height = 400;
    fr.Pixels.resize(640 * 400);
    for (size_t i = 0; i < 256000; ++i) {
      const size_t x = i / 400, k = i % 400, y = k < 200 ? 2 * k : 2 * (k - 200) + 1;
      const uint8_t g = uint8_t((std::min<unsigned>(d[Data + i], 189) * 255 + 94) / 189);
      fr.Pixels[y * 640 + x] = PackARGB(g, g, g, 255);
    }
  } else {
    return ResultCantOpen;
  }
  pic.Frames.push_back(std::move(fr));
  return ResultOk;
}

// ---- Paintworks -------------------------------------------------------------

// A 128-byte header: 16 colour words at 4, "ANvisionA" at 54 and at 63 the
// flags: bit 7 packed, bits 5-4 the resolution, bits 3-0 the kind (0 a
// page of twice the screen's height, 1 a screen, 2 clip art). Packed
// screens come plane after plane.
ResultCode UnpackPaintworks(Span d, TStPicture& pic) {
  if (!SniffPaintworks(d)) return ResultCantOpen;
  const unsigned flags = d[63], res = (flags >> 4) & 3, kind = flags & 15;
  if (res > 2 || kind > 2) return ResultSubformat;
  StMode m = Modes[res];
  if (kind == 0) m.Height *= 2;
  const size_t bytes = ScreenBytes * (kind == 0 ? 2 : 1);
  ByteArr screen;
  if (!(flags & 0x80)) {
    screen = BytesFrom(d, 128, bytes);
  } else {
    // Bit 7 set: c & 0x7F literal bytes; else the next byte c times.
    TByteCursor c(d, 128);
    TOutput out(bytes);
    while (!out.Full() && !c.AtEnd()) {
      const unsigned x = c.Byte();
      if (x & 0x80) out.Copy(c, x & 0x7F);
      else out.Repeat(c.Byte(), x);
    }
    screen = PlanarToInterleaved(out.Bytes, m.Planes, m.Width / 8, m.Height);
  }
  TStFrame fr = ModeFrame(m, d, 4, std::move(screen));
  pic.AspectY = m.AspectY;
  pic.Frames.push_back(std::move(fr));
  return ResultOk;
}

// ---- the table and its decoder ----------------------------------------------

struct StPackedRow {
  StPacked Format;
  int64_t ExactSize;  // 0: any size
  ResultCode (*Unpack)(Span, TStPicture&);
};
constexpr std::array<StPackedRow, size_t(StPacked::Count)> StPackedRows = {{
    {StPacked::SPU, 51104, UnpackSpu},
    {StPacked::SPC, 0, UnpackSpc},
    {StPacked::SPS, 0, UnpackSps},
    {StPacked::TNY, 0, UnpackTiny},
    {StPacked::CA, 0, UnpackCrackArt},
    {StPacked::PCS, 0, UnpackPhotoChrome},
    {StPacked::MPP, 0, UnpackMultiPalette},
    {StPacked::IC, 0, UnpackImagic},
    {StPacked::CE, 0, UnpackComputerEyes},
    {StPacked::PWK, 0, UnpackPaintworks},
}};
static_assert(RowsFollowTheEnum(StPackedRows, &StPackedRow::Format));

bool Starts(Span head, std::string_view magic, size_t at = 0) {
  return head.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), head.begin() + long(at),
                                                        [](char a, uint8_t b) { return uint8_t(a) == b; });
}

}  // namespace

bool SniffSpectrumPacked(Span head) { return Starts(head, std::string_view("SP\0\0", 4)); }
bool SniffTiny(Span head) { return head.size() >= 37 && head[0] <= 5 && (head[0] < 3 || head.size() >= 41); }
bool SniffCrackArt(Span head) { return Starts(head, "CA") && head.size() >= 4 && head[2] <= 1 && head[3] <= 2; }
bool SniffPhotoChrome(Span head) { return Starts(head, std::string_view("\x01\x40\x00\xC8", 4)) && head.size() >= 6; }
bool SniffMultiPalette(Span head) { return Starts(head, "MPP") && head.size() >= 12 && head[3] <= 3; }
bool SniffImagic(Span head) { return Starts(head, "IMDC"); }
bool SniffComputerEyes(Span head) { return Starts(head, "EYES"); }
bool SniffPaintworks(Span head) { return Starts(head, "ANvisionA", 54) && head.size() >= 64; }

ResultCode ReadStPackedFormat(StPacked format, TQFile& f, TQBitmap& bmp) {
  const StPackedRow& row = StPackedRows[size_t(format)];
  if (row.ExactSize && f.Size() != row.ExactSize) return ResultCantOpen;
  f.Seek(0);
  const ByteArr data = f.ReadBytes(int(f.Size()));
  TStPicture pic;
  if (const ResultCode code = row.Unpack(data, pic)) return code;
  if (pic.Frames.empty()) return ResultCantOpen;
  const TStFrame& first = pic.Frames.front();
  const int width = first.Width, height = first.ShownRows();
  bmp.SetSize(width, height);
  bmp.AspectY = pic.AspectY;
  std::vector<uint32_t> sum[3];
  const size_t n = size_t(width) * size_t(height);
  for (auto& s : sum) s.assign(n, 0);
  for (const TStFrame& fr : pic.Frames) {
    const std::vector<uint32_t> px = Render(fr);
    for (size_t i = 0; i < n && i < px.size(); ++i) {
      sum[0][i] += RedOf(px[i]);
      sum[1][i] += GreenOf(px[i]);
      sum[2][i] += BlueOf(px[i]);
    }
  }
  const uint32_t frames = uint32_t(pic.Frames.size());
  for (int y = 0; y < height; ++y) {
    uint32_t* line = bmp.Row(y);
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      line[x] = PackARGB(sum[0][i] / frames, sum[1][i] / frames, sum[2][i] / frames, 255);
    }
  }
  return ResultOk;
}

ResultCode ReadSc2Picture(const std::string& path, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const ByteArr head = f.ReadBytes(int(std::min<int64_t>(f.Size(), 64)));
  if (SniffPaintworks(head)) return ReadStPackedFormat(StPacked::PWK, f, bmp);
  f.Seek(0);
  return ReadMsxScreen2(path, f, bmp);
}

}  // namespace lumeno
