/*
 * Turns a true-colour picture into a palette and one index per pixel. QuantizePicture counts the
 * distinct colours and, if they fit, uses them as the palette directly. Otherwise WuPalette sums
 * the pixels into moment tables and splits the colour cube into boxes whose means form a palette,
 * Refine shifts those colours towards the pixels they serve, and a dithering pass maps the pixels
 * through NearestColour. A NearestColour copies its palette and caches results for it, so a
 * changed palette needs a new object.
 */
#include "write/standard/Quantize.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace lumeno {

namespace {

// ---- Wu's quantiser ------------------------------------------------------
// A 33^3 table of colour moments over 5 bits per channel (index 0 is a
// zero border so that cumulative sums need no special cases). Boxes of the
// cube are cut one at a time, always the box of largest variance, at the
// plane that leaves the smallest summed variance.

inline uint32_t PackRgb(int r, int g, int b) {
  return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

constexpr int Side = 33;
inline int At(int r, int g, int b) { return (r * Side + g) * Side + b; }

// W counts pixels, R, G and B add up channel values, M2 adds up squared lengths. Entries describe
// single cells until WuPalette's cumulative pass. W must stay declared first, since the other
// tables take their size from it.
struct Moments {
  std::vector<int64_t> W, R, G, B;
  std::vector<double> M2;
  Moments() : W(Side * Side * Side), R(W.size()), G(W.size()), B(W.size()), M2(W.size()) {}
};

struct Box {
  int R0, R1, G0, G1, B0, B1;  // lower bounds exclusive, upper inclusive
};

enum Axis { Red, Green, Blue };

// Sum over a box by inclusion and exclusion of its corners; m must already be cumulative. On a
// single axis this is m[R1] - m[R0], so bounds 0 and 3 cover cells 1, 2 and 3.
template <typename T>
T Volume(const Box& c, const std::vector<T>& m) {
  return m[size_t(At(c.R1, c.G1, c.B1))] - m[size_t(At(c.R1, c.G1, c.B0))] -
         m[size_t(At(c.R1, c.G0, c.B1))] + m[size_t(At(c.R1, c.G0, c.B0))] -
         m[size_t(At(c.R0, c.G1, c.B1))] + m[size_t(At(c.R0, c.G1, c.B0))] +
         m[size_t(At(c.R0, c.G0, c.B1))] - m[size_t(At(c.R0, c.G0, c.B0))];
}

// The part of Volume that does not depend on the cut position.
int64_t Bottom(const Box& c, Axis d, const std::vector<int64_t>& m) {
  switch (d) {
    case Red:
      return -m[size_t(At(c.R0, c.G1, c.B1))] + m[size_t(At(c.R0, c.G1, c.B0))] +
             m[size_t(At(c.R0, c.G0, c.B1))] - m[size_t(At(c.R0, c.G0, c.B0))];
    case Green:
      return -m[size_t(At(c.R1, c.G0, c.B1))] + m[size_t(At(c.R1, c.G0, c.B0))] +
             m[size_t(At(c.R0, c.G0, c.B1))] - m[size_t(At(c.R0, c.G0, c.B0))];
    default:
      return -m[size_t(At(c.R1, c.G1, c.B0))] + m[size_t(At(c.R1, c.G0, c.B0))] +
             m[size_t(At(c.R0, c.G1, c.B0))] - m[size_t(At(c.R0, c.G0, c.B0))];
  }
}

// The part that moves with the cut. Bottom plus Top at pos is the sum from the box's lower bound
// up to and including pos, so Maximize needs Bottom only once per axis.
int64_t Top(const Box& c, Axis d, int pos, const std::vector<int64_t>& m) {
  switch (d) {
    case Red:
      return m[size_t(At(pos, c.G1, c.B1))] - m[size_t(At(pos, c.G1, c.B0))] -
             m[size_t(At(pos, c.G0, c.B1))] + m[size_t(At(pos, c.G0, c.B0))];
    case Green:
      return m[size_t(At(c.R1, pos, c.B1))] - m[size_t(At(c.R1, pos, c.B0))] -
             m[size_t(At(c.R0, pos, c.B1))] + m[size_t(At(c.R0, pos, c.B0))];
    default:
      return m[size_t(At(c.R1, c.G1, pos))] - m[size_t(At(c.R1, c.G0, pos))] -
             m[size_t(At(c.R0, c.G1, pos))] + m[size_t(At(c.R0, c.G0, pos))];
  }
}

// Summed squared distance of the box's pixels from their mean, not divided by their count, so
// populous boxes weigh more. Two pixels of red 10 and 20, other channels 0, give 500 - 30 * 30 / 2
// = 50, which is 25 + 25.
double Variance(const Box& c, const Moments& m) {
  const double r = double(Volume(c, m.R)), g = double(Volume(c, m.G)), b = double(Volume(c, m.B));
  const double w = double(Volume(c, m.W));
  if (w <= 0) return 0;
  return Volume(c, m.M2) - (r * r + g * g + b * b) / w;
}

// Best cut along one axis: the position and the score to maximise (the sum
// over both halves of |sum|^2 / weight). cut stays -1 when no cut splits.
double Maximize(const Box& c, Axis d, int first, int last, int& cut, const Moments& m,
                int64_t wholeR, int64_t wholeG, int64_t wholeB, int64_t wholeW) {
  const int64_t baseR = Bottom(c, d, m.R), baseG = Bottom(c, d, m.G), baseB = Bottom(c, d, m.B),
                baseW = Bottom(c, d, m.W);
  double best = 0;
  cut = -1;
  for (int i = first; i < last; ++i) {
    int64_t hr = baseR + Top(c, d, i, m.R), hg = baseG + Top(c, d, i, m.G), hb = baseB + Top(c, d, i, m.B);
    int64_t hw = baseW + Top(c, d, i, m.W);
    if (hw == 0) continue;
    double score = (double(hr) * hr + double(hg) * hg + double(hb) * hb) / double(hw);
    hr = wholeR - hr, hg = wholeG - hg, hb = wholeB - hb, hw = wholeW - hw;
    if (hw == 0) continue;
    score += (double(hr) * hr + double(hg) * hg + double(hb) * hb) / double(hw);
    if (score > best) {
      best = score;
      cut = i;
    }
  }
  return best;
}

// Splits a at its best plane, leaving the lower part in a and the upper in b. Returns false and
// changes neither box when no plane has pixels on both sides.
bool CutBox(Box& a, Box& b, const Moments& m) {
  const int64_t wr = Volume(a, m.R), wg = Volume(a, m.G), wb = Volume(a, m.B), ww = Volume(a, m.W);
  int cutR, cutG, cutB;
  const double maxR = Maximize(a, Red, a.R0 + 1, a.R1, cutR, m, wr, wg, wb, ww);
  const double maxG = Maximize(a, Green, a.G0 + 1, a.G1, cutG, m, wr, wg, wb, ww);
  const double maxB = Maximize(a, Blue, a.B0 + 1, a.B1, cutB, m, wr, wg, wb, ww);
  Axis d;
  if (maxR >= maxG && maxR >= maxB) {
    d = Red;
    // Only red needs this test: ties go to red, so green or blue win only with a score above 0,
    // which means a cut was found.
    if (cutR < 0) return false;
  } else if (maxG >= maxR && maxG >= maxB) {
    d = Green;
  } else {
    d = Blue;
  }
  b = a;
  switch (d) {
    case Red: b.R0 = a.R1 = cutR; break;
    case Green: b.G0 = a.G1 = cutG; break;
    case Blue: b.B0 = a.B1 = cutB; break;
  }
  return true;
}

std::vector<uint32_t> WuPalette(const TDisplayBitmap& pic, int maxColours) {
  Moments m;
  for (uint32_t v : pic.Bits) {
    const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    // The top five bits of each channel, moved up by 1 past the zero border: 0 to 7 land in cell
    // 1, 255 in cell 32.
    const size_t i = size_t(At((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1));
    m.W[i] += 1;
    m.R[i] += r;
    m.G[i] += g;
    m.B[i] += b;
    m.M2[i] += double(r * r + g * g + b * b);
  }
  // Cumulative moments: entry (r, g, b) becomes the sum over the box
  // (0, 0, 0) .. (r, g, b).
  for (int r = 1; r < Side; ++r) {
    // Per blue index, the sum over the rows of this red plane up to g; the l variables run along
    // one row. Adding the finished entry of plane r - 1 completes the box. Entries are read before
    // they are overwritten, so the pass works in place.
    std::array<int64_t, Side> aw{}, ar{}, ag{}, ab{};
    std::array<double, Side> a2{};
    for (int g = 1; g < Side; ++g) {
      int64_t lw = 0, lr = 0, lg = 0, lb = 0;
      double l2 = 0;
      for (int b = 1; b < Side; ++b) {
        const size_t i = size_t(At(r, g, b)), j = size_t(At(r - 1, g, b));
        lw += m.W[i], lr += m.R[i], lg += m.G[i], lb += m.B[i], l2 += m.M2[i];
        aw[size_t(b)] += lw, ar[size_t(b)] += lr, ag[size_t(b)] += lg, ab[size_t(b)] += lb, a2[size_t(b)] += l2;
        m.W[i] = m.W[j] + aw[size_t(b)];
        m.R[i] = m.R[j] + ar[size_t(b)];
        m.G[i] = m.G[j] + ag[size_t(b)];
        m.B[i] = m.B[j] + ab[size_t(b)];
        m.M2[i] = m.M2[j] + a2[size_t(b)];
      }
    }
  }

  std::vector<Box> boxes(static_cast<size_t>(maxColours));
  std::vector<double> var(size_t(maxColours), 0.0);
  boxes[0] = {0, Side - 1, 0, Side - 1, 0, Side - 1};
  int count = 1, next = 0;
  while (count < maxColours) {
    if (CutBox(boxes[size_t(next)], boxes[size_t(count)], m)) {
      auto volume = [](const Box& c) { return (c.R1 - c.R0) * (c.G1 - c.G0) * (c.B1 - c.B0); };
      // A variance of 0 retires a box. A single cell cannot be cut, and a box that CutBox refused
      // would otherwise be chosen again and again.
      var[size_t(next)] = volume(boxes[size_t(next)]) > 1 ? Variance(boxes[size_t(next)], m) : 0;
      var[size_t(count)] = volume(boxes[size_t(count)]) > 1 ? Variance(boxes[size_t(count)], m) : 0;
      ++count;
    } else {
      var[size_t(next)] = 0;
    }
    next = 0;
    double best = var[0];
    for (int k = 1; k < count; ++k)
      if (var[size_t(k)] > best) best = var[size_t(k)], next = k;
    if (best <= 0) break;
  }
  std::vector<uint32_t> palette;
  for (int k = 0; k < count; ++k) {
    const int64_t w = Volume(boxes[size_t(k)], m.W);
    if (w <= 0) continue;
    // Adding w / 2 rounds to nearest: a sum of 7 over 2 pixels gives (7 + 1) / 2 = 4.
    auto mean = [&](const std::vector<int64_t>& ch) { return int((Volume(boxes[size_t(k)], ch) + w / 2) / w); };
    palette.push_back(PackRgb(mean(m.R), mean(m.G), mean(m.B)));
  }
  return palette;
}


// ---- Nearest palette colour ----------------------------------------------
// Exact nearest colour (squared RGB distance, ties to the lower index). The
// cube is split into 32^3 cells of 8^3 colours; each cell keeps, once first
// asked, the few palette entries that can be nearest to any colour inside it.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<uint32_t>& palette) : Cells(32 * 32 * 32), Built(Cells.size()) {
    for (uint32_t v : palette) P.push_back({int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
  }

  int Find(int r, int g, int b) {
    const size_t cell = size_t(((r >> 3) * 32 + (g >> 3)) * 32 + (b >> 3));
    if (!Built[cell]) Build(cell, r >> 3, g >> 3, b >> 3);
    // 1 << 30 exceeds the largest possible distance, 3 * 255 * 255 = 195075. The candidates are in
    // rising index order, so the strict comparison leaves ties with the lower index.
    int best = 0, bestDist = 1 << 30;
    for (uint8_t k : Cells[cell]) {
      const auto& p = P[k];
      const int dr = p[0] - r, dg = p[1] - g, db = p[2] - b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDist) bestDist = d, best = k;
    }
    return best;
  }

 private:
  // Lists the entries that can win somewhere in the cell. bound is the smallest worst-case
  // distance; an entry whose best case lies beyond it loses everywhere to the one that set it. For
  // a channel range of 8 to 15, a value of 20 is 5 away at best and 12 at worst. The entry that
  // set bound passes its own test, so a palette with entries gives a non-empty list.
  void Build(size_t cell, int cr, int cg, int cb) {
    const int lo[3] = {cr * 8, cg * 8, cb * 8};
    std::vector<int> nearDist(P.size());
    int bound = 1 << 30;
    for (size_t k = 0; k < P.size(); ++k) {
      int dmin = 0, dmax = 0;
      for (int a = 0; a < 3; ++a) {
        const int v = P[k][size_t(a)], l = lo[a], h = lo[a] + 7;
        const int below = v < l ? l - v : v > h ? v - h : 0;
        const int far = std::max(std::abs(v - l), std::abs(h - v));
        dmin += below * below;
        dmax += far * far;
      }
      nearDist[k] = dmin;
      bound = std::min(bound, dmax);
    }
    for (size_t k = 0; k < P.size(); ++k)
      if (nearDist[k] <= bound) Cells[cell].push_back(uint8_t(k));
    Built[cell] = 1;
  }

  std::vector<std::array<int, 3>> P;
  // Indices are kept in one byte, so the palette may have at most 256 entries. Cells must stay
  // declared before Built, which takes its size from it.
  std::vector<std::vector<uint8_t>> Cells;
  std::vector<uint8_t> Built;
};

// Rounds of moving each palette colour to the mean of the picture colours
// nearest to it (each round can only lower the summed squared error).
void Refine(std::vector<uint32_t>& palette, const std::vector<std::pair<uint32_t, uint32_t>>& colours,
            int rounds) {
  for (int round = 0; round < rounds; ++round) {
    // The palette moved in the previous round, so the cell lists have to be built anew.
    NearestColour nearest(palette);
    std::vector<std::array<int64_t, 4>> sums(palette.size(), {0, 0, 0, 0});
    for (const auto& [v, n] : colours) {
      const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      auto& s = sums[size_t(nearest.Find(r, g, b))];
      s[0] += int64_t(r) * n, s[1] += int64_t(g) * n, s[2] += int64_t(b) * n, s[3] += n;
    }
    for (size_t k = 0; k < palette.size(); ++k) {
      // An entry that attracted no colour keeps its value, which also avoids a division by zero.
      const int64_t n = sums[k][3];
      if (n > 0)
        palette[k] = PackRgb(int((sums[k][0] + n / 2) / n), int((sums[k][1] + n / 2) / n),
                             int((sums[k][2] + n / 2) / n));
    }
  }
}

// Distinct colours (alpha dropped) with their counts, in colour order.
std::vector<std::pair<uint32_t, uint32_t>> DistinctColours(const TDisplayBitmap& pic) {
  std::vector<uint32_t> all(pic.Bits.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = pic.Bits[i] | 0xFF000000u;
  std::sort(all.begin(), all.end());
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (uint32_t v : all) {
    if (!out.empty() && out.back().first == v) ++out.back().second;
    else out.push_back({v, 1});
  }
  return out;
}

}  // namespace

TIndexedPicture QuantizePicture(const TDisplayBitmap& picture, int maxColours) {
  maxColours = std::clamp(maxColours, 1, 256);
  TIndexedPicture out;
  out.Width = picture.Width;
  out.Height = picture.Height;
  out.Index.assign(picture.Bits.size(), 0);
  if (picture.Bits.empty()) {
    out.Palette.push_back(PackRgb(0, 0, 0));
    return out;
  }

  const auto colours = DistinctColours(picture);
  if (colours.size() <= size_t(maxColours)) {
    // Few enough colours: keep them all, exactly.
    for (const auto& c : colours) out.Palette.push_back(c.first);
    for (size_t i = 0; i < picture.Bits.size(); ++i) {
      const uint32_t v = picture.Bits[i] | 0xFF000000u;
      // The palette is in rising order and holds this exact value, alpha forced to 0xFF on both
      // sides, so lower_bound lands on its index.
      out.Index[i] = uint8_t(std::lower_bound(out.Palette.begin(), out.Palette.end(), v) - out.Palette.begin());
    }
    return out;
  }

  out.Palette = WuPalette(picture, maxColours);
  Refine(out.Palette, colours, 3);

  // Floyd-Steinberg, serpentine: rows alternate direction so that the error
  // does not drift to one side. Errors are kept in sixteenths.
  NearestColour nearest(out.Palette);
  const int w = picture.Width;
  // The extra columns let edge pixels push error sideways without a range check; what lands there
  // is never read. Both rows start at zero.
  std::vector<std::array<int, 3>> errThis(size_t(w) + 2), errNext(size_t(w) + 2);
  for (int y = 0; y < picture.Height; ++y) {
    std::fill(errNext.begin(), errNext.end(), std::array<int, 3>{0, 0, 0});
    const bool leftToRight = (y & 1) == 0;
    const int dir = leftToRight ? 1 : -1;
    const uint32_t* row = picture.Scanline(y);
    for (int i = 0; i < w; ++i) {
      const int x = leftToRight ? i : w - 1 - i;
      const size_t e = size_t(x) + 1;  // error arrays have a border column each side
      const uint32_t v = row[x];
      int want[3] = {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
      // Adding 8 rounds the sixteenths to nearest: 70 becomes 78 >> 4 = 4. The clamp keeps Find's
      // cell index in range.
      for (int c = 0; c < 3; ++c) want[c] = std::clamp(want[c] + ((errThis[e][size_t(c)] + 8) >> 4), 0, 255);
      const int k = nearest.Find(want[0], want[1], want[2]);
      out.Index[size_t(y) * size_t(w) + size_t(x)] = uint8_t(k);
      const uint32_t p = out.Palette[size_t(k)];
      const int got[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
      for (int c = 0; c < 3; ++c) {
        // dir points to the pixel visited next, so 7 parts go ahead and the rest to the row below.
        // The parts add to 16: an error of 10 spreads as 70, 30, 50 and 10, together 160
        // sixteenths.
        const int err = want[c] - got[c];
        errThis[size_t(int(e) + dir)][size_t(c)] += err * 7;
        errNext[size_t(int(e) - dir)][size_t(c)] += err * 3;
        errNext[e][size_t(c)] += err * 5;
        errNext[size_t(int(e) + dir)][size_t(c)] += err;
      }
    }
    std::swap(errThis, errNext);
  }
  return out;
}

}  // namespace lumeno
