// One channel of a pixel described by a bit mask, as Windows bitmaps with
// channel masks and uncompressed DirectDraw surfaces store them: the bits
// under the mask, widened or narrowed to 8 bits.
#pragma once

#include <bit>
#include <cstdint>

namespace lumeno {

struct ChannelMask {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;

  explicit ChannelMask(uint32_t mask = 0) : Mask(mask) {
    if (mask == 0) return;
    Shift = std::countr_zero(mask);
    Bits = std::bit_width(mask >> Shift);
  }
  // 0 for an empty mask.
  int operator()(uint32_t pixel) const {
    if (Bits == 0) return 0;
    const uint32_t v = (pixel & Mask) >> Shift;
    if (Bits >= 8) return int(v >> (Bits - 8));
    // Fewer bits repeat themselves downwards, so that all ones is 255.
    int pos = 8 - Bits;
    uint32_t out = v << pos;
    while (pos > 0) {
      pos -= Bits;
      out |= pos >= 0 ? v << pos : v >> -pos;
    }
    return int(out);
  }
};

}  // namespace lumeno
