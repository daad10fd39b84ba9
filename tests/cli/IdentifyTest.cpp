// lumeno-cli identify: the formats that could read a file, best first, with
// their reasons, for files under a shared extension and files without a
// name of their format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "read/ReadImage.h"
#include "write/standard/StandardEncoders.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// 32000 bytes that two layouts of PIC read: the 640 x 400 ST screen by its
// size, and a 100 x 80 gray picture by its header's check word.
Bytes TwoReadingPic() {
  Bytes b(32000, 0);
  b[0] = 100, b[2] = 80;
  b[54] = 12345 & 0xFF, b[55] = 12345 >> 8;
  for (int i = 0; i < 100 * 80; ++i) b[size_t(76 + i)] = uint8_t(i % 100 * 2);
  return b;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(CliIdentify, SharedExtensionListsItsVariantsInTheReadersOrderThenTheSizes) {
  TempDir dir;
  WriteFileBytes(dir.File("two.pic"), TwoReadingPic());
  const CommandResult r = RunCli("identify " + Quote(dir.File("two.pic")));
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  ASSERT_GE(lines.size(), 8u) << r.Out;
  EXPECT_EQ(lines[0], dir.File("two.pic") + " (32000 bytes)");
  EXPECT_EQ(lines[1], "  1. PIC  Atari ST monochrome screen 640 x 400 (PIC, 32000 bytes): variant of the extension, "
                      "the one its reader takes; decodes, 640 x 400");
  EXPECT_EQ(lines[2].rfind("  2. PIC  Tagged monochrome picture (PIC): variant of the extension; does not decode", 0), 0u)
      << lines[2];
  EXPECT_EQ(lines[3], "  3. PIC  8-bit gray picture with a check word (PIC): variant of the extension; decodes, 100 x 80 "
                      "(not tried by an open)");
  EXPECT_EQ(lines[4].rfind("  4. PIC  Apple IIgs screen (PIC): variant of the extension; does not decode", 0), 0u)
      << lines[4];
  EXPECT_EQ(lines[5].rfind("  5. PIC  IFF picture (PIC): variant of the extension; does not decode", 0), 0u) << lines[5];
  // The headerless readers of 32000-byte screens, by their exact size.
  EXPECT_EQ(lines[6], "  6. MONO  Raw monochrome bitmap: exact size 32000; decodes, 640 x 400 (not tried by an open)");
  EXPECT_EQ(lines[7], "  7. RAW  Headerless raw picture, by size: exact size 32000; decodes, 640 x 400 (not tried by an open)");
}

TEST(CliIdentify, UnnamedFilesGoBySignatureThenBySize) {
  TempDir dir;
  TDisplayBitmap picture(3, 2);
  for (uint32_t& p : picture.Bits) p = 0xFF204080u;
  TQFile png(TQFile::MemoryPath, "w");
  SavePNG(picture, png);
  WriteFileBytes(dir.File("photo"), png.Bytes());
  // A Doodle saved without its unused tail: 9026 bytes, no extension.
  Bytes doodle(9026);
  for (size_t i = 0; i < doodle.size(); ++i) doodle[i] = uint8_t(i * 7);
  WriteFileBytes(dir.File("doodle"), doodle);
  // Ten thousand and seven bytes under a Koala name: Koala Painter refuses
  // that size and an open keeps refusing it, but identify names the layout
  // of that exact size.
  WriteFileBytes(dir.File("long.koa"), Bytes(10007, 1));

  const CommandResult r = RunCli("identify --json " + Quote(dir.File("photo")) + " " + Quote(dir.File("doodle")) +
                                 " " + Quote(dir.File("long.koa")));
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 3u) << r.Out;
  EXPECT_NE(lines[0].find("\"candidates\": [{\"format\": \"PNG\", \"name\": \"PNG\", \"reason\": \"signature\", "
                          "\"why\": \"signature\", \"automatic\": true, \"decodes\": true, \"width\": 3, \"height\": 2, "
                          "\"code\": 0}"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("\"candidates\": [{\"format\": \"DD\", \"name\": \"Doodle (C64)\", \"reason\": \"size range\", "
                          "\"why\": \"size range 9026 to 9218\", \"automatic\": true, \"decodes\": true"),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("{\"format\": \"KOA\", \"name\": \"Koala Painter (C64)\", \"reason\": \"extension\", "
                          "\"why\": \"extension\", \"automatic\": true, \"decodes\": false"),
            std::string::npos)
      << lines[2];
  EXPECT_NE(lines[2].find("{\"format\": \"CWG\", \"name\": \"Create with Garfield (C64)\", \"reason\": \"exact size\", "
                          "\"why\": \"exact size 10007\", \"automatic\": false, \"decodes\": true"),
            std::string::npos)
      << lines[2];

  // An open goes the same way: the unnamed Doodle opens by its size, the
  // long Koala stays refused.
  std::unique_ptr<TQBitmap> out;
  TReadReport report;
  ASSERT_EQ(ReadImageFile(dir.File("doodle"), "", out, {}, &report), ResultOk);
  EXPECT_EQ(report.Format, "Doodle (C64)");
  EXPECT_FALSE(report.ByExtension);
  EXPECT_EQ(ReadImageFile(dir.File("long.koa"), "", out), ResultCantOpen);
}

TEST(CliIdentify, FilesThatCannotBeLookedAtGiveTheirCodes) {
  TempDir dir;
  WriteFileBytes(dir.File("empty.koa"), {});
  WriteFileBytes(dir.File("nothing.xyz"), {1, 2, 3});
  struct Case {
    std::string File;
    int Status;
  } cases[] = {{"nothere.koa", 32}, {"empty.koa", 31}, {"nothing.xyz", 11}};
  for (const Case& c : cases) {
    const CommandResult r = RunCli("identify " + Quote(dir.File(c.File)));
    EXPECT_EQ(r.Status, c.Status) << c.File << r.Err;
    EXPECT_EQ(r.Out, "") << c.File;
    EXPECT_NE(r.Err, "") << c.File;
  }
  EXPECT_EQ(RunCli("identify").Status, 2);
}
