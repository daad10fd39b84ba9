// Byte fixtures written as hexadecimal text ("FE AA 02"), the way the formats'
// documentation shows them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ByteStream.h"

namespace lumeno::test {

inline ByteArr Hex(const std::string& text) {
  ByteArr out;
  int hi = -1;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c == ' ') continue;
    else throw std::invalid_argument("bad hex fixture: " + text);
    if (hi < 0) hi = d;
    else {
      out.push_back(uint8_t(hi * 16 + d));
      hi = -1;
    }
  }
  if (hi >= 0) throw std::invalid_argument("odd hex fixture: " + text);
  return out;
}

// n copies of one byte.
inline ByteArr Run(size_t n, uint8_t value) { return ByteArr(n, value); }

inline ByteArr operator+(ByteArr a, const ByteArr& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace lumeno::test
