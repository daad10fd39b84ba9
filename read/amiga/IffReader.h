// The IFF picture reader (EA IFF 85): FORM files of type ILBM (interleaved
// bit planes), "PBM " (one byte per pixel) and ACBM (contiguous bit planes).
// Up to 8 planes go through the colour map, or are shown in the Amiga's hold
// and modify (HAM6, HAM8) or extra half-brite mode when the CAMG chunk asks
// for it; deeper pictures (24 planes) hold red, green and blue directly.
// SHAM, CTBL and PCHG chunks give rows palettes of their own. Also read:
// RGBN and RGB8 (run-length 12- and 24-bit pixels) and TVPaint's DEEP
// (pixels of red, green, blue and alpha elements, plain or PackBits).
//
// Other readers whose files may be IFF (the Atari PIC reader) seek their
// stream back to 0 and call ReadIff.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// Reads the FORM at the start of the stream (the stream is sought to 0).
// 2 when it is not a FORM or its picture header is missing or of size 0,
// 3 for a FORM of another type or a packing not read (PCHG's Huffman codes,
// DEEP's compressions past PackBits, RGBN and RGB8 bodies not of run
// records), 4 for a picture wider or taller than 3000 pixels.
ResultCode ReadIff(const std::string& path, TQFile& f, TQBitmap& bmp);

// A FORM of one of the types ReadIff decodes (ILBM, "PBM ", ACBM, RGBN,
// RGB8, DEEP). IFF is a container: other FORM types (sound, text) are not
// pictures of this reader.
bool SniffIff(std::span<const uint8_t> head);

}  // namespace lumeno
