#include "write/ZxScreenWriter.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "core/ColorSpace.h"
#include "read/zx/ZxFormats.h"
#include "write/ColorQuantize.h"
#include "write/WriteOptions.h"

namespace lumeno {

namespace {

constexpr int Width = 256, Height = 192, Columns = Width / 8, Cells = Columns * (Height / 8);

// The screen's 16 palette entries: colours 0..7 normal, then 0..7 bright,
// as the reader shows them (black is in both halves).
std::array<uint32_t, 16> ScreenPalette() {
  std::array<uint32_t, 16> p{};
  for (int i = 0; i < 16; ++i) p[size_t(i)] = ZxColour(i & 7, i >= 8);
  return p;
}

// The two palette entries of a cell: ink first, both of one brightness.
using Pair = std::array<uint8_t, 2>;

// The brightness and pair that render the cell's 64 pixels best: the sum,
// over its pixels, of the CIE94 difference to the nearer of the two.
Pair BestPair(const std::array<TLab, 64>& want, const std::array<TLab, 16>& lab) {
  std::array<std::array<float, 16>, 64> d{};
  for (size_t i = 0; i < 64; ++i)
    for (size_t c = 0; c < 16; ++c) d[i][c] = Lab94Distance2(want[i], lab[c]);
  Pair best{0, 0};
  float bestError = -1;
  for (int bright = 0; bright < 2; ++bright)
    for (int a = 0; a < 8; ++a)
      for (int b = a; b < 8; ++b) {
        const size_t ia = size_t(bright * 8 + a), ib = size_t(bright * 8 + b);
        float e = 0;
        for (size_t i = 0; i < 64; ++i) e += std::min(d[i][ia], d[i][ib]);
        if (bestError < 0 || e < bestError) bestError = e, best = {uint8_t(ia), uint8_t(ib)};
      }
  return best;
}

// Each cell's pair from its pixels, then each pixel's colour of the two.
std::vector<uint8_t> MapByCells(const std::vector<uint32_t>& pixels, const std::array<uint32_t, 16>& palette,
                                const std::array<TLab, 16>& lab, DitherChoice dither, std::vector<Pair>& pairs) {
  for (int cell = 0; cell < Cells; ++cell) {
    const int left = (cell % Columns) * 8, top = (cell / Columns) * 8;
    std::array<TLab, 64> want;
    for (int i = 0; i < 64; ++i) {
      const uint32_t p = pixels[size_t((top + i / 8) * Width + left + i % 8)];
      want[size_t(i)] = LabOf(RedOf(p), GreenOf(p), BlueOf(p));
    }
    pairs[size_t(cell)] = BestPair(want, lab);
  }
  return MapToPalette(pixels, Width, Height, palette, dither, [&](int x, int y) {
    return std::span<const uint8_t>(pairs[size_t((y / 8) * Columns + x / 8)]);
  });
}

// Error diffusion (Floyd and Steinberg's weights) cell by cell in reading
// order: a cell's pair is chosen from its pixels with the error the cells
// before it passed on, so the error cannot run away from colours the cell
// never had. Error that would go back into a finished cell stays in this one.
// A picture that already keeps the rules is taken as it is.
std::vector<uint8_t> DiffuseByCells(const std::vector<uint32_t>& pixels, const std::array<uint32_t, 16>& palette,
                                    const std::array<TLab, 16>& lab, std::vector<Pair>& pairs) {
  {
    std::vector<Pair> exact(Cells);
    const std::vector<uint8_t> plain = MapByCells(pixels, palette, lab, DitherChoice::None, exact);
    bool same = true;
    for (size_t i = 0; i < pixels.size() && same; ++i) same = (pixels[i] | 0xFF000000u) == palette[plain[i]];
    if (same) {
      pairs = exact;
      return plain;
    }
  }
  struct TErr {
    float R = 0, G = 0, B = 0;
  };
  std::vector<TErr> err(pixels.size());
  std::vector<uint8_t> index(pixels.size(), 0);
  auto clampByte = [](float v) { return std::clamp(v, 0.0f, 255.0f); };
  for (int cell = 0; cell < Cells; ++cell) {
    const int left = (cell % Columns) * 8, top = (cell / Columns) * 8;
    auto at = [&](int x, int y) { return size_t(y * Width + x); };
    auto wanted = [&](int x, int y, float& r, float& g, float& b) {
      const uint32_t p = pixels[at(x, y)];
      const TErr& e = err[at(x, y)];
      r = clampByte(float(RedOf(p)) + e.R), g = clampByte(float(GreenOf(p)) + e.G), b = clampByte(float(BlueOf(p)) + e.B);
    };
    std::array<TLab, 64> want;
    for (int i = 0; i < 64; ++i) {
      float r, g, b;
      wanted(left + i % 8, top + i / 8, r, g, b);
      want[size_t(i)] = LabOf(r, g, b);
    }
    const Pair pair = BestPair(want, lab);
    pairs[size_t(cell)] = pair;
    for (int y = top; y < top + 8; ++y)
      for (int x = left; x < left + 8; ++x) {
        float r, g, b;
        wanted(x, y, r, g, b);
        const TLab here = LabOf(r, g, b);
        const uint8_t k = Lab94Distance2(here, lab[pair[0]]) <= Lab94Distance2(here, lab[pair[1]]) ? pair[0] : pair[1];
        index[at(x, y)] = k;
        const TErr e = {r - float(RedOf(palette[k])), g - float(GreenOf(palette[k])), b - float(BlueOf(palette[k]))};
        auto spread = [&](int tx, int ty, float share) {
          if (tx < 0 || tx >= Width || ty >= Height) return;
          TErr& to = err[at(tx, ty)];
          to.R += e.R * share, to.G += e.G * share, to.B += e.B * share;
        };
        const bool leftIsDone = x == left && y + 1 < top + 8;
        spread(x + 1, y, 7.0f / 16);
        spread(leftIsDone ? x : x - 1, y + 1, 3.0f / 16);
        spread(x, y + 1, 5.0f / 16);
        spread(x + 1, y + 1, 1.0f / 16);
      }
  }
  return index;
}

// Row y of the bitmap starts here: thirds of 2048 bytes, then the line in
// the cell, then the cell row.
constexpr int RowStart(int y) { return ((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2); }

}  // namespace

void WriteZxScreen(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  const std::vector<uint32_t> pixels = PixelsAt(picture, Width, Height, false, buffer);
  const std::array<uint32_t, 16> palette = ScreenPalette();
  std::array<TLab, 16> lab{};
  for (size_t c = 0; c < 16; ++c) lab[c] = LabOf(RedOf(palette[c]), GreenOf(palette[c]), BlueOf(palette[c]));

  std::vector<Pair> pairs(Cells);
  const DitherChoice dither = CurrentWriteOptions().Dither;
  const std::vector<uint8_t> index = dither == DitherChoice::Diffuse
                                         ? DiffuseByCells(pixels, palette, lab, pairs)
                                         : MapByCells(pixels, palette, lab, dither, pairs);

  std::vector<uint8_t> screen(6912, 0);
  for (int y = 0; y < Height; ++y)
    for (int j = 0; j < Columns; ++j) {
      const Pair& pair = pairs[size_t((y / 8) * Columns + j)];
      int bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 1 | (index[size_t(y * Width + j * 8 + i)] == pair[0] ? 1 : 0);
      screen[size_t(RowStart(y) + j)] = uint8_t(bits);
    }
  // Attribute: ink in bits 0-2, paper in 3-5, bright in bit 6.
  for (int cell = 0; cell < Cells; ++cell) {
    const Pair& pair = pairs[size_t(cell)];
    screen[size_t(6144 + cell)] = uint8_t((pair[0] & 7) | ((pair[1] & 7) << 3) | (pair[0] >= 8 ? 0x40 : 0));
  }
  out.WriteBlock(screen.data(), screen.size());
}

}  // namespace lumeno
