#include "write/C64ColorFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/ColorSpace.h"
#include "write/ScaleToBuffer.h"

namespace lumeno {

namespace {

constexpr int Colors = 16;
constexpr float Infinite = std::numeric_limits<float>::infinity();
// The searches below spend the fitting's time in minima and sums of 32-bit
// distances over a cell's pixels. The portable build's SSE2 has no packed
// 32-bit minimum; where the processor has AVX2, a second copy of them runs,
// chosen when the program is loaded. Both give the same results.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMENO_CELL_SEARCH __attribute__((target_clones("avx2", "default")))
#else
#define LUMENO_CELL_SEARCH
#endif

// Distances are whole numbers (four to a unit of squared CIELAB distance), so
// that the sums over a cell's pixels are exact and the compiler may add them
// in any order, several at a time.
using TDistance = int32_t;
constexpr TDistance Unreachable = std::numeric_limits<TDistance>::max() / 64;

struct TRgbF {
  float R = 0, G = 0, B = 0;
};

// The picture at the mode's resolution: 160 or 320 columns, 200 rows.
struct TGrid {
  int Width = 0, Height = C64Height;
  std::vector<TRgbF> Pixels;
  const TRgbF& At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

TRgbF RgbOf(uint32_t argb) { return {float(RedOf(argb)), float(GreenOf(argb)), float(BlueOf(argb))}; }

TGrid SourceGrid(const TDisplayBitmap& picture, int width, TQBitmap& buffer) {
  TGrid grid;
  grid.Width = width;
  grid.Pixels.resize(size_t(width) * C64Height);
  if (picture.Width == width && picture.Height == C64Height) {
    for (int y = 0; y < C64Height; ++y)
      for (int x = 0; x < width; ++x) grid.Pixels[size_t(y * width + x)] = RgbOf(picture.Pixel(x, y));
    return grid;
  }
  if (width == C64Width / 2 && picture.Width == C64Width && picture.Height == C64Height) {
    // Double-wide pixels: a pair of equal pixels is one pixel of the mode;
    // unequal pairs are averaged.
    for (int y = 0; y < C64Height; ++y)
      for (int x = 0; x < width; ++x) {
        const TRgbF a = RgbOf(picture.Pixel(2 * x, y)), b = RgbOf(picture.Pixel(2 * x + 1, y));
        // Whole channel values: the colour conversion is looked up for those.
        grid.Pixels[size_t(y * width + x)] = {std::floor((a.R + b.R + 1) / 2), std::floor((a.G + b.G + 1) / 2),
                                              std::floor((a.B + b.B + 1) / 2)};
      }
    return grid;
  }
  ScaleToBuffer(picture, buffer, width, C64Height);
  for (int y = 0; y < C64Height; ++y)
    for (int x = 0; x < width; ++x) grid.Pixels[size_t(y * width + x)] = RgbOf(buffer.GetPixel(x, y));
  return grid;
}

// The fitting problem: the distance of every pixel to every colour of the
// palette, pixels cell by cell.
class TFitter {
 public:
  TFitter(const TGrid& grid, const std::array<TRGB, 16>& palette, bool multicolor)
      : FGrid(grid), FCellWidth(multicolor ? 4 : 8), FCellPixels(FCellWidth * 8) {
    for (int c = 0; c < Colors; ++c) {
      FPaletteLab[size_t(c)] = LabOf(palette[size_t(c)].R, palette[size_t(c)].G, palette[size_t(c)].B);
      FPaletteChroma[size_t(c)] = ChromaOf(FPaletteLab[size_t(c)]);
    }
    for (int c = 0; c < Colors; ++c)
      FPaletteRgb[size_t(c)] = {float(palette[size_t(c)].R), float(palette[size_t(c)].G), float(palette[size_t(c)].B)};
    FDistance.resize(size_t(C64CellCount) * size_t(FCellPixels) * Colors);
    FCandidates.resize(C64CellCount);
    for (int cell = 0; cell < C64CellCount; ++cell) FillCell(cell);
  }

  // The distances of a cell's pixels to the palette, and the order in which
  // the cell's search tries the colours.
  LUMENO_CELL_SEARCH void FillCell(int cell) {
    std::array<int, Colors> nearest{};
    for (int i = 0; i < FCellPixels; ++i) {
      const auto [x, y] = PixelOf(cell, i);
      const TDistanceRow& row = CachedDistances(FGrid.At(x, y));
      for (int c = 0; c < Colors; ++c) Column(cell, c)[i] = row.Whole[size_t(c)];
      ++nearest[size_t(row.Nearest)];
      ++FNearestUse[size_t(row.Nearest)];
    }
    // The colours worth trying in the cell: those nearest to most of its
    // pixels first, then the others by their total distance.
    std::array<int64_t, Colors> total{};
    for (int i = 0; i < FCellPixels; ++i)
      for (int c = 0; c < Colors; ++c) total[size_t(c)] += Column(cell, c)[i];
    std::array<int, Colors>& order = FCandidates[size_t(cell)];
    for (int c = 0; c < Colors; ++c) order[size_t(c)] = c;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      if (nearest[size_t(a)] != nearest[size_t(b)]) return nearest[size_t(a)] > nearest[size_t(b)];
      return total[size_t(a)] < total[size_t(b)];
    });
  }

  int CellPixels() const { return FCellPixels; }

  // Pixel i of a cell, in the grid.
  std::pair<int, int> PixelOf(int cell, int i) const {
    const int cx = cell % 40, cy = cell / 40;
    return {cx * FCellWidth + i % FCellWidth, cy * 8 + i / FCellWidth};
  }

  // For every possible background, the error of the cell with its best
  // three other colours among its first `tried` candidates (a colour may
  // stand twice: a cell that needs fewer colours wastes a slot). One pass
  // serves all 16 backgrounds: the triples' per-pixel minima are found once.
  LUMENO_CELL_SEARCH void ErrorsByBackground(int cell, int tried, std::array<TDistance, Colors>& errors) const {
    const int n = std::min(tried, Colors);
    const std::array<int, Colors>& pool = FCandidates[size_t(cell)];
    std::array<TDistance, 64> triple;
    errors.fill(std::numeric_limits<TDistance>::max());
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        for (int k = j + 1; k < n; ++k) {
          const TDistance *a = Column(cell, pool[size_t(i)]), *b = Column(cell, pool[size_t(j)]),
                      *c = Column(cell, pool[size_t(k)]);
          for (int p = 0; p < FCellPixels; ++p) triple[size_t(p)] = std::min(a[p], std::min(b[p], c[p]));
          for (int bg = 0; bg < Colors; ++bg) {
            const TDistance* d = Column(cell, bg);
            TDistance e = 0;
            for (int p = 0; p < FCellPixels; ++p) e += std::min(triple[size_t(p)], d[p]);
            errors[size_t(bg)] = std::min(errors[size_t(bg)], e);
          }
        }
  }

  // The colours used most often as the nearest one, most used first.
  std::vector<int> MostUsed(int count) const {
    std::array<int, Colors> order{};
    for (int c = 0; c < Colors; ++c) order[size_t(c)] = c;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return FNearestUse[size_t(a)] > FNearestUse[size_t(b)]; });
    return std::vector<int>(order.begin(), order.begin() + std::min(count, Colors));
  }

  // The best free colours of a cell besides the fixed ones, tried among the
  // cell's first `tried` candidates; returns the cell's error.
  LUMENO_CELL_SEARCH TDistance BestFree(int cell, const std::vector<int>& fixed, int free, int tried,
                                        std::array<int, 3>& chosen) const {
    std::array<TDistance, 64> base;
    for (int i = 0; i < FCellPixels; ++i) {
      TDistance m = Unreachable;
      for (int f : fixed) m = std::min(m, Column(cell, f)[i]);
      base[size_t(i)] = m;
    }
    std::vector<int> pool;
    for (int c : FCandidates[size_t(cell)]) {
      if (int(pool.size()) >= tried) break;
      if (std::find(fixed.begin(), fixed.end(), c) == fixed.end()) pool.push_back(c);
    }
    while (int(pool.size()) < free) pool.push_back(pool.empty() ? 0 : pool.back());
    TDistance best = std::numeric_limits<TDistance>::max();
    chosen = {0, 0, 0};
    const int n = int(pool.size());
    // A missing colour stands as the base: min(base, base) is base.
    auto errorOf = [&](int a, int b, int c) {
      const TDistance* da = a >= 0 ? Column(cell, a) : base.data();
      const TDistance* db = b >= 0 ? Column(cell, b) : base.data();
      const TDistance* dc = c >= 0 ? Column(cell, c) : base.data();
      TDistance e = 0;
      for (int i = 0; i < FCellPixels; ++i)
        e += std::min(std::min(base[size_t(i)], da[i]), std::min(db[i], dc[i]));
      return e;
    };
    if (free == 0) return errorOf(-1, -1, -1);
    for (int i = 0; i < n; ++i) {
      if (free == 1) {
        const TDistance e = errorOf(pool[size_t(i)], -1, -1);
        if (e < best) best = e, chosen = {pool[size_t(i)], 0, 0};
        continue;
      }
      for (int j = i + 1; j < n; ++j) {
        if (free == 2) {
          const TDistance e = errorOf(pool[size_t(i)], pool[size_t(j)], -1);
          if (e < best) best = e, chosen = {pool[size_t(i)], pool[size_t(j)], 0};
          continue;
        }
        for (int k = j + 1; k < n; ++k) {
          const TDistance e = errorOf(pool[size_t(i)], pool[size_t(j)], pool[size_t(k)]);
          if (e < best) best = e, chosen = {pool[size_t(i)], pool[size_t(j)], pool[size_t(k)]};
        }
      }
    }
    return best;
  }

  // The colour of every pixel of the grid among the colours of its cell
  // (cellColors[cell], `count` entries, the first `count` slots), dithered
  // as asked. Returns the index into the cell's colours.
  std::vector<uint8_t> Assign(const std::vector<std::array<int, 4>>& cellColors, int count,
                              DitherChoice dither) const {
    const int w = FGrid.Width, h = FGrid.Height;
    std::vector<uint8_t> slot(size_t(w) * size_t(h), 0);
    auto cellAt = [&](int x, int y) { return (y / 8) * 40 + x / FCellWidth; };
    auto nearestSlot = [&](const TLab& lab, int cell) {
      int best = 0;
      float bestD = Infinite;
      for (int s = 0; s < count; ++s) {
        const float d = LabDistance2(lab, FPaletteLab[size_t(cellColors[size_t(cell)][size_t(s)])]);
        if (d < bestD) bestD = d, best = s;
      }
      return best;
    };
    if (dither == DitherChoice::None) {
      for (int cell = 0; cell < C64CellCount; ++cell)
        for (int i = 0; i < FCellPixels; ++i) {
          const auto [x, y] = PixelOf(cell, i);
          int best = 0;
          for (int s = 1; s < count; ++s)
            if (Column(cell, cellColors[size_t(cell)][size_t(s)])[i] <
                Column(cell, cellColors[size_t(cell)][size_t(best)])[i])
              best = s;
          slot[size_t(y * w + x)] = uint8_t(best);
        }
      return slot;
    }
    if (dither == DitherChoice::Diffuse) {
      std::vector<TRgbF> error(size_t(w + 2) * 2);
      for (int y = 0; y < h; ++y) {
        TRgbF* here = &error[size_t(y % 2) * size_t(w + 2) + 1];
        TRgbF* next = &error[size_t((y + 1) % 2) * size_t(w + 2) + 1];
        std::fill(next - 1, next + w + 1, TRgbF{});
        for (int x = 0; x < w; ++x) {
          const TRgbF& src = FGrid.At(x, y);
          const TRgbF want = {std::clamp(src.R + here[x].R, 0.0f, 255.0f), std::clamp(src.G + here[x].G, 0.0f, 255.0f),
                              std::clamp(src.B + here[x].B, 0.0f, 255.0f)};
          const int cell = cellAt(x, y);
          const int s = nearestSlot(LabOf(want.R, want.G, want.B), cell);
          slot[size_t(y * w + x)] = uint8_t(s);
          const TRgbF& got = FPaletteRgb[size_t(cellColors[size_t(cell)][size_t(s)])];
          const TRgbF e = {want.R - got.R, want.G - got.G, want.B - got.B};
          auto spread = [](TRgbF& to, const TRgbF& e, float k) {
            to.R += e.R * k, to.G += e.G * k, to.B += e.B * k;
          };
          spread(here[x + 1], e, 7.0f / 16);
          spread(next[x - 1], e, 3.0f / 16);
          spread(next[x], e, 5.0f / 16);
          spread(next[x + 1], e, 1.0f / 16);
        }
      }
      return slot;
    }
    const int n = BayerSide(dither);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float t = BayerThreshold(x, y, n);
        const TRgbF& src = FGrid.At(x, y);
        // The spread is about the distance between neighbouring colours of
        // the palette.
        constexpr float Spread = 64;
        const float v = t * Spread;
        const TLab lab = LabOf(src.R + v, src.G + v, src.B + v);
        slot[size_t(y * w + x)] = uint8_t(nearestSlot(lab, cellAt(x, y)));
      }
    return slot;
  }

 private:
  const TGrid& FGrid;
  int FCellWidth, FCellPixels;
  std::array<TLab, Colors> FPaletteLab{};
  std::array<float, Colors> FPaletteChroma{};
  std::array<TRgbF, Colors> FPaletteRgb{};
  std::array<int, Colors> FNearestUse{};
  std::vector<TDistance> FDistance;
  std::vector<std::array<int, Colors>> FCandidates;

  // The distances of a grid colour to the palette's colours, in whole units,
  // and the nearest of them. Pictures repeat their colours, and a colour's
  // distances cost three cube roots and sixteen colour differences.
  struct TDistanceRow {
    std::array<TDistance, Colors> Whole;
    int Nearest = 0;
  };
  const TDistanceRow& CachedDistances(const TRgbF& p) {
    const uint32_t key = uint32_t(p.R) << 16 | uint32_t(p.G) << 8 | uint32_t(p.B);
    const size_t slot = (key * 2654435761u) >> (32 - DistanceCacheBits);
    TDistanceRow& row = FRowValues[slot];
    if (FRowKeys[slot] != key + 1) {
      FRowKeys[slot] = key + 1;
      std::array<float, Colors> d;
      Lab94Distances2(LabOf(p.R, p.G, p.B), FPaletteLab.data(), FPaletteChroma.data(), Colors, d.data());
      int best = 0;
      for (int c = 0; c < Colors; ++c) {
        row.Whole[size_t(c)] = TDistance(16 * d[size_t(c)] + 0.5f);
        if (d[size_t(c)] < d[size_t(best)]) best = c;
      }
      row.Nearest = best;
    }
    return row;
  }
  static constexpr int DistanceCacheBits = 14;
  std::vector<uint32_t> FRowKeys = std::vector<uint32_t>(size_t(1) << DistanceCacheBits, 0);
  std::vector<TDistanceRow> FRowValues = std::vector<TDistanceRow>(size_t(1) << DistanceCacheBits);

  // The distances of a cell's pixels to one colour, pixel after pixel: the
  // searches sum over a cell's pixels for a few colours at a time.
  TDistance* Column(int cell, int color) {
    return &FDistance[(size_t(cell) * Colors + size_t(color)) * size_t(FCellPixels)];
  }
  const TDistance* Column(int cell, int color) const {
    return &FDistance[(size_t(cell) * Colors + size_t(color)) * size_t(FCellPixels)];
  }
};

// Candidates tried per cell while the shared colours are chosen, and for the
// final choice.
constexpr int QuickTries = 6;
constexpr int FinalTries = 9;

void FitMulticolor(const TFitter& fit, const TC64FitRules& rules, DitherChoice dither, TC64Picture& out) {
  // The shared colours first: every background (and shared colour RAM) is
  // tried with a quick per-cell search, the best is kept.
  std::vector<int> backgrounds;
  if (rules.FixedBackground >= 0) backgrounds = {rules.FixedBackground};
  else for (int c = 0; c < Colors; ++c) backgrounds.push_back(c);
  std::vector<int> colorRams = {-1};
  if (rules.SharedColorRam) {
    colorRams = fit.MostUsed(6);
    if (backgrounds.size() > 6) backgrounds = fit.MostUsed(6);
  }
  auto fixedOf = [&](int cell, int background, int colorRam) {
    std::vector<int> fixed = {background};
    if (colorRam >= 0) fixed.push_back(colorRam);
    if (rules.LastCellLowIsBackground && cell == C64CellCount - 1) fixed.push_back(background);
    return fixed;
  };
  auto freeOf = [&](int cell, int colorRam) {
    int free = 3;
    if (colorRam >= 0) --free;
    if (rules.LastCellLowIsBackground && cell == C64CellCount - 1) --free;
    return free;
  };
  int bestBackground = backgrounds[0], bestColorRam = colorRams[0];
  if (backgrounds.size() == Colors && colorRams[0] < 0) {
    std::array<int64_t, Colors> total{};
    std::array<TDistance, Colors> cell{};
    for (int c = 0; c < C64CellCount; ++c) {
      fit.ErrorsByBackground(c, QuickTries, cell);
      for (int b = 0; b < Colors; ++b) total[size_t(b)] += cell[size_t(b)];
    }
    bestBackground = int(std::min_element(total.begin(), total.end()) - total.begin());
  } else if (backgrounds.size() * colorRams.size() > 1) {
    int64_t bestTotal = std::numeric_limits<int64_t>::max();
    for (int background : backgrounds)
      for (int colorRam : colorRams) {
        int64_t total = 0;
        std::array<int, 3> chosen;
        for (int cell = 0; cell < C64CellCount && total < bestTotal; ++cell)
          total += fit.BestFree(cell, fixedOf(cell, background, colorRam), freeOf(cell, colorRam), QuickTries, chosen);
        if (total < bestTotal) bestTotal = total, bestBackground = background, bestColorRam = colorRam;
      }
  }

  // Slots: 0 background, 1 and 2 the screen nibbles, 3 the colour RAM.
  std::vector<std::array<int, 4>> colors(C64CellCount);
  for (int cell = 0; cell < C64CellCount; ++cell) {
    std::array<int, 3> chosen;
    const int free = freeOf(cell, bestColorRam);
    fit.BestFree(cell, fixedOf(cell, bestBackground, bestColorRam), free, FinalTries, chosen);
    std::array<int, 4>& c = colors[size_t(cell)];
    c[0] = bestBackground;
    if (rules.LastCellLowIsBackground && cell == C64CellCount - 1) {
      c[1] = chosen[0];
      c[2] = bestBackground;
      c[3] = bestColorRam >= 0 ? bestColorRam : chosen[1];
    } else if (bestColorRam >= 0) {
      c[1] = chosen[0], c[2] = chosen[1], c[3] = bestColorRam;
    } else {
      c[1] = chosen[0], c[2] = chosen[1], c[3] = chosen[2];
    }
  }
  const std::vector<uint8_t> slots = fit.Assign(colors, 4, dither);

  out = TC64Picture{};
  out.Background = uint8_t(bestBackground);
  for (int cell = 0; cell < C64CellCount; ++cell) {
    const std::array<int, 4>& c = colors[size_t(cell)];
    out.Screen[size_t(cell)] = uint8_t(c[1] << 4 | c[2]);
    out.ColorRam[size_t(cell)] = uint8_t(c[3]);
  }
  if (rules.LastCellLowIsBackground) out.Background = uint8_t(colors.back()[1] << 4 | bestBackground);
  for (int y = 0; y < C64Height; ++y)
    for (int cx = 0; cx < 40; ++cx) {
      int v = 0;
      for (int j = 0; j < 4; ++j) v = v << 2 | slots[size_t(y * 160 + cx * 4 + j)];
      out.Bitmap[size_t(C64BitmapIndex(y, cx))] = uint8_t(v);
    }
}

void FitHires(const TFitter& fit, DitherChoice dither, TC64Picture& out) {
  // Slot 0 the clear bits (low nibble), slot 1 the set bits (high nibble).
  std::vector<std::array<int, 4>> colors(C64CellCount);
  for (int cell = 0; cell < C64CellCount; ++cell) {
    std::array<int, 3> chosen;
    fit.BestFree(cell, {}, 2, FinalTries, chosen);
    colors[size_t(cell)] = {chosen[1], chosen[0], 0, 0};
  }
  const std::vector<uint8_t> slots = fit.Assign(colors, 2, dither);
  out = TC64Picture{};
  for (int cell = 0; cell < C64CellCount; ++cell)
    out.Screen[size_t(cell)] = uint8_t(colors[size_t(cell)][1] << 4 | colors[size_t(cell)][0]);
  for (int y = 0; y < C64Height; ++y)
    for (int cx = 0; cx < 40; ++cx) {
      int v = 0;
      for (int j = 0; j < 8; ++j) v = v << 1 | slots[size_t(y * C64Width + cx * 8 + j)];
      out.Bitmap[size_t(C64BitmapIndex(y, cx))] = uint8_t(v);
    }
}

}  // namespace

void FitC64Picture(const TDisplayBitmap& picture, const TC64FitRules& rules,
                   const TWriteOptions& options, TQBitmap& buffer, TC64Picture& out) {
  const TGrid grid = SourceGrid(picture, rules.Multicolor ? C64Width / 2 : C64Width, buffer);
  const TFitter fit(grid, C64PaletteOf(options.C64Palette), rules.Multicolor);
  if (rules.Multicolor) FitMulticolor(fit, rules, options.Dither, out);
  else FitHires(fit, options.Dither, out);
}

}  // namespace lumeno
