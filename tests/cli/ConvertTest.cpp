// lumeno-cli convert (single and batch) and thumbnail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "read/standard/MagickSupport.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"
#include "write/WriteOptions.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno::test {
namespace {

TDisplayBitmap Gradient(int w, int h) {
  // Red rises from 0 to 255 across and green from 0 to 255 down, with blue fixed at 90. The
  // divisors are held at 1 or more, so a picture one pixel wide or tall doesn't divide by zero.
  TDisplayBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetPixel(x, y, PackARGB(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 90, 255));
  return p;
}

void WritePng(const std::string& path, const TDisplayBitmap& p) {
  // The encoder writes into memory and the bytes go to disk in one piece. Inputs are made this
  // way, without the program under test.
  TQFile out(TQFile::MemoryPath, "w");
  SavePNG(p, out);
  WriteFileBytes(path, out.Bytes());
}

// Reads a file back through the library's own reader. A failed read gives an empty bitmap and not
// an exception, so a comparison of widths or pixels fails in the calling test; pass code to learn
// the reason.
TDisplayBitmap Decode(const std::string& path, ResultCode* code = nullptr) {
  std::unique_ptr<TQBitmap> bmp;
  const ResultCode c = ReadImageFile(path, "", bmp);
  if (code) *code = c;
  return c == ResultOk ? BufferToBitmap(*bmp) : TDisplayBitmap();
}

bool IsPng(const std::string& path) {
  const std::vector<uint8_t> b = ReadFileBytes(path);
  // The size is checked first so that the indexing stays in bounds. The first four bytes of the
  // signature are enough to tell PNG from the other formats written here.
  return b.size() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
}

TEST(CliConvert, WritesEachStandardFormatByTheOutputsExtension) {
  TempDir dir;
  const TDisplayBitmap picture = Gradient(16, 12);  // 192 colours: GIF keeps them exactly
  const std::string in = dir.File("in.png");
  WritePng(in, picture);
  // One name is in upper case, since the extension must be recognised whatever its case.
  for (const char* name : {"out.png", "out.GIF", "out.bmp", "out.jpg", "out.jpeg"}) {
    const std::string out = dir.File(name);
    const CommandResult r = RunCli("convert " + Quote(in) + " " + Quote(out));
    ASSERT_EQ(r.Status, 0) << name << ": " << r.Err;
    const std::vector<uint8_t> bytes = ReadFileBytes(out);
    ASSERT_GT(bytes.size(), 4u) << name;
    const std::string ext = UpperExtension(name);
    if (ext == "PNG" || ext == "GIF") {
      // These two keep every pixel of this picture, so the decoded bits must equal the source
      // exactly.
      EXPECT_EQ(Decode(out).Bits, picture.Bits) << name;
    } else if (ext == "BMP") {
      // A 54 byte header and 4 bytes for each of the 192 pixels make 822 bytes, so the file has no
      // palette and no row padding.
      EXPECT_EQ(bytes.size(), 54u + 4u * 16u * 12u);
    } else {
      // JPEG loses detail, so only its first marker byte and the decoded width are checked.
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
  // The viewer's message names only the file; the line keeps the path as given.
  EXPECT_EQ(missing.Err, "lumeno-cli: " + dir.File("nothere.png") + ": File \"nothere.png\" does not exist\n");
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
  // Three bytes are far too short for this format, so the file is found but can't be decoded.
  WriteFileBytes(dir.File("bad.koa"), {1, 2, 3});
  std::filesystem::create_directory(dir.File("sub"));
  WritePng(dir.File("sub/a.png"), Gradient(9, 4));  // another "a"
  const std::string out = dir.File("out");
  // The format may be given with a dot and in upper case; the outputs below still end in lower
  // case .gif. The bad file stands second, so the two after it show that the batch went on.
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
  // A failed input must not leave an empty or partial output behind.
  EXPECT_FALSE(std::filesystem::exists(out + "/bad.gif"));

  // An unknown format and a missing -t are both bad usage, found before any file is converted.
  EXPECT_EQ(RunCli("convert -o " + Quote(out) + " -t xyz " + Quote(dir.File("a.png"))).Status, 2);
  EXPECT_EQ(RunCli("convert -o " + Quote(out) + " " + Quote(dir.File("a.png"))).Status, 2);
  // The output folder exists and holds files by now, which is no error.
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
  // This old file has the name that the first input will want. It must be overwritten, not counted
  // as a clash.
  WriteFileBytes(out + "/a.bmp", {'o', 'l', 'd'});
  std::string args;
  // The last input is itself called a-1, the name the second one is given by numbering. Each width
  // is different, so a decoded output tells which input it came from.
  const struct { const char* In; int Width; } inputs[] = {
      {"d1/a.png", 11}, {"d2/a.png", 12}, {"d3/a.png", 13}, {"d4/a-1.png", 14}};
  for (const auto& in : inputs) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(in.In)).parent_path());
    WritePng(dir.File(in.In), Gradient(in.Width, 3));
    args += " " + Quote(dir.File(in.In));
  }
  // The whole of stderr is compared, so the order counts too. The third input finds a and a-1
  // taken and gets a-2; the fourth finds its own name a-1 taken and gets a-1-1.
  const std::string expectedErr =
      dir.File("d2/a.png") + " -> " + out + "/a-1.bmp: a.bmp was written by this run\n" +
      dir.File("d3/a.png") + " -> " + out + "/a-2.bmp: a.bmp was written by this run\n" +
      dir.File("d4/a-1.png") + " -> " + out + "/a-1-1.bmp: a-1.bmp was written by this run\n";
  // On the second run all four names are already on disk. Only names written by the current run
  // count as taken, so the result and the messages must be the same.
  for (int run = 0; run < 2; ++run) {
    const CommandResult r = RunCli("convert -o " + Quote(out) + " -t bmp" + args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, expectedErr) << "run " << run;
    const struct { const char* Name; int Width; } outputs[] = {
        {"a.bmp", 11}, {"a-1.bmp", 12}, {"a-2.bmp", 13}, {"a-1-1.bmp", 14}};
    for (const auto& o : outputs) EXPECT_EQ(Decode(out + "/" + o.Name).Width, o.Width) << o.Name;
    // Exactly four files means that the old a.bmp was replaced and the second run added no further
    // numbers.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 4);
  }
  // An input that fails writes nothing, so the name stays free for the next.
  std::filesystem::create_directory(dir.File("bad"));
  // An empty file fails with status 31, which differs from the 12 of a malformed one.
  WriteFileBytes(dir.File("bad/a.koa"), {});
  const CommandResult r = RunCli("convert -o " + Quote(dir.File("out2")) + " -t bmp " +
                                 Quote(dir.File("bad/a.koa")) + " " + Quote(dir.File("d2/a.png")));
  EXPECT_EQ(r.Status, 31);
  EXPECT_EQ(r.Err.find("was written by this run"), std::string::npos) << r.Err;
  // Width 12 is that of d2/a.png, which got the plain name although the failed input before it had
  // the same one.
  EXPECT_EQ(Decode(dir.File("out2/a.bmp")).Width, 12);
}

TEST(CliConvert, BatchShowsAProgressBarOnATerminal) {
  // Without a terminal the program prints no bar, so there is nothing to test when script is
  // missing.
  if (FindTool("script").empty()) GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  WritePng(dir.File("a.png"), Gradient(3, 3));
  WritePng(dir.File("b.png"), Gradient(3, 3));
  // script gives the command a terminal and copies what it shows to stdout.
  const std::string cmd = Quote(LUMENO_CLI) + " convert -o " + Quote(dir.File("out")) + " -t bmp " +
                          Quote(dir.File("a.png")) + " " + Quote(dir.File("b.png"));
  // The command is already quoted inside and is quoted again as a whole to pass as the one
  // argument of -c. With -e script returns the command's own status, and /dev/null takes the
  // transcript.
  const CommandResult r = RunCommand("script -qec " + Quote(cmd) + " /dev/null");
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  // A carriage return before the bracket puts the bar back at the start of the same line each time
  // it is redrawn.
  EXPECT_NE(r.Out.find("\r["), std::string::npos);
  EXPECT_NE(r.Out.find("2/2"), std::string::npos);
}

TEST(CliThumbnail, FitsInTheSquareKeepingTheAspectRatioAndNeverEnlarges) {
  TempDir dir;
  WritePng(dir.File("wide.png"), Gradient(400, 100));
  WritePng(dir.File("tall.png"), Gradient(30, 90));
  WritePng(dir.File("small.png"), Gradient(10, 7));
  struct Case { std::string In, Size; int W, H; };
  // The longer side is brought to the limit and the other follows: 30 x 90 at 45 is halved to 15 x
  // 45. At size 1 the height of the wide picture would come to 0.25, so it is held at 1.
  const Case cases[] = {
      {"wide.png", "", 256, 64},  // default size 256
      {"wide.png", "-s 100", 100, 25},
      {"tall.png", "-s 45", 15, 45},
      {"small.png", "-s 128", 10, 7},  // already fits: kept as it is
      {"wide.png", "-s 1", 1, 1},
  };
  for (const Case& c : cases) {
    // Thumbnailers may hand over a temporary name without an extension.
    const std::string out = dir.File("thumb");
    // An empty Size only leaves a second space, which the shell ignores, so the default size is
    // used.
    const CommandResult r = RunCli("thumbnail " + c.Size + " " + Quote(dir.File(c.In)) + " " + Quote(out));
    ASSERT_EQ(r.Status, 0) << c.In << " " << c.Size << ": " << r.Err;
    ASSERT_TRUE(IsPng(out));
    // The rename gives the reader a .png name. It also replaces the previous case's picture and
    // clears the name without extension for the next one.
    std::filesystem::rename(out, dir.File("thumb.png"));
    const TDisplayBitmap t = Decode(dir.File("thumb.png"));
    EXPECT_EQ(t.Width, c.W) << c.In << " " << c.Size;
    EXPECT_EQ(t.Height, c.H) << c.In << " " << c.Size;
  }
}

TEST(CliThumbnail, TakesFileUrisAndRefusesBadSizes) {
  TempDir dir;
  WritePng(dir.File("a picture.png"), Gradient(300, 300));
  // The space is written as %20, so the path is found only if the program decodes the URI and
  // doesn't just cut off its prefix.
  const std::string uri = "file://" + dir.File("a%20picture.png");
  const CommandResult r = RunCli("thumbnail -s 128 " + Quote(uri) + " " + Quote(dir.File("t.png")));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Decode(dir.File("t.png")).Width, 128);
  // Zero, a negative number, a word, a size over the limit and an unknown option all end as bad
  // usage, before any thumbnail is made.
  for (const char* bad : {"-s 0", "-s -5", "-s x", "-s 99999", "-q 3"})
    EXPECT_EQ(RunCli(std::string("thumbnail ") + bad + " " + Quote(dir.File("a picture.png")) + " " +
                     Quote(dir.File("u.png"))).Status, 2) << bad;
  EXPECT_EQ(RunCli("thumbnail " + Quote(dir.File("none.png")) + " " + Quote(dir.File("u.png"))).Status, 32);
}

// A Koala Painter file (load address, bitmap, screen, colour, background):
// any bytes of this length are a picture.
Bytes KoalaFile() {
  // The load address 0x6000, low byte first.
  Bytes b = {0x00, 0x60};
  // 8000 bytes of bitmap, 1000 of screen, 1000 of colour and 1 of background make 10001, or 10003
  // with the address. The cast keeps the low 8 bits, so the values just wrap around.
  for (int i = 0; i < 10001; ++i) b.push_back(uint8_t(i * 7 + i / 320));
  return b;
}

// Picks the numbers out of text split at white space. A word that doesn't start with a digit is
// passed over, a negative number included.
std::vector<int> Numbers(const std::string& text) {
  std::vector<int> v;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    if (std::isdigit(static_cast<unsigned char>(word[0]))) v.push_back(std::stoi(word));
  return v;
}

TEST(CliConvert, RecursiveKeepsTheFolderStructureAndSkipsWhatFails) {
  TempDir dir;
  namespace fs = std::filesystem;
  const std::string in = dir.File("in");
  // x.png is a folder in spite of its name, and the empty one is there to show that no output
  // folder is made for it.
  for (const char* d : {"in/sub/deeper", "in/x.png", "in/empty"}) fs::create_directories(dir.File(d));
  WritePng(dir.File("in/a.png"), Gradient(8, 6));
  WriteFileBytes(dir.File("in/sub/deeper/c.koa"), KoalaFile());
  WritePng(dir.File("in/x.png/d.png"), Gradient(5, 4));  // a folder named like a picture is a folder
  WritePng(dir.File("in/sub/e.png"), Gradient(7, 7));
  // Only the last extension is replaced, so this becomes e.bmp.ppm and doesn't clash with the
  // other files named e.
  WritePng(dir.File("in/sub/e.bmp.png"), Gradient(2, 2));
  const std::string gif = dir.File("in/sub/e.gif");  // another "e" beside it
  // Made from a.png and therefore 8 wide, while e.png is 7 wide. The widths show below which of
  // the two got the plain name.
  ASSERT_EQ(RunCli("convert " + Quote(dir.File("in/a.png")) + " " + Quote(gif)).Status, 0);
  WriteFileBytes(dir.File("in/sub/bad.koa"), {1, 2, 3});  // malformed
  fs::create_symlink("nowhere.png", dir.File("in/sub/gone.png"));  // dangling
  // The link points back to its parent. Following it would visit the same files again and again.
  fs::create_directory_symlink("..", dir.File("in/sub/loop"));  // never followed
  WriteFileBytes(dir.File("in/notes.txt"), {'h', 'i'});  // no picture: left out
  WritePng(dir.File("single.png"), Gradient(3, 9));

  // The output folder inside the input: a second run must not descend into
  // the first run's outputs.
  const std::string out = dir.File("in/out");
  // A folder and a single file are given together. Files from the folder keep their path below it,
  // and the single one goes straight into the output folder.
  const std::string command =
      "convert -r -o " + Quote(out) + " -t ppm " + Quote(in) + " " + Quote(dir.File("single.png"));
  for (int run = 0; run < 2; ++run) {
    const CommandResult r = RunCli(command);
    // bad.koa fails with 12 and gone.png with 32. The later one decides the exit status, so this
    // relies on bad.koa being handled first.
    EXPECT_EQ(r.Status, 32) << r.Err;  // that of the last failure, gone.png
    EXPECT_NE(r.Err.find(dir.File("in/sub/bad.koa") + ": Image \"bad.koa\" can't be opened\n"),
              std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(dir.File("in/sub/gone.png") + ": File \"gone.png\" does not exist\n"),
              std::string::npos) << r.Err;
    // Nine files: a.png, c.koa, d.png, e.png, e.bmp.png, e.gif, bad.koa, gone.png and single.png.
    // The text file isn't counted, and the count must not grow on the second run.
    EXPECT_NE(r.Err.find("lumeno-cli: 2 of 9 files failed\n"), std::string::npos) << r.Err;
    // e.gif is handled before e.png and takes e.ppm, so e.png becomes e-1.ppm. The Koala picture
    // is 320 wide.
    const struct { const char* Name; int Width; } outputs[] = {
        {"a.ppm", 8},          {"single.ppm", 3},       {"sub/deeper/c.ppm", 320},
        {"x.png/d.ppm", 5},    {"sub/e.ppm", 8},        {"sub/e-1.ppm", 7},
        {"sub/e.bmp.ppm", 2}};
    std::set<std::string> expected;
    for (const auto& o : outputs) {
      EXPECT_EQ(Decode(out + "/" + o.Name).Width, o.Width) << o.Name;
      expected.insert(o.Name);
    }
    // The files really present are collected with their relative paths and compared as a set. An
    // output of the first run converted again by the second would show up as an extra name.
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file()) found.insert(fs::relative(e.path(), out).string());
    EXPECT_EQ(found, expected) << "run " << run;
  }
  EXPECT_FALSE(fs::exists(out + "/empty"));  // folders are made only for outputs

  // -f takes every file of the folders, whatever its extension.
  fs::create_directories(dir.File("raw/deep"));
  // The same bytes under an extension that doesn't name the format, so only -f can make them
  // readable.
  WriteFileBytes(dir.File("raw/deep/c.bin"), KoalaFile());
  const CommandResult raw =
      RunCli("convert -r -f koa -o " + Quote(dir.File("rawout")) + " -t png " + Quote(dir.File("raw")));
  EXPECT_EQ(raw.Status, 0) << raw.Err;
  // Equal bytes must give equal pixels, whether the format came from the extension or from -f.
  EXPECT_EQ(Decode(dir.File("rawout/deep/c.png")).Bits, Decode(dir.File("in/sub/deeper/c.koa")).Bits);

  // -r is a batch option.
  EXPECT_EQ(RunCli("convert -r " + Quote(in) + " " + Quote(dir.File("o.png"))).Status, 2);
}

TEST(CliConvert, DashIsStandardInputAndStandardOutput) {
  TempDir dir;
  const std::string koa = dir.File("in.koa");
  WriteFileBytes(koa, KoalaFile());
  const TDisplayBitmap picture = Decode(koa);
  ASSERT_EQ(picture.Width, 320);

  // The format of standard input comes from -f; without it only the
  // signatures of the common formats tell.
  for (const char* option : {"-f KOA", "-f .koa", "--format koa", "--format=KLA"}) {
    const std::string out = dir.File("from-stdin.png");
    std::filesystem::remove(out);
    const CommandResult r = RunCli(std::string("convert ") + option + " - " + Quote(out) + " < " + Quote(koa));
    ASSERT_EQ(r.Status, 0) << option << ": " << r.Err;
    EXPECT_EQ(Decode(out).Bits, picture.Bits) << option;
  }
  WritePng(dir.File("g.png"), Gradient(6, 5));
  const CommandResult sniffed = RunCli("info - < " + Quote(dir.File("g.png")));
  EXPECT_EQ(sniffed.Status, 0) << sniffed.Err;
  EXPECT_EQ(sniffed.Out, "-\t6x5\t\n");

  // Standard output: the bytes of the named format, nothing else, and no
  // file named "-".
  const std::string cd = "cd " + Quote(dir.Path().string()) + " && " + Quote(LUMENO_CLI);
  const CommandResult png = RunCommand(cd + " convert in.koa -t png -");
  ASSERT_EQ(png.Status, 0) << png.Err;
  WriteFileBytes(dir.File("stdout.png"), Bytes(png.Out.begin(), png.Out.end()));
  EXPECT_EQ(Decode(dir.File("stdout.png")).Bits, picture.Bits);
  const CommandResult thumb = RunCommand(cd + " thumbnail -s 64 in.koa -");
  ASSERT_EQ(thumb.Status, 0) << thumb.Err;
  WriteFileBytes(dir.File("thumb.png"), Bytes(thumb.Out.begin(), thumb.Out.end()));
  EXPECT_EQ(Decode(dir.File("thumb.png")).Width, 64);
  EXPECT_EQ(Decode(dir.File("thumb.png")).Height, 40);
  EXPECT_FALSE(std::filesystem::exists(dir.File("-")));

  WriteFileBytes(dir.File("bad.koa"), {1, 2, 3});
  struct Case { std::string Args; int Status; std::string Err; };
  const Case failures[] = {
      {"info - < /dev/null", 31, "lumeno-cli: standard input: File \"-\" is empty\n"},
      {"convert -f koa - " + Quote(dir.File("x.png")) + " < " + Quote(dir.File("bad.koa")), 12,
       "lumeno-cli: standard input: Image \"-\" can't be opened\n"},
      {"convert " + Quote(koa) + " -", 2, "lumeno-cli: standard output needs -t EXT, the format to write\n"},
      {"convert -t png " + Quote(koa) + " " + Quote(dir.File("o.gif")), 2,
       "lumeno-cli: -t is for -o DIR or standard output; " + dir.File("o.gif") + "'s extension names its format\n"},
      {"convert -f xyz - " + Quote(dir.File("x.png")), 2, "lumeno-cli: cannot read .xyz files\n"},
      {"convert -o " + Quote(dir.File("o")) + " -t png - < " + Quote(koa), 2,
       "lumeno-cli: standard input cannot be part of a batch; convert it on its own\n"},
  };
  for (const Case& c : failures) {
    const CommandResult r = RunCli(c.Args);
    EXPECT_EQ(r.Status, c.Status) << c.Args;
    EXPECT_EQ(r.Err, c.Err) << c.Args;
    EXPECT_EQ(r.Out, "") << c.Args;
  }
}

// The stream read by another program: standard input to standard output
// into ImageMagick's reader of standard input.
TEST(CliConvert, PipesIntoAnotherProgram) {
  REQUIRE_PEER_TOOL("identify");
  TempDir dir;
  WriteFileBytes(dir.File("in.koa"), KoalaFile());
  // The first dash is the input and the second the output, with -f and -t giving the formats that
  // no file name can.
  const CommandResult r = RunCommand(Quote(LUMENO_CLI) + " convert -f koa -t png - - < " +
                                     Quote(dir.File("in.koa")) + " | identify -");
  // The status of a pipeline is that of its last command, so this one comes from identify.
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find(" PNG 320x200 "), std::string::npos) << r.Out;
}

// .ppm and .pgm are netpbm's binary anymaps, read here by netpbm itself and
// compared pixel by pixel; .pgm holds (red + green + blue) div 3.
TEST(CliConvert, PpmAndPgmAreTheBinaryAnymapsNetpbmReads) {
  REQUIRE_PEER_TOOL("pnmtoplainpnm");
  TempDir dir;
  const TDisplayBitmap picture = Gradient(16, 12);
  WritePng(dir.File("in.png"), picture);
  // Two named files and two streams, with the format in both cases and with and without the dot.
  for (const char* out : {"out.ppm", "out.PGM", "-t ppm -", "-t .pgm -"}) {
    const bool toStdout = std::string(out).back() == '-';
    // Only the pgm forms contain a g in either case, so this letter tells the gray outputs from
    // the colour ones.
    const bool gray = std::string(out).find_first_of("gG") != std::string::npos;
    const std::string outPath = toStdout ? "-" : dir.File(out);
    const std::string cli = Quote(LUMENO_CLI) + " convert " + Quote(dir.File("in.png")) + " " +
                            (toStdout ? std::string(out) : Quote(outPath));
    // A stream is piped straight into the netpbm tool. A named file is read by it only if the
    // conversion succeeded, because of the &&.
    const CommandResult r =
        RunCommand(toStdout ? cli + " | pnmtoplainpnm" : cli + " && pnmtoplainpnm " + Quote(outPath));
    ASSERT_EQ(r.Status, 0) << out << ": " << r.Err;
    // The tool turns the binary form into text: P2 is plain gray and P3 plain colour, matching the
    // binary P5 and P6.
    ASSERT_EQ(r.Out.substr(0, 2), gray ? "P2" : "P3") << out;
    const std::vector<int> v = Numbers(r.Out.substr(2));
    // Width, height and maximum come first, then one number per pixel for gray or three for
    // colour. With 192 pixels that makes 195 or 579.
    ASSERT_EQ(v.size(), 3u + size_t(picture.Width * picture.Height) * (gray ? 1 : 3)) << out;
    EXPECT_EQ(v[0], 16);
    EXPECT_EQ(v[1], 12);
    EXPECT_EQ(v[2], 255);
    std::vector<int> expected;
    for (const uint32_t p : picture.Bits) {
      const int red = int(p >> 16 & 255), green = int(p >> 8 & 255), blue = int(p & 255);
      // The division rounds down. Pixel (1, 1) has red 17, green 23 and blue 90, which add up to
      // 130 and give 43.
      if (gray) expected.push_back((red + green + blue) / 3);
      else expected.insert(expected.end(), {red, green, blue});
    }
    EXPECT_EQ(std::vector<int>(v.begin() + 3, v.end()), expected) << out;
  }
  // The program reads its own .ppm back to the same pixels.
  EXPECT_EQ(Decode(dir.File("out.ppm")).Bits, picture.Bits);
  // A batch names its outputs .ppm too.
  ASSERT_EQ(RunCli("convert -o " + Quote(dir.File("o")) + " -t PPM " + Quote(dir.File("in.png"))).Status, 0);
  // -t was given in upper case, but the output's extension is in lower case.
  EXPECT_EQ(Decode(dir.File("o/in.ppm")).Bits, picture.Bits);
}

TEST(CliThumbnail, RefusesAnOutputThatIsNotPng) {
  TempDir dir;
  WriteFileBytes(dir.File("in.koa"), KoalaFile());
  struct Case { const char* Out; const char* Hint; };
  // Convert can write .jpg, so the message points there. It has no writer for .tmp, so the hint is
  // left out.
  for (const Case c : {Case{"out.jpg", " (convert writes .jpg files)"}, Case{"out.tmp", ""}}) {
    const CommandResult r = RunCli("thumbnail " + Quote(dir.File("in.koa")) + " " + Quote(dir.File(c.Out)));
    EXPECT_EQ(r.Status, 2) << c.Out;
    EXPECT_EQ(r.Err, "lumeno-cli: thumbnail writes PNG: " + dir.File(c.Out) +
                         " must end in .png, or be - for standard output" + c.Hint + "\n");
    // The name is refused before anything is created. A name with no extension at all is accepted,
    // as the first thumbnail test shows.
    EXPECT_FALSE(std::filesystem::exists(dir.File(c.Out))) << c.Out;
  }
  // The ending is compared without regard to case, and the file keeps the name as given.
  const CommandResult upper = RunCli("thumbnail " + Quote(dir.File("in.koa")) + " " + Quote(dir.File("T.PNG")));
  EXPECT_EQ(upper.Status, 0) << upper.Err;
  EXPECT_TRUE(IsPng(dir.File("T.PNG")));
}

}  // namespace
}  // namespace lumeno::test

namespace lumeno::test {
namespace {

// Everything a batch leaves behind: status, stdout, stderr and every file
// below the output folder with its bytes.
struct BatchRun {
  CommandResult Result;
  std::map<std::string, std::vector<uint8_t>> Files;
};

BatchRun RunBatch(const std::string& args, const std::string& out) {
  std::filesystem::remove_all(out);
  BatchRun run;
  run.Result = RunCli(args);
  for (const auto& e : std::filesystem::recursive_directory_iterator(out))
    if (e.is_regular_file()) run.Files[e.path().lexically_relative(out).string()] = ReadFileBytes(e.path().string());
  return run;
}

// Several workers give exactly what one gives: the same messages in the same
// order, the same numbered names (a failed "a" leaves its name free), the
// same files and status, for convert and for thumbnail.
TEST(CliBatch, WorkersGiveTheOutputOfOnePictureAfterTheOther) {
  TempDir dir;
  std::string inputs;
  for (int i = 0; i < 24; ++i) {
    const std::string folder = dir.File("d" + std::to_string(i % 3));
    std::filesystem::create_directories(folder);
    const std::string name = folder + "/" + (i % 4 == 0 ? "a" : "p" + std::to_string(i));
    if (i % 5 == 2) {
      WriteFileBytes(name + ".koa", {1, 2, 3});  // fails to read
      inputs += " " + Quote(name + ".koa");
    } else {
      WritePng(name + ".png", Gradient(20 + 17 * i, 9 + i));
      inputs += " " + Quote(name + ".png");
    }
  }
  inputs += " " + Quote(dir.File("missing.png"));
  const std::string out = dir.File("out");
  for (const std::string command : {"convert --indexed -t png -o ", "convert --scale 2 -t gif -o ",
                                    "thumbnail -s 16 -o "}) {
    const BatchRun one = RunBatch(command + Quote(out) + " -j 1" + inputs, out);
    const BatchRun four = RunBatch(command + Quote(out) + " -j 4" + inputs, out);
    EXPECT_EQ(one.Result.Status, 32) << command << one.Result.Err;  // the last failure: missing.png
    EXPECT_NE(one.Result.Err.find("/a-1."), std::string::npos) << command << one.Result.Err;
    EXPECT_NE(one.Result.Err.find("6 of 25 files failed"), std::string::npos) << command << one.Result.Err;
    EXPECT_EQ(one.Files.size(), 19u) << command;
    EXPECT_EQ(four.Result.Status, one.Result.Status) << command;
    EXPECT_EQ(four.Result.Out, one.Result.Out) << command;
    EXPECT_EQ(four.Result.Err, one.Result.Err) << command;
    EXPECT_TRUE(four.Files == one.Files) << command;
  }
  EXPECT_EQ(RunCli("convert -j 0 -t png -o " + Quote(out) + inputs).Status, 2);
  EXPECT_EQ(RunCli("thumbnail -o " + Quote(out) + " -").Status, 2);
}

void WriteGif(const std::string& path, const TDisplayBitmap& p) {
  TQFile out(TQFile::MemoryPath, "w");
  SaveGIF(p, out);
  WriteFileBytes(path, out.Bytes());
}

TDisplayBitmap Flat(int w, int h, uint32_t colour) {
  TDisplayBitmap p(w, h);
  std::fill(p.Bits.begin(), p.Bits.end(), colour);
  return p;
}

// A batch never writes over one of its inputs: an output whose name is
// another input of the run is numbered, as outputs of one name are, and
// stderr says why; every input is read as it was. A picture converted onto
// its own path replaces itself, as a single convert does.
TEST(CliBatch, NeverWritesOverAnotherOfItsInputs) {
  TempDir dir;
  const std::string d = dir.File("d");
  std::filesystem::create_directory(d);
  WritePng(d + "/a.png", Flat(4, 3, PackARGB(255, 0, 0, 255)));
  WriteGif(d + "/a.gif", Flat(5, 2, PackARGB(0, 0, 255, 255)));
  const CommandResult pair = RunCli("convert -o " + Quote(d) + " -t gif " + Quote(d + "/a.png") + " " + Quote(d + "/a.gif"));
  EXPECT_EQ(pair.Status, 0) << pair.Err;
  EXPECT_EQ(pair.Err, d + "/a.png -> " + d + "/a-1.gif: a.gif is an input of this run\n");
  EXPECT_EQ(Decode(d + "/a.gif").Bits, Flat(5, 2, PackARGB(0, 0, 255, 255)).Bits);  // a.gif onto itself
  EXPECT_EQ(Decode(d + "/a-1.gif").Bits, Flat(4, 3, PackARGB(255, 0, 0, 255)).Bits);

  // 60 PNG and 60 GIF pictures of the same names in one folder, with one
  // worker and with several.
  for (const char* jobs : {"1", "4"}) {
    const std::string e = dir.File(std::string("e") + jobs);
    std::filesystem::create_directory(e);
    std::string inputs;
    for (const char* ext : {"png", "gif"})
      for (int i = 0; i < 60; ++i) {
        const std::string name = e + "/p" + std::to_string(i) + "." + ext;
        const TDisplayBitmap picture = Flat(1 + i, ext[0] == 'p' ? 2 : 3, PackARGB(i, 100, 200, 255));
        if (ext[0] == 'p') WritePng(name, picture);
        else WriteGif(name, picture);
        inputs += " " + Quote(name);
      }
    const CommandResult r = RunCli("convert -j " + std::string(jobs) + " -o " + Quote(e) + " -t gif" + inputs);
    EXPECT_EQ(r.Status, 0) << r.Err;
    for (int i = 0; i < 60; ++i) {
      const std::string stem = e + "/p" + std::to_string(i);
      EXPECT_EQ(Decode(stem + ".gif").Bits, Flat(1 + i, 3, PackARGB(i, 100, 200, 255)).Bits) << stem << " -j " << jobs;
      EXPECT_EQ(Decode(stem + "-1.gif").Bits, Flat(1 + i, 2, PackARGB(i, 100, 200, 255)).Bits) << stem << " -j " << jobs;
      EXPECT_NE(r.Err.find(stem + ".png -> " + stem + "-1.gif: p" + std::to_string(i) + ".gif is an input of this run\n"),
                std::string::npos) << stem;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(e), {}), 180);
  }

  // A picture onto its own path, alone or in a batch, replaces itself; a
  // thumbnail never takes its picture's place.
  const std::string f = dir.File("f");
  std::filesystem::create_directory(f);
  WritePng(f + "/b.png", Gradient(300, 20));
  const CommandResult self = RunCli("convert " + Quote(f + "/b.png") + " " + Quote(f + "/b.png"));
  EXPECT_EQ(self.Status, 0) << self.Err;
  const CommandResult selfBatch = RunCli("convert --scale 2 -o " + Quote(f) + " -t png " + Quote(f + "/b.png"));
  EXPECT_EQ(selfBatch.Status, 0) << selfBatch.Err;
  EXPECT_EQ(selfBatch.Err, "");
  EXPECT_EQ(Decode(f + "/b.png").Width, 600);
  const CommandResult thumb = RunCli("thumbnail -s 50 -o " + Quote(f) + " " + Quote(f + "/b.png"));
  EXPECT_EQ(thumb.Status, 0) << thumb.Err;
  EXPECT_EQ(thumb.Err, f + "/b.png -> " + f + "/b-1.png: b.png is an input of this run\n");
  EXPECT_EQ(Decode(f + "/b.png").Width, 600);
  EXPECT_EQ(Decode(f + "/b-1.png").Width, 50);
}

// Pictures over the pixel budget are refused with the budget in the
// message; a reader's own side limit names its own. A JPEG thumbnail is
// decoded reduced, so the budget applies to the reduced size.
TEST(CliThumbnail, ALargeJpegGivesAThumbnailAndTheMessageNamesTheRealLimit) {
  REQUIRE_PILLOW();
  TempDir dir;
  const std::string script = "from PIL import Image\nimport sys\n"
                             "Image.new('L', (16000, 8000), 90).save(sys.argv[1] + '/wide.jpg', quality=70)\n"
                             "Image.new('L', (16000, 8000), 90).save(sys.argv[1] + '/wide.png')\n";
  WriteFileBytes(dir.File("make.py"), Bytes(script.begin(), script.end()));
  ASSERT_EQ(RunCommand(pillow + " " + Quote(dir.File("make.py")) + " " + Quote(dir.Path().string())).Status, 0);
  const CommandResult thumb = RunCli("thumbnail " + Quote(dir.File("wide.jpg")) + " " + Quote(dir.File("t.png")));
  ASSERT_EQ(thumb.Status, 0) << thumb.Err;
  const TDisplayBitmap t = Decode(dir.File("t.png"));
  EXPECT_EQ(t.Width, 256);
  EXPECT_EQ(t.Height, 128);
  EXPECT_NEAR(RedOf(t.Pixel(100, 60)), 90, 2);  // JPEG keeps the gray within a step or two
  for (const char* name : {"wide.jpg", "wide.png"}) {
    const CommandResult info = RunCli("info " + Quote(dir.File(name)));
    EXPECT_EQ(info.Status, 14) << name;
    EXPECT_EQ(info.Err, "lumeno-cli: " + dir.File(name) + ": Image \"" + name +
                            "\" is too big. Max supported is 8192x8192\n");
  }
  const CommandResult json = RunCli("info --json " + Quote(dir.File("wide.png")));
  EXPECT_NE(json.Out.find("\"message\": \"Image \\\"wide.png\\\" is too big. Max supported is 8192x8192\""),
            std::string::npos) << json.Out;
  // A portable graymap above its reader's 3000 pixels a side.
  Bytes pgm;
  const std::string head = "P5\n3500 10\n255\n";
  pgm.assign(head.begin(), head.end());
  pgm.resize(pgm.size() + 35000, 7);
  WriteFileBytes(dir.File("tall.pgm"), pgm);
  const CommandResult side = RunCli("info " + Quote(dir.File("tall.pgm")));
  EXPECT_EQ(side.Status, 14);
  EXPECT_EQ(side.Err, "lumeno-cli: " + dir.File("tall.pgm") + ": Image \"tall.pgm\" is too big. Max supported is 3000x3000\n");
}

// Output goes to standard output as it is made; one that does not take it
// (a full disk) is a failed write, said once.
TEST(CliConvert, StandardOutputThatRefusesTheBytesIsAFailedWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  WritePng(dir.File("in.png"), Gradient(300, 200));
  const CommandResult r = RunCommand("sh -c " + Quote(Quote(LUMENO_CLI) + " convert " + Quote(dir.File("in.png")) +
                                                      " -t wrl - >/dev/full"));
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(r.Err, "lumeno-cli: standard output: Cannot write file \"standard output\": No space left on device\n");
}

}  // namespace
}  // namespace lumeno::test

namespace lumeno::test {

// Formats with a machine's colour rules: fitted colours unless --colors
// fixed asks for the one fixed set; C64 pictures fitted to the palette they
// are shown in come back exactly.
TEST(CliConvert, ColourChoicesForFormatsWithColourRules) {
  TempDir dir;
  TDisplayBitmap picture(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) picture.SetPixel(x, y, PackARGB(x * 255 / 319, y * 255 / 199, 90, 255));
  const std::string png = dir.File("in.png");
  ASSERT_NO_THROW(WriteFileSafely(png, EncodeByExtension("PNG", picture)));
  EncodeOptions fit, fixed;
  fit.Colors = ColorChoice::Fit;
  auto picture_of = [&](const std::string& path) {
    std::unique_ptr<TQBitmap> b;
    EXPECT_EQ(ReadImageFile(path, "", b), ResultOk) << path;
    return BufferToBitmap(*b);
  };
  const TDisplayBitmap decoded = picture_of(png);
  ASSERT_EQ(RunCli("convert " + Quote(png) + " " + Quote(dir.File("fit.koa"))).Status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("fit.koa")), EncodeByExtension("KOA", decoded, fit));
  ASSERT_EQ(RunCli("convert --colors fixed " + Quote(png) + " " + Quote(dir.File("fixed.koa"))).Status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("fixed.koa")), EncodeByExtension("KOA", decoded, fixed));

  // Read in Colodore's colours and fitted to them again: the same picture.
  const std::string koa = dir.File("fit.koa"), again = dir.File("again.koa");
  ASSERT_EQ(RunCli("convert --c64-palette colodore " + Quote(koa) + " " + Quote(again)).Status, 0);
  ASSERT_EQ(RunCli("convert --c64-palette Colodore " + Quote(koa) + " " + Quote(dir.File("a.png"))).Status, 0);
  ASSERT_EQ(RunCli("convert --c64-palette Colodore " + Quote(again) + " " + Quote(dir.File("b.png"))).Status, 0);
  EXPECT_EQ(picture_of(dir.File("a.png")).Bits, picture_of(dir.File("b.png")).Bits);

  for (const char* wrong : {"--colors many", "--dither lots", "--c64-palette Amiga", "--colors"}) {
    const CommandResult r = RunCli(std::string("convert ") + wrong + " " + Quote(png) + " " + Quote(dir.File("x.koa")));
    EXPECT_EQ(r.Status, 2) << wrong;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << wrong << ": " << r.Err;
  }
}

}  // namespace lumeno::test
