// The two ways Atari ST pictures lay out bit planes.
//
// Interleaved (the ST screen itself): pixels come in groups of 16; a group is
// one big-endian word per plane, plane 0 first. Pixel i of a group (0 the
// leftmost) is bit 15 - i of each word, and plane k gives bit k of the colour
// index. Rows follow each other without padding.
//
// Line-planar (compressed Degas and others): a row is plane 0's bytes for the
// whole row, then plane 1's, and so on. Byte j of a plane row holds pixels
// 8j .. 8j + 7, most significant bit first.
//
// Both read from the stream's position (bytes past its end read as 0) and
// leave the position behind the data they used. Indices that fall outside
// the palette give opaque black.
#pragma once

#include <cstdint>
#include <span>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"

namespace lumeno {

// The groups of 16 pixels a row of the given width needs.
constexpr int GroupsFor(int width) { return width > 0 ? (width + 15) / 16 : 0; }
// The bytes of one plane row of the given width (line-planar layout).
constexpr int PlaneBytesFor(int width) { return width > 0 ? (width + 7) / 8 : 0; }

// One interleaved row: groups x planes words. Writes the colour indices of
// the first width pixels to indices (width entries; planes 1..8).
void ReadInterleavedRow(TQFile& f, int planes, int groups, int width, uint8_t* indices);
// One line-planar row: planes x planeBytes bytes. Writes width indices.
void ReadLinePlanarRow(TQFile& f, int planes, int planeBytes, int width, uint8_t* indices);

// Decodes height rows into bmp (already sized) at columns 0..width-1 and rows
// 0..height-1, each pixel the palette entry of its index. groups / planeBytes
// of -1 mean "as many as width needs".
void DecodeInterleaved(TQFile& f, TQBitmap& bmp, int width, int height, int planes,
                       std::span<const uint32_t> palette, int groups = -1);
void DecodeLinePlanar(TQFile& f, TQBitmap& bmp, int width, int height, int planes,
                      std::span<const uint32_t> palette, int planeBytes = -1);

// The palette entry of an index, opaque black when the palette is shorter.
inline uint32_t PaletteEntry(std::span<const uint32_t> palette, unsigned index) {
  return index < palette.size() ? palette[index] : 0xFF000000u;
}

}  // namespace lumeno
