// Readers of the ZX Spectrum and Timex screen formats. A Spectrum screen is
// a dump of the machine's display memory: a 256 x 192 one-bit bitmap in the
// ULA's interleaved row order, then colour attributes (ink, paper, bright,
// flash) for cells of 8 x 8 pixels. The other formats change where the
// attributes stand and how many pixels one covers (Timex 8 x 1, IFL 8 x 2),
// add a palette (ULAplus), a second frame (gigascreen), a border or a second
// bitmap (Timex hi-res). Every format is one row of a layout table walked by
// one decoder; the hi-res screen, the border screen and the character cells
// are twists beside it. None has a header: the file's size tells them apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

enum class ZxFormat : uint8_t {
  Bitmap,             // 6144: the bitmap alone
  Screen,             // 6912: bitmap and 8 x 8 attributes
  ScreenWithBorder,   // 6913: the screen and one border byte
  UlaPlus,            // 6976: the screen and a 64-colour palette
  TimexHiColour,      // 12288 (SCR): 8 x 1 attributes in the bitmap's order
  TimexHiColourPlus,  // 12352: the same and a 64-colour palette
  TimexHiRes,         // 12289: two bitmaps side by side, 512 x 192
  Gigascreen,         // 13824: two screens shown in turn
  Multicolour,        // MLT, 12288: 8 x 1 attributes in display order
  LinearMulticolour,  // MC, 12288: as MLT with the bitmap in display order
  Ifl,                // IFL, 9216: 8 x 2 attributes
  BorderScreen,       // BSC, 11136: the screen inside its border, 384 x 304
  Attributes,         // ATR, 768: the attributes alone
  CharacterCells,     // CH$: a block of character cells behind a header
  Count
};

// The normal (not bright) level of a colour component. Bright is 0xFF.
constexpr uint8_t ZxNormalLevel = 0xD7;

// The colour of Spectrum colour number c (0..7, G R B from the top bit).
uint32_t ZxColour(int c, bool bright);

// A character-cell file starts "chr$".
bool SniffZxCharacterCells(std::span<const uint8_t> head);

// Checks the size (the header's size for character cells), then decodes the
// layout into bmp. Two-frame formats show both frames mixed, or the first
// alone when the options say not to blend. Returns 0, 2 for a file whose
// size is not the format's, 3 for a character-cell file of a kind not read.
ResultCode ReadZxFormat(ZxFormat format, TQFile& f, TQBitmap& bmp, const TReadOptions& options = {});

template <ZxFormat Format>
ResultCode ReadZx(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadZxFormat(Format, f, bmp, CurrentReadOptions());
}

// The ZX screen of this size, or Count when no ZX layout is saved as SCR at
// that size.
ZxFormat ZxScreenForSize(int64_t size);

// SCR files are saved by the Spectrum, the Timex and the Amstrad CPC alike,
// with no header to tell them apart: the file's size decides, the CPC's
// reader taking what is no ZX size. Sizes of no machine are refused (2).
ResultCode ReadScrBySize(const std::string& path, TQFile& f, TQBitmap& bmp);

// The gigascreen reader by itself, for an extension that other formats
// share: 2 unless the file is two whole screens.
ResultCode ReadZxGigascreen(const std::string& path, TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
