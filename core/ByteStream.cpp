/*
 * Keeps a stream as one byte array in memory with a single position that reads and writes share.
 * Opening for reading fills the array and closes the file at once; the disk is touched again only
 * by Close or Commit. WriteOnClose marks a stream that still owes its bytes to the file: it moves
 * along with the bytes and is cleared before the write, so they are delivered at most once. The
 * number reads are built on ReadByte and inherit its 0 past the end; the number, text and block
 * writes go through WriteRaw, which grows the array.
 */
#include "core/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace lumeno {

namespace {

std::string OsError(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

// The mode decides what happens to old content: "wb" empties or creates the file, "r+b" needs an
// existing one and leaves bytes beyond the new data in place.
void WriteWholeFile(const std::string& path, const char* mode, const ByteArr& data) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) throw StreamError(OsError("Cannot open file", path));
  const size_t n = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), f);
  // Flushing brings out errors that buffering would hide, such as a full disk. The file is closed
  // even after a failed write, and a failed close counts as a failed write too.
  const bool ok = n == data.size() && std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) throw StreamError(OsError("Cannot write file", path));
}

}  // namespace

TQFile::TQFile(const std::string& path, const std::string& mode) : FileName(path) {
  // Leaves before the mode is looked at, so WriteOnClose stays false and Close has no file to
  // write.
  if (path == MemoryPath) return;
  if (mode == "w") {
    // Create or truncate now so that a path that cannot be written fails here.
    WriteWholeFile(path, "wb", Data);
    WriteOnClose = true;
    return;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw StreamError(OsError("Cannot open file", path));
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) Data.insert(Data.end(), chunk, chunk + n);
  // fread gives 0 both at the end and on an error; only ferror tells them apart, and it must be
  // asked while the file is still open.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw StreamError(OsError("Cannot read file", path));
}

TQFile TQFile::FromBytes(const uint8_t* data, size_t size) {
  TQFile f;
  f.FileName = MemoryPath;
  if (size) f.Data.assign(data, data + size);
  return f;
}

// The flag has to be taken from the source, not copied: otherwise the source's destructor would
// write its now empty array over the same file.
TQFile::TQFile(TQFile&& other) noexcept
    : FileName(std::move(other.FileName)),
      Data(std::move(other.Data)),
      Pos(std::exchange(other.Pos, 0)),
      WriteOnClose(std::exchange(other.WriteOnClose, false)) {
  other.Data.clear();
}

TQFile& TQFile::operator=(TQFile&& other) noexcept {
  if (this == &other) return *this;
  // The stream being replaced is ended first, as Close would end it.
  if (WriteOnClose) {
    try {
      Close();
    } catch (...) {
    }
  }
  FileName = std::move(other.FileName);
  Data = std::move(other.Data);
  // A vector that was move-assigned from has unspecified content, so it is emptied to agree with
  // the position 0 set below.
  other.Data.clear();
  Pos = std::exchange(other.Pos, 0);
  WriteOnClose = std::exchange(other.WriteOnClose, false);
  return *this;
}

TQFile::~TQFile() {
  // A "w" stream that was never closed still delivers its bytes; errors cannot
  // leave a destructor, so they are dropped here (Close reports them).
  if (WriteOnClose) {
    try {
      Close();
    } catch (...) {
    }
  }
}

void TQFile::Close() {
  if (WriteOnClose) {
    // Cleared before the write, so that if the write throws, the destructor does not try again.
    WriteOnClose = false;
    WriteWholeFile(FileName, "wb", Data);
  }
  // Swapping with an empty array gives the memory back; clear would keep the capacity.
  ByteArr().swap(Data);
  Pos = 0;
}

// Since the file is not truncated, committing 4 bytes over a file of 10 leaves its bytes 4 to 9 as
// they were.
void TQFile::Commit() {
  WriteOnClose = false;
  if (FileName != MemoryPath) WriteWholeFile(FileName, "r+b", Data);
  ByteArr().swap(Data);
  Pos = 0;
}

uint8_t TQFile::ReadByte() {
  if (Pos >= Size()) return 0;
  return Data[size_t(Pos++)];
}

uint16_t TQFile::ReadWord() {
  // The first byte is read in a statement of its own because the operands of | have no fixed
  // order. Bytes 34 12 give 0x1234.
  const uint16_t lo = ReadByte();
  return uint16_t(lo | (ReadByte() << 8));
}

uint16_t TQFile::ReadWordBE() {
  const uint16_t hi = ReadByte();
  return uint16_t((hi << 8) | ReadByte());
}

uint32_t TQFile::ReadTriple() {
  const uint32_t lo = ReadWord();
  return lo | (uint32_t(ReadByte()) << 16);
}

uint32_t TQFile::ReadDWord() {
  const uint32_t lo = ReadWord();
  return lo | (uint32_t(ReadWord()) << 16);
}

uint32_t TQFile::ReadDWordBE() {
  const uint32_t hi = ReadWordBE();
  return (hi << 16) | ReadWordBE();
}

float TQFile::ReadSingle() {
  const uint32_t v = ReadDWord();
  float f;
  // Copies the bit pattern; a numeric conversion would change the value. In ReadSingleBE the bytes
  // 3F 80 00 00 give 1.0.
  std::memcpy(&f, &v, sizeof f);
  return f;
}

float TQFile::ReadSingleBE() {
  const uint32_t v = ReadDWordBE();
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

bool TQFile::ReadBlock(uint8_t* buffer, int count, int offset) {
  // On false, and beyond the bytes actually read, the buffer keeps its old content. ReadBytes
  // relies on this and zeroes its array first.
  if (count <= 0 || Pos >= Size()) return false;
  const int64_t n = std::min<int64_t>(count, Size() - Pos);
  std::memcpy(buffer + offset, Data.data() + Pos, size_t(n));
  Pos += n;
  return true;
}

ByteArr TQFile::ReadBytes(int n) {
  ByteArr out(size_t(std::max(n, 0)), 0);
  if (!out.empty()) ReadBlock(out.data(), n, 0);
  return out;
}

std::string TQFile::ReadString(int n) {
  // Size() is the whole stream, not what is left: with 10 bytes, n = -2 and position 5, the text
  // has 8 characters, 5 read and 3 of code 0.
  const int64_t len = n < 1 ? Size() + n : n;
  if (len <= 0) return {};
  std::string out(size_t(len), '\0');
  // The lower bound 0 covers a position that Seek put beyond the end.
  const int64_t avail = std::clamp<int64_t>(Size() - Pos, 0, len);
  if (avail > 0) std::memcpy(out.data(), Data.data() + Pos, size_t(avail));
  Pos += avail;
  return out;
}

std::string TQFile::ReadUpTo(int chunkSize, std::string_view endings) {
  if (chunkSize < 1) chunkSize = 1;
  std::string last;
  while (Pos < Size()) {
    const int64_t start = Pos;
    const int64_t n = std::min<int64_t>(chunkSize, Size() - Pos);
    const char* chunk = reinterpret_cast<const char*>(Data.data() + start);
    for (int64_t i = 0; i < n; ++i) {
      if (endings.find(chunk[i]) != std::string_view::npos) {
        // One ending character is consumed, so ReadLine on "ab", CR, LF, "cd" gives "ab", then an
        // empty text for the LF, then "cd".
        Pos = start + i + 1;
        return std::string(chunk, size_t(i));
      }
    }
    // No ending in this chunk: its bytes are dropped unless it was the last.
    Pos = start + n;
    // With chunkSize 4, "abcdef" without an ending gives "ef": "abcd" was replaced by the later
    // chunk.
    last.assign(chunk, size_t(n));
  }
  return last;
}

std::string TQFile::ReadLine(int chunkSize) { return ReadUpTo(chunkSize, std::string_view("\r\n", 2)); }
std::string TQFile::ReadToken(int chunkSize) { return ReadUpTo(chunkSize, std::string_view("\r\n ", 3)); }
std::string TQFile::ReadUntil(char delimiter) { return ReadUpTo(4096, std::string_view(&delimiter, 1)); }

// Overwrites in place and grows only when the end is passed. Writing 2 bytes at position 6 of a
// 4-byte stream makes it 8 bytes long, with 0 in bytes 4 and 5.
void TQFile::WriteRaw(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const size_t end = size_t(Pos) + size;
  if (end > Data.size()) Data.resize(end, 0);
  std::memcpy(Data.data() + Pos, data, size);
  Pos = int64_t(end);
}

void TQFile::WriteByte(uint8_t value) { WriteRaw(&value, 1); }
void TQFile::WriteWord(uint16_t value) {
  const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
  WriteRaw(b, 2);
}
void TQFile::WriteWordBE(uint16_t value) {
  const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
  WriteRaw(b, 2);
}
void TQFile::WriteDWord(uint32_t value) {
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  WriteRaw(b, 4);
}
void TQFile::WriteDWordBE(uint32_t value) {
  const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  WriteRaw(b, 4);
}
void TQFile::WriteText(std::string_view text) {
  WriteRaw(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
void TQFile::WriteBlock(const uint8_t* data, size_t size) { WriteRaw(data, size); }

void TQFile::CopyFrom(TQFile& source, int count, int destOffset) {
  // When source and destination are the same stream, this moves the reading position as well.
  if (destOffset > 0) Pos = destOffset;
  if (count == 0) {
    source.Pos = 0;
    count = int(std::min<int64_t>(source.Size(), INT32_MAX));
  }
  if (count < 0) return;
  // Checked before any byte is copied, so a failed copy leaves the content unchanged, though the
  // position may have moved.
  if (source.Size() - source.Pos < count)
    throw StreamError("Stream read error: " + std::to_string(count) + " bytes asked, " +
                      std::to_string(std::max<int64_t>(source.Size() - source.Pos, 0)) +
                      " left");
  if (&source == this) {
    // Copy through a temporary: writing may move the bytes being read.
    const ByteArr tmp(Data.begin() + Pos, Data.begin() + Pos + count);
    // The copy lands right behind the bytes read: "abcd" at position 0 with count 2 becomes
    // "abab", with the position at 4.
    Pos += count;
    WriteRaw(tmp.data(), tmp.size());
    return;
  }
  const uint8_t* from = source.Data.data() + source.Pos;
  source.Pos += count;
  WriteRaw(from, size_t(count));
}

void TQFile::CopyRepeated(TQFile& source, int count, int times) {
  // The unit is a separate copy, so the source may be this very stream. The source advances even
  // if times is below 1.
  const ByteArr unit = source.ReadBytes(count);
  if (times < 1 || unit.empty()) return;
  // Grow once (vector growth stays geometric: an exact reserve per call would
  // make every short run of an unpacker reallocate the whole stream).
  const size_t total = unit.size() * size_t(times);
  const size_t end = size_t(Pos) + total;
  if (end > Data.size()) Data.resize(end, 0);
  uint8_t* out = Data.data() + Pos;
  if (unit.size() == 1) {
    std::memset(out, unit[0], total);
  } else {
    for (int i = 0; i < times; ++i, out += unit.size()) std::memcpy(out, unit.data(), unit.size());
  }
  Pos = int64_t(end);
}

}  // namespace lumeno
