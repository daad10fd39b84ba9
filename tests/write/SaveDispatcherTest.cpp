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
#include <vector>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "write/C64Writers.h"
#include "write/MonoWriters.h"
#include "write/RasterWriters.h"
#include "write/SaveImage.h"
#include "write/standard/StandardEncoders.h"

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

TEST(SaveTable, EightyEightOwnKeysInOrderBesideTheStandardEncoders) {
  std::set<std::string_view> keys, standard;
  int own = 0, writers = 0;
  for (const SaveRow& row : SaveTable()) {
    EXPECT_TRUE(keys.insert(row.Key).second) << row.Key;
    if (row.Standard) {
      EXPECT_EQ(row.Number, 0) << row.Key;
      EXPECT_NE(row.Writer, nullptr) << row.Key;
      standard.insert(row.Key);
      continue;
    }
    EXPECT_EQ(row.Number, ++own) << row.Key;
    writers += row.Writer != nullptr;
  }
  EXPECT_EQ(own, 89);
  EXPECT_EQ(standard, (std::set<std::string_view>{"BMP", "JPG", "JPEG", "JPE", "PNG", "GIF"}));
  // Every member of the families has its row, and every row a writer.
  for (auto key : MonoKeys()) EXPECT_TRUE(CanSaveExtension(std::string(key))) << key;
  for (auto key : C64Keys()) EXPECT_TRUE(CanSaveExtension(std::string(key))) << key;
  for (auto key : RasterKeys()) EXPECT_TRUE(CanSaveExtension(std::string(key))) << key;
  for (auto key : {"HTM", "CSV", "TXT", "WRL", "XBM"}) EXPECT_TRUE(CanSaveExtension(key)) << key;
  // The colour writers added to the original set, after it, with their
  // file-type texts apart from the original Description.
  for (auto key : {"PI1", "NEO", "MIC", "SC2", "SC5", "IFF", "SCR"}) {
    const SaveRow* row = FindSaveRow(key);
    ASSERT_NE(row, nullptr) << key;
    EXPECT_GT(row->Number, 82) << key;
    EXPECT_EQ(row->Description, "") << key;
    EXPECT_TRUE(row->Addition.starts_with(std::string(key) + " - ")) << key;
  }
  EXPECT_EQ(MonoKeys().size() + C64Keys().size() + RasterKeys().size() + 5 + 7, 89u);
  EXPECT_EQ(writers, 89);
  EXPECT_EQ(FindSaveRow("KOA")->Description, "KOA - Koala Painter");
  EXPECT_EQ(FindSaveRow("PCX")->Description, "PCX - ZSoft Publisher Paintbrush");
  EXPECT_EQ(FindSaveRow("WRL")->Description, "WRL - VRML v2.0 Texture");
  EXPECT_EQ(FindSaveRow("VOLLABEL")->Description, "");
  EXPECT_EQ(FindSaveRow("PNG")->Description, "PNG - Portable Network Graphics");
}

// The standard rows are the standard encoders: the same bytes, and a save
// by the file's extension stores them like any other format.
TEST(SaveTable, StandardRowsWriteThroughTheStandardEncoders) {
  const TDisplayBitmap picture = Noise(13, 9, 3);
  const struct { const char* Key; void (*Encode)(const TDisplayBitmap&, TQFile&); } rows[] = {
      {"BMP", SaveBMP}, {"JPG", SaveJPG}, {"JPEG", SaveJPG}, {"JPE", SaveJPG}, {"PNG", SavePNG}, {"GIF", SaveGIF}};
  TempDir dir;
  for (const auto& r : rows) {
    TQFile direct(TQFile::MemoryPath, "w");
    r.Encode(picture, direct);
    EXPECT_EQ(EncodeByExtension(r.Key, picture), direct.Bytes()) << r.Key;
    const std::string path = dir.File(std::string("p.") + r.Key);
    SaveByExtension(picture, path);
    EXPECT_EQ(ReadFileBytes(path), direct.Bytes()) << r.Key;
  }
  // A side GIF cannot hold is a failed save, not another kind of error.
  EXPECT_THROW(EncodeByExtension("GIF", TDisplayBitmap(70000, 1)), SaveError);
}

// Keys no writer handles are refused before the target is touched: unknown
// keys and keys in another case or with the dot.
TEST(SaveByExtension, RefusesKeysWithoutWriter) {
  TempDir dir;
  const std::string existing = dir.File("keep.out");
  WriteFileBytes(existing, OldContent);
  const TDisplayBitmap picture = Solid(4, 4, White);
  for (const char* key : {"XYZ", "koa", ".KOA", "", "KOA ", "pnm", "Txt"}) {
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

// Runs fn in a child process and returns its exit status (-1 when it did not
// exit).
template <class Fn>
int InChild(Fn fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = fn();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when the save raised SaveError naming the file and the reason, 1 when it
// succeeded, 2 for another message, 3 for another error.
int SaveExpectingError(const std::string& target, const std::string& reason) {
  try {
    SaveByExtension(Solid(2, 2, White), target);
    return 1;
  } catch (const SaveError& e) {
    const std::string what = e.what();
    return what.find(fs::path(target).filename().string()) != std::string::npos &&
                   what.find(reason) != std::string::npos
               ? 0
               : 2;
  } catch (...) {
    return 3;
  }
}

// The new file is written without a name where the file system allows it,
// else under a hidden name. Either way a save leaves the target and nothing
// else, and a full disk (a file-size limit in a child process) makes the
// write fail half-way: the error reaches the caller, an old file stays whole,
// and no half-written file is left behind, under any name.
TEST(SaveByExtension, FullDiskLeavesTheOldFile) {
  for (const bool unnamed : {true, false}) {
    UseUnnamedFiles(unnamed);
    for (const bool existing : {true, false}) {
      const std::string how = std::string(unnamed ? "unnamed" : "named") + (existing ? ", over a file" : "");
      TempDir dir;
      const std::string target = dir.File("big.da4");
      if (existing) WriteFileBytes(target, OldContent);
      const int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return SaveExpectingError(target, "File too large");  // 64000 bytes
      });
      EXPECT_EQ(code, 0) << how << ": 1 no error, 2 message without the file or reason, 3 other error";
      if (existing) {
        EXPECT_EQ(ReadFileBytes(target), OldContent) << how;
        ExpectOnlyFile(dir, "big.da4");
      } else {
        EXPECT_TRUE(fs::is_empty(dir.Path())) << how;
      }

      SaveByExtension(Solid(2, 2, White), target);
      EXPECT_EQ(ReadFileBytes(target), ByteArr(64000, 0)) << how;
      ExpectOnlyFile(dir, "big.da4");
    }
  }
  UseUnnamedFiles(true);
}

// The raster and text writers go through the same safe save: a write that
// fails half-way (a file-size limit below every file they make of a 2 x 2
// picture) and a picture a format cannot hold (PSD beyond 30000 pixels a
// side, ASCII art of more lines than the buffer's guard allows) both leave
// the old file byte for byte.
TEST(SaveByExtension, RasterAndTextWritersLeaveTheOldFileOnFailure) {
  std::vector<std::string> keys;
  for (auto key : RasterKeys()) keys.emplace_back(key);
  for (auto key : {"HTM", "CSV", "TXT", "WRL", "XBM"}) keys.emplace_back(key);
  TempDir dir;
  for (const std::string& key : keys) WriteFileBytes(dir.File("old." + key), OldContent);
  const int code = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{12, 12};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    for (size_t i = 0; i < keys.size(); ++i)
      if (SaveExpectingError(dir.File("old." + keys[i]), "File too large") != 0) return int(i) + 1;
    return 0;
  });
  EXPECT_EQ(code, 0) << "the save of " << (code > 0 ? keys[size_t(code - 1)] : "") << " did not fail as expected";
  EXPECT_THROW(SaveByExtension(Solid(30001, 1, White), dir.File("old.PSD")), SaveError);
  EXPECT_THROW(SaveByExtension(Solid(1, 65535, White), dir.File("old.TXT")), SaveError);
  for (const std::string& key : keys) EXPECT_EQ(ReadFileBytes(dir.File("old." + key)), OldContent) << key;
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir.Path()), {})), keys.size());
}

// A file the user may not write is not replaced, although the folder would
// allow a rename over it: the save fails with the system's reason and the
// file stays, as cp leaves it. Root may write any file, and replaces it as
// cp does, keeping its mode.
TEST(SaveByExtension, LeavesAFileTheUserMayNotWrite) {
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms::all);  // others may enter
  struct Case { const char* Folder; fs::perms FolderMode; fs::perms FileMode; };
  const fs::perms r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const Case cases[] = {
      {"shared", fs::perms::all, r},                                  // 0777 folder, 0444 file
      {"shared2", fs::perms::all, r | fs::perms::owner_write},        // 0644 file of another user
      {"sticky", fs::perms::all | fs::perms::sticky_bit, r},          // 1777 folder, 0444 file
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    // As root the file belongs to root and the save runs as nobody; else
    // the file is the user's own and read-only (the 0644 case is then the
    // user's to write and left out).
    if (!root && (c.FileMode & fs::perms::owner_write) != fs::perms::none) continue;
    const fs::path folder = dir.Path() / c.Folder;
    fs::create_directory(folder);
    fs::permissions(folder, c.FolderMode);
    const std::string target = (folder / "t.koa").string();
    WriteFileBytes(target, OldContent);
    fs::permissions(target, c.FileMode);
    const int code = InChild([&] {
      if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 4;
      return SaveExpectingError(target, "Permission denied");
    });
    EXPECT_EQ(code, 0) << c.Folder << ": 1 replaced, 2 other message, 3 other error, 4 no nobody";
    EXPECT_EQ(ReadFileBytes(target), OldContent) << c.Folder;
    EXPECT_EQ(fs::status(target).permissions(), c.FileMode) << c.Folder;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << c.Folder;
  }
  if (root) {
    const std::string target = dir.File("rootonly.koa");
    WriteFileBytes(target, OldContent);
    fs::permissions(target, r);
    SaveByExtension(Solid(2, 2, White), target);
    EXPECT_EQ(ReadFileBytes(target).size(), 10003u);
    EXPECT_EQ(fs::status(target).permissions(), r);
  }
}

}  // namespace
}  // namespace lumeno::test
