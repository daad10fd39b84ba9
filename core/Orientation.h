// Turning and mirroring pictures by quarter turns, and the orientation that
// cameras record in a JPEG's or TIFF's Exif tag 0x0112.
//
// The eight orientations use the tag's numbering: the value says how the
// stored rows must be turned to be seen upright.
//   1 as stored          2 mirrored left-right   3 turned half a turn
//   4 mirrored top-down  5 transposed            6 turned a quarter clockwise
//   7 transversed        8 turned a quarter anticlockwise
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/DisplayBitmap.h"

namespace lumeno {

enum class Orientation : uint8_t {
  Normal = 1,
  MirrorX = 2,
  Rotate180 = 3,
  MirrorY = 4,
  Transpose = 5,
  RotateRight = 6,
  Transverse = 7,
  RotateLeft = 8,
};

// True when the orientation swaps width and height.
constexpr bool SwapsSides(Orientation o) { return uint8_t(o) >= 5; }

// The picture turned as o says.
TDisplayBitmap Oriented(const TDisplayBitmap& bitmap, Orientation o);

// Reads n bytes at offset into out; returns how many it could read.
using TReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t n)>;

// The Exif orientation of a JPEG (APP1 "Exif") or a TIFF file (the first
// directory's tag), Normal when the file has none or it is malformed.
Orientation ExifOrientation(const TReadAt& read);

// The turn that is left to do on a TIFF picture decoded through libtiff's
// RGBA reader, which already mirrors by the file's orientation (for the
// quarter-turn values it mirrors without transposing).
Orientation TiffRemainder(Orientation file);

}  // namespace lumeno
