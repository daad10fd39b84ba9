#include "core/ColorSpace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumeno {

namespace {

float Linear(float v) {
  const float c = std::clamp(v, 0.0f, 255.0f) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The linear light of the 256 channel values, for whole-number channels.
const std::array<float, 256>& LinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = Linear(float(i));
    return t;
  }();
  return table;
}

float LinearOf(float v) {
  const int i = int(v);
  if (float(i) == v && i >= 0 && i <= 255) return LinearTable()[size_t(i)];
  return Linear(v);
}

// The cube root of a positive number: a guess from the bits of its
// exponent, then Newton's steps, to float precision in the range CIELAB
// needs (the library's cbrt costs more than the rest of the conversion).
float CubeRoot(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits / 3 + 709921077u;
  float y;
  std::memcpy(&y, &bits, sizeof y);
  for (int i = 0; i < 3; ++i) y = (2 * y + x / (y * y)) / 3;
  return y;
}

float LabCurve(float t) {
  constexpr float Delta = 6.0f / 29.0f;
  return t > Delta * Delta * Delta ? CubeRoot(t) : t / (3 * Delta * Delta) + 4.0f / 29.0f;
}

}  // namespace

TLab LabOf(float r, float g, float b) {
  const float lr = LinearOf(r), lg = LinearOf(g), lb = LinearOf(b);
  // sRGB to XYZ, divided by the D65 white point.
  const float x = (0.4124f * lr + 0.3576f * lg + 0.1805f * lb) / 0.95047f;
  const float y = 0.2126f * lr + 0.7152f * lg + 0.0722f * lb;
  const float z = (0.0193f * lr + 0.1192f * lg + 0.9505f * lb) / 1.08883f;
  const float fx = LabCurve(x), fy = LabCurve(y), fz = LabCurve(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

}  // namespace lumeno
