// TQFile: the byte stream every reader takes its input from and every writer
// builds its output in. A file opened with mode "r" is copied whole into
// memory, so readers seek freely and the file is not held open while
// decoding. A file opened through OpenWindowed stays open instead and is read
// through a window of a few hundred KiB: a reader that takes the file row by
// row never holds the whole file beside the picture it decodes. Such a stream
// has the size the file had when it was opened; bytes that are gone when they
// are read (the file shrank meanwhile) read as 0, like bytes past the end.
// Asking for all bytes at once (Bytes) or writing to it copies the file into
// memory first, and from then on it is a memory stream.
// Reads past the end never fail: they deliver 0 for each missing byte and
// leave the position at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno {

using ByteArr = std::vector<uint8_t>;

// Raised when a file cannot be opened, created or written, and when a copy
// asks for more bytes than its source holds.
class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when the file of a stream that writes as it goes does not take its
// bytes (a full disk, a closed pipe).
class StreamWriteError : public StreamError {
 public:
  using StreamError::StreamError;
};

class TQFile {
 public:
  static constexpr const char* MemoryPath = ":memory";

  // path ":memory": an empty memory stream, whatever the mode.
  // mode "w": creates or truncates the file; the bytes reach it on Close.
  // mode "r": copies the whole file into memory. A missing file is not
  //   created (reading must never write); it raises StreamError like any
  //   file that cannot be opened.
  TQFile(const std::string& path, const std::string& mode);
  // A stream that reads the file at path through a window of windowBytes.
  // Raises StreamError when the file cannot be opened. A file that is no
  // regular file (a pipe) is read whole as by mode "r".
  static constexpr size_t DefaultWindow = size_t(256) << 10;
  static TQFile OpenWindowed(const std::string& path, size_t windowBytes = DefaultWindow);
  // A stream that writes to the open file descriptor fd as it goes, for an
  // output too large to be held whole: what is written waits in memory only
  // until about StreamChunk bytes have gathered. A write behind what has
  // reached the file goes to its place there (pwrite; a pipe cannot take
  // it). The stream is for writing only: reading it, or asking for its
  // bytes, raises StreamError. Flush (or Close) passes on what still
  // waits; a stream that ends without it drops that part, as a save that
  // failed half-way has nothing to finish. Neither closes fd. name is used
  // in messages.
  static constexpr size_t StreamChunk = size_t(1) << 20;
  static TQFile ToDescriptor(int fd, const std::string& name);
  // A memory stream over a copy of the given bytes (tests, the fuzzer).
  static TQFile FromBytes(const uint8_t* data, size_t size);
  static TQFile FromBytes(const ByteArr& bytes) { return FromBytes(bytes.data(), bytes.size()); }
  // A memory stream that takes the bytes over without a copy (a file read
  // whole from a pipe); bytes is left empty.
  static TQFile FromBytes(ByteArr&& bytes);

  // A moved-from stream is empty and owes its file nothing: only the object
  // that holds the bytes writes them on Close.
  TQFile(TQFile&& other) noexcept;
  TQFile& operator=(TQFile&& other) noexcept;
  TQFile(const TQFile&) = delete;
  TQFile& operator=(const TQFile&) = delete;
  ~TQFile();

  std::string FileName;

  // Ends the stream. For mode "w" the bytes are written to the file here.
  void Close();
  // For a stream made by ToDescriptor: writes what still waits in memory to
  // the file; raises StreamError when the file does not take it. Does
  // nothing for any other stream.
  void Flush();
  // Writes the whole content over the existing file (not truncated first);
  // for ":memory" nothing is written. The stream is released either way.
  void Commit();

  int64_t Size() const { return Fd >= 0 ? FileSize : Flushed + int64_t(Data.size()); }
  // True while the stream reads its file through the window.
  bool Windowed() const { return Fd >= 0; }
  int64_t Position() const { return Pos; }
  void Seek(int64_t offset) { Pos = offset < 0 ? 0 : offset; }
  bool Eof() const { return Pos >= Size(); }
  int64_t Remaining() const { return Eof() ? 0 : Size() - Pos; }

  uint8_t ReadByte() {
    if (Pos >= Size()) return 0;
    // Both descriptors negative (sign bits set in both): a memory stream.
    if ((Fd & OutFd) < 0) return Data[size_t(Pos++)];
    if (uint64_t(Pos - WinStart) >= WinLen) Fill(Pos, 1);
    return Win[size_t(Pos++ - WinStart)];
  }
  uint16_t ReadWord();
  uint16_t ReadWordBE();
  uint32_t ReadTriple();
  uint32_t ReadDWord();
  uint32_t ReadDWordBE();
  float ReadSingle();
  float ReadSingleBE();

  // Reads up to count bytes into buffer[offset..]; true when at least one byte
  // was read.
  bool ReadBlock(uint8_t* buffer, int count, int offset = 0);
  // n bytes; bytes past the end are 0.
  ByteArr ReadBytes(int n);
  // n bytes as text; n < 1 means Size() + n bytes.
  std::string ReadString(int n);
  // Text up to CR or LF / CR, LF or space / the delimiter. The ending
  // character is consumed and not returned. The text is read in chunks of
  // chunkSize bytes (4096 for ReadUntil): a line longer than a chunk yields
  // only its part after the last full chunk.
  std::string ReadLine(int chunkSize = 4096);
  std::string ReadToken(int chunkSize = 4096);
  std::string ReadUntil(char delimiter);

  void WriteByte(uint8_t value);
  void WriteWord(uint16_t value);
  void WriteWordBE(uint16_t value);
  void WriteDWord(uint32_t value);
  void WriteDWordBE(uint32_t value);
  void WriteText(std::string_view text);
  void WriteBlock(const uint8_t* data, size_t size);
  void WriteBlock(const ByteArr& data) { WriteBlock(data.data(), data.size()); }

  // If destOffset > 0 the position moves there first. Copies count bytes from
  // the source's position; count 0 copies the whole source from its start.
  // Raises StreamError when the source holds fewer than count bytes.
  void CopyFrom(TQFile& source, int count, int destOffset = 0);
  // Reads count bytes once (missing bytes are 0) and writes them times times.
  void CopyRepeated(TQFile& source, int count, int times);

  // The whole content (tests, the save path, the library decoders). A
  // windowed stream reads its whole file into memory here, once.
  const ByteArr& Bytes() const;
  // The whole content moved out (an encoder's finished output, without a
  // second copy of it); the stream is left empty, with nothing to write on
  // Close.
  ByteArr TakeBytes();

 private:
  TQFile() = default;
  std::string ReadUpTo(int chunkSize, std::string_view endings);
  void WriteRaw(const uint8_t* data, size_t size);
  // n bytes from pos (pos + n <= Size()), valid until the next read: in
  // memory, or in the window, which is refilled to hold them.
  const uint8_t* Span(int64_t pos, int64_t n);
  // Copies n bytes (Pos + n <= Size()) to out and moves past them.
  void ReadInto(uint8_t* out, int64_t n);
  // Loads the window with the bytes from about pos on, at least n of them.
  void Fill(int64_t pos, int64_t n);
  // Copies the file into Data and closes it (Bytes, writes).
  void Materialise() const;
  void CloseFile() const;

  mutable ByteArr Data;
  int64_t Pos = 0;
  bool WriteOnClose = false;
  // The windowed file: its descriptor, its size at open, the window and
  // the file offset of its first byte.
  mutable int Fd = -1;
  int64_t FileSize = 0;
  size_t WindowBytes = DefaultWindow;
  mutable ByteArr Win;
  int64_t WinStart = 0;
  size_t WinLen = 0;
  // The file a ToDescriptor stream writes to, and how many of its bytes
  // have reached it (Data holds those that follow).
  int OutFd = -1;
  int64_t Flushed = 0;
  void StreamOut(const uint8_t* data, size_t size);
  void RefuseRead() const;
};

}  // namespace lumeno
