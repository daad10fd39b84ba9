// Helpers shared by the GoogleTest programs: temporary folders, files made
// from bytes, running lumeno-cli.
#pragma once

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

}  // namespace lumeno::test
