// Atari ST colour words. A palette entry is a big-endian 16-bit word: red in
// bits 8-11, green in bits 4-7, blue in bits 0-3. The plain ST uses the low
// three bits of each nibble; the STE adds a fourth, least significant bit in
// bit 3 of the nibble. Paint programs disagree on how a 3- or 4-bit level maps
// to 8 bits, so each format names the rule it uses.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/ByteStream.h"

namespace lumeno {

enum class StColorRule : uint8_t {
  St36,     // 3 bits, level * 36 (0..252)
  St36_25,  // 3 bits, level * 36.25 rounded half to even (0..254)
  Ste16,    // 4 STE bits, level * 16 (0..240)
  Ste17,    // 4 STE bits, level * 17 (0..255)
  St7,      // 3 bits, round(level * 255 / 7): 0, 36, 73, ... 219, 255
};

// One 8-bit channel from the 4-bit nibble of a colour word (bit 3 is the STE
// bit, ignored by the two 3-bit rules).
uint8_t StChannel(unsigned nibble, StColorRule rule);

// The opaque pixel (alpha 255) for a colour word.
uint32_t StColor(uint16_t word, StColorRule rule);

// Reads count big-endian colour words from the stream's position.
std::vector<uint32_t> ReadStPalette(TQFile& f, int count, StColorRule rule);

}  // namespace lumeno
