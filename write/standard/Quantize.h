// Colour reduction for GIF output: an adaptive palette of at most 256
// colours (Wu's variance-minimising cut of the RGB cube, refined by a few
// rounds of nearest-colour averaging), and Floyd-Steinberg dithering onto it.
// Fully deterministic: the same picture gives the same palette and indices.
#pragma once

#include <cstdint>
#include <vector>

#include "core/DisplayBitmap.h"

namespace lumeno {

struct TIndexedPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Palette;  // opaque colours, at most 256
  std::vector<uint8_t> Index;     // Width x Height, rows from the top
};

// Alpha is ignored. A picture of at most maxColours distinct colours keeps
// them exactly and is not dithered.
TIndexedPicture QuantizePicture(const TDisplayBitmap& picture, int maxColours = 256);

}  // namespace lumeno
