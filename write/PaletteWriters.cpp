#include "write/PaletteWriters.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/ColorSpace.h"
#include "read/atari8/Atari8Formats.h"
#include "read/atarist/AtariStColor.h"
#include "read/msx/MsxPalette.h"
#include "write/ColorQuantize.h"
#include "write/PackBits.h"
#include "write/WriteOptions.h"

namespace lumeno {

namespace {

// The 8-bit values of a channel's levels, by level, and the level of a value
// the grid holds.
using Levels = std::vector<uint8_t>;

int LevelOf(const Levels& levels, unsigned value) {
  const auto it = std::find(levels.begin(), levels.end(), uint8_t(value));
  return it == levels.end() ? 0 : int(it - levels.begin());
}

DitherChoice Dither() { return CurrentWriteOptions().Dither; }

// ---- Atari ST low resolution ---------------------------------------------

constexpr int StWidth = 320, StHeight = 200;

// The levels the ST readers give the three bits of a channel, so that the
// colours written are the colours read.
const Levels& StLevels() {
  static const Levels levels = [] {
    Levels l;
    for (unsigned v = 0; v < 8; ++v) l.push_back(StChannel(v, StColorRule::St36_25));
    return l;
  }();
  return levels;
}

struct TIndexed {
  std::vector<uint32_t> Palette;
  std::vector<uint8_t> Index;
};

TIndexed Quantize(const std::vector<uint32_t>& pixels, int width, int height, int count,
                  const TColorGrid& grid) {
  TIndexed out;
  out.Palette = ChooseColors(pixels, count, grid);
  out.Index = MapToPalette(pixels, width, height, out.Palette, Dither());
  return out;
}

TIndexed StPicture(const TDisplayBitmap& picture, TQBitmap& buffer) {
  const std::vector<uint32_t> pixels = PixelsAt(picture, StWidth, StHeight, false, buffer);
  return Quantize(pixels, StWidth, StHeight, 16, TColorGrid::Levels(StLevels()));
}

// 16 colour words: red, green and blue levels in bits 8-10, 4-6 and 0-2;
// unused entries black.
void WriteStPalette(const std::vector<uint32_t>& palette, TQFile& out) {
  for (size_t i = 0; i < 16; ++i) {
    const uint32_t c = i < palette.size() ? palette[i] : 0xFF000000u;
    out.WriteWordBE(uint16_t(LevelOf(StLevels(), RedOf(c)) << 8 | LevelOf(StLevels(), GreenOf(c)) << 4 |
                             LevelOf(StLevels(), BlueOf(c))));
  }
}

// The screen: groups of 16 pixels, one word per plane, the leftmost pixel
// in the top bit.
void WriteStScreen(const std::vector<uint8_t>& index, TQFile& out) {
  for (int y = 0; y < StHeight; ++y)
    for (int group = 0; group < StWidth / 16; ++group)
      for (int plane = 0; plane < 4; ++plane) {
        uint16_t word = 0;
        for (int i = 0; i < 16; ++i)
          word = uint16_t(word << 1 | ((index[size_t(y * StWidth + group * 16 + i)] >> plane) & 1));
        out.WriteWordBE(word);
      }
}

// ---- Atari 8-bit ---------------------------------------------------------

// Register values, the even luminances (the machine's 128 colours) first.
const std::vector<int>& RegisterOrder() {
  static const std::vector<int> order = [] {
    std::vector<int> o;
    for (int n = 0; n < 256; n += 2) o.push_back(n);
    for (int n = 1; n < 256; n += 2) o.push_back(n);
    return o;
  }();
  return order;
}

// ---- MSX -----------------------------------------------------------------

// A binary-save header: 0xFE, then the start, end and run addresses.
void WriteBinarySaveHeader(uint16_t end, TQFile& out) {
  out.WriteByte(0xFE);
  out.WriteWord(0);
  out.WriteWord(end);
  out.WriteWord(0);
}

}  // namespace

// Degas: resolution word 0 (low), 16 colour words, the 32000-byte screen.
void WriteDegasLow(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  const TIndexed pic = StPicture(picture, buffer);
  out.WriteWordBE(0);
  WriteStPalette(pic.Palette, out);
  WriteStScreen(pic.Index, out);
}

// NEOchrome: a flag word 0, resolution word 0, 16 colour words, a file name
// of 12 characters, colour animation settings left at 0 up to offset 128,
// then the screen.
void WriteNeochrome(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  const TIndexed pic = StPicture(picture, buffer);
  out.WriteWordBE(0);
  out.WriteWordBE(0);
  WriteStPalette(pic.Palette, out);
  out.WriteText("        .   ");
  out.WriteBlock(ByteArr(128 - 48, 0));
  WriteStScreen(pic.Index, out);
}

// Micro Painter: 192 rows of 40 bytes, four 2-bit pixels a byte (the
// leftmost in the top bits), then the four colour registers that values 0
// to 3 show (a 7684-byte file). The machine shows 128 colours: the register
// values with an even luminance.
void WriteMicroPainter(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  constexpr int Width = 160, Height = 192;
  std::vector<uint32_t> even, all;
  for (int n = 0; n < 256; ++n) (n % 2 ? all : even).push_back(AtariColor(n));
  all.insert(all.end(), even.begin(), even.end());
  const std::vector<uint32_t> pixels = PixelsAt(picture, Width, Height, true, buffer);
  // A picture read from a MIC file keeps its registers, odd luminances too
  // (our reader shows all 256 values); any other picture gets four of the
  // machine's 128 colours.
  TIndexed pic;
  if (std::optional<std::vector<uint32_t>> exact = ExactColors(pixels, 4, TColorGrid::List(all)))
    pic.Palette = *exact;
  else
    pic.Palette = ChooseColors(pixels, 4, TColorGrid::List(even));
  pic.Index = MapToPalette(pixels, Width, Height, pic.Palette, Dither());
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; x += 4) {
      int v = 0;
      for (int k = 0; k < 4; ++k) v = v << 2 | pic.Index[size_t(y * Width + x + k)];
      out.WriteByte(uint8_t(v));
    }
  for (size_t r = 0; r < 4; ++r) {
    int value = 0;
    if (r < pic.Palette.size())
      for (int n : RegisterOrder())
        if (AtariColor(n) == pic.Palette[r]) {
          value = n;
          break;
        }
    out.WriteByte(uint8_t(value));
  }
}

// Screen 2: the pattern table (768 characters of 8 rows, a set bit shows the
// row's foreground), the name table at 6144 naming every character cell's
// own pattern, the sprite table at 6912 ended at once (vertical position
// 208), and the colour table at 8192 (one byte a pattern row: foreground in
// the high nibble, background in the low one). Colour 0 is transparent on
// the machine and is not used.
void WriteMsxScreen2(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  constexpr int Width = 256, Height = 192, Segments = Width / 8 * Height;
  const std::vector<uint32_t> pixels = PixelsAt(picture, Width, Height, false, buffer);
  std::vector<uint32_t> palette(MsxScreen2Palette.begin() + 1, MsxScreen2Palette.end());
  const int colors = int(palette.size());
  std::vector<TLab> lab;
  for (uint32_t c : palette) lab.push_back(LabOf(RedOf(c), GreenOf(c), BlueOf(c)));

  // The pair of colours that renders 8 wanted colours best.
  auto bestPair = [&](const std::array<TLab, 8>& want) {
    std::array<std::array<float, 15>, 8> d;
    for (size_t i = 0; i < 8; ++i)
      for (int c = 0; c < colors; ++c) d[i][size_t(c)] = Lab94Distance2(want[i], lab[size_t(c)]);
    std::array<uint8_t, 2> pair{};
    float best = -1;
    for (int a = 0; a < colors; ++a)
      for (int b = a; b < colors; ++b) {
        float e = 0;
        for (size_t i = 0; i < 8; ++i) e += std::min(d[i][size_t(a)], d[i][size_t(b)]);
        if (best < 0 || e < best) best = e, pair = {uint8_t(a), uint8_t(b)};
      }
    return pair;
  };

  std::vector<std::array<uint8_t, 2>> pairs(Segments);
  std::vector<uint8_t> index;
  if (Dither() != DitherChoice::Diffuse) {
    // Every segment of 8 x 1 pixels takes the pair that renders it best.
    for (int s = 0; s < Segments; ++s) {
      std::array<TLab, 8> want;
      for (size_t i = 0; i < 8; ++i) {
        const uint32_t p = pixels[size_t((s / 32) * Width + (s % 32) * 8) + i];
        want[i] = LabOf(RedOf(p), GreenOf(p), BlueOf(p));
      }
      pairs[size_t(s)] = bestPair(want);
    }
    index = MapToPalette(pixels, Width, Height, palette, Dither(),
                         [&](int x, int y) { return std::span<const uint8_t>(pairs[size_t(y * 32 + x / 8)]); });
  } else {
    // Error diffusion chooses each segment's pair from the colours wanted
    // once the error of the pixels before it is added; a pair chosen from
    // the plain picture would let the error run away along the row.
    index.assign(pixels.size(), 0);
    struct TErr {
      float R = 0, G = 0, B = 0;
    };
    std::vector<TErr> rows(size_t(Width + 2) * 2);
    auto clampByte = [](float v) { return std::clamp(v, 0.0f, 255.0f); };
    for (int y = 0; y < Height; ++y) {
      TErr* here = &rows[size_t(y % 2) * size_t(Width + 2) + 1];
      TErr* next = &rows[size_t((y + 1) % 2) * size_t(Width + 2) + 1];
      std::fill(next - 1, next + Width + 1, TErr{});
      for (int cx = 0; cx < 32; ++cx) {
        std::array<TLab, 8> want;
        for (int i = 0; i < 8; ++i) {
          const int x = cx * 8 + i;
          const uint32_t p = pixels[size_t(y * Width + x)];
          want[size_t(i)] = LabOf(clampByte(float(RedOf(p)) + here[x].R), clampByte(float(GreenOf(p)) + here[x].G),
                                  clampByte(float(BlueOf(p)) + here[x].B));
        }
        const std::array<uint8_t, 2> pair = bestPair(want);
        pairs[size_t(y * 32 + cx)] = pair;
        for (int i = 0; i < 8; ++i) {
          const int x = cx * 8 + i;
          const uint32_t p = pixels[size_t(y * Width + x)];
          const float r = clampByte(float(RedOf(p)) + here[x].R), g = clampByte(float(GreenOf(p)) + here[x].G),
                      b = clampByte(float(BlueOf(p)) + here[x].B);
          const TLab at = LabOf(r, g, b);
          const uint8_t k = Lab94Distance2(at, lab[pair[0]]) <= Lab94Distance2(at, lab[pair[1]]) ? pair[0] : pair[1];
          index[size_t(y * Width + x)] = k;
          const TErr e = {r - float(RedOf(palette[k])), g - float(GreenOf(palette[k])), b - float(BlueOf(palette[k]))};
          auto spread = [&](TErr& to, float share) { to.R += e.R * share, to.G += e.G * share, to.B += e.B * share; };
          spread(here[x + 1], 7.0f / 16);
          spread(next[x - 1], 3.0f / 16);
          spread(next[x], 5.0f / 16);
          spread(next[x + 1], 1.0f / 16);
        }
      }
    }
  }

  std::vector<uint8_t> vram(14336, 0);
  for (int y = 0; y < Height; ++y)
    for (int cx = 0; cx < 32; ++cx) {
      const std::array<uint8_t, 2>& pair = pairs[size_t(y * 32 + cx)];
      const size_t at = size_t(((y / 8) * 32 + cx) * 8 + y % 8);
      int bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 1 | (index[size_t(y * Width + cx * 8 + i)] == pair[0] ? 1 : 0);
      vram[at] = uint8_t(bits);
      vram[8192 + at] = uint8_t((pair[0] + 1) << 4 | (pair[1] + 1));
    }
  for (int cell = 0; cell < 768; ++cell) vram[size_t(6144 + cell)] = uint8_t(cell);
  vram[6912] = 208;
  WriteBinarySaveHeader(uint16_t(vram.size() - 1), out);
  out.WriteBlock(vram.data(), vram.size());
}

// Screen 5: 212 rows of 128 bytes, two 4-bit pixels a byte (the left one in
// the high nibble), and at 30336 the palette of 16 entries: red in bits 4-6
// and blue in bits 0-2 of the first byte, green in bits 0-2 of the second.
void WriteMsxScreen5(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  constexpr int Width = 256, Height = 212, PaletteAt = 30336;
  Levels levels;
  for (int v = 0; v < 8; ++v) levels.push_back(uint8_t(MsxChannel(v)));
  const std::vector<uint32_t> pixels = PixelsAt(picture, Width, Height, false, buffer);
  const TIndexed pic = Quantize(pixels, Width, Height, 16, TColorGrid::Levels(levels));
  std::vector<uint8_t> vram(PaletteAt + 32, 0);
  for (size_t i = 0; i < pic.Index.size(); i += 2) vram[i / 2] = uint8_t(pic.Index[i] << 4 | pic.Index[i + 1]);
  for (size_t i = 0; i < 16; ++i) {
    const uint32_t c = i < pic.Palette.size() ? pic.Palette[i] : 0xFF000000u;
    vram[PaletteAt + 2 * i] = uint8_t(LevelOf(levels, RedOf(c)) << 4 | LevelOf(levels, BlueOf(c)));
    vram[PaletteAt + 2 * i + 1] = uint8_t(LevelOf(levels, GreenOf(c)));
  }
  WriteBinarySaveHeader(uint16_t(vram.size() - 1), out);
  out.WriteBlock(vram.data(), vram.size());
}

// ILBM: the picture at its own size in as many bit planes as its colours
// need (an exact colour map when it has 256 colours or fewer, else 256
// chosen ones), every plane row packed with ByteRun1. The CAMG chunk names
// a mode whose pixels are square, as the picture's are: low resolution, or
// hires interlaced from 640 columns on.
void WriteIlbm(const TDisplayBitmap& picture, TQBitmap& /*buffer*/, TQFile& out) {
  const int width = picture.Width, height = picture.Height;
  if (width > 0xFFFF || height > 0xFFFF) throw SaveError("The picture is too large for an ILBM file");
  const std::span<const uint32_t> pixels(picture.Bits.data(), picture.Bits.size());
  const std::vector<uint32_t> palette = ChooseColors(pixels, 256, TColorGrid::TrueColor());
  const std::vector<uint8_t> index = MapToPalette(pixels, width, height, palette, Dither());
  int planes = 1;
  while ((size_t(1) << planes) < palette.size()) ++planes;
  const int rowBytes = (width + 15) / 16 * 2;

  TQFile body(TQFile::MemoryPath, "rw");
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
  for (int y = 0; y < height; ++y)
    for (int plane = 0; plane < planes; ++plane) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < width; ++x)
        if ((index[size_t(y) * size_t(width) + size_t(x)] >> plane) & 1) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      PackBitsRow(row, body);
    }
  const ByteArr& bodyBytes = body.Bytes();
  const uint32_t colors = 1u << planes;
  const uint32_t bodyLength = uint32_t(bodyBytes.size());
  const uint32_t formLength = 4 + (8 + 20) + (8 + 4) + (8 + 3 * colors) + 8 + bodyLength + (bodyLength & 1);

  out.WriteText("FORM");
  out.WriteDWordBE(formLength);
  out.WriteText("ILBM");
  out.WriteText("BMHD");
  out.WriteDWordBE(20);
  out.WriteWordBE(uint16_t(width));
  out.WriteWordBE(uint16_t(height));
  out.WriteWordBE(0);  // position
  out.WriteWordBE(0);
  out.WriteByte(uint8_t(planes));
  out.WriteByte(0);  // no mask
  out.WriteByte(1);  // ByteRun1
  out.WriteByte(0);
  out.WriteWordBE(0);  // transparent colour
  out.WriteByte(1);    // pixel aspect 1 : 1
  out.WriteByte(1);
  out.WriteWordBE(uint16_t(width));  // page
  out.WriteWordBE(uint16_t(height));
  out.WriteText("CAMG");
  out.WriteDWordBE(4);
  out.WriteDWordBE(width >= 640 ? 0x8004u : 0u);
  out.WriteText("CMAP");
  out.WriteDWordBE(3 * colors);
  for (uint32_t i = 0; i < colors; ++i) {
    const uint32_t c = i < palette.size() ? palette[i] : 0xFF000000u;
    out.WriteByte(uint8_t(RedOf(c)));
    out.WriteByte(uint8_t(GreenOf(c)));
    out.WriteByte(uint8_t(BlueOf(c)));
  }
  out.WriteText("BODY");
  out.WriteDWordBE(bodyLength);
  out.WriteBlock(bodyBytes);
  if (bodyLength & 1) out.WriteByte(0);
}

}  // namespace lumeno
