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


}  // namespace lumeno
