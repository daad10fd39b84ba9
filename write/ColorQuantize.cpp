/*
 * Reduces a picture to a short palette and then expresses every pixel as an index into it.
 * PixelsAt supplies opaque pixels at the target size. ChooseColors hands back the picture's own
 * colours if they qualify, and otherwise runs histogram, median cut, k-means and grid snapping in
 * that order, working on weighted bins instead of pixels. MapToPalette takes the same pixels with
 * a finished palette and tries an exact match first, then error diffusion or a position-based
 * threshold. The functions keep nothing between calls: bins, groups, centres and caches live only
 * as long as the call that builds them.
 */
#include "write/ColorQuantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/ColorSpace.h"
#include "write/ScaleToBuffer.h"

namespace lumeno {

namespace {

constexpr float Infinite = std::numeric_limits<float>::infinity();

// Forces alpha to 255, so that equality tests and hash keys compare red, green and blue alone.
uint32_t Opaque(uint32_t argb) { return argb | 0xFF000000u; }

TLab LabOfPixel(uint32_t argb) { return LabOf(RedOf(argb), GreenOf(argb), BlueOf(argb)); }

// Colours of the picture gathered in bins of 6 bits a channel: how many
// pixels fell in, the mean of their colours, and its CIELAB coordinates.
struct TBin {
  double Weight = 0;
  // Sums of the channel values while Histogram is counting; it divides them by Weight before
  // returning, so later steps see means.
  double R = 0, G = 0, B = 0;
  TLab Lab;
};

std::vector<TBin> Histogram(std::span<const uint32_t> pixels) {
  // One bin for each 18-bit key, red in the top six bits. A pixel (200, 100, 50) gives 50, 25 and
  // 12 after the shifts, so it lands in bin 50 * 4096 + 25 * 64 + 12 = 206412.
  std::vector<TBin> bins(size_t(1) << 18);
  for (uint32_t p : pixels) {
    const unsigned r = RedOf(p), g = GreenOf(p), b = BlueOf(p);
    TBin& bin = bins[size_t((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2))];
    bin.Weight += 1, bin.R += r, bin.G += g, bin.B += b;
  }
  std::vector<TBin> used;
  // Empty bins are dropped, which keeps the divisions valid and every returned weight positive.
  // From here on a bin is known by its position in the returned list, not by its colour key.
  for (TBin& bin : bins)
    if (bin.Weight > 0) {
      bin.R /= bin.Weight, bin.G /= bin.Weight, bin.B /= bin.Weight;
      bin.Lab = LabOf(float(bin.R), float(bin.G), float(bin.B));
      used.push_back(bin);
    }
  return used;
}

float Axis(const TLab& lab, int axis) { return axis == 0 ? lab.L : axis == 1 ? lab.A : lab.B; }

// Median cut: the box with the largest spread is split at the weighted
// median of its widest axis, until there are count boxes.
std::vector<std::vector<size_t>> MedianCut(const std::vector<TBin>& bins, int count) {
  struct TBox {
    std::vector<size_t> Members;
    float Spread = 0;  // weighted variance summed over the axes
    int Widest = 0;
  };
  // Computes the spread from running sums as sum2 - sum * sum / w. This is not divided by the
  // weight, so of two equally wide boxes the one with more pixels is split first. Example: L 40
  // with weight 1 and L 60 with weight 3 give 12400 - 220 * 220 / 4 = 300.
  auto measure = [&](TBox& box) {
    double w = 0;
    std::array<double, 3> sum{}, sum2{};
    for (size_t i : box.Members) {
      const TBin& bin = bins[i];
      w += bin.Weight;
      for (int a = 0; a < 3; ++a) {
        const double v = Axis(bin.Lab, a);
        sum[size_t(a)] += bin.Weight * v, sum2[size_t(a)] += bin.Weight * v * v;
      }
    }
    box.Spread = 0;
    double widest = -1;
    for (int a = 0; a < 3; ++a) {
      const double var = w > 0 ? sum2[size_t(a)] - sum[size_t(a)] * sum[size_t(a)] / w : 0;
      box.Spread += float(var);
      if (var > widest) widest = var, box.Widest = a;
    }
    // A single bin cannot be split. Rounding could leave it a tiny positive variance, so the
    // spread is forced to 0; a box chosen for splitting then has at least two members, which the
    // clamp of cut relies on.
    if (box.Members.size() < 2) box.Spread = 0;
  };
  std::vector<TBox> boxes(1);
  for (size_t i = 0; i < bins.size(); ++i) boxes[0].Members.push_back(i);
  measure(boxes[0]);
  while (int(boxes.size()) < count) {
    auto it = std::max_element(boxes.begin(), boxes.end(),
                               [](const TBox& a, const TBox& b) { return a.Spread < b.Spread; });
    // No box can be split further, so the result may have fewer boxes than count. An empty list of
    // bins also ends here, with one empty box.
    if (it->Spread <= 0) break;
    TBox& box = *it;
    const int axis = box.Widest;
    std::sort(box.Members.begin(), box.Members.end(),
              [&](size_t a, size_t b) { return Axis(bins[a].Lab, axis) < Axis(bins[b].Lab, axis); });
    double total = 0;
    for (size_t i : box.Members) total += bins[i].Weight;
    double run = 0;
    size_t cut = 1;
    for (; cut < box.Members.size(); ++cut) {
      run += bins[box.Members[cut - 1]].Weight;
      if (run >= total / 2) break;
    }
    // Both halves must keep a member. With weights 1, 1, 6 the running sum reaches only 2 of the
    // needed 4, the loop ends with cut = 3, and the clamp brings it back to 2: the two light bins
    // on one side, the heavy one on the other.
    cut = std::clamp<size_t>(cut, 1, box.Members.size() - 1);
    TBox other;
    other.Members.assign(box.Members.begin() + std::ptrdiff_t(cut), box.Members.end());
    box.Members.resize(cut);
    // box refers to an element of boxes, so all work on it has to be finished before push_back,
    // which may move the elements.
    measure(box);
    measure(other);
    boxes.push_back(std::move(other));
  }
  std::vector<std::vector<size_t>> out;
  for (TBox& box : boxes) out.push_back(std::move(box.Members));
  return out;
}

// A group's colour, held in RGB for averaging and snapping and in CIELAB for distances; whoever
// changes one must update the other.
struct TCentre {
  double R = 0, G = 0, B = 0;
  TLab Lab;
};

// The weighted mean colour of every group of bins (a group may be empty:
// it keeps its centre).
void Recentre(const std::vector<TBin>& bins, const std::vector<int>& group, std::vector<TCentre>& centres) {
  // Means are taken in RGB, weighted by pixel count, and the CIELAB value is then computed from
  // the mean. Each entry of group must be a valid index into centres.
  std::vector<TCentre> sum(centres.size());
  std::vector<double> weight(centres.size(), 0);
  for (size_t i = 0; i < bins.size(); ++i) {
    const size_t g = size_t(group[i]);
    weight[g] += bins[i].Weight;
    sum[g].R += bins[i].Weight * bins[i].R, sum[g].G += bins[i].Weight * bins[i].G,
        sum[g].B += bins[i].Weight * bins[i].B;
  }
  for (size_t g = 0; g < centres.size(); ++g) {
    if (weight[g] <= 0) continue;
    centres[g].R = sum[g].R / weight[g], centres[g].G = sum[g].G / weight[g], centres[g].B = sum[g].B / weight[g];
    centres[g].Lab = LabOf(float(centres[g].R), float(centres[g].G), float(centres[g].B));
  }
}

// Every bin to its nearest centre in CIELAB.
void Assign(const std::vector<TBin>& bins, const std::vector<TCentre>& centres, std::vector<int>& group) {
  for (size_t i = 0; i < bins.size(); ++i) {
    float best = Infinite;
    for (size_t c = 0; c < centres.size(); ++c) {
      // The comparison is strict, so a bin equally far from two centres goes to the one with the
      // lower index.
      const float d = LabDistance2(bins[i].Lab, centres[c].Lab);
      if (d < best) best = d, group[i] = int(c);
    }
  }
}

}  // namespace

TColorGrid TColorGrid::Levels(std::vector<uint8_t> levels) {
  TColorGrid grid;
  // A non-empty FLevels is what marks a grid as levels; Nearest and Holds test it before they look
  // at the list.
  grid.FLevels = std::move(levels);
  return grid;
}

TColorGrid TColorGrid::TrueColor() {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  return Levels(std::move(all));
}

TColorGrid TColorGrid::List(std::vector<uint32_t> colors) {
  TColorGrid grid;
  for (uint32_t& c : colors) c = Opaque(c);
  grid.FColors = std::move(colors);
  for (uint32_t c : grid.FColors) {
    const TLab lab = LabOfPixel(c);
    // Three floats per colour, in step with FColors: the coordinates of colour i start at 3 * i.
    grid.FListLab.insert(grid.FListLab.end(), {lab.L, lab.A, lab.B});
  }
  return grid;
}

uint32_t TColorGrid::Nearest(float r, float g, float b) const {
  if (!FLevels.empty()) {
    auto level = [&](float v) {
      uint8_t best = FLevels.front();
      // With levels 0, 36 and 73 a value of 50 is 14 from 36 and 23 from 73, so it becomes 36. A
      // tie keeps the lower level, and values beyond the ends take the end level.
      for (uint8_t l : FLevels)
        if (std::abs(float(l) - v) < std::abs(float(best) - v)) best = l;
      return best;
    };
    return PackARGB(level(r), level(g), level(b), 255);
  }
  const TLab lab = LabOf(r, g, b);
  size_t best = 0;
  float bestD = Infinite;
  for (size_t i = 0; i < FColors.size(); ++i) {
    const float d = Lab94Distance2(lab, {FListLab[3 * i], FListLab[3 * i + 1], FListLab[3 * i + 2]});
    if (d < bestD) bestD = d, best = i;
  }
  // An empty list has no nearest colour; opaque black stands in.
  return FColors.empty() ? 0xFF000000u : FColors[best];
}

bool TColorGrid::Holds(uint32_t argb) const {
  if (!FLevels.empty()) {
    // The binary search is why the levels must be ascending.
    auto has = [&](uint8_t v) { return std::binary_search(FLevels.begin(), FLevels.end(), v); };
    return has(uint8_t(RedOf(argb))) && has(uint8_t(GreenOf(argb))) && has(uint8_t(BlueOf(argb)));
  }
  return std::find(FColors.begin(), FColors.end(), Opaque(argb)) != FColors.end();
}

std::optional<std::vector<uint32_t>> ExactColors(std::span<const uint32_t> pixels, int count,
                                                 const TColorGrid& grid) {
  std::vector<uint32_t> seen;
  std::unordered_map<uint32_t, bool> known;
  for (uint32_t p : pixels) {
    const uint32_t c = Opaque(p);
    // emplace reports true only for a colour not met before, so the grid is asked once per
    // distinct colour.
    if (known.emplace(c, true).second) {
      // The test comes before the push: with count 16, the seventeenth distinct colour ends the
      // search at once. Empty pixels give an empty list, not nullopt.
      if (int(seen.size()) == count || !grid.Holds(c)) return std::nullopt;
      seen.push_back(c);
    }
  }
  return seen;
}

std::vector<uint32_t> ChooseColors(std::span<const uint32_t> pixels, int count, const TColorGrid& grid) {
  count = std::max(count, 1);
  if (pixels.empty()) return {grid.Nearest(0, 0, 0)};

  // A picture that already fits keeps its colours.
  if (std::optional<std::vector<uint32_t>> exact = ExactColors(pixels, count, grid)) return *exact;

  const std::vector<TBin> bins = Histogram(pixels);
  const std::vector<std::vector<size_t>> boxes = MedianCut(bins, count);
  std::vector<int> group(bins.size(), 0);
  // The boxes provide the starting groups. Each holds at least one bin of positive weight, so the
  // first Recentre gives every centre a real colour.
  for (size_t g = 0; g < boxes.size(); ++g)
    for (size_t i : boxes[g]) group[i] = int(g);
  std::vector<TCentre> centres(boxes.size());
  Recentre(bins, group, centres);
  // k-means refines the cut; then each centre is snapped to the grid and
  // the groups are formed again around the colours the machine shows.
  for (int round = 0; round < 6; ++round) {
    Assign(bins, centres, group);
    Recentre(bins, group, centres);
  }
  std::vector<uint32_t> palette;
  // Snaps three times and regroups twice. The last round stops right after snapping, so the
  // returned colours are grid colours and not means.
  for (int round = 0; round < 3; ++round) {
    palette.clear();
    for (const TCentre& c : centres) {
      const uint32_t snapped = grid.Nearest(float(c.R), float(c.G), float(c.B));
      // Two centres may snap to the same grid colour. The duplicate is dropped and not replaced,
      // so the palette can be shorter than count.
      if (std::find(palette.begin(), palette.end(), snapped) == palette.end()) palette.push_back(snapped);
    }
    if (round == 2) break;
    centres.assign(palette.size(), {});
    for (size_t i = 0; i < palette.size(); ++i) {
      centres[i].R = RedOf(palette[i]), centres[i].G = GreenOf(palette[i]), centres[i].B = BlueOf(palette[i]);
      centres[i].Lab = LabOfPixel(palette[i]);
    }
    // Assign must run before Recentre here: group still holds numbers from the previous centres,
    // which may lie beyond the end of the shortened list.
    Assign(bins, centres, group);
    Recentre(bins, group, centres);
  }
  return palette;
}

std::vector<uint32_t> PixelsAt(const TDisplayBitmap& picture, int width, int height, bool pairs,
                               TQBitmap& buffer) {
  std::vector<uint32_t> out(size_t(width) * size_t(height));
  if (picture.Width == width && picture.Height == height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out[size_t(y) * size_t(width) + size_t(x)] = Opaque(picture.Pixel(x, y));
    return out;
  }
  if (pairs && picture.Width == 2 * width && picture.Height == height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t a = picture.Pixel(2 * x, y), b = picture.Pixel(2 * x + 1, y);
        // Adding 1 rounds halves up, so 10 and 13 give 12, while an equal pair keeps its value:
        // (200 + 200 + 1) / 2 = 200.
        out[size_t(y) * size_t(width) + size_t(x)] =
            PackARGB((RedOf(a) + RedOf(b) + 1) / 2, (GreenOf(a) + GreenOf(b) + 1) / 2,
                     (BlueOf(a) + BlueOf(b) + 1) / 2, 255);
      }
    return out;
  }
  // The only path that touches buffer.
  ScaleToBuffer(picture, buffer, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out[size_t(y) * size_t(width) + size_t(x)] = Opaque(buffer.GetPixel(x, y));
  return out;
}

std::vector<uint8_t> MapToPalette(std::span<const uint32_t> pixels, int width, int height,
                                  std::span<const uint32_t> palette, DitherChoice dither,
                                  const AllowedColors& allowed) {
  const size_t n = size_t(width) * size_t(height);
  // Indices are single bytes, so a palette may have at most 256 entries. pixels must hold at least
  // width * height values.
  std::vector<uint8_t> index(n, 0);
  if (palette.empty() || n == 0) return index;
  std::vector<uint8_t> everyIndex(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) everyIndex[i] = uint8_t(i);
  // allowed may be asked more than once for the same pixel, so it must answer consistently. The
  // span it returns must stay valid while it is being read, and its indices must lie inside the
  // palette.
  auto allowedAt = [&](int x, int y) -> std::span<const uint8_t> {
    if (allowed) {
      const std::span<const uint8_t> s = allowed(x, y);
      if (!s.empty()) return s;
    }
    return everyIndex;
  };

  // Pixels that are palette colours already are kept as they are.
  {
    std::unordered_map<uint32_t, uint8_t> of;
    for (size_t i = palette.size(); i-- > 0;) of[Opaque(palette[i])] = uint8_t(i);
    bool exact = true;
    for (int y = 0; y < height && exact; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p = Opaque(pixels[size_t(y) * size_t(width) + size_t(x)]);
        const auto it = of.find(p);
        const std::span<const uint8_t> s = allowedAt(x, y);
        // The index is looked up among the pixel's allowed entries by colour, because a palette
        // may list a colour twice with only one of the two allowed in this cell.
        const auto ok = it == of.end() ? s.end() : std::find_if(s.begin(), s.end(), [&](uint8_t k) {
          return Opaque(palette[k]) == p;
        });
        if (ok == s.end()) {
          // One pixel that does not match gives up the exact route for the whole picture; the
          // indices written so far are overwritten below.
          exact = false;
          break;
        }
        index[size_t(y) * size_t(width) + size_t(x)] = *ok;
      }
    if (exact) return index;
  }

  std::vector<TLab> lab(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) lab[i] = LabOfPixel(palette[i]);
  // Large palettes without cell rules remember the nearest colour of every
  // bin of 6 bits a channel, so big pictures need no search per pixel.
  const bool cached = !allowed && palette.size() > 16;
  // -1 marks an unfilled entry, since 0 to 255 are all possible indices; hence the signed 16-bit
  // type.
  std::vector<int16_t> cache(cached ? size_t(1) << 18 : 0, -1);
  auto nearest = [&](float r, float g, float b, int x, int y) -> uint8_t {
    // Dither offsets can push a channel outside 0 to 255; unclamped, the key could fall outside
    // the cache.
    r = std::clamp(r, 0.0f, 255.0f), g = std::clamp(g, 0.0f, 255.0f), b = std::clamp(b, 0.0f, 255.0f);
    size_t key = 0;
    if (cached) {
      key = size_t(int(r + 0.5f) >> 2) << 12 | size_t(int(g + 0.5f) >> 2) << 6 | size_t(int(b + 0.5f) >> 2);
      if (cache[key] >= 0) return uint8_t(cache[key]);
      // Searches from the middle of the bin, so the stored answer does not depend on which pixel
      // came first. A red of 200.3 falls in step 50 and is looked up as 202.
      r = float((key >> 12) * 4 + 2), g = float(((key >> 6) & 63) * 4 + 2), b = float((key & 63) * 4 + 2);
    }
    const TLab want = LabOf(r, g, b);
    uint8_t best = 0;
    float bestD = Infinite;
    for (uint8_t k : allowedAt(x, y)) {
      const float d = Lab94Distance2(want, lab[k]);
      if (d < bestD) bestD = d, best = k;
    }
    if (cached) cache[key] = best;
    return best;
  };
  auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };

  if (dither == DitherChoice::Diffuse) {
    struct TErr {
      float R = 0, G = 0, B = 0;
    };
    // Errors for two rows, each with a spare entry at both ends, so that x - 1 and x + 1 need no
    // edge test. Error that lands in a spare entry is lost.
    std::vector<TErr> rows(size_t(width + 2) * 2);
    for (int y = 0; y < height; ++y) {
      TErr* here = &rows[size_t(y % 2) * size_t(width + 2) + 1];
      TErr* next = &rows[size_t((y + 1) % 2) * size_t(width + 2) + 1];
      // The two rows swap roles by the parity of y, so next still holds errors already used and
      // must be cleared before this row adds to it.
      std::fill(next - 1, next + width + 1, TErr{});
      for (int x = 0; x < width; ++x) {
        const uint32_t p = at(x, y);
        const float r = std::clamp(float(RedOf(p)) + here[x].R, 0.0f, 255.0f);
        const float g = std::clamp(float(GreenOf(p)) + here[x].G, 0.0f, 255.0f);
        const float b = std::clamp(float(BlueOf(p)) + here[x].B, 0.0f, 255.0f);
        const uint8_t k = nearest(r, g, b, x, y);
        index[size_t(y) * size_t(width) + size_t(x)] = k;
        // The error is measured from the clamped value, so whatever exceeded the range is not
        // passed on. An error of 100 spreads as 43.75 right, 18.75 down-left, 31.25 down and 6.25
        // down-right, which adds up to 100 again.
        const TErr e = {r - float(RedOf(palette[k])), g - float(GreenOf(palette[k])), b - float(BlueOf(palette[k]))};
        auto spread = [&](TErr& to, float share) { to.R += e.R * share, to.G += e.G * share, to.B += e.B * share; };
        spread(here[x + 1], 7.0f / 16);
        spread(next[x - 1], 3.0f / 16);
        spread(next[x], 5.0f / 16);
        spread(next[x + 1], 1.0f / 16);
      }
    }
    return index;
  }
  const int side = BayerSide(dither);
  // The threshold spread is about the step between neighbouring colours of
  // a small palette.
  constexpr float Spread = 48;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A side of 0 means no offset, which leaves the plain nearest colour. Otherwise all three
      // channels move by the same amount, which depends only on the pixel's position and not on
      // its neighbours' results.
      const float v = side ? BayerThreshold(x, y, side) * Spread : 0;
      const uint32_t p = at(x, y);
      index[size_t(y) * size_t(width) + size_t(x)] =
          nearest(float(RedOf(p)) + v, float(GreenOf(p)) + v, float(BlueOf(p)) + v, x, y);
    }
  return index;
}

}  // namespace lumeno
