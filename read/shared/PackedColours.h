// Colours packed into a few bits, as more than one family stores them.
#pragma once

#include <cstdint>

#include "core/Common.h"
#include "core/ImageBuffer.h"

namespace lumeno {

// A 16-bit texel with red in bits 0-4, green in 5-9 and blue in 10-14, each
// shifted to the top of its byte (console textures, PTX).
inline uint32_t LowRed555(uint32_t w, int alpha) {
  return PackARGB(int(GetBits(w, 0, 5)) << 3, int(GetBits(w, 5, 5)) << 3, int(GetBits(w, 10, 5)) << 3, alpha);
}

}  // namespace lumeno
