// Every input kept in fuzz/seeds/ (among them each one that ever crashed,
// hung or over-allocated a reader) decodes through the dispatcher without
// anything escaping, to the result code fuzz/seeds/expected-codes.tsv gives
// it, and what comes back is a whole picture or nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <memory>

#include "TestSupport.h"
#include "read/ReadImage.h"

namespace lumeno {
namespace {

TEST(FuzzSeeds, EverySeedDecodesToAPictureOrACode) {
  const std::filesystem::path dir = std::filesystem::path(LUMENO_SOURCE_DIR) / "fuzz" / "seeds";
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".seed") seeds.push_back(entry.path());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_FALSE(seeds.empty());
  // Each seed's result code, kept beside the seeds: a fault that comes back
  // changes the code of the input that once showed it.
  std::map<std::string, int> expected;
  {
    std::ifstream table(dir / "expected-codes.tsv");
    std::string line;
    while (std::getline(table, line)) {
      if (line.empty() || line[0] == '#') continue;
      const size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      expected[line.substr(0, tab)] = std::stoi(line.substr(tab + 1));
    }
  }
  for (const auto& seed : seeds) {
    ASSERT_TRUE(expected.count(seed.filename().string()))
        << seed.filename() << " has no line in fuzz/seeds/expected-codes.tsv";
    const ByteArr bytes = test::ReadFileBytes(seed.string());
    // A seed is the extension, a newline, then the file's bytes.
    const auto newline = std::find(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 9), '\n');
    ASSERT_NE(newline, bytes.end()) << seed.filename() << " has no extension line";
    const std::string ext(bytes.begin(), newline);
    TQFile f = TQFile::FromBytes(ByteArr(newline + 1, bytes.end()));
    std::unique_ptr<TQBitmap> bmp;
    ResultCode code = ResultOk;
    EXPECT_NO_THROW(code = ReadImageStream("/nonexistent/seed." + ext, "", f, bmp)) << seed.filename();
    EXPECT_EQ(int(code), expected[seed.filename().string()]) << seed.filename();
    if (code == ResultOk) {
      ASSERT_NE(bmp, nullptr) << seed.filename();
      EXPECT_EQ(bmp->Pixels.size(), size_t(bmp->Width) * size_t(bmp->Height)) << seed.filename();
    } else {
      EXPECT_EQ(bmp, nullptr) << seed.filename();
    }
  }
}

}  // namespace
}  // namespace lumeno
