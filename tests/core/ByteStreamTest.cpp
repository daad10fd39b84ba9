// TQFile: typed reads and writes, the chunked text reads, stream copies and
// the file modes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <algorithm>
#include <memory>
#include <filesystem>
#include <string>

#include "HexBytes.h"
#include "TestSupport.h"

namespace lumeno::test {
namespace {

TQFile Over(const std::string& hex) { return TQFile::FromBytes(Hex(hex)); }
TQFile OverText(const std::string& text) {
  return TQFile::FromBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(ByteStream, TypedReads) {
  EXPECT_EQ(Over("12 34").ReadWordBE(), 0x1234);
  EXPECT_EQ(Over("12 34").ReadWord(), 0x3412);
  EXPECT_EQ(Over("01 02 03 FF").ReadTriple(), 0x030201u);
  EXPECT_EQ(Over("01 02 03 04").ReadDWord(), 0x04030201u);
  EXPECT_EQ(Over("01 02 03 04").ReadDWordBE(), 0x01020304u);
  EXPECT_EQ(Over("00 00 80 3F").ReadSingle(), 1.0f);
  EXPECT_EQ(Over("C0 20 00 00").ReadSingleBE(), -2.5f);

  TQFile f = Over("01 02 03 04 05 06 07");
  f.ReadTriple();
  EXPECT_EQ(f.Position(), 3);
  EXPECT_EQ(f.ReadByte(), 4);
  f.Seek(1);
  EXPECT_EQ(f.ReadWord(), 0x0302);
}

TEST(ByteStream, ReadsPastTheEndDeliverZeroAndStayAtTheEnd) {
  TQFile f = Over("AB");
  EXPECT_EQ(f.ReadWordBE(), 0xAB00);
  EXPECT_EQ(f.Position(), 1);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadDWord(), 0u);
  EXPECT_EQ(f.ReadByte(), 0);
  EXPECT_EQ(f.Position(), 1);

  f.Seek(0);
  EXPECT_EQ(f.ReadBytes(4), Hex("AB 00 00 00"));
  EXPECT_EQ(f.Position(), 1);

  f.Seek(0);
  EXPECT_EQ(f.ReadString(3), std::string("\xAB\0\0", 3));

  // A seek beyond the end reads zeros too.
  f.Seek(100);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadDWordBE(), 0u);
  EXPECT_EQ(f.ReadString(2), std::string(2, '\0'));
}

TEST(ByteStream, ReadBlock) {
  TQFile f = Over("01 02 03");
  uint8_t buf[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_TRUE(f.ReadBlock(buf, 5, 1));  // only three bytes there: still true
  EXPECT_EQ(ByteArr(buf, buf + 6), Hex("09 01 02 03 09 09"));
  EXPECT_EQ(f.Position(), 3);
  EXPECT_FALSE(f.ReadBlock(buf, 1, 0));
}

TEST(ByteStream, ReadStringLengthCountsFromTheSize) {
  TQFile f = OverText("0123456789");
  EXPECT_EQ(f.ReadString(0), "0123456789");
  f.Seek(0);
  EXPECT_EQ(f.ReadString(-2), "01234567");
  EXPECT_EQ(f.Position(), 8);
  f.Seek(0);
  EXPECT_EQ(f.ReadString(-10), "");
}

TEST(ByteStream, LineTokenAndDelimiterReads) {
  TQFile lines = OverText("ab\r\ncd");
  EXPECT_EQ(lines.ReadLine(), "ab");
  EXPECT_EQ(lines.ReadLine(), "");  // CR and LF each end a line
  EXPECT_EQ(lines.ReadLine(), "cd");
  EXPECT_TRUE(lines.Eof());
  EXPECT_EQ(lines.ReadLine(), "");

  TQFile tokens = OverText("12  34\n5");
  EXPECT_EQ(tokens.ReadToken(), "12");
  EXPECT_EQ(tokens.ReadToken(), "");
  EXPECT_EQ(tokens.ReadToken(), "34");
  EXPECT_EQ(tokens.ReadToken(), "5");

  TQFile hex = OverText("0x1F0x20");
  EXPECT_EQ(hex.ReadUntil('x'), "0");
  EXPECT_EQ(hex.ReadUntil('x'), "1F0");
  EXPECT_EQ(hex.ReadUntil('x'), "20");
  EXPECT_TRUE(hex.Eof());
}

TEST(ByteStream, TextReadsWorkInChunks) {
  struct {
    const char* Text;
    int Chunk;
    std::vector<std::string> Lines;
  } const cases[] = {
      // A line longer than a chunk keeps only its part after the last full chunk.
      {"abcdefghij\nxy", 4, {"ij", "xy"}},
      {"abcdefg", 4, {"efg"}},
      {"abcdefgh", 4, {"efgh"}},
      // The ending is the first byte of the next chunk: the line is empty.
      {"abcd\nxy", 4, {"", "xy"}},
      {"abc\nxy", 4, {"abc", "xy"}},
      // Chunks of one byte: every line is dropped, only its ending counts.
      {"a\nb\n", 1, {"", ""}},
  };
  for (const auto& c : cases) {
    TQFile f = OverText(c.Text);
    std::vector<std::string> got;
    while (!f.Eof()) got.push_back(f.ReadLine(c.Chunk));
    EXPECT_EQ(got, c.Lines) << c.Text << " in chunks of " << c.Chunk;
  }

  // ReadUntil always reads in chunks of 4096 bytes.
  TQFile f = OverText(std::string(5000, 'a') + "x" + "b");
  EXPECT_EQ(f.ReadUntil('x'), std::string(5000 - 4096, 'a'));
  EXPECT_EQ(f.ReadUntil('x'), "b");
}

TEST(ByteStream, Writes) {
  TQFile f(TQFile::MemoryPath, "rw");
  f.WriteByte(0x01);
  f.WriteWord(0x0302);
  f.WriteWordBE(0x0405);
  f.WriteDWord(0x09080706);
  f.WriteDWordBE(0x0A0B0C0D);
  f.WriteText("AB");
  EXPECT_EQ(f.Size(), 15);
  EXPECT_EQ(f.Position(), 15);
  EXPECT_EQ(f.Bytes(), Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 41 42"));

  // Writing after a seek overwrites, then extends.
  f.Seek(13);
  f.WriteText("xyz");
  EXPECT_EQ(f.Size(), 16);
  f.Seek(0);
  EXPECT_EQ(f.ReadString(0).substr(13), "xyz");
}

TEST(ByteStream, CopyFrom) {
  TQFile src = Over("01 02 03 04");
  src.Seek(2);
  TQFile dst(TQFile::MemoryPath, "rw");
  dst.CopyFrom(src, 0, -1);  // count 0: the whole source from its start
  EXPECT_EQ(dst.Bytes(), Hex("01 02 03 04"));
  EXPECT_EQ(src.Position(), 4);

  src.Seek(1);
  dst.CopyFrom(src, 2, 1);  // a positive offset moves the destination first
  EXPECT_EQ(dst.Bytes(), Hex("01 02 03 04"));
  EXPECT_EQ(dst.Position(), 3);
  EXPECT_EQ(src.Position(), 3);

  src.Seek(0);
  dst.CopyFrom(src, 1, 0);  // offset 0 leaves the position alone
  EXPECT_EQ(dst.Bytes(), Hex("01 02 03 01"));

  dst.Seek(0);
  dst.CopyFrom(dst, 2, 0);  // one stream, one position: read two, write two
  EXPECT_EQ(dst.Bytes(), Hex("01 02 01 02"));
}

TEST(ByteStream, CopyFromShortSourceRaises) {
  TQFile src = Over("01 02 03");
  src.Seek(1);
  TQFile dst(TQFile::MemoryPath, "rw");
  EXPECT_THROW(dst.CopyFrom(src, 3), StreamError);
  src.Seek(5);
  EXPECT_THROW(dst.CopyFrom(src, 1), StreamError);
  src.Seek(1);
  EXPECT_NO_THROW(dst.CopyFrom(src, 2));
}

TEST(ByteStream, CopyRepeated) {
  TQFile src = Over("AA BB CC");
  TQFile dst(TQFile::MemoryPath, "rw");
  dst.CopyRepeated(src, 2, 3);
  EXPECT_EQ(dst.Bytes(), Hex("AA BB AA BB AA BB"));
  dst.CopyRepeated(src, 2, 0);  // reads its bytes, writes nothing
  EXPECT_EQ(src.Position(), 3);
  EXPECT_EQ(dst.Size(), 6);
  src.Seek(2);
  dst.CopyRepeated(src, 2, 2);  // bytes past the end count as 0
  EXPECT_EQ(dst.Bytes(), Hex("AA BB AA BB AA BB CC 00 CC 00"));
}

TEST(ByteStream, MemoryStreamTouchesNoFile) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  {
    TQFile f(TQFile::MemoryPath, "w");
    f.WriteText("hello");
    EXPECT_EQ(f.Size(), 5);
    f.Commit();
    TQFile g(TQFile::MemoryPath, "rw");
    g.WriteText("x");
    g.Close();
  }
  const bool empty = std::filesystem::is_empty(dir.Path());
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(empty);
}

TEST(ByteStream, ReadModeCopiesTheWholeFile) {
  TempDir dir;
  const std::string path = dir.File("pic.bin");
  WriteFileBytes(path, Hex("01 02 03"));
  TQFile f(path, "r");
  EXPECT_EQ(f.FileName, path);
  EXPECT_EQ(f.Bytes(), Hex("01 02 03"));
  EXPECT_EQ(f.Position(), 0);
  // The file is not held: it can go while the stream lives.
  std::filesystem::remove(path);
  EXPECT_EQ(f.ReadWordBE(), 0x0102);
}

TEST(ByteStream, ReadModeOfAMissingFileRaisesAndCreatesNothing) {
  TempDir dir;
  const std::string path = dir.File("nothere.koa");
  EXPECT_THROW(TQFile(path, "r"), StreamError);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_THROW(TQFile(dir.Path().string(), "r"), StreamError);  // a folder is no file
}

TEST(ByteStream, WriteModeCreatesOrTruncates) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, Hex("FF FF FF FF FF"));
  {
    TQFile f(path, "w");
    EXPECT_EQ(ReadFileBytes(path), ByteArr{});  // truncated at once
    f.WriteWordBE(0x0102);
    f.Close();
  }
  EXPECT_EQ(ReadFileBytes(path), Hex("01 02"));

  {
    TQFile f(dir.File("new.bin"), "w");
    f.WriteText("ab");
    TQFile moved = std::move(f);  // only the holder of the bytes writes them
  }
  EXPECT_EQ(ReadFileBytes(dir.File("new.bin")), Hex("61 62"));

  EXPECT_THROW(TQFile(dir.File("no/such/folder.bin"), "w"), StreamError);
}

TEST(ByteStream, CommitWritesOverTheExistingFile) {
  TempDir dir;
  const std::string path = dir.File("pic.bin");
  WriteFileBytes(path, Hex("01 02 03 04 05"));
  TQFile f(path, "r");
  f.Seek(0);
  f.WriteWordBE(0xAABB);
  f.Commit();
  // Written from offset 0 over the file, which is not truncated first.
  EXPECT_EQ(ReadFileBytes(path), Hex("AA BB 03 04 05"));

  TQFile g(path, "r");
  std::filesystem::remove(path);
  EXPECT_THROW(g.Commit(), StreamError);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace lumeno::test

namespace lumeno::test {
namespace {

// A file of n bytes whose byte i is i * 7 + i / 251 (no period of a power of 2).
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + i / 251);
  return b;
}

// Everything read back from one sequence of seeks and reads.
std::string Script(TQFile& f) {
  std::string log;
  auto note = [&](uint64_t v) { log += std::to_string(v) + "@" + std::to_string(f.Position()) + " "; };
  for (int64_t at : {0, 4090, 4094, 4095, 4096, 8191, 100, 20000, 19997, 4000}) {
    f.Seek(at);
    note(f.ReadDWordBE());
    note(f.ReadTriple());
    uint8_t block[9010] = {};
    for (int n : {1, 13, 4097, 9000}) {
      f.Seek(at);
      std::fill(std::begin(block), std::end(block), 0xEE);
      note(f.ReadBlock(block, n, 3));
      for (int i = 0; i < n + 6; ++i) note(block[i]);
    }
    f.Seek(at);
    const std::string s = f.ReadString(40);
    note(s.size()), log += s;
    f.Seek(at);
    log += f.ReadLine(5000) + "|" + f.ReadToken(3) + "|" + f.ReadUntil(char(0x10)) + "|";
    note(f.Position());
  }
  f.Seek(5);
  log += f.ReadString(-19990);
  note(f.Position());
  return log;
}

TEST(ByteStreamWindow, ReadsAcrossWindowEdgesMatchTheMemoryStream) {
  TempDir dir;
  const std::string path = dir.File("pattern.bin");
  const Bytes bytes = Pattern(20000);
  WriteFileBytes(path, bytes);
  TQFile memory = TQFile::FromBytes(bytes);
  const std::string want = Script(memory);
  for (size_t window : {size_t(1), size_t(7), size_t(4096), size_t(5000), TQFile::DefaultWindow}) {
    TQFile f = TQFile::OpenWindowed(path, window);
    EXPECT_TRUE(f.Windowed());
    EXPECT_EQ(f.Size(), 20000);
    const std::string got = Script(f);
    // The first difference, not the whole log, in a failure.
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(diff.first == got.end() && diff.second == want.end())
        << "window " << window << ": from byte " << (diff.first - got.begin()) << " of the log \""
        << std::string(diff.first, std::min(diff.first + 60, got.end())) << "\" where \""
        << std::string(diff.second, std::min(diff.second + 60, want.end())) << "\" was expected";
    EXPECT_TRUE(f.Windowed()) << "reads alone keep the window";
    EXPECT_EQ(f.Bytes(), bytes);
    EXPECT_FALSE(f.Windowed());
  }
}

TEST(ByteStreamWindow, SeekBeyondTheEndReadsZero) {
  TempDir dir;
  const std::string path = dir.File("short.bin");
  WriteFileBytes(path, Hex("01 02 03"));
  TQFile f = TQFile::OpenWindowed(path, 2);
  f.Seek(1000);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.Remaining(), 0);
  EXPECT_EQ(f.ReadByte(), 0);
  EXPECT_EQ(f.ReadDWord(), 0u);
  uint8_t buf[4] = {9, 9, 9, 9};
  EXPECT_FALSE(f.ReadBlock(buf, 4));
  EXPECT_EQ(ByteArr(buf, buf + 4), Hex("09 09 09 09"));
  EXPECT_EQ(f.ReadBytes(3), Hex("00 00 00"));
  f.Seek(2);
  EXPECT_EQ(f.ReadWordBE(), 0x0300);
  EXPECT_EQ(f.Position(), 3);
}

TEST(ByteStreamWindow, AFileThatShrinksOrGrowsKeepsItsSizeAndLostBytesReadZero) {
  TempDir dir;
  const std::string path = dir.File("changing.bin");
  const Bytes bytes = Pattern(30000);
  WriteFileBytes(path, bytes);
  TQFile f = TQFile::OpenWindowed(path, 4096);
  EXPECT_EQ(f.ReadByte(), bytes[0]);
  std::filesystem::resize_file(path, 10000);
  // The window still holds the first bytes; beyond the new end all is 0.
  f.Seek(4000);
  EXPECT_EQ(f.ReadByte(), bytes[4000]);
  f.Seek(9998);
  EXPECT_EQ(f.ReadDWordBE(), uint32_t(bytes[9998]) << 24 | uint32_t(bytes[9999]) << 16);
  uint8_t block[12000];
  f.Seek(8000);
  EXPECT_TRUE(f.ReadBlock(block, 12000));
  EXPECT_TRUE(std::equal(block, block + 2000, bytes.begin() + 8000));
  EXPECT_TRUE(std::all_of(block + 2000, block + 12000, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(f.Size(), 30000);
  EXPECT_EQ(f.Position(), 20000);
  EXPECT_EQ(f.ReadString(-29990).size(), 10u);

  // Copied whole after the file shrank further and then grew past its old
  // size: the stream is as long as the file was at opening.
  std::filesystem::resize_file(path, 100);
  WriteFileBytes(path, Pattern(40000));
  const ByteArr& all = f.Bytes();
  ASSERT_EQ(all.size(), 30000u);
  EXPECT_TRUE(std::equal(all.begin(), all.end(), Pattern(30000).begin()));
}

TEST(ByteStreamWindow, WritesAndCopiesWorkOnTheWholeFile) {
  TempDir dir;
  const std::string path = dir.File("scrambled.bin");
  const Bytes bytes = Pattern(9000);
  WriteFileBytes(path, bytes);
  TQFile f = TQFile::OpenWindowed(path, 100);
  f.Seek(8000);
  f.WriteBlock(Hex("AA BB"));  // changes the copy in memory, never the file
  EXPECT_FALSE(f.Windowed());
  f.Seek(7999);
  EXPECT_EQ(f.ReadDWordBE(), uint32_t(bytes[7999]) << 24 | 0xAABB00u | bytes[8002]);
  EXPECT_EQ(ReadFileBytes(path), bytes);

  TQFile g = TQFile::OpenWindowed(path, 100);
  TQFile out(TQFile::MemoryPath, "rw");
  g.Seek(50);
  out.CopyFrom(g, 8900);
  EXPECT_TRUE(g.Windowed());
  EXPECT_EQ(g.Position(), 8950);
  EXPECT_EQ(out.Bytes(), Bytes(bytes.begin() + 50, bytes.begin() + 8950));
  EXPECT_THROW(out.CopyFrom(g, 51), StreamError);

  TQFile moved = std::move(g);
  EXPECT_TRUE(moved.Windowed());
  EXPECT_FALSE(g.Windowed());
  EXPECT_EQ(moved.ReadByte(), bytes[8950]);
}

TEST(ByteStreamWindow, MissingFilesRaiseAndPipesAreReadWhole) {
  TempDir dir;
  EXPECT_THROW(TQFile::OpenWindowed(dir.File("none.bin")), StreamError);
  EXPECT_THROW(TQFile::OpenWindowed(dir.Path().string()), StreamError);
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer lives in this process: opening a pipe waits for the other
  // end, and a writer that could die first would leave the reader waiting.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const ssize_t written = ::write(fd, "abc", 3);
    (void)written;
    ::close(fd);
  });
  TQFile f = TQFile::OpenWindowed(fifo);
  writer.join();
  EXPECT_FALSE(f.Windowed());
  EXPECT_EQ(f.ReadString(0), "abc");
}

// A stream over a file descriptor hands its bytes to the file as they come,
// holding no more than about a chunk; a write behind what the file has goes
// to its place there; it cannot be read back; a file that does not take the
// bytes is an error.
TEST(ByteStream, ToDescriptorWritesAsItGoes) {
  TempDir dir;
  const std::string path = dir.File("out");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  TQFile out = TQFile::ToDescriptor(fd, path);
  const ByteArr row(1000, 7);
  for (int i = 0; i < 3000; ++i) out.WriteBlock(row);
  EXPECT_EQ(out.Size(), 3000000);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_GE(st.st_size, 3000000 - int64_t(TQFile::StreamChunk));  // already on the file
  out.Seek(10);
  out.WriteText("abc");  // behind what the file holds
  out.Seek(out.Size());
  out.WriteDWord(0x01020304);
  out.CopyRepeated(*std::make_unique<TQFile>(TQFile::FromBytes(ByteArr{9})), 1, 5);
  EXPECT_THROW(out.Bytes(), StreamError);
  out.Seek(0);
  EXPECT_THROW(out.ReadByte(), StreamError);
  out.Seek(out.Size());
  out.Flush();
  ::close(fd);
  ByteArr expect(3000000, 7);
  expect[10] = 'a', expect[11] = 'b', expect[12] = 'c';
  for (uint8_t b : {4, 3, 2, 1, 9, 9, 9, 9, 9}) expect.push_back(b);
  EXPECT_TRUE(ReadFileBytes(path) == expect);

  // A full disk (/dev/full) refuses the bytes when they go out.
  const int full = ::open("/dev/full", O_WRONLY);
  if (full >= 0) {
    TQFile f = TQFile::ToDescriptor(full, "/dev/full");
    f.WriteText("short");
    EXPECT_THROW(f.Flush(), StreamWriteError);
    EXPECT_THROW(f.WriteBlock(ByteArr(TQFile::StreamChunk * 2, 1)), StreamWriteError);
    ::close(full);
  }
}

}  // namespace
}  // namespace lumeno::test
