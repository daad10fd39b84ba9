// What the tests of the text-based readers share: fixtures from text, a
// reader run on bytes, and pixel expectations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "core/Common.h"
#include "read/ReadImage.h"

namespace lumeno::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The first vector is taken by value, so the bytes are appended to a copy and a fixture passed by
// name stays unchanged for reuse.
inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Decoded {
  ResultCode Code = 255;
  TQBitmap Bmp;
};

// Runs the reader directly on an in-memory file, with an empty string as its first argument.
// Nothing is caught here, so a ConversionError reaches the caller's EXPECT_THROW.
inline Decoded Decode(ReaderFn reader, const Bytes& bytes) {
  TQFile f = TQFile::FromBytes(bytes);
  Decoded d;
  d.Code = reader("", f, d.Bmp);
  return d;
}

inline constexpr uint32_t White = 0xFFFFFFFFu, Black = 0xFF000000u;
inline uint32_t Gray(int g) { return PackARGB(g, g, g, 255); }

// Rows of expected pixels, top first.
inline void ExpectPixels(const Decoded& d, const std::vector<std::vector<uint32_t>>& rows) {
  // The code and size checks come first, so that the loop reads only pixels the bitmap has. A
  // failed ASSERT leaves just this helper; the calling test goes on. The expected rows must not be
  // empty, because rows[0] gives the width.
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Bmp.Height, int(rows.size()));
  ASSERT_EQ(d.Bmp.Width, int(rows[0].size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      EXPECT_EQ(d.Bmp.GetPixel(int(x), int(y)), rows[y][x]) << "pixel " << x << "," << y;
}

inline void ExpectSame(const TQBitmap& a, const TQBitmap& b, const std::string& what) {
  ASSERT_EQ(a.Width, b.Width) << what;
  ASSERT_EQ(a.Height, b.Height) << what;
  int wrong = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y) && ++wrong < 5)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << std::hex << " " << a.GetPixel(x, y)
                      << " vs " << b.GetPixel(x, y);
}

}  // namespace lumeno::test
