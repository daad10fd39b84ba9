// The checks that every family shares (read/shared/Checks.h).
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "read/shared/Checks.h"

namespace lumeno {
namespace {

TEST(SharedChecks, BytesAtAnOffsetReadZerosPastTheEnd) {
  const ByteArr bytes = {'x', 'G', 'R', 'F', 'X', 0};
  TQFile f = TQFile::FromBytes(bytes);
  EXPECT_TRUE(BytesAt(f, 1, "GRFX"));
  EXPECT_FALSE(BytesAt(f, 0, "GRFX"));
  EXPECT_TRUE(BytesAt(f, 4, std::string_view("X\0\0", 3)));  // a signature ending in zeros, cut short
  EXPECT_FALSE(BytesAt(f, 4, "XY"));
  EXPECT_FALSE(BytesAt(f, 100, "G"));
  EXPECT_TRUE(BytesAt(f, 100, ""));  // no signature holds in any file
}

TEST(SharedChecks, TableOrderAndReaderSide) {
  enum class Kind { A, B, C };
  struct Row {
    Kind Key;
    int Value;
  };
  constexpr std::array<Row, 3> inOrder = {{{Kind::A, 1}, {Kind::B, 2}, {Kind::C, 3}}};
  constexpr std::array<Row, 3> swapped = {{{Kind::A, 1}, {Kind::C, 3}, {Kind::B, 2}}};
  static_assert(RowsFollowTheEnum(inOrder, &Row::Key));
  static_assert(!RowsFollowTheEnum(swapped, &Row::Key));

  EXPECT_FALSE(BeyondReaderSide(3000, 3000));
  EXPECT_TRUE(BeyondReaderSide(3001, 1));
  EXPECT_TRUE(BeyondReaderSide(1, 3001));
}

}  // namespace
}  // namespace lumeno
