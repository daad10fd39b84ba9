#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "write/C64Writers.h"
#include "write/MonoWriters.h"
#include "write/SaveImage.h"
#include "write/Writable.h"

namespace lumeno::test {
namespace {

namespace fs = std::filesystem;

const ByteArr OldContent = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// Nothing but the target itself may be left in the folder.
void ExpectOnlyFile(const TempDir& dir, const std::string& name) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{name});
}

TEST(SaveTable, EightyTwoDistinctKeysInOrder) {
  const auto table = SaveTable();
  ASSERT_EQ(table.size(), 82u);
  std::set<std::string_view> keys;
  int writers = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].Number, int(i + 1));
    EXPECT_TRUE(keys.insert(table[i].Key).second) << table[i].Key;
    writers += table[i].Writer != nullptr;
  }
  // Every member of the two families has its row, and only they have writers.
  for (auto key : MonoKeys()) EXPECT_TRUE(CanSaveExtension(std::string(key))) << key;
  for (auto key : C64Keys()) EXPECT_TRUE(CanSaveExtension(std::string(key))) << key;
  EXPECT_EQ(writers, 26 + 29);
  EXPECT_EQ(FindSaveRow("KOA")->Description, "KOA - Koala Painter");
}

TEST(SaveTable, WritableFormatsListTheWriters) {
  std::set<std::string_view> listed;
  for (const WritableFormat& f : WritableFormats()) listed.insert(f.Extension);
  for (auto key : MonoKeys()) EXPECT_TRUE(listed.count(key)) << key;
  for (auto key : C64Keys()) EXPECT_TRUE(listed.count(key)) << key;
  EXPECT_FALSE(listed.count("XYZ"));
}

// Keys no writer handles are refused before the target is touched: unknown
// keys, keys in another case or with the dot, keys whose writer is not built.
TEST(SaveByExtension, RefusesKeysWithoutWriter) {
  TempDir dir;
  const std::string existing = dir.File("keep.out");
  WriteFileBytes(existing, OldContent);
  const TDisplayBitmap picture = Solid(4, 4, White);
  for (const char* key : {"XYZ", "koa", ".KOA", "", "KOA ", "PNM", "TXT"}) {
    EXPECT_FALSE(CanSaveExtension(key)) << key;
    EXPECT_THROW(SaveByExtension(existing, key, picture), SaveError) << key;
    EXPECT_THROW(SaveByExtension(dir.File("new.out"), key, picture), SaveError) << key;
  }
  EXPECT_EQ(ReadFileBytes(existing), OldContent);
  ExpectOnlyFile(dir, "keep.out");
  try {
    SaveByExtension(existing, "XYZ", picture);
  } catch (const SaveError& e) {
    EXPECT_NE(std::string(e.what()).find("XYZ"), std::string::npos) << e.what();
  }
}

TEST(SaveByExtension, RefusesAnEmptyPicture) {
  TempDir dir;
  const std::string target = dir.File("a.koa");
  WriteFileBytes(target, OldContent);
  for (const TDisplayBitmap& empty : {TDisplayBitmap(), TDisplayBitmap(0, 5), TDisplayBitmap(5, 0)})
    EXPECT_THROW(SaveByExtension(empty, target), SaveError);
  EXPECT_EQ(ReadFileBytes(target), OldContent);
}

TEST(SaveByExtension, WritesTheWholeFileAndReplacesALongerOne) {
  TempDir dir;
  const std::string target = dir.File("picture.psb");
  WriteFileBytes(target, ByteArr(100000, 0xAA));
  const TDisplayBitmap picture = Noise(30, 20);
  const TDisplayBitmap copy = picture;
  EXPECT_TRUE(SaveByExtension(target, "PSB", picture));
  EXPECT_EQ(ReadFileBytes(target), EncodeByExtension("PSB", picture));
  EXPECT_EQ(ReadFileBytes(target).size(), 272u);
  EXPECT_EQ(picture.Bits, copy.Bits);
  ExpectOnlyFile(dir, "picture.psb");

  // The path form takes the key from the extension, in any case.
  const std::string lower = dir.File("x.koa");
  SaveByExtension(picture, lower);
  EXPECT_EQ(ReadFileBytes(lower).size(), 10003u);
}

TEST(SaveByExtension, KeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  const std::string target = dir.File("private.doo");
  WriteFileBytes(target, OldContent);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  const std::string link = dir.File("link.doo");
  fs::create_symlink(target, link);

  SaveByExtension(Solid(2, 2, White), link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(target), ByteArr(32000, 0));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A pipe is written into, not replaced by a file.
TEST(SaveByExtension, WritesIntoAPipe) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.psb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    try {
      SaveByExtension(Solid(3, 3, Black), fifo);
    } catch (...) {
      code = 1;
      ::close(::open(fifo.c_str(), O_WRONLY));  // lets the reader see the end
    }
    ::_exit(code);
  }
  const ByteArr got = ReadFileBytes(fifo);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, EncodeByExtension("PSB", Solid(3, 3, Black)));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(SaveByExtension, FailureLeavesTheOldFile) {
  TempDir dir;
  // A target that is a folder, and a folder that does not exist.
  fs::create_directory(dir.File("folder.doo"));
  EXPECT_THROW(SaveByExtension(Solid(2, 2, White), dir.File("folder.doo")), SaveError);
  EXPECT_THROW(SaveByExtension(Solid(2, 2, White), dir.File("missing/a.doo")), SaveError);

  // A folder without write permission (root writes anyway).
  if (::geteuid() != 0) {
    const fs::path sub = dir.Path() / "ro";
    fs::create_directory(sub);
    const std::string target = (sub / "a.doo").string();
    WriteFileBytes(target, OldContent);
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    try {
      SaveByExtension(Solid(2, 2, White), target);
      ADD_FAILURE() << "saved into a read-only folder";
    } catch (const SaveError& e) {
      EXPECT_NE(std::string(e.what()).find("a.doo"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFileBytes(target), OldContent);
    fs::permissions(sub, fs::perms::owner_all);
  }
}

// A full disk, simulated by a file-size limit in a child process: the write
// fails half-way, the error reaches the caller, the old file stays and no
// half-written file is left behind.
TEST(SaveByExtension, FullDiskLeavesTheOldFile) {
  TempDir dir;
  const std::string target = dir.File("big.da4");
  WriteFileBytes(target, OldContent);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int code = 1;
    try {
      SaveByExtension(Solid(2, 2, White), target);  // 64000 bytes
    } catch (const SaveError& e) {
      code = std::string(e.what()).find("big.da4") != std::string::npos ? 0 : 2;
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: message without the file, 3: other error";
  EXPECT_EQ(ReadFileBytes(target), OldContent);
  ExpectOnlyFile(dir, "big.da4");
}

}  // namespace
}  // namespace lumeno::test
