// Reading the big-endian words and bit streams of Atari files held in
// memory: every read is clamped to the data, reads past its end give 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lumeno {

// Bytes from pos up to end (clamped to the data); reads past the end give 0
// and leave the position there.
class TByteCursor {
 public:
  TByteCursor(std::span<const uint8_t> data, uint64_t pos, uint64_t end = UINT64_MAX)
      : Data(data), End(size_t(std::min<uint64_t>(end, data.size()))),
        Pos(size_t(std::min<uint64_t>(pos, End))) {}
  bool AtEnd() const { return Pos >= End; }
  size_t Position() const { return Pos; }
  size_t Left() const { return End - Pos; }
  uint8_t Byte() { return Pos < End ? Data[Pos++] : 0; }
  uint16_t Word() {
    const unsigned hi = Byte();
    return uint16_t(hi << 8 | Byte());
  }
  void Skip(uint64_t n) { Pos += size_t(std::min<uint64_t>(n, Left())); }

 private:
  std::span<const uint8_t> Data;
  size_t End, Pos;
};

// A big-endian bit stream, most significant bit first; bits past the end
// are 0.
class TBitCursor {
 public:
  TBitCursor(std::span<const uint8_t> data, size_t pos, size_t end)
      : Data(data), End(std::min(end, data.size()) * 8), Bit(pos * 8) {}
  bool AtEnd() const { return Bit >= End; }
  unsigned Bits(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i, ++Bit)
      v = v << 1 | (Bit < End ? (Data[Bit / 8] >> (7 - Bit % 8)) & 1u : 0u);
    return v;
  }

 private:
  std::span<const uint8_t> Data;
  size_t End, Bit;
};

// The big-endian word and long at an offset; 0 where the data ends first.
inline uint16_t WordAt(std::span<const uint8_t> d, size_t at) {
  return at + 1 < d.size() ? uint16_t(d[at] << 8 | d[at + 1]) : 0;
}
inline uint32_t LongAt(std::span<const uint8_t> d, size_t at) {
  return uint32_t(WordAt(d, at)) << 16 | WordAt(d, at + 2);
}

}  // namespace lumeno
