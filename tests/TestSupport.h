// Helpers shared by the GoogleTest programs: temporary folders, files made
// from bytes, running lumeno-cli.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"

namespace lumeno::test {

// A fresh folder under the system's temp folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return Dir; }
  std::string File(const std::string& name) const { return (Dir / name).string(); }

 private:
  std::filesystem::path Dir;
};

using Bytes = std::vector<uint8_t>;

// Appending fixed-width numbers to a fixture under construction.
inline void Be16(Bytes& b, int v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
inline void Be32(Bytes& b, uint32_t v) { Be16(b, int(v >> 16)), Be16(b, int(v & 0xFFFF)); }
inline void Le16(Bytes& b, int v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
inline void Le32(Bytes& b, uint32_t v) { Le16(b, int(v & 0xFFFF)), Le16(b, int(v >> 16)); }
// Grows the fixture with zeros to at least size bytes.
inline void Pad(Bytes& b, size_t size) { b.resize(std::max(b.size(), size), 0); }

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

struct CommandResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};
// Runs a command line through the shell, capturing stdout and stderr.
CommandResult RunCommand(const std::string& commandLine);
// Runs lumeno-cli with the given (already quoted where needed) arguments.
CommandResult RunCli(const std::string& arguments);
std::string Quote(const std::string& s);

// The path of a tool from the system, or empty when it is not installed.
std::string FindTool(const std::string& name);

// True when the environment variable CI is set (to anything but empty).
bool UnderCi();

// For a test that needs a peer tool (netpbm, ImageMagick, Pillow): without
// it the test is skipped, except under CI, where a missing tool fails it.
#define REQUIRE_PEER_TOOL(available, what)                                     \
  if (!(available)) {                                                          \
    if (::lumeno::test::UnderCi()) FAIL() << what << " is not installed";      \
    GTEST_SKIP() << what << " is not installed";                               \
  }

}  // namespace lumeno::test
