#include "core/ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Reads up to n bytes at offset; fewer at the end of the file, or when it
// fails or shrank meanwhile. Returns how many arrived.
size_t ReadAt(int fd, uint8_t* out, size_t n, int64_t offset) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, off_t(offset + int64_t(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  return got;
}

int OpenForReading(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw StreamError(OsError("Cannot open file", path));
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    throw StreamError(OsError("Cannot read file", path));
  }
  return fd;
}

// Everything fd holds, then closes it. A regular file is read into a buffer
// of its size in one go; what it gained since (or a pipe, whose size is
// unknown) is appended after.
void ReadAllAndClose(int fd, const struct stat& st, const std::string& path, ByteArr& data) {
  size_t have = 0;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    data.resize(size_t(st.st_size));
    have = ReadAt(fd, data.data(), data.size(), 0);
    data.resize(have);
  }
  if (have > 0) ::lseek(fd, off_t(have), SEEK_SET);
  uint8_t chunk[65536];
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  const int e = errno;
  ::close(fd);
  errno = e;
  if (failed) throw StreamError(OsError("Cannot read file", path));
}

}  // namespace

TQFile TQFile::OpenWindowed(const std::string& path, size_t windowBytes) {
  TQFile f;
  f.FileName = path;
  struct stat st;
  const int fd = OpenForReading(path, st);
  if (!S_ISREG(st.st_mode)) {
    // A pipe or device has no size to serve a window from: read it whole,
    // from the descriptor already open (opening a pipe again would wait for
    // a writer that has gone).
    ReadAllAndClose(fd, st, path, f.Data);
    return f;
  }
  f.Fd = fd;
  f.FileSize = int64_t(st.st_size);
  f.WindowBytes = std::max<size_t>(windowBytes, 1);
  return f;
}

TQFile::TQFile(const std::string& path, const std::string& mode) : FileName(path) {
  if (path == MemoryPath) return;
  if (mode == "w") {
    // Create or truncate now so that a path that cannot be written fails here.
    WriteWholeFile(path, "wb", Data);
    WriteOnClose = true;
    return;
  }
  struct stat st;
  ReadAllAndClose(OpenForReading(path, st), st, path, Data);
}

TQFile TQFile::ToDescriptor(int fd, const std::string& name) {
  TQFile f;
  f.FileName = name;
  f.OutFd = fd;
  return f;
}

TQFile TQFile::FromBytes(const uint8_t* data, size_t size) {
  TQFile f;
  f.FileName = MemoryPath;
  if (size) f.Data.assign(data, data + size);
  return f;
}

TQFile TQFile::FromBytes(ByteArr&& bytes) {
  TQFile f;
  f.FileName = MemoryPath;
  f.Data = std::move(bytes);
  bytes = ByteArr();
  return f;
}

TQFile::TQFile(TQFile&& other) noexcept
    : FileName(std::move(other.FileName)),
      Data(std::move(other.Data)),
      Pos(std::exchange(other.Pos, 0)),
      WriteOnClose(std::exchange(other.WriteOnClose, false)),
      Fd(std::exchange(other.Fd, -1)),
      FileSize(std::exchange(other.FileSize, 0)),
      WindowBytes(other.WindowBytes),
      Win(std::move(other.Win)),
      WinStart(std::exchange(other.WinStart, 0)),
      WinLen(std::exchange(other.WinLen, 0)),
      OutFd(std::exchange(other.OutFd, -1)),
      Flushed(std::exchange(other.Flushed, 0)) {
  other.Data.clear();
  other.Win.clear();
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
  CloseFile();
  FileName = std::move(other.FileName);
  Data = std::move(other.Data);
  other.Data.clear();
  Pos = std::exchange(other.Pos, 0);
  WriteOnClose = std::exchange(other.WriteOnClose, false);
  Fd = std::exchange(other.Fd, -1);
  FileSize = std::exchange(other.FileSize, 0);
  WindowBytes = other.WindowBytes;
  Win = std::move(other.Win);
  other.Win.clear();
  WinStart = std::exchange(other.WinStart, 0);
  WinLen = std::exchange(other.WinLen, 0);
  OutFd = std::exchange(other.OutFd, -1);
  Flushed = std::exchange(other.Flushed, 0);
  return *this;
}

void TQFile::CloseFile() const {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  ByteArr().swap(Win);
}

void TQFile::RefuseRead() const {
  throw StreamError("Cannot read back \"" + FileName + "\": it is written to the file as it goes");
}

void TQFile::Materialise() const {
  if (OutFd >= 0) RefuseRead();
  if (Fd < 0) return;
  // Sized once to the file as it was opened; bytes the file no longer
  // holds stay 0.
  ByteArr all(size_t(FileSize), 0);
  ReadAt(Fd, all.data(), all.size(), 0);
  Data.swap(all);
  CloseFile();
}

const ByteArr& TQFile::Bytes() const {
  Materialise();
  return Data;
}

ByteArr TQFile::TakeBytes() {
  Materialise();
  ByteArr out;
  out.swap(Data);
  Pos = 0;
  WriteOnClose = false;
  return out;
}

void TQFile::Fill(int64_t pos, int64_t n) {
  if (OutFd >= 0) RefuseRead();
  // The window starts on the page that holds pos (a reader that steps back
  // a little finds its bytes still there) and holds at least n bytes.
  const int64_t align = int64_t(std::min<size_t>(WindowBytes, 4096));
  const int64_t start = pos - pos % align;
  const size_t want = std::max<size_t>(WindowBytes, size_t(pos - start + n));
  const size_t len = size_t(std::min<int64_t>(int64_t(want), FileSize - start));
  if (Win.size() < len) Win.resize(std::max(len, std::min<size_t>(WindowBytes, size_t(FileSize))));
  const size_t got = ReadAt(Fd, Win.data(), len, start);
  if (got < len) std::memset(Win.data() + got, 0, len - got);
  WinStart = start;
  WinLen = len;
}

const uint8_t* TQFile::Span(int64_t pos, int64_t n) {
  if (OutFd >= 0) RefuseRead();
  if (Fd < 0) return Data.data() + pos;
  if (pos < WinStart || pos + n > WinStart + int64_t(WinLen)) Fill(pos, n);
  return Win.data() + (pos - WinStart);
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
  CloseFile();
}

void TQFile::Flush() {
  if (OutFd < 0 || Data.empty()) return;
  size_t done = 0;
  while (done < Data.size()) {
    const ssize_t n = ::write(OutFd, Data.data() + done, Data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      // What did reach the file counts as flushed, so a retry goes on after it.
      Data.erase(Data.begin(), Data.begin() + ptrdiff_t(done));
      Flushed += int64_t(done);
      throw StreamWriteError(OsError("Cannot write file", FileName));
    }
    done += size_t(n);
  }
  Flushed += int64_t(Data.size());
  Data.clear();
}

void TQFile::StreamOut(const uint8_t* data, size_t size) {
  // The part that falls on bytes the file holds already goes there directly.
  if (Pos < Flushed) {
    const size_t early = size_t(std::min<int64_t>(Flushed - Pos, int64_t(size)));
    for (size_t done = 0; done < early;) {
      const ssize_t n = ::pwrite(OutFd, data + done, early - done, off_t(Pos + int64_t(done)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw StreamWriteError(OsError("Cannot write file", FileName));
      done += size_t(n);
    }
    Pos += int64_t(early);
    data += early;
    size -= early;
    if (size == 0) return;
  }
  const size_t at = size_t(Pos - Flushed);
  if (at + size > Data.size()) {
    if (Data.capacity() < StreamChunk) Data.reserve(StreamChunk + StreamChunk / 4);
    Data.resize(at + size, 0);
  }
  std::memcpy(Data.data() + at, data, size);
  Pos += int64_t(size);
  // A full chunk goes out once the writer is at its end again.
  if (Data.size() >= StreamChunk && Pos == Flushed + int64_t(Data.size())) Flush();
}

void TQFile::Close() {
  if (OutFd >= 0) {
    Flush();
    OutFd = -1;
    Flushed = 0;
    Pos = 0;
    return;
  }
  if (WriteOnClose) {
    WriteOnClose = false;
    WriteWholeFile(FileName, "wb", Data);
  }
  CloseFile();
  ByteArr().swap(Data);
  Pos = 0;
}

void TQFile::Commit() {
  WriteOnClose = false;
  Materialise();
  if (FileName != MemoryPath) WriteWholeFile(FileName, "r+b", Data);
  ByteArr().swap(Data);
  Pos = 0;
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
  if (count <= 0 || Pos >= Size()) return false;
  ReadInto(buffer + offset, std::min<int64_t>(count, Size() - Pos));
  return true;
}

void TQFile::ReadInto(uint8_t* out, int64_t n) {
  if (n <= 0) return;
  if (Fd >= 0 && n >= int64_t(WindowBytes)) {
    // A block as large as the window goes straight from the file.
    const size_t got = ReadAt(Fd, out, size_t(n), Pos);
    if (got < size_t(n)) std::memset(out + got, 0, size_t(n) - got);
  } else {
    std::memcpy(out, Span(Pos, n), size_t(n));
  }
  Pos += n;
}

ByteArr TQFile::ReadBytes(int n) {
  ByteArr out(size_t(std::max(n, 0)), 0);
  if (!out.empty()) ReadBlock(out.data(), n, 0);
  return out;
}

std::string TQFile::ReadString(int n) {
  const int64_t len = n < 1 ? Size() + n : n;
  if (len <= 0) return {};
  std::string out(size_t(len), '\0');
  const int64_t avail = std::clamp<int64_t>(Size() - Pos, 0, len);
  ReadInto(reinterpret_cast<uint8_t*>(out.data()), avail);
  return out;
}

std::string TQFile::ReadUpTo(int chunkSize, std::string_view endings) {
  if (chunkSize < 1) chunkSize = 1;
  std::string last;
  while (Pos < Size()) {
    const int64_t start = Pos;
    const int64_t n = std::min<int64_t>(chunkSize, Size() - Pos);
    const char* chunk = reinterpret_cast<const char*>(Span(start, n));
    for (int64_t i = 0; i < n; ++i) {
      if (endings.find(chunk[i]) != std::string_view::npos) {
        Pos = start + i + 1;
        return std::string(chunk, size_t(i));
      }
    }
    // No ending in this chunk: its bytes are dropped unless it was the last.
    Pos = start + n;
    last.assign(chunk, size_t(n));
  }
  return last;
}

std::string TQFile::ReadLine(int chunkSize) { return ReadUpTo(chunkSize, std::string_view("\r\n", 2)); }
std::string TQFile::ReadToken(int chunkSize) { return ReadUpTo(chunkSize, std::string_view("\r\n ", 3)); }
std::string TQFile::ReadUntil(char delimiter) { return ReadUpTo(4096, std::string_view(&delimiter, 1)); }

void TQFile::WriteRaw(const uint8_t* data, size_t size) {
  if (size == 0) return;
  if (OutFd >= 0) {
    // Large blocks pass a chunk at a time, so none is held whole.
    while (size > StreamChunk) {
      StreamOut(data, StreamChunk);
      data += StreamChunk;
      size -= StreamChunk;
    }
    StreamOut(data, size);
    return;
  }
  Materialise();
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
  if (destOffset > 0) Pos = destOffset;
  if (count == 0) {
    source.Pos = 0;
    count = int(std::min<int64_t>(source.Size(), INT32_MAX));
  }
  if (count < 0) return;
  if (source.Size() - source.Pos < count)
    throw StreamError("Stream read error: " + std::to_string(count) + " bytes asked, " +
                      std::to_string(std::max<int64_t>(source.Size() - source.Pos, 0)) +
                      " left");
  if (&source == this || OutFd >= 0) {
    if (OutFd >= 0 && &source == this) RefuseRead();
    if (OutFd >= 0) {
      // Through WriteRaw, which passes the bytes on a chunk at a time.
      const int64_t step = int64_t(StreamChunk);
      for (int64_t done = 0; done < count;) {
        const int64_t n = std::min<int64_t>(step, count - done);
        const uint8_t* from = source.Span(source.Pos, n);
        source.Pos += n;
        WriteRaw(from, size_t(n));
        done += n;
      }
      return;
    }
    // Copy through a temporary: writing may move the bytes being read.
    Materialise();
    const ByteArr tmp(Data.begin() + Pos, Data.begin() + Pos + count);
    Pos += count;
    WriteRaw(tmp.data(), tmp.size());
    return;
  }
  Materialise();
  // A windowed source is copied a window at a time.
  const int64_t step = source.Fd >= 0 ? int64_t(source.WindowBytes) : int64_t(count);
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min<int64_t>(step, count - done);
    const uint8_t* from = source.Span(source.Pos, n);
    source.Pos += n;
    WriteRaw(from, size_t(n));
    done += n;
  }
}

void TQFile::CopyRepeated(TQFile& source, int count, int times) {
  const ByteArr unit = source.ReadBytes(count);
  if (times < 1 || unit.empty()) return;
  if (OutFd >= 0) {
    for (int i = 0; i < times; ++i) WriteRaw(unit.data(), unit.size());
    return;
  }
  Materialise();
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
