// TQFile: the byte stream every reader takes its input from and every writer
// builds its output in. A file opened for reading is copied whole into memory,
// so readers seek freely and the file is not held open while decoding.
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

class TQFile {
 public:
  static constexpr const char* MemoryPath = ":memory";

  // path ":memory": an empty memory stream, whatever the mode.
  // mode "w": creates or truncates the file; the bytes reach it on Close.
  // mode "r": copies the whole file into memory. A missing file is not
  //   created (reading must never write); it raises StreamError like any
  //   file that cannot be opened.
  TQFile(const std::string& path, const std::string& mode);
  // A memory stream over a copy of the given bytes (tests, the fuzzer).
  static TQFile FromBytes(const uint8_t* data, size_t size);
  static TQFile FromBytes(const ByteArr& bytes) { return FromBytes(bytes.data(), bytes.size()); }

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
  // Writes the whole content over the existing file (not truncated first);
  // for ":memory" nothing is written. The stream is released either way.
  void Commit();

  int64_t Size() const { return int64_t(Data.size()); }
  int64_t Position() const { return Pos; }
  void Seek(int64_t offset) { Pos = offset < 0 ? 0 : offset; }
  bool Eof() const { return Pos >= Size(); }
  int64_t Remaining() const { return Eof() ? 0 : Size() - Pos; }

  uint8_t ReadByte();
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

  // The whole content (tests, the save path).
  const ByteArr& Bytes() const { return Data; }

 private:
  TQFile() = default;
  std::string ReadUpTo(int chunkSize, std::string_view endings);
  void WriteRaw(const uint8_t* data, size_t size);

  ByteArr Data;
  int64_t Pos = 0;
  bool WriteOnClose = false;
};

}  // namespace lumeno
