// The one resampler of the program: thumbnails, writers that need a fixed
// size, and the viewer's zoom all go through it. Separable, weights computed
// once per output row and column, deterministic, exact at scale 1; the edges
// repeat the edge pixel, so no dark or bright fringe appears.
#pragma once

#include "core/DisplayBitmap.h"

namespace lumeno {

enum class ResampleKernel {
  Nearest,   // each output pixel takes the source pixel under its centre
  Box,       // the average of the source pixels the output pixel covers
  Mitchell,  // the cubic filter with B = C = 1/3
};

// Stretches the whole of src into a new width x height bitmap, x and y
// independently (the aspect ratio is not kept). Channels, alpha included,
// are filtered separately and rounded; nothing is blended.
TDisplayBitmap Resample(const TPixelView& src, int width, int height, ResampleKernel kernel);

// One window of the picture src scaled to fullWidth x fullHeight: the output
// pixels x in [left, left + width) and y in [top, top + height) of that
// scaled picture, equal to the same pixels of Resample(src, fullWidth,
// fullHeight, kernel). The viewer draws only what is visible with it.
TDisplayBitmap ResampleRegion(const TPixelView& src, int fullWidth, int fullHeight,
                              ResampleKernel kernel, int left, int top, int width, int height);

}  // namespace lumeno
