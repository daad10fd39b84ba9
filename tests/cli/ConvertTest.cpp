// lumeno-cli convert (single and batch) and thumbnail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "TestSupport.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno::test {
namespace {

TDisplayBitmap Gradient(int w, int h) {
  TDisplayBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetPixel(x, y, PackARGB(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 90, 255));
  return p;
}

void WritePng(const std::string& path, const TDisplayBitmap& p) {
  TQFile out(TQFile::MemoryPath, "w");
  SavePNG(p, out);
  WriteFileBytes(path, out.Bytes());
}

TDisplayBitmap Decode(const std::string& path, ResultCode* code = nullptr) {
  std::unique_ptr<TQBitmap> bmp;
  const ResultCode c = ReadImageFile(path, "", bmp);
  if (code) *code = c;
  return c == ResultOk ? BufferToBitmap(*bmp) : TDisplayBitmap();
}

bool IsPng(const std::string& path) {
  const std::vector<uint8_t> b = ReadFileBytes(path);
  return b.size() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
}

TEST(CliConvert, WritesEachStandardFormatByTheOutputsExtension) {
  TempDir dir;
  const TDisplayBitmap picture = Gradient(16, 12);  // 192 colours: GIF keeps them exactly
  const std::string in = dir.File("in.png");
  WritePng(in, picture);
  for (const char* name : {"out.png", "out.GIF", "out.bmp", "out.jpg", "out.jpeg"}) {
    const std::string out = dir.File(name);
    const CommandResult r = RunCli("convert " + Quote(in) + " " + Quote(out));
    ASSERT_EQ(r.Status, 0) << name << ": " << r.Err;
    const std::vector<uint8_t> bytes = ReadFileBytes(out);
    ASSERT_GT(bytes.size(), 4u) << name;
    const std::string ext = UpperExtension(name);
    if (ext == "PNG" || ext == "GIF") {
      EXPECT_EQ(Decode(out).Bits, picture.Bits) << name;
    } else if (ext == "BMP") {
      EXPECT_EQ(bytes.size(), 54u + 4u * 16u * 12u);
    } else {
      EXPECT_EQ(bytes[0], 0xFF);
      EXPECT_EQ(Decode(out).Width, 16) << name;
    }
  }
}

TEST(CliConvert, FailuresExitWithTheirStatusAndWriteNothing) {
  TempDir dir;
  const std::string in = dir.File("in.png");
  WritePng(in, Gradient(4, 4));
  std::filesystem::create_directory(dir.File("locked"));
  std::filesystem::permissions(dir.File("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case { std::string Args; int Status; std::string Absent; };
  const Case cases[] = {
      {Quote(dir.File("nothere.png")) + " " + Quote(dir.File("a.png")), 32, dir.File("a.png")},
      {Quote(in) + " " + Quote(dir.File("b.tif")), 2, dir.File("b.tif")},  // no writer for TIF
      {Quote(in) + " " + Quote(dir.File("noext")), 2, dir.File("noext")},
      {Quote(in), 2, ""},
      {Quote(in) + " " + Quote(dir.File("missing/c.png")), 3, dir.File("missing/c.png")},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunCli("convert " + c.Args);
    EXPECT_EQ(r.Status, c.Status) << c.Args << ": " << r.Err;
    if (!c.Absent.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.Absent)) << c.Absent;
    }
  }
  const CommandResult missing = RunCli("convert " + Quote(dir.File("nothere.png")) + " " + Quote(dir.File("a.png")));
  EXPECT_EQ(missing.Err, "File \"nothere.png\" does not exist\n");
  // An output without an extension names no format: bad usage, said before
  // anything is read (the input here does not even exist).
  for (const std::string out : {"noext", "folder/", "out.", "a.png/", "./"}) {
    const CommandResult r = RunCli("convert " + Quote(dir.File("nothere.png")) + " " + Quote(out));
    EXPECT_EQ(r.Status, 2) << out;
    EXPECT_EQ(r.Err, "lumeno-cli: no output format: " + out + " has no extension\n");
  }
  EXPECT_EQ(RunCli("convert " + Quote(in) + " " + Quote(dir.File("b.tif"))).Err,
            "lumeno-cli: cannot write .tif files\n");
  EXPECT_EQ(RunCli("convert -o " + Quote(dir.File("o")) + " -t . " + Quote(in)).Err,
            "lumeno-cli: no output format: -t . has no extension\n");
  if (::geteuid() != 0) {  // root writes anywhere
    EXPECT_EQ(RunCli("convert " + Quote(in) + " " + Quote(dir.File("locked/d.png"))).Status, 3);
  }
}

TEST(CliConvert, BatchGoesOnPastFailuresAndReportsThem) {
  TempDir dir;
  WritePng(dir.File("a.png"), Gradient(8, 6));
  WritePng(dir.File("b.png"), Gradient(5, 5));
  WriteFileBytes(dir.File("bad.koa"), {1, 2, 3});
  std::filesystem::create_directory(dir.File("sub"));
  WritePng(dir.File("sub/a.png"), Gradient(9, 4));  // another "a"
  const std::string out = dir.File("out");
  const CommandResult r = RunCli("convert -o " + Quote(out) + " -t .GIF " + Quote(dir.File("a.png")) + " " +
                                 Quote(dir.File("bad.koa")) + " " + Quote(dir.File("b.png")) + " " +
                                 Quote(dir.File("sub/a.png")));
  EXPECT_EQ(r.Status, 12) << r.Err;  // "can't be opened", the status of the failed file
  EXPECT_NE(r.Err.find("bad.koa"), std::string::npos);
  EXPECT_NE(r.Err.find("1 of 4 files failed"), std::string::npos);
  EXPECT_EQ(r.Err.find('\r'), std::string::npos);  // no progress bar off a terminal
  EXPECT_EQ(Decode(out + "/a.gif").Width, 8);
  EXPECT_EQ(Decode(out + "/b.gif").Width, 5);
  // The second file named "a" is numbered instead of replacing the first
  // one's output.
  EXPECT_EQ(Decode(out + "/a-1.gif").Width, 9);
  EXPECT_FALSE(std::filesystem::exists(out + "/bad.gif"));

  EXPECT_EQ(RunCli("convert -o " + Quote(out) + " -t xyz " + Quote(dir.File("a.png"))).Status, 2);
  EXPECT_EQ(RunCli("convert -o " + Quote(out) + " " + Quote(dir.File("a.png"))).Status, 2);
  const CommandResult ok = RunCli("convert -o " + Quote(out) + " -t png " + Quote(dir.File("a.png")));
  EXPECT_EQ(ok.Status, 0) << ok.Err;
}

// Pictures of one name from several folders: each gets an output of its own,
// numbered in the order given, and each renaming is said on stderr. A file
// from before the run is replaced; running the batch again gives the same
// names.
TEST(CliConvert, BatchNeverReplacesAnOutputOfTheSameRun) {
  TempDir dir;
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  WriteFileBytes(out + "/a.bmp", {'o', 'l', 'd'});
  std::string args;
  const struct { const char* In; int Width; } inputs[] = {
      {"d1/a.png", 11}, {"d2/a.png", 12}, {"d3/a.png", 13}, {"d4/a-1.png", 14}};
  for (const auto& in : inputs) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(in.In)).parent_path());
    WritePng(dir.File(in.In), Gradient(in.Width, 3));
    args += " " + Quote(dir.File(in.In));
  }
  const std::string expectedErr =
      dir.File("d2/a.png") + " -> " + out + "/a-1.bmp: a.bmp was written by this run\n" +
      dir.File("d3/a.png") + " -> " + out + "/a-2.bmp: a.bmp was written by this run\n" +
      dir.File("d4/a-1.png") + " -> " + out + "/a-1-1.bmp: a-1.bmp was written by this run\n";
  for (int run = 0; run < 2; ++run) {
    const CommandResult r = RunCli("convert -o " + Quote(out) + " -t bmp" + args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, expectedErr) << "run " << run;
    const struct { const char* Name; int Width; } outputs[] = {
        {"a.bmp", 11}, {"a-1.bmp", 12}, {"a-2.bmp", 13}, {"a-1-1.bmp", 14}};
    for (const auto& o : outputs) EXPECT_EQ(Decode(out + "/" + o.Name).Width, o.Width) << o.Name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 4);
  }
  // An input that fails writes nothing, so the name stays free for the next.
  std::filesystem::create_directory(dir.File("bad"));
  WriteFileBytes(dir.File("bad/a.koa"), {});
  const CommandResult r = RunCli("convert -o " + Quote(dir.File("out2")) + " -t bmp " +
                                 Quote(dir.File("bad/a.koa")) + " " + Quote(dir.File("d2/a.png")));
  EXPECT_EQ(r.Status, 31);
  EXPECT_EQ(r.Err.find("was written by this run"), std::string::npos) << r.Err;
  EXPECT_EQ(Decode(dir.File("out2/a.bmp")).Width, 12);
}

TEST(CliConvert, BatchShowsAProgressBarOnATerminal) {
  if (FindTool("script").empty()) GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  WritePng(dir.File("a.png"), Gradient(3, 3));
  WritePng(dir.File("b.png"), Gradient(3, 3));
  // script gives the command a terminal and copies what it shows to stdout.
  const std::string cmd = Quote(LUMENO_CLI) + " convert -o " + Quote(dir.File("out")) + " -t bmp " +
                          Quote(dir.File("a.png")) + " " + Quote(dir.File("b.png"));
  const CommandResult r = RunCommand("script -qec " + Quote(cmd) + " /dev/null");
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("\r["), std::string::npos);
  EXPECT_NE(r.Out.find("2/2"), std::string::npos);
}

TEST(CliThumbnail, FitsInTheSquareKeepingTheAspectRatioAndNeverEnlarges) {
  TempDir dir;
  WritePng(dir.File("wide.png"), Gradient(400, 100));
  WritePng(dir.File("tall.png"), Gradient(30, 90));
  WritePng(dir.File("small.png"), Gradient(10, 7));
  struct Case { std::string In, Size; int W, H; };
  const Case cases[] = {
      {"wide.png", "", 256, 64},  // default size 256
      {"wide.png", "-s 100", 100, 25},
      {"tall.png", "-s 45", 15, 45},
      {"small.png", "-s 128", 10, 7},  // already fits: kept as it is
      {"wide.png", "-s 1", 1, 1},
  };
  for (const Case& c : cases) {
    // Thumbnailers hand over a temporary name: the output is PNG whatever it is called.
    const std::string out = dir.File("thumb.tmp");
    const CommandResult r = RunCli("thumbnail " + c.Size + " " + Quote(dir.File(c.In)) + " " + Quote(out));
    ASSERT_EQ(r.Status, 0) << c.In << " " << c.Size << ": " << r.Err;
    ASSERT_TRUE(IsPng(out));
    std::filesystem::rename(out, dir.File("thumb.png"));
    const TDisplayBitmap t = Decode(dir.File("thumb.png"));
    EXPECT_EQ(t.Width, c.W) << c.In << " " << c.Size;
    EXPECT_EQ(t.Height, c.H) << c.In << " " << c.Size;
  }
}

TEST(CliThumbnail, TakesFileUrisAndRefusesBadSizes) {
  TempDir dir;
  WritePng(dir.File("a picture.png"), Gradient(300, 300));
  const std::string uri = "file://" + dir.File("a%20picture.png");
  const CommandResult r = RunCli("thumbnail -s 128 " + Quote(uri) + " " + Quote(dir.File("t.png")));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Decode(dir.File("t.png")).Width, 128);
  for (const char* bad : {"-s 0", "-s -5", "-s x", "-s 99999", "-q 3"})
    EXPECT_EQ(RunCli(std::string("thumbnail ") + bad + " " + Quote(dir.File("a picture.png")) + " " +
                     Quote(dir.File("u.png"))).Status, 2) << bad;
  EXPECT_EQ(RunCli("thumbnail " + Quote(dir.File("none.png")) + " " + Quote(dir.File("u.png"))).Status, 32);
}

}  // namespace
}  // namespace lumeno::test
