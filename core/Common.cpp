/*
 * Stateless helpers for decoding pictures: they extract and swap bits, search and trim text, and
 * turn CMYK, YCbCr, Lab and Atari colour values into 8-bit RGB. The text searches count positions
 * from 1, so that 0 can mean "not found". The colour conversions work in wider integers or doubles
 * and saturate each channel to 0..255 only at the end, which lets intermediate results leave the
 * byte range.
 */
#include "core/Common.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

namespace lumeno {

namespace {

// Rounds to the nearest integer, halves to even (the default rounding mode).
int RoundEven(double v) { return int(std::nearbyint(v)); }

uint8_t ClampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

// The shift wraps modulo 32, which keeps it defined for every int. A count above 15 is not masked:
// all bits left after the shift come back. GetBits(0xABCD, 4, 8) gives 0xBC.
uint32_t GetBits(uint32_t value, int shift, int count) {
  const uint32_t shifted = value >> (unsigned(shift) % 32u);
  if (count <= 0) return 0;
  if (count > 15) return shifted;
  return shifted & ((1u << count) - 1u);
}

uint32_t SwapDWord(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
         (value << 24);
}

// Takes the raw bits as an integer, so the unswapped pattern never passes through a float, where a
// NaN could be altered.
float SwapSingle(uint32_t value) { return std::bit_cast<float>(SwapDWord(value)); }

// Amounts to high + low / 256, cut to its lowest 8 bits: high 1 and low 0x0280 give 3.
uint8_t ScaleByte(uint16_t high, uint16_t low) {
  return uint8_t((uint32_t(high) * 256u + low) / 256u);
}

int64_t HexToInt(const std::string& text) {
  if (text.empty()) throw ConversionError("'' is not a valid hexadecimal number");
  uint64_t value = 0;
  int significant = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else throw ConversionError("'" + text + "' is not a valid hexadecimal number");
    // Leading zeros are not counted, so padding of any length passes.
    if (significant > 0 || digit != 0) ++significant;
    // More than 64 bits of digits cannot be a number of ours.
    if (significant > 16) throw ConversionError("'" + text + "' is out of range");
    value = (value << 4) | uint64_t(digit);
  }
  // Sixteen digits fill all 64 bits, so values from 8000000000000000 up come back negative:
  // FFFFFFFFFFFFFFFF is -1.
  return int64_t(value);
}

// position may be null; when nothing is found it receives 0.
bool FindPos(const std::string& needle, const std::string& text, int* position) {
  const int p = PosFrom(needle, text, 1);
  if (position) *position = p;
  return p > 0;
}

int PosFrom(const std::string& needle, const std::string& text, int start) {
  // An empty needle is never found; a start before the text searches from its
  // first character.
  if (needle.empty()) return 0;
  const size_t from = size_t(std::max(start, 1) - 1);
  if (from >= text.size()) return 0;
  const size_t p = text.find(needle, from);
  return p == std::string::npos ? 0 : int(p) + 1;
}

std::string TailFrom(const std::string& text, int start) {
  // length - start characters from position start; a start before the text
  // begins at its first character but still takes length - start of them.
  const int64_t len = int64_t(text.size());
  // For "abcdef" and start 2 this is 4, giving "bcde"; start 0 gives the whole text.
  int64_t count = len - start;
  const int64_t from = std::max<int64_t>(start, 1) - 1;
  if (count <= 0 || from >= len) return {};
  // Matters only for a negative start, where the count exceeds the text.
  count = std::min(count, len - from);
  return text.substr(size_t(from), size_t(count));
}

std::string TrimChars(const std::string& text, const std::string& set) {
  std::string s = text;
  auto inSet = [&](char c) { return set.find(c) != std::string::npos; };
  // Stops at the first character outside the set, blanks included: with the set "x", " xab" keeps
  // its x.
  for (size_t i = 0; i < s.size() && inSet(s[i]); ++i) s[i] = ' ';
  for (size_t i = s.size(); i > 0 && inSet(s[i - 1]); --i) s[i - 1] = ' ';
  // Without the cast, bytes above 127 would count as blank where char is signed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t first = 0, last = s.size();
  while (first < last && blank(s[first])) ++first;
  while (last > first && blank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

std::string TranslateChars(const std::string& text, const std::string& source,
                           const std::string& target) {
  std::string s = text;
  const size_t pairs = std::min(source.size(), target.size());
  // Pairs apply one after another to the whole text, so "ab" to "bc" turns an a into c. Surplus
  // characters of the longer list are ignored.
  for (size_t i = 0; i < pairs; ++i) std::replace(s.begin(), s.end(), source[i], target[i]);
  return s;
}

// Inputs are inverted, 255 meaning no ink; each channel comes to about input * k / 255. With c and
// k both 128, x and black are 127, their product term rounds to 63, and the result is 64.
TRGB CmykToRgb(int c, int m, int y, int k) {
  const int black = 255 - k;
  auto channel = [black](int input) {
    const int x = 255 - input;
    return ClampByte(255 - (x + black - RoundEven(double(x) * black / 255.0)));
  };
  return TRGB{channel(c), channel(m), channel(y)};
}

uint32_t YCbCrToRgb(int y, int cb, int cr) {
  const int r = y + RoundEven(1.402 * (cr - 128));
  const int g = y - RoundEven(0.71414 * (cr - 128) + 0.34414 * (cb - 128));
  const int b = y + RoundEven(1.772 * (cb - 128));
  // Clamping comes before packing, since a red of 433 (y and cr both 255) would spill into the
  // alpha bits.
  return 0xFF000000u | (uint32_t(ClampByte(r)) << 16) | (uint32_t(ClampByte(g)) << 8) |
         uint32_t(ClampByte(b));
}

// Expects all three values on a 0..255 scale: l is brought to 0..100, and a and b are neutral at
// 128.
TRGB LabToRgb(double l, double a, double b) {
  const double lightness = l / 2.55;
  const double fy = (lightness + 16.0) / 116.0;
  const double fx = fy + (a - 128.0) / 500.0;
  const double fz = fy - (b - 128.0) / 200.0;
  auto component = [](double f, double white) {
    double t = f * f * f;
    if (t <= 0.008856) t = (f - 16.0 / 116.0) / 7.787;
    return t * white / 100.0;
  };
  const double X = component(fx, 95.047);
  const double Y = component(fy, 100.0);
  const double Z = component(fz, 108.883);
  auto gamma = [](double v) {
    // Negative light takes the linear branch, so pow never sees a negative base.
    v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    const double scaled = v * 255.0;
    // Keep far-out values (extreme a or b) away from int overflow.
    if (std::isnan(scaled)) return uint8_t(0);
    // The limits lie just outside the byte range, so they don't change what ClampByte returns.
    return ClampByte(RoundEven(std::clamp(scaled, -1.0, 256.0)));
  };
  return TRGB{gamma(3.2406 * X - 1.5372 * Y - 0.4986 * Z),
              gamma(-0.9689 * X + 1.8758 * Y + 0.0415 * Z),
              gamma(0.0557 * X - 0.2040 * Y + 1.0570 * Z)};
}

void LoadAtariPalette(TRGBAArr& palette) {
  // Base red, green, blue of each hue at luminance 0; every luminance step
  // adds 14 to each channel.
  static constexpr int Base[16][3] = {
      {45, 45, 45},   {92, 35, -32},  {105, 20, 9},   {108, 10, 56},
      {100, 5, 101},  {82, 7, 137},   {58, 16, 156},  {31, 30, 156},
      {7, 46, 137},   {-11, 62, 101}, {-19, 75, 56},  {-16, 82, 9},
      {-3, 83, -32},  {19, 78, -59},  {45, 67, -69},  {70, 51, -59},
  };
  palette.assign(256, TRGBA{});
  for (int n = 0; n < 256; ++n) {
    // The high four bits of the index pick the hue, the low four the luminance. Entry 0x1F is 92,
    // 35, -32 plus 210, clamped to 255, 245, 178.
    const int* base = Base[n >> 4];
    const int step = 14 * (n & 15);
    palette[size_t(n)] =
        TRGBA{ClampByte(base[0] + step), ClampByte(base[1] + step), ClampByte(base[2] + step), 255};
  }
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the CPUs this thread may run on, which can be fewer than the machine has. If the call
  // fails, the hardware count is used, raised to 1 because it may be reported as 0.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace lumeno
