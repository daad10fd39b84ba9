// Comparing decodings with other programs' (ImageMagick, netpbm, Pillow):
// what the tests of the raster and raw readers share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../standard/MagickSupport.h"

namespace lumeno::test {

// Same size, and no channel further apart than tolerance.
inline ::testing::AssertionResult Within(const TDisplayBitmap& got, const TDisplayBitmap& want, int tolerance) {
  if (got.Empty() || got.Width != want.Width || got.Height != want.Height)
    return ::testing::AssertionFailure() << got.Width << "x" << got.Height << " against " << want.Width << "x"
                                         << want.Height;
  const int diff = MaxDiff(got, want);
  if (diff > tolerance) return ::testing::AssertionFailure() << "channels differ by " << diff;
  return ::testing::AssertionSuccess();
}

// What a pipeline prints, parsed as PAM (empty when it fails).
inline TDisplayBitmap PamFrom(const std::string& pipeline) {
  const CommandResult r = RunCommand("(" + pipeline + ")");
  if (r.Status != 0) return {};
  return ParsePam(Bytes(r.Out.begin(), r.Out.end()));
}

#define REQUIRE_PILLOW_PEER()                              \
  const std::string pillow = ::lumeno::test::PillowPython(); \
  REQUIRE_PEER_AVAILABLE(!pillow.empty(), "python3 with Pillow")

}  // namespace lumeno::test
