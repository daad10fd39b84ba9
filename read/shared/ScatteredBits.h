// Pixels whose colour bits are scattered over a byte, as the 8-bit machines'
// video chips fetch them: the Amstrad CPC and the BBC Micro pack two, four or
// eight pixels into a byte, each pixel's bits in places of their own.
#pragma once

#include <array>
#include <cstdint>

namespace lumeno {

// Where the bits of each pixel of a byte stand: pixel i (0 = leftmost) has
// bit k of its colour at bit Bit[i][k] of the byte, for k < Depth.
struct ScatteredBits {
  int PixelsPerByte;
  int Depth;
  std::array<std::array<uint8_t, 4>, 8> Bit;

  int Colour(uint8_t byte, int pixel) const {
    int colour = 0;
    for (int k = 0; k < Depth; ++k) colour |= ((byte >> Bit[size_t(pixel)][size_t(k)]) & 1) << k;
    return colour;
  }
};

// Eight pixels of one bit, the leftmost in bit 7.
constexpr ScatteredBits OneBitMsbFirst = {8, 1, {{{7}, {6}, {5}, {4}, {3}, {2}, {1}, {0}}}};

}  // namespace lumeno
