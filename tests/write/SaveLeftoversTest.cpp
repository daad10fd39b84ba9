// The hidden files a killed save leaves where the file system has no unnamed
// files: the next save into the folder removes those whose process no longer
// runs, and nothing else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "write/SaveImage.h"

namespace lumeno::test {
namespace {

namespace fs = std::filesystem;

// A process that has ended (and been waited for): its number names no
// process any more.
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// A process that runs until killed.
pid_t RunningProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::pause();
    ::_exit(0);
  }
  return pid;
}

std::set<std::string> Names(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) names.insert(entry.path().filename().string());
  return names;
}

TEST(SaveLeftovers, ASaveRemovesTheHiddenFilesOfEndedSavesOnly) {
  const pid_t ended = EndedProcess();
  ASSERT_NE(::kill(ended, 0), 0);
  const pid_t running = RunningProcess();
  const std::string dead = std::to_string(ended), alive = std::to_string(running);
  const std::string self = std::to_string(::getpid());

  // Removed: the hidden files of saves whose process has ended.
  const std::set<std::string> leftovers = {
      ".photo.png.lumeno-" + dead + "-0",
      ".a name with spaces.lumeno.gif.lumeno-" + dead + "-17",
      "." + std::string(100, 'n') + ".lumeno-" + dead + "-3",  // the name cut to 100 bytes
  };
  // Kept: saves under way (another process's, this one's), names of another
  // form, and what is not a regular file.
  const std::set<std::string> kept = {
      ".photo.png.lumeno-" + alive + "-0",
      ".photo.png.lumeno-" + self + "-5",
      "photo.png.lumeno-" + dead + "-0",          // not hidden
      ".lumeno-" + dead + "-0",                   // no name
      ".photo.png.lumeno-" + dead + "-0.bak",     // something after the counter
      ".photo.png.lumeno-" + dead + "-",          // no counter
      ".photo.png.lumeno-" + dead,                // no counter either
      ".photo.png.lumeno-0" + dead + "-0",        // not as the number is written
      ".photo.png.lumeno--" + dead + "-0",        // a sign
      ".photo.png.lumeno-0-0",                    // no process
      ".photo.png.lumeno-99999999999-0",          // beyond any process number
      ".photo.png.Lumeno-" + dead + "-0",         // another program's
      "." + std::string(101, 'n') + ".lumeno-" + dead + "-0",  // a longer name than a save writes
      ".photo.png.lumeno-" + dead + "-1",         // a folder
      ".photo.png.lumeno-" + dead + "-2",         // a link
      "photo.png",
  };
  for (const bool unnamed : {false, true}) {
    const std::string how = unnamed ? "unnamed files" : "hidden named files";
    UseUnnamedFiles(unnamed);
    TempDir dir;
    for (const std::string& name : leftovers) WriteFileBytes(dir.File(name), {1, 2, 3});
    for (const std::string& name : kept) {
      if (name.ends_with("-1")) fs::create_directory(dir.File(name));
      else if (name.ends_with("-2")) fs::create_symlink("photo.png", dir.File(name));
      else WriteFileBytes(dir.File(name), {4, 5, 6});
    }

    SaveByExtension(Solid(2, 2, White), dir.File("new.png"));

    std::set<std::string> want = kept;
    want.insert("new.png");
    EXPECT_EQ(Names(dir), want) << how;
    EXPECT_EQ(ReadFileBytes(dir.File("photo.png")), Bytes({4, 5, 6})) << how;
    EXPECT_TRUE(fs::is_symlink(dir.File(".photo.png.lumeno-" + dead + "-2"))) << how;
  }
  UseUnnamedFiles(true);
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
}

}  // namespace
}  // namespace lumeno::test
