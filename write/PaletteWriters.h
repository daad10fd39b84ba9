// Writers for machines that show a picture in a palette of their own: the
// Atari ST's low resolution (Degas PI1, NEOchrome NEO: 16 colours of 512),
// the Atari 8-bit's Graphics 15 (Micro Painter MIC: four of 128 colours),
// the MSX's screen 2 (two of 15 colours in every 8 x 1 row of a character)
// and screen 5 (16 of 512), and the Amiga's ILBM (up to 256 of 16.7
// million). Each picture is brought to the machine's resolution, its
// colours chosen under the machine's rules (ColorQuantize), and dithered as
// the write options say. These formats have no fixed-colour form: they
// choose colours whatever the colour choice.
#pragma once

#include "write/WriterContract.h"

namespace lumeno {

void WriteDegasLow(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteNeochrome(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteMicroPainter(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteMsxScreen2(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteMsxScreen5(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteIlbm(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);

}  // namespace lumeno
