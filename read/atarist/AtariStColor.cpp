#include "read/atarist/AtariStColor.h"

#include "core/ImageBuffer.h"

namespace lumeno {

namespace {

// v * 36.25 rounded to nearest with halves to even: 72.5 -> 72, 217.5 -> 218.
constexpr uint8_t St36_25Levels[8] = {0, 36, 72, 109, 145, 181, 218, 254};
// v * 255 / 7 rounded to nearest: the full 0..255 range in eight steps.
constexpr uint8_t St7Levels[8] = {0, 36, 73, 109, 146, 182, 219, 255};

}  // namespace

uint8_t StChannel(unsigned nibble, StColorRule rule) {
  const unsigned low3 = nibble & 7;
  const unsigned ste = (nibble >> 3) & 1;
  switch (rule) {
    case StColorRule::St36:
      return uint8_t(low3 * 36);
    case StColorRule::St36_25:
      return St36_25Levels[low3];
    case StColorRule::St7:
      return St7Levels[low3];
    // The STE's fourth bit is the least significant of its 4-bit level:
    // level = b2 b1 b0 b3. The two rules differ only in how they scale it.
    case StColorRule::Ste16:
      return uint8_t((2 * low3 + ste) * 16);
    case StColorRule::Ste17:
      return uint8_t((2 * low3 + ste) * 17);
  }
  return 0;
}

uint32_t StColor(uint16_t word, StColorRule rule) {
  return PackARGB(StChannel(word >> 8, rule), StChannel(word >> 4, rule), StChannel(word, rule),
                  255);
}

std::vector<uint32_t> ReadStPalette(TQFile& f, int count, StColorRule rule) {
  std::vector<uint32_t> palette(size_t(count > 0 ? count : 0));
  for (uint32_t& entry : palette) entry = StColor(f.ReadWordBE(), rule);
  return palette;
}

}  // namespace lumeno
