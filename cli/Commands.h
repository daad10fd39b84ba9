// The commands of lumeno-cli. Each takes the arguments after its name and
// returns the process exit status: 0 success, 2 bad usage, 10 + the result
// code when reading fails, 3 when writing fails.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ImageBuffer.h"

namespace lumeno::cli {

using Args = std::vector<std::string>;

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;
constexpr int ExitWriteFailed = 3;
constexpr int ExitReadFailedBase = 10;

int CmdInfo(const Args& args);
int CmdFormats(const Args& args);
int CmdConvert(const Args& args);
int CmdThumbnail(const Args& args);

// Writes the usage text to stderr and returns ExitUsage.
int Usage();

// Reads path into bmp. On failure prints the viewer's message (or the error
// raised by the reader) to stderr and returns the exit status for it;
// ExitOk on success.
int ReadOrReport(const std::string& path, std::unique_ptr<lumeno::TQBitmap>& bmp);

}  // namespace lumeno::cli
