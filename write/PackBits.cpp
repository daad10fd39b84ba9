#include "write/PackBits.h"

#include <algorithm>

namespace lumeno {

void PackBitsRow(std::span<const uint8_t> row, TQFile& out) {
  const size_t n = row.size();
  size_t i = 0;
  while (i < n) {
    // A run of three equal bytes or more is packed; two equal bytes inside
    // literals cost no more as literals.
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      out.WriteByte(uint8_t(257 - run));
      out.WriteByte(row[i]);
      i += run;
      continue;
    }
    size_t end = i;
    while (end < n && end - i < 128) {
      if (end + 2 < n && row[end] == row[end + 1] && row[end] == row[end + 2]) break;
      ++end;
    }
    out.WriteByte(uint8_t(end - i - 1));
    out.WriteBlock(row.data() + i, end - i);
    i = end;
  }
}

}  // namespace lumeno
