// TQFile: typed reads and writes, the chunked text reads, stream copies and
// the file modes.
#include <gtest/gtest.h>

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
