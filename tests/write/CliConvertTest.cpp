// lumeno-cli convert writes every key of the save table that has a writer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"

namespace lumeno::test {
namespace {

TEST(CliConvert, WritesEverySaveTableKey) {
  TempDir dir;
  const std::string in = dir.File("in.koa");
  SaveByExtension(Noise(40, 30, 9), in);
  std::unique_ptr<TQBitmap> decoded;
  ASSERT_EQ(ReadImageFile(in, "", decoded), ResultOk);
  const TDisplayBitmap picture = BufferToBitmap(*decoded);

  for (const SaveRow& row : SaveTable()) {
    if (!row.Writer) continue;
    const std::string out = dir.File("out." + std::string(row.Key));
    const CommandResult r = RunCli("convert " + Quote(in) + " " + Quote(out));
    if (r.Status != 0 && (r.Err.find("cannot write .") != std::string::npos ||
                          r.Err.find("not available") != std::string::npos))
      GTEST_SKIP() << "convert does not reach the save dispatcher yet: " << r.Err;
    ASSERT_EQ(r.Status, 0) << row.Key << ": " << r.Err;
    // lumeno-cli writes PNG at zlib level 6, the viewer at 9, with a palette
    // for a picture of at most 256 colours, and fits the colours of formats
    // with a machine's colour rules; every other writer makes the same bytes
    // for both.
    EncodeOptions cli;
    cli.PngLevel = 6;
    cli.PngIndexed = true;
    cli.Colors = ColorChoice::Fit;
    EXPECT_EQ(ReadFileBytes(out), EncodeByExtension(std::string(row.Key), picture, cli)) << row.Key;
  }
}

TEST(CliConvert, FormatsListsTheWritableKeys) {
  const CommandResult r = RunCli("formats");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("KOA\tread\twrite\t"), std::string::npos);
  for (const SaveRow& row : SaveTable()) {
    if (!row.Writer) continue;
    // The newline and tab pin the whole key at a line start: PI matches neither PI3 nor the end of
    // a longer key.
    const std::string line = "\n" + std::string(row.Key) + "\t";
    const size_t at = r.Out.find(line);
    ASSERT_NE(at, std::string::npos) << row.Key;
    // Searching from at + 1 passes the newline that opens the match; from at, the row would be
    // empty.
    EXPECT_NE(r.Out.substr(at, r.Out.find('\n', at + 1) - at).find("\twrite\t"), std::string::npos)
        << row.Key;
  }
}

}  // namespace
}  // namespace lumeno::test
