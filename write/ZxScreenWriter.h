// The ZX Spectrum's standard screen (SCR, 6912 bytes): a 256 x 192 bitmap in
// the machine's interleaved row order and one attribute byte per 8 x 8 cell,
// giving the cell its two colours (ink and paper) of one brightness. The
// writer chooses, for every cell, the brightness and the pair of colours
// that render it best, and each pixel's colour among the two, dithered as
// the write options say. Like the other palette writers it has no
// fixed-colour form.
#pragma once

#include "write/SaveTable.h"

namespace lumeno {

void WriteZxScreen(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);

}  // namespace lumeno
