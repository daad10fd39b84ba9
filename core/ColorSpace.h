// CIELAB for judging how alike two colours look: the writers that choose
// colours under a machine's rules compare candidates by the distance of
// their CIELAB coordinates (sRGB, D65 white).
#pragma once

#include <cstdint>

namespace lumeno {

struct TLab {
  float L = 0, A = 0, B = 0;
};

// The CIELAB coordinates of an sRGB colour (channels 0 to 255; values
// outside are clamped).
TLab LabOf(float r, float g, float b);
inline TLab LabOf(uint8_t r, uint8_t g, uint8_t b) { return LabOf(float(r), float(g), float(b)); }

// The squared distance of two colours in CIELAB (the 1976 difference).
inline float LabDistance2(const TLab& x, const TLab& y) {
  const float dl = x.L - y.L, da = x.A - y.A, db = x.B - y.B;
  return dl * dl + da * da + db * db;
}

}  // namespace lumeno
