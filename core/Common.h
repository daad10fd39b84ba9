// Small stateless helpers shared by the format code: bit fields, byte order,
// text parsing for text-based formats, colour-space conversions and the
// built-in 256-colour palette of the Atari 8-bit machines.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumeno {

// Raised by text-number parsing on text that is not a number.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TRGBA {
  uint8_t R = 0, G = 0, B = 0, A = 255;
};
using TRGBAArr = std::vector<TRGBA>;

struct TRGB {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRGB&) const = default;
};

// value >> (shift mod 32), masked to its low count bits; count 0 gives 0 and a
// count above 15 leaves the shifted value unmasked.
uint32_t GetBits(uint32_t value, int shift, int count);

// Bit-plane pictures store bit k of eight neighbouring pixels in one byte of
// plane k, the leftmost pixel in the highest bit. SpreadBits[b] holds those
// eight bits as eight bytes of 0 or 1, the leftmost pixel's in the lowest
// byte (the first in memory), so that the planes of eight pixels combine as
// whole words: value |= SpreadBits[plane_k_byte] << k, for up to 8 planes.
static_assert(std::endian::native == std::endian::little, "pixel i of eight is byte i of the word");
inline constexpr std::array<uint64_t, 256> SpreadBits = [] {
  std::array<uint64_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i) table[b] |= uint64_t((b >> (7 - i)) & 1u) << (8 * i);
  return table;
}();

// The colour numbers of eight neighbouring pixels from their byte in each of
// planes planes (at most 8), plane k's byte at plane0[k * stride]: pixel i
// of the eight in byte i of the result.
inline uint64_t EightPlanePixels(const uint8_t* plane0, size_t stride, int planes) {
  uint64_t eight = 0;
  for (int k = 0; k < planes; ++k) eight |= SpreadBits[plane0[size_t(k) * stride]] << k;
  return eight;
}

uint32_t SwapDWord(uint32_t value);
// The bytes reversed, taken as an IEEE single (a big-endian float).
float SwapSingle(uint32_t value);
// (high * 256 + low) / 256: the high byte of a big-endian 16-bit sample.
uint8_t ScaleByte(uint16_t high, uint16_t low);

// Text helpers. Positions count from 1; 0 means "not found".
// Raises ConversionError on text that is not hexadecimal (no prefix).
int64_t HexToInt(const std::string& text);
// An empty needle is never found.
bool FindPos(const std::string& needle, const std::string& text, int* position = nullptr);
// First occurrence at or after start; a start below 1 searches from 1.
int PosFrom(const std::string& needle, const std::string& text, int start);
// Characters from position start up to, not including, the last one
// (length - start characters; a start below 1 begins at the first).
std::string TailFrom(const std::string& text, int start);
// Characters of the set turned to spaces from both ends inwards, then
// characters of code 32 or below removed from both ends.
std::string TrimChars(const std::string& text, const std::string& set);
// Pairs source[i] -> target[i] applied one after another over the whole text.
std::string TranslateChars(const std::string& text, const std::string& source,
                           const std::string& target);

// Inks stored inverted: 255 means no ink.
TRGB CmykToRgb(int c, int m, int y, int k);
// A pixel with alpha 255.
uint32_t YCbCrToRgb(int y, int cb, int cr);
// L, a, b on a 0..255 scale (L 255 = lightness 100; a and b centred on 128).
TRGB LabToRgb(double l, double a, double b);

// 256 entries: entry 16 * hue + luminance of the Atari 8-bit palette, alpha 255.
void LoadAtariPalette(TRGBAArr& palette);

// The processor cores this process may run on (its CPU affinity, as taskset
// or a container's limit set it), at least 1: how many pictures or pieces
// of a picture are worth working on at once.
int UsableCores();

}  // namespace lumeno
