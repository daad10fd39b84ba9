// Fitting a picture to the colour rules of the C64's bitmap modes. The
// machine shows 16 colours, but not freely: in hires mode a cell of 8 x 8
// pixels has two colours (the nibbles of its screen byte); in multicolour
// mode a cell of 4 x 8 double-wide pixels has four, one of them the
// background colour that the whole screen shares and one from the colour
// RAM. The fitter chooses, for the whole picture and for every cell, the
// colours that render the picture best, judged in CIELAB, and then the
// colour of each pixel among its cell's colours.
#pragma once

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"
#include "read/c64/C64Picture.h"
#include "write/WriteOptions.h"

namespace lumeno {

// What a format lets the fitter choose.
struct TC64FitRules {
  bool Multicolor = true;
  // The background a format's reader assumes when the file stores none
  // (-1: the fitter chooses it).
  int FixedBackground = -1;
  // One colour-RAM value stands for every cell.
  bool SharedColorRam = false;
  // The last cell's screen byte doubles as the background byte: its low
  // nibble is the background. The fitter then stores the cell's high nibble
  // in the high nibble of Background.
  bool LastCellLowIsBackground = false;
};

// Fills out (bitmap, screen, colour RAM, background) with the fitted
// picture. The source is scaled to 160 x 200 (multicolour) or 320 x 200
// (hires), unless it has that size already; a 320 x 200 picture whose
// pixels come in equal pairs is taken pair by pair for multicolour, so a
// picture read from a C64 file is written back exactly. buffer is scratch.
void FitC64Picture(const TDisplayBitmap& picture, const TC64FitRules& rules,
                   const TWriteOptions& options, TQBitmap& buffer, TC64Picture& out);

}  // namespace lumeno
