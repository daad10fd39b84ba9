// Helpers shared by the GoogleTest programs: temporary folders, files made
// from bytes, running lumeno-cli.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "core/ResultCode.h"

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

// bytes decoded through the read dispatcher as a file with extension ext in
// a folder that does not exist (so no companion file is found); nullptr on
// failure, with the result code in *code when code is given.
std::unique_ptr<TQBitmap> DecodeAs(const Bytes& bytes, const std::string& ext,
                                   ResultCode* code = nullptr);
ResultCode CodeAs(const Bytes& bytes, const std::string& ext);

// The path of a tool from the system, or empty when it is not installed.
std::string FindTool(const std::string& name);

// True when the environment variable CI is set: there every peer tool must
// be installed, so a missing one fails the test instead of skipping it.
bool UnderCi();

// For a test that needs a peer tool (netpbm, ImageMagick, Pillow) it could
// not find: skips, or fails under CI. Use as a statement in the test body.
#define PEER_TOOL_MISSING(what)                                              \
  if (::lumeno::test::UnderCi()) {                                           \
    FAIL() << (what) << " is not installed (required when CI is set)";       \
  } else                                                                     \
    GTEST_SKIP() << (what) << " is not installed"
#define REQUIRE_PEER_TOOL(name)                       \
  if (::lumeno::test::FindTool(name).empty()) {       \
    PEER_TOOL_MISSING(name);                          \
  }
// The same for a peer that is not a single program (a Python module, a
// format a tool may have been built without): available says whether it is.
#define REQUIRE_PEER_AVAILABLE(available, what) \
  if (!(available)) {                           \
    PEER_TOOL_MISSING(what);                    \
  }

}  // namespace lumeno::test
