// Colours of the MSX video chips: the 2-byte palette entries of the V9938
// family (3 bits a channel) and the machine's built-in 16-colour tables.
#pragma once

#include <array>
#include <cstdint>

#include "core/ByteStream.h"

namespace lumeno {

using MsxPalette = std::array<uint32_t, 16>;

// The colours a freshly started MSX2 shows; also the fall-back of the
// formats whose palette lives in a separate file.
extern const MsxPalette MsxDefaultPalette;
// The first-generation video chip's colours, as the screen 2 reader shows them.
extern const MsxPalette MsxScreen2Palette;
// The palette registers as the MSX2 start-up sets them, in the chip's own
// 3-bit steps: what the screens shows when a file brings no valid palette of
// its own (screen 4, GL7).
extern const MsxPalette MsxRegisterPalette;

// A 3-bit channel on the 0..255 scale: 0, 36, 73, 109, 146, 182, 219, 255.
constexpr int MsxChannel(int v) { return ((v << 5) | (v << 2) | (v >> 1)) & 0xFF; }

// One palette entry: first byte red in bits 4-6 and blue in bits 0-2, second
// byte green in bits 0-2. Alpha is 255.
uint32_t MsxColor(uint8_t first, uint8_t second);

// The 16 entries stored at offset. An entry that lies wholly or partly past
// the end of the stream keeps its colour from fallback: a picture saved
// without the palette area still shows in the machine's colours rather than
// all black.
MsxPalette ReadMsxPalette(TQFile& f, int64_t offset, const MsxPalette& fallback);

// True when the 32 bytes at offset are a palette the chip could have been
// given: every entry's unused bits (0x88 of the first byte, 0xF8 of the
// second) clear, and not all bytes zero (a block never written). False when
// the file ends before the block's end.
bool IsMsxPaletteBlock(TQFile& f, int64_t offset);

// Screen 8's fixed colours: green in bits 5-7, red in bits 2-4 (3 bits each,
// 36 a step), blue in bits 0-1 standing for the 3-bit levels 0, 2, 4 and 7.
uint32_t MsxScreen8Color(uint8_t b);

// Screens 10, 11 and 12 store colour as YJK: four pixels share 4 bytes, each
// byte's top bits the pixel's brightness Y, the low 3 bits of the four bytes
// together the two colour differences K (bytes 0, 1) and J (bytes 2, 3).
// palette null: screen 12, Y in bits 3-7. Otherwise screens 10/11: a byte
// with bit 3 set is the palette colour of its top nibble, else Y is twice the
// top nibble. Writes the four colours of the group b to out.
void MsxYjkGroup(const uint8_t b[4], const MsxPalette* palette, uint32_t out[4]);


}  // namespace lumeno
