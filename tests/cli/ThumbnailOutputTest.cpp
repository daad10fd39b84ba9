// Where lumeno-cli thumbnail puts its PNG. A thumbnail host makes the output
// file, empty, and reads the picture back through the descriptor it keeps
// open, so that file is filled in place; a file with content is replaced in
// one step like every other output.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestSupport.h"

namespace lumeno::test {
namespace {

const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A Koala Painter file: load address 0x6000 and 10001 bytes of picture.
Bytes Koala() {
  Bytes b = {0x00, 0x60};
  for (int i = 0; i < 10001; ++i) b.push_back(uint8_t(i * 7 + (i >> 8)));
  return b;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(CliThumbnailOutput, FillsTheEmptyFileAHostHoldsOpen) {
  TempDir dir;
  WriteFileBytes(dir.File("in.koa"), Koala());
  const std::string out = dir.File("tumbler-XXXXXX");  // no extension, as hosts name it
  WriteFileBytes(out, {});
  const int held = ::open(out.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  const ino_t before = InodeOf(out);

  const CommandResult r = RunCli("thumbnail -s 128 " + Quote(dir.File("in.koa")) + " " + Quote(out));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(InodeOf(out), before);
  // The host's descriptor reads the PNG, not the empty file it made.
  uint8_t head[8] = {};
  EXPECT_EQ(::pread(held, head, sizeof head, 0), ssize_t(sizeof head));
  ::close(held);
  EXPECT_EQ(Bytes(head, head + 8), Bytes(PngSignature, PngSignature + 8));
  EXPECT_GT(ReadFileBytes(out).size(), 100u);
}

TEST(CliThumbnailOutput, ReplacesAFileWithContentInOneStep) {
  TempDir dir;
  WriteFileBytes(dir.File("in.koa"), Koala());
  const std::string out = dir.File("old.png");
  WriteFileBytes(out, Bytes(3000, 'o'));
  const int held = ::open(out.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);

  ASSERT_EQ(RunCli("thumbnail -s 64 " + Quote(dir.File("in.koa")) + " " + Quote(out)).Status, 0);
  // The old file was never written into: who still holds it reads it whole.
  uint8_t first = 0;
  EXPECT_EQ(::pread(held, &first, 1, 2999), 1);
  EXPECT_EQ(first, 'o');
  ::close(held);
  const Bytes now = ReadFileBytes(out);
  ASSERT_GE(now.size(), 8u);
  EXPECT_EQ(Bytes(now.begin(), now.begin() + 8), Bytes(PngSignature, PngSignature + 8));

  // A picture that cannot be read leaves the host's empty file empty and
  // the file with content as it was.
  WriteFileBytes(dir.File("bad.koa"), Bytes(10, 1));
  const std::string empty = dir.File("empty");
  WriteFileBytes(empty, {});
  EXPECT_NE(RunCli("thumbnail " + Quote(dir.File("bad.koa")) + " " + Quote(empty)).Status, 0);
  EXPECT_TRUE(ReadFileBytes(empty).empty());
  EXPECT_NE(RunCli("thumbnail " + Quote(dir.File("bad.koa")) + " " + Quote(out)).Status, 0);
  EXPECT_EQ(ReadFileBytes(out), now);
}

}  // namespace
}  // namespace lumeno::test
