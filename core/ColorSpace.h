// CIELAB for judging how alike two colours look: the writers that choose
// colours under a machine's rules compare candidates by the distance of
// their CIELAB coordinates (sRGB, D65 white).
#pragma once

#include <algorithm>
#include <cmath>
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

// The squared CIE94 difference of colours from a reference (graphic arts
// weights): lightness as in the 1976 difference, chroma and hue differences
// weighed down where the reference is saturated, where the eye tells them
// apart less. Closer to the CIEDE2000 difference than the plain distance, at
// a few multiplications more. chroma[i] is the chroma (the length of a, b)
// of others[i]; out[i] receives the difference to others[i].
inline void Lab94Distances2(const TLab& reference, const TLab* others, const float* chroma, int count,
                            float* out) {
  const float c1 = std::sqrt(reference.A * reference.A + reference.B * reference.B);
  const float sc = 1 + 0.045f * c1, sh = 1 + 0.015f * c1;
  const float chromaWeight = 1 / (sc * sc), hueWeight = 1 / (sh * sh);
  for (int i = 0; i < count; ++i) {
    const float dl = reference.L - others[i].L, dc = c1 - chroma[i];
    const float da = reference.A - others[i].A, db = reference.B - others[i].B;
    const float dh2 = std::max(0.0f, da * da + db * db - dc * dc);
    out[i] = dl * dl + dc * dc * chromaWeight + dh2 * hueWeight;
  }
}

inline float ChromaOf(const TLab& c) { return std::sqrt(c.A * c.A + c.B * c.B); }

inline float Lab94Distance2(const TLab& reference, const TLab& other) {
  const float chroma = ChromaOf(other);
  float d;
  Lab94Distances2(reference, &other, &chroma, 1, &d);
  return d;
}

}  // namespace lumeno
