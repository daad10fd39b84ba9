// Real and made files beside the pictures they must decode to: every file of
// tests/data/golden that has a NAME.EXT.png beside it is read through the
// dispatcher by its name, as a user opens it, and compared pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "read/ReadImage.h"
#include "read/standard/StandardDecoders.h"

using namespace lumeno;
namespace fs = std::filesystem;

namespace {

struct Pair {
  fs::path Picture, Expected;
  // Largest difference allowed in one channel; 0, an exact match, holds unless the options file
  // names another.
  int Tolerance = 0;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gathers the pairs from the whole tree under golden. A file with no PNG beside it is passed over
// silently, so a missing picture means no comparison, not a failure.
std::vector<Pair> Pairs() {
  std::vector<Pair> out;
  const fs::path root = fs::path(LUMENO_TEST_DATA) / "golden";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || p.extension() == ".png" || p.extension() == ".json" ||
        p.extension() == ".md")
      continue;
    // The suffix is appended, not swapped: pic.koa looks for pic.koa.png, so pic.koa and pic.kla
    // can each have their own picture.
    fs::path expected = p;
    expected += ".png";
    if (!fs::exists(expected)) continue;  // a companion file
    Pair pair{p, expected};
    fs::path options = p;
    options += ".json";
    if (fs::exists(options)) {
      std::smatch m;
      const std::string text = ReadText(options);
      // Only unsigned digits match: "tolerance": 2 gives 2, while text without such an entry
      // leaves 0.
      if (std::regex_search(text, m, std::regex("\"tolerance\"\\s*:\\s*([0-9]+)")))
        pair.Tolerance = std::atoi(m[1].str().c_str());
    }
    out.push_back(pair);
  }
  // Directory iteration has no fixed order; sorting keeps the order of failures the same between
  // runs.
  std::sort(out.begin(), out.end(), [](const Pair& a, const Pair& b) { return a.Picture < b.Picture; });
  return out;
}

// Largest gap among the four 8-bit channels, alpha included: 0xFF102030 against 0xFF122031 gives
// 2, not the sum 3.
int ChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return most;
}

}  // namespace

TEST(GoldenPairs, EveryFileDecodesToThePictureBesideIt) {
  const std::vector<Pair> pairs = Pairs();
  ASSERT_FALSE(pairs.empty());
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.Picture.string());
    std::unique_ptr<TQBitmap> decoded;
    ASSERT_EQ(ReadImageFile(pair.Picture.string(), "", decoded), ResultOk);
    ASSERT_NE(decoded, nullptr);
    const std::string png = ReadText(pair.Expected);
    TQBitmap expected;
    ASSERT_EQ(DecodePng(ByteSpan(reinterpret_cast<const uint8_t*>(png.data()), png.size()), expected),
              ResultOk);
    // Both sides must agree before the loop, which indexes the two pixel arrays with one counter.
    ASSERT_EQ(decoded->Width, expected.Width);
    ASSERT_EQ(decoded->Height, expected.Height);
    int worst = 0, at = -1;
    for (size_t i = 0; i < expected.Pixels.size(); ++i) {
      const int d = ChannelDifference(decoded->Pixels[i], expected.Pixels[i]);
      // Strictly greater, so the first of equally bad pixels is kept; at width 320, index 645 is
      // reported as 5,2.
      if (d > worst) worst = d, at = int(i);
    }
    // EXPECT lets the remaining pairs run after a mismatch, whereas a failed ASSERT above ends the
    // test.
    EXPECT_LE(worst, pair.Tolerance) << "first worst pixel " << at % expected.Width << ","
                                     << at / expected.Width;
  }
}
