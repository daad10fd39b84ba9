// Checks that the readers of every family make the same way: that a layout
// table lists its rows in the order of its enum, and the side that the
// program's own readers are built for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/ImageBuffer.h"

namespace lumeno {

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
