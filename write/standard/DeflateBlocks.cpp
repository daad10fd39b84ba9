// A deflate block walker: the bit reader and canonical Huffman tables of an
// inflater, without the output. Lengths and distances are decoded only for
// their extra bits; nothing is copied, so a distance reaching before the
// stream's start is not noticed (the walker only looks at the structure).
#include "write/standard/DeflateBlocks.h"

#include <array>
#include <cstring>

namespace lumeno {

namespace {

constexpr int MaxBits = 15;  // longest code deflate allows

// Bits are taken from the lowest bit of each byte up, as deflate packs them.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}

  // The next n (at most 32) bits, zeros beyond the end.
  uint32_t Peek(int n) const {
    const size_t byte = size_t(Pos >> 3);
    uint64_t word = 0;
    if (byte + 8 <= Size) {
      std::memcpy(&word, Data + byte, 8);  // little-endian, as the assertion in the encoder demands
    } else {
      for (size_t i = 0; byte + i < Size && i < 8; ++i) word |= uint64_t(Data[byte + i]) << (8 * i);
    }
    word >>= Pos & 7;
    return uint32_t(word & ((uint64_t(1) << n) - 1));
  }
  uint32_t Take(int n) {
    const uint32_t v = Peek(n);
    Pos += uint64_t(n);
    return v;
  }
  void Skip(uint64_t n) { Pos += n; }
  void AlignToByte() { Pos = (Pos + 7) & ~uint64_t(7); }
  bool Past() const { return Pos > uint64_t(Size) * 8; }
  uint64_t At() const { return Pos; }

 private:
  const uint8_t* Data;
  size_t Size;
  uint64_t Pos = 0;
};

// A canonical Huffman code as one table indexed by the next Longest bits:
// each entry holds the symbol above four bits of code length; 0 where no
// code leads (an incomplete code), which the decoder reports as an error.
struct Huffman {
  std::vector<uint16_t> Table;
  int Longest = 0;

  bool Build(const uint8_t* lengths, int count) {
    int counts[MaxBits + 1] = {};
    for (int i = 0; i < count; ++i) ++counts[lengths[i]];
    counts[0] = 0;
    Longest = 0;
    int left = 1;  // codes still free at the present length
    for (int len = 1; len <= MaxBits; ++len) {
      left = left * 2 - counts[len];
      if (left < 0) return false;  // over-subscribed
      if (counts[len]) Longest = len;
    }
    int next[MaxBits + 2] = {};
    for (int len = 1, code = 0; len <= MaxBits; ++len) {
      code = (code + counts[len - 1]) << 1;
      next[len] = code;
    }
    Table.assign(size_t(1) << Longest, 0);
    for (int sym = 0; sym < count; ++sym) {
      const int len = lengths[sym];
      if (!len) continue;
      const int code = next[len]++;
      int reversed = 0;  // deflate sends codes from their highest bit, so the table is indexed bit-reversed
      for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
      for (size_t i = size_t(reversed); i < Table.size(); i += size_t(1) << len)
        Table[i] = uint16_t(sym << 4 | len);
    }
    return true;
  }

  // The next symbol, or -1 where no code leads.
  int Decode(BitReader& in) const {
    const uint16_t e = Table[in.Peek(Longest)];
    if (!(e & 15)) return -1;
    in.Skip(e & 15);
    return e >> 4;
  }
};

// Extra bits of length codes 257 to 285 and of distance codes 0 to 29.
constexpr std::array<uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint8_t, 30> DistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Steps over the symbols of a Huffman block up to and including its
// end-of-block code.
bool SkipSymbols(BitReader& in, const Huffman& literals, const Huffman& distances) {
  for (;;) {
    const int sym = literals.Decode(in);
    if (sym < 0 || in.Past()) return false;
    if (sym < 256) continue;
    if (sym == 256) return true;
    if (sym > 285) return false;
    in.Skip(LengthExtra[size_t(sym - 257)]);
    const int d = distances.Decode(in);
    if (d < 0 || d > 29) return false;
    in.Skip(DistanceExtra[size_t(d)]);
  }
}

bool ReadDynamicCodes(BitReader& in, Huffman& literals, Huffman& distances) {
  const int lits = int(in.Take(5)) + 257, dists = int(in.Take(5)) + 1, lengthCodes = int(in.Take(4)) + 4;
  if (lits > 286 || dists > 30) return false;
  static constexpr uint8_t Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t codeLengths[19] = {};
  for (int i = 0; i < lengthCodes; ++i) codeLengths[Order[i]] = uint8_t(in.Take(3));
  Huffman lengthCode;
  if (!lengthCode.Build(codeLengths, 19)) return false;
  uint8_t lengths[286 + 30] = {};
  for (int i = 0; i < lits + dists;) {
    const int sym = lengthCode.Decode(in);
    if (sym < 0 || in.Past()) return false;
    if (sym < 16) {
      lengths[i++] = uint8_t(sym);
      continue;
    }
    int repeat;
    uint8_t value = 0;
    if (sym == 16) {
      if (i == 0) return false;  // nothing to repeat
      value = lengths[i - 1];
      repeat = 3 + int(in.Take(2));
    } else if (sym == 17) {
      repeat = 3 + int(in.Take(3));
    } else {
      repeat = 11 + int(in.Take(7));
    }
    if (i + repeat > lits + dists) return false;
    while (repeat--) lengths[i++] = value;
  }
  if (!lengths[256]) return false;  // a block must be able to end
  return literals.Build(lengths, lits) && distances.Build(lengths + lits, dists);
}

}  // namespace

bool ScanDeflateBlocks(const uint8_t* data, size_t size, std::vector<DeflateBlock>& blocks) {
  blocks.clear();
  BitReader in(data, size);
  Huffman fixedLiterals, fixedDistances, literals, distances;
  bool haveFixed = false;
  for (;;) {
    DeflateBlock block;
    block.Start = in.At();
    block.Final = in.Take(1) != 0;
    block.Type = int(in.Take(2));
    if (in.Past()) return false;
    if (block.Type == 0) {
      in.AlignToByte();
      const uint32_t length = in.Take(16), check = in.Take(16);
      if ((length ^ check) != 0xFFFF) return false;
      in.Skip(uint64_t(length) * 8);
      if (in.Past()) return false;
    } else if (block.Type == 1) {
      if (!haveFixed) {
        uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        fixedLiterals.Build(lengths, 288);
        std::memset(lengths, 5, 30);
        fixedDistances.Build(lengths, 30);
        haveFixed = true;
      }
      if (!SkipSymbols(in, fixedLiterals, fixedDistances)) return false;
    } else if (block.Type == 2) {
      if (!ReadDynamicCodes(in, literals, distances) || !SkipSymbols(in, literals, distances)) return false;
    } else {
      return false;
    }
    if (in.Past()) return false;
    block.End = in.At();
    blocks.push_back(block);
    if (block.Final) return true;
  }
}

}  // namespace lumeno
