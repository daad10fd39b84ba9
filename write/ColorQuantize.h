// Choosing a few colours for a picture and drawing it in them: the writers
// for machines with a palette (the Atari ST's 16 of 512, MSX screen 5, the
// Amiga's up to 256, four Atari 8-bit registers) ask the quantiser for the
// colours that render the picture best among what the machine can show, and
// the mapper for each pixel's colour among those, dithered as the write
// options ask. The nearest colour is the one of least CIE94 difference; the
// quantiser's groups are formed by plain CIELAB distance, whose means they
// are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"
#include "write/WriteOptions.h"

namespace lumeno {

// The colours a machine can show: either every mix of a few levels per
// channel (the same levels for red, green and blue), or a fixed list.
class TColorGrid {
 public:
  // levels: ascending 8-bit values, e.g. the eight of a 3-bit channel.
  static TColorGrid Levels(std::vector<uint8_t> levels);
  // Every 24-bit colour.
  static TColorGrid TrueColor();
  // colors: opaque ARGB values.
  static TColorGrid List(std::vector<uint32_t> colors);

  // The colour of the grid nearest to (r, g, b): channel by channel for
  // levels, by the CIE94 difference for a list. Opaque.
  uint32_t Nearest(float r, float g, float b) const;
  bool Holds(uint32_t argb) const;

 private:
  std::vector<uint8_t> FLevels;   // empty for a list
  std::vector<uint32_t> FColors;  // the list
  std::vector<float> FListLab;    // L, a, b of every listed colour
};

// The colours of the pixels, in order of first appearance, when there are
// no more than count of them and grid holds them all; else nothing.
std::optional<std::vector<uint32_t>> ExactColors(std::span<const uint32_t> pixels, int count,
                                                 const TColorGrid& grid);

// At most count colours of grid (count >= 1) that render the pixels best.
// When the pixels hold no more than count colours and grid holds them all,
// exactly those are returned, in order of first appearance, so a picture
// that already fits is written back unchanged. Otherwise the colours come
// from a median cut in CIELAB refined by k-means, each snapped to the grid.
// Alpha is ignored. The result is never empty for non-empty pixels.
std::vector<uint32_t> ChooseColors(std::span<const uint32_t> pixels, int count, const TColorGrid& grid);

// Picture pixels at a machine's resolution: the picture itself when it has
// that size, the average of each pair of columns when pairs is set and it is
// twice as wide (double-wide pixels as their reader shows them), else the
// picture stretched to it (ScaleToBuffer). buffer is scratch.
std::vector<uint32_t> PixelsAt(const TDisplayBitmap& picture, int width, int height, bool pairs,
                               TQBitmap& buffer);

// The index into palette of every pixel of a width x height picture, the
// nearest colour or dithered as asked. allowed, when given, names for a
// pixel the palette indices it may take (a cell's colours); an empty answer
// allows all. When every pixel already is an allowed palette colour, the
// pixels are taken as they are, without dither.
using AllowedColors = std::function<std::span<const uint8_t>(int x, int y)>;
std::vector<uint8_t> MapToPalette(std::span<const uint32_t> pixels, int width, int height,
                                  std::span<const uint32_t> palette, DitherChoice dither,
                                  const AllowedColors& allowed = {});

}  // namespace lumeno
