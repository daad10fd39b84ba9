/*
 * Runs the command-line program as a child process and checks its exit status and the exact bytes
 * it puts on stdout and stderr. The tests share no state: those that need input files build them
 * in a temporary folder of their own, and the help text printed by one run serves as the expected
 * text for others. A file that cannot be read is reported two ways, as a plain message with an
 * exit status and as a code inside a JSON object, and both forms are pinned here. The list of
 * formats is checked by its layout and by a few sample rows.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "TestSupport.h"
#include "read/ReadImage.h"

using namespace lumeno::test;

TEST(CliInfo, FailuresExitWithTenPlusTheCodeAndTheViewersMessage) {
  TempDir dir;
  WriteFileBytes(dir.File("empty.koa"), {});
  {
    // Seeking to the limit and writing one byte gives a length of MaxFileSize + 1, the smallest
    // size over the limit, without writing the bytes before it. The inner block closes the stream,
    // so the file has its full length before the program runs.
    std::ofstream out(dir.File("huge.koa"), std::ios::binary);
    out.seekp(lumeno::MaxFileSize);
    out.put('\0');
  }
  struct Case {
    std::string file;
    int status;
    std::string message;
  } cases[] = {
      {"nothere.koa", 32, "lumeno-cli: nothere.koa: File \"nothere.koa\" does not exist\n"},
      {"empty.koa", 31, "lumeno-cli: empty.koa: File \"empty.koa\" is empty\n"},
      {"huge.koa", 30, "lumeno-cli: huge.koa: Image \"huge.koa\" is too big\n"},
  };
  for (const Case& c : cases) {
    // Running from inside the folder lets the files be named without a path, so the expected
    // messages can be fixed strings.
    const CommandResult r = RunCommand("cd " + Quote(dir.Path().string()) + " && " +
                                       Quote(LUMENO_CLI) + " info " + Quote(c.file));
    EXPECT_EQ(r.Status, c.status) << c.file;
    EXPECT_EQ(r.Err, c.message) << c.file;
    EXPECT_EQ(r.Out, "") << c.file;
  }
}

// A call without what it needs: the usage on stderr, nothing on stdout,
// status 2. A word the program does not know, or an option's bad value:
// one line that says what is wrong and where help is, status 2. Asked for:
// the usage on stdout, status 0.
TEST(CliUsage, HelpAndVersionOnStandardOutputAWrongCallsUsageOnStandardError) {
  const CommandResult help = RunCli("--help");
  ASSERT_EQ(help.Status, 0);
  EXPECT_EQ(help.Err, "");
  EXPECT_EQ(help.Out.rfind("usage: lumeno-cli info", 0), 0u) << help.Out;
  // The last two show that a help option wins after a command, even with another option before it
  // and no file given.
  for (const char* asked : {"-h", "help", "convert --help", "thumbnail -s 9 -h"}) {
    const CommandResult r = RunCli(asked);
    EXPECT_EQ(r.Status, 0) << asked;
    EXPECT_EQ(r.Out, help.Out) << asked;
  }
  const CommandResult version = RunCli("--version");
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Err, "");
  EXPECT_TRUE(std::regex_match(version.Out, std::regex("lumeno-cli \\(Lumeno Desktop\\) [0-9]+(\\.[0-9]+)+\n")))
      << version.Out;

  for (const char* wrong : {"", "info", "convert a"}) {
    const CommandResult r = RunCli(wrong);
    EXPECT_EQ(r.Status, 2) << wrong;
    EXPECT_EQ(r.Out, "") << wrong;
    EXPECT_EQ(r.Err, help.Out) << wrong;
  }
  // The bad value is reported even when the rest of the call is complete, as with -j x, and an
  // option that ends the line counts as having no value.
  const struct { const char* Call; const char* Err; } told[] = {
      {"frobnicate x", "lumeno-cli: unknown command frobnicate (lumeno-cli --help lists the commands)\n"},
      {"--frob", "lumeno-cli: unknown option --frob (lumeno-cli --help lists the options)\n"},
      {"formats --bogus", "lumeno-cli: unknown option --bogus (lumeno-cli --help lists the options)\n"},
      {"info --jsn a", "lumeno-cli: unknown option --jsn (lumeno-cli --help lists the options)\n"},
      {"convert -x a.png b.png", "lumeno-cli: unknown option -x (lumeno-cli --help lists the options)\n"},
      {"convert a.png -o", "lumeno-cli: -o needs a folder\n"},
      {"convert -f", "lumeno-cli: -f needs a format, for example -f KOA\n"},
      {"convert -j x -o d -t png a.png", "lumeno-cli: -j takes a number from 1 to 256, not x\n"},
      {"thumbnail -s 0 a.png b.png", "lumeno-cli: -s takes a number from 1 to 4096, not 0\n"},
  };
  for (const auto& t : told) {
    const CommandResult r = RunCli(t.Call);
    EXPECT_EQ(r.Status, 2) << t.Call;
    EXPECT_EQ(r.Out, "") << t.Call;
    EXPECT_EQ(r.Err, t.Err) << t.Call;
  }
  // After "--" a name is a file, even "--help".
  EXPECT_EQ(RunCli("info -- --help").Status, 32);

  // Output that never arrives is a failure.
  if (std::filesystem::exists("/dev/full")) {
    // Writes to /dev/full fail with "no space left". The program's path is quoted once for the
    // inner shell, and the whole script again so that it reaches sh -c as one argument.
    EXPECT_EQ(RunCommand("sh -c " + Quote(Quote(LUMENO_CLI) + " --help >/dev/full")).Status, 3);
  }
}

// The README shows the usage text exactly as the program prints it.
TEST(CliUsage, TheReadmeShowsTheHelpText) {
  const std::vector<uint8_t> bytes = ReadFileBytes(LUMENO_SOURCE_DIR "/README.md");
  const std::string readme(bytes.begin(), bytes.end());
  const size_t section = readme.find("\n## Command line\n");
  ASSERT_NE(section, std::string::npos);
  // The search starts one past the newline that begins this section's heading, or it would find
  // that heading again. If no section follows, next is npos and substr takes the rest of the file.
  const size_t next = readme.find("\n## ", section + 1);
  const std::string text = readme.substr(section, next - section);
  EXPECT_NE(text.find("```\n" + RunCli("--help").Out + "```\n"), std::string::npos)
      << "README.md's command-line section differs from lumeno-cli --help";
}

// --json: one object per line and file, failed files included, read back by
// Python's json module. File names are bytes: quotes, backslashes, control
// characters, non-ASCII text and bytes that are not UTF-8 all come back
// exactly (the last through the \udcXX escapes Python's file-name functions
// understand).
TEST(CliInfo, JsonIsOneObjectPerFileThatPythonReadsBack) {
  REQUIRE_PEER_TOOL("python3");
  TempDir dir;
  lumeno::test::Bytes koala = {0x00, 0x60};
  koala.resize(10003, 0x5A);
  // The third name holds a line feed and the fourth U+2028, a Unicode line separator, so a name
  // could break the one-object-per-line rule if written carelessly. The last has a stray FF, a C3
  // without its second byte and an encoded surrogate, none of them valid UTF-8.
  const std::string names[] = {"plain.koa", "q\"uote\\back.koa", "tab\tnew\nline\x01.koa",
                               "\xC3\xBCnic\xE2\x80\xA8ode.koa", "bad\xFF\xC3(\xED\xA0\x80.koa"};
  std::string args;
  for (const std::string& n : names) {
    WriteFileBytes(dir.File(n), koala);
    args += " " + Quote(n);
  }
  WriteFileBytes(dir.File("empty.koa"), {});
  args += " empty.koa missing.gif";
  // Splitting on the line feed alone matters, since splitlines() would also cut at U+2028. The
  // [:-1] drops the empty piece after the final newline. Decoding is strict, so a raw invalid byte
  // in the output ends the script with an error. Joining the keys pins their order too.
  const std::string script =
      "import json, os, sys\n"
      "text = sys.stdin.buffer.read().decode('utf-8')\n"
      "for line in text.split('\\n')[:-1]:\n"
      "    o = json.loads(line)\n"
      "    f = lambda s: os.fsencode(s).hex()\n"
      "    print(','.join(o), f(o['path']), o['width'], o['height'], o['format'], o['code'],\n"
      "          f(o['message']), sep='|')\n";
  // A pipeline returns the status of its last command, here Python's, so the program's own status
  // is saved to a file inside the braces.
  const CommandResult r = RunCommand("cd " + Quote(dir.Path().string()) + " && { " + Quote(LUMENO_CLI) +
                                     " info --json" + args + "; echo $? >status; } | python3 -c " +
                                     Quote(script));
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<uint8_t> status = ReadFileBytes(dir.File("status"));
  EXPECT_EQ(std::string(status.begin(), status.end()), "32\n");  // the last failure's
  // The loop variable is unsigned so that a byte such as 0xFF prints as "ff"; a negative char
  // would be widened to "ffffffff" and cut short by the buffer.
  auto hex = [](const std::string& s) {
    std::string h;
    char b[3];
    for (unsigned char c : s) std::snprintf(b, sizeof b, "%02x", c), h += b;
    return h;
  };
  std::string expected;
  const std::string keys = "path,width,height,format,code,message|";
  for (const std::string& n : names) expected += keys + hex(n) + "|320|200|KOA|0|\n";
  // The codes are ten below the exit statuses: 21 here goes with 31. JSON null prints as None, and
  // the format is still named for a file that is empty or missing.
  expected += keys + hex("empty.koa") + "|None|None|KOA|21|" + hex("File \"empty.koa\" is empty") + "\n";
  expected += keys + hex("missing.gif") + "|None|None|GIF|22|" + hex("File \"missing.gif\" does not exist") + "\n";
  EXPECT_EQ(r.Out, expected);
}

TEST(CliFormats, ListsEveryExtensionOfTheReadTable) {
  const CommandResult plain = RunCli("formats");
  ASSERT_EQ(plain.Status, 0);
  // The newline in front and the tab behind make each match a whole first column, so a longer
  // extension that contains KOA does not count.
  for (const char* ext : {"KOA\t", "KLA\t", "ILBM\t", "B&W\t", "VOLLABEL\t", "GIF\t"})
    EXPECT_NE(plain.Out.find(std::string("\n") + ext), std::string::npos) << ext;

  const CommandResult md = RunCli("formats --markdown");
  ASSERT_EQ(md.Status, 0);
  EXPECT_EQ(md.Out.rfind("| Extension | Read | Write | Format |\n|---|---|---|---|\n", 0), 0u);
  EXPECT_NE(md.Out.find("| KOA |"), std::string::npos);

  // Every extension says what it is.
  std::istringstream lines(plain.Out);
  for (std::string line; std::getline(lines, line);) {
    // Only lines with a tab are rows of the table. Skipping the others also keeps back() from
    // being called on an empty line.
    if (line.find('\t') == std::string::npos) continue;
    EXPECT_NE(line.back(), '\t') << line;
  }
}
