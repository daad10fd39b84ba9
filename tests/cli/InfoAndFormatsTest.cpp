#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "read/ReadImage.h"

using namespace lumeno::test;

TEST(CliInfo, FailuresExitWithTenPlusTheCodeAndTheViewersMessage) {
  TempDir dir;
  WriteFileBytes(dir.File("empty.koa"), {});
  {
    std::ofstream out(dir.File("huge.koa"), std::ios::binary);
    out.seekp(lumeno::MaxFileSize);
    out.put('\0');
  }
  struct Case {
    std::string file;
    int status;
    std::string message;
  } cases[] = {
      {"nothere.koa", 32, "File \"nothere.koa\" does not exist\n"},
      {"empty.koa", 31, "File \"empty.koa\" is empty\n"},
      {"huge.koa", 30, "Image \"huge.koa\" is too big\n"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunCommand("cd " + Quote(dir.Path().string()) + " && " +
                                       Quote(LUMENO_CLI) + " info " + Quote(c.file));
    EXPECT_EQ(r.Status, c.status) << c.file;
    EXPECT_EQ(r.Err, c.message) << c.file;
    EXPECT_EQ(r.Out, "") << c.file;
  }
}

TEST(CliUsage, BadUsageExitsTwo) {
  EXPECT_EQ(RunCli("").Status, 2);
  EXPECT_EQ(RunCli("info").Status, 2);
  EXPECT_EQ(RunCli("frobnicate x").Status, 2);
  EXPECT_EQ(RunCli("formats --bogus").Status, 2);
}

TEST(CliFormats, ListsEveryExtensionOfTheReadTable) {
  const CommandResult plain = RunCli("formats");
  ASSERT_EQ(plain.Status, 0);
  for (const char* ext : {"KOA\t", "KLA\t", "ILBM\t", "B&W\t", "VOLLABEL\t", "GIF\t"})
    EXPECT_NE(plain.Out.find(std::string("\n") + ext), std::string::npos) << ext;

  const CommandResult md = RunCli("formats --markdown");
  ASSERT_EQ(md.Status, 0);
  EXPECT_EQ(md.Out.rfind("| Extension | Read | Write | Format |\n|---|---|---|---|\n", 0), 0u);
  EXPECT_NE(md.Out.find("| KOA |"), std::string::npos);
}
