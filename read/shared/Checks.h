// Checks that the readers of every family make the same way: bytes that
// must stand at an offset, that a layout table lists its rows in the order
// of its enum, and the side that the program's own readers are built for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"

namespace lumeno {

// True when the file holds bytes at offset (they may hold zero bytes). A file
// that ends inside them reads as zeros there, so a signature whose last bytes
// are zero is found in a file cut just before them.
inline bool BytesAt(TQFile& f, int64_t offset, std::string_view bytes) {
  if (bytes.empty()) return true;
  f.Seek(offset);
  const ByteArr got = f.ReadBytes(int(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i)
    if (got[i] != uint8_t(bytes[i])) return false;
  return true;
}

// The same for a file's first bytes (a signature test's head): here the
// bytes must all be there.
inline bool BytesAt(std::span<const uint8_t> head, size_t offset, std::string_view bytes) {
  if (offset > head.size() || head.size() - offset < bytes.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (head[offset + i] != uint8_t(bytes[i])) return false;
  return true;
}

// A little-endian 32-bit number of a file's first bytes, 0 past their end.
inline uint32_t Le32At(std::span<const uint8_t> head, size_t offset) {
  if (offset > head.size() || head.size() - offset < 4) return 0;
  return uint32_t(head[offset]) | uint32_t(head[offset + 1]) << 8 | uint32_t(head[offset + 2]) << 16 |
         uint32_t(head[offset + 3]) << 24;
}

// True when rows[i].*key is the enum value i for every row, so that a layout
// is found by indexing with its enum value. Used in a static_assert beside
// each table.
template <typename Row, size_t N, typename Key>
constexpr bool RowsFollowTheEnum(const std::array<Row, N>& rows, Key Row::*key) {
  for (size_t i = 0; i < N; ++i)
    if (size_t(rows[i].*key) != i) return false;
  return true;
}

// A side beyond the 3000 pixels that the program's readers are built for.
// Readers that keep to it refuse such a picture as too large (4) before they
// look at its data.
constexpr bool BeyondReaderSide(int64_t width, int64_t height) {
  return width > MaxReaderSide || height > MaxReaderSide;
}

}  // namespace lumeno
