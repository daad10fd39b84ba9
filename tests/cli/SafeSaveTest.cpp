// lumeno-cli replaces an output in one step: a program killed while it
// writes leaves the old file whole and nothing beside it, and a file the user
// may not write is left alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const Bytes OldContent(5000, 'o');

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Starts lumeno-cli convert IN OUT, its output thrown away.
pid_t StartConvert(const std::string& in, const std::string& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(LUMENO_CLI, LUMENO_CLI, "convert", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// True while the process holds a file in folder open for writing: the new
// file of a save, named or not ("folder/#123 (deleted)"). The folder itself,
// opened to sync it, does not count.
bool WritesInto(pid_t pid, const fs::path& folder) {
  const std::string prefix = folder.string() + "/";
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string link = fs::read_symlink(fd.path(), ec).string();
    if (!ec && link.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// Waits until the process writes into folder or has ended; true for the
// first. A process that ended is reaped.
bool AwaitWriting(pid_t pid, const fs::path& folder, int* status) {
  for (;;) {
    if (WritesInto(pid, folder)) return true;
    if (::waitpid(pid, status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// kill -9 at a random moment while the new file is written: the folder then
// holds the old target, whole, or the complete new one, and nothing else.
// Without unnamed files each kill used to leave a hidden temporary file.
TEST(SafeSave, KilledWhileWritingLeavesOnlyTheTarget) {
  TempDir dir;
  const fs::path in = dir.Path() / "in", out = dir.Path() / "out", ref = dir.Path() / "ref";
  for (const fs::path& p : {in, out, ref}) fs::create_directory(p);
  // A picture whose BMP (about 5 MB) takes a while to write.
  TDisplayBitmap picture(1200, 1000);
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) picture.SetPixel(x, y, PackARGB(x & 255, y & 255, 90, 255));
  TQFile png(TQFile::MemoryPath, "w");
  SavePNG(picture, png);
  const std::string input = (in / "big.png").string();
  WriteFileBytes(input, png.Bytes());

  // The whole conversion once, timing how long the new file is written.
  int status = 0;
  const pid_t first = StartConvert(input, (ref / "t.bmp").string());
  ASSERT_TRUE(AwaitWriting(first, ref, &status)) << "the output was never seen being written";
  const Clock::time_point start = Clock::now();
  while (WritesInto(first, ref)) std::this_thread::sleep_for(std::chrono::microseconds(50));
  const auto writing = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ::waitpid(first, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Bytes converted = ReadFileBytes((ref / "t.bmp").string());
  ASSERT_EQ(converted.size(), 54u + 4u * 1200u * 1000u);

  const std::string target = (out / "t.bmp").string();
  std::mt19937 rng(std::random_device{}());
  // Kills aimed at the first half of the writing time; a busy machine may
  // still let a run end first, so the trials go on until a few kills landed.
  std::uniform_int_distribution<long> delay(0, std::max<long>(1, writing.count() / 2));
  int killed = 0;
  for (int trial = 0; trial < 40 && killed < 4; ++trial) {
    WriteFileBytes(target, OldContent);
    const pid_t pid = StartConvert(input, target);
    if (AwaitWriting(pid, out, &status)) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      killed += WIFSIGNALED(status);
    }
    EXPECT_EQ(Names(out), std::set<std::string>{"t.bmp"}) << "trial " << trial;
    const Bytes now = ReadFileBytes(target);
    EXPECT_TRUE(now == OldContent || now == converted)
        << "trial " << trial << ": the target holds " << now.size() << " bytes";
  }
  EXPECT_GT(killed, 0) << "no kill landed while the file was written";
}

// An unprivileged user cannot replace a root-owned read-only file in a
// folder everybody may write: lumeno-cli fails with the system's reason, as
// cp does, and the file stays. (Only the folder's permission decides whether
// a rename over the file succeeds.)
TEST(SafeSave, AnotherUsersReadOnlyFileIsNotReplaced) {
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms::all);
  const fs::path shared = dir.Path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  TDisplayBitmap picture(4, 4);
  TQFile png(TQFile::MemoryPath, "w");
  SavePNG(picture, png);
  const std::string input = dir.File("in.png");
  WriteFileBytes(input, png.Bytes());
  const std::string target = (shared / "t.png").string();
  WriteFileBytes(target, OldContent);
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  // As root the command runs as nobody, from a copy of the program that
  // nobody may run; otherwise the read-only file is the user's own.
  std::string prefix, cli = LUMENO_CLI;
  if (::geteuid() == 0) {
    const std::string setpriv = FindTool("setpriv");
    if (setpriv.empty()) {
      PEER_TOOL_MISSING("setpriv (util-linux)");
    }
    prefix = Quote(setpriv) + " --reuid=nobody --regid=nogroup --clear-groups ";
    cli = dir.File("lumeno-cli");
    fs::copy_file(LUMENO_CLI, cli);
    fs::permissions(cli, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
  }
  const auto convert = [&](const std::string& out) {
    return RunCommand(prefix + Quote(cli) + " convert " + Quote(input) + " " + Quote(out));
  };
  const CommandResult r = convert(target);
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_EQ(r.Err, target + ": Cannot write file \"" + target + "\": Permission denied\n");
  EXPECT_EQ(ReadFileBytes(target), OldContent);
  EXPECT_EQ(Names(shared), std::set<std::string>{"t.png"});

  // The same user may write a new file there.
  const CommandResult fresh = convert((shared / "new.png").string());
  EXPECT_EQ(fresh.Status, 0) << fresh.Err;
  EXPECT_EQ(Names(shared), (std::set<std::string>{"new.png", "t.png"}));
}

}  // namespace
}  // namespace lumeno::test
