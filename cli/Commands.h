// The commands of lumeno-cli. Each takes the arguments after its name and
// returns the process exit status: 0 success, 2 bad usage, 10 + the result
// code when reading fails, 3 when writing fails.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"
#include "core/ResultCode.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"

namespace lumeno::cli {

using Args = std::vector<std::string>;

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;
constexpr int ExitWriteFailed = 3;
constexpr int ExitReadFailedBase = 10;

// "-" as a file name: standard input where a picture is read, standard
// output where one is written.
inline bool IsStandardStream(const std::string& path) { return path == "-"; }

int CmdInfo(const Args& args);
int CmdFormats(const Args& args);
int CmdConvert(const Args& args);
int CmdThumbnail(const Args& args);
int CmdIdentify(const Args& args);

// text as a JSON string, quotes included; bytes of a file name that are not
// UTF-8 become \udcXX.
std::string JsonString(const std::string& text);

// The usage text, the same for --help (to stdout) and a wrong call (to stderr).
void PrintUsage(std::FILE* to);
// Writes the usage text to stderr and returns ExitUsage.
int Usage();
// Says what is wrong with the call on stderr, in one line; ExitUsage.
int UsageError(const std::string& what);
// A word the command does not know: says which, and how to get help.
int UnknownOption(const std::string& word);

// Takes "-f EXT", "--format EXT" or "--format=EXT" at args[i] (moving i past
// its value) into format, upper case without a leading dot. False when
// args[i] is not that option; an option without a value sets bad.
bool TakeFormatOption(const Args& args, size_t& i, std::string& format, bool& bad);

// What a command's own option reader made of args[i].
enum class OwnOption { No, Taken, Bad };
using OwnOptionReader = std::function<OwnOption(const Args& args, size_t& i)>;

// Splits a command's arguments into files and options, the same way for
// every command: its own options first (own may move i past a value), then
// the input format, then "--" (everything after it is a file); any other
// word starting with "-" (but "-" itself, standard input or output) is a
// wrong call. ExitOk, or the status to end with (the reason is printed).
int SplitArguments(const Args& args, std::string& format, Args& files, const OwnOptionReader& own);

// Reads path ("-": standard input) into bmp; format, when not empty, replaces
// the file name's extension in choosing the reader. With a thumbnail box the
// picture may come back reduced for it (ReadImageForThumbnail).
// report, when given, is filled for the message of a failure.
ResultCode ReadInput(const std::string& path, const std::string& format,
                     std::unique_ptr<lumeno::TQBitmap>& bmp,
                     const lumeno::ThumbnailBox* thumbnail = nullptr,
                     lumeno::TReadReport* report = nullptr, const lumeno::TReadOptions& options = {});

// The line that says a read failed: the program's name, the path as given
// (the viewer's message names only the file) and the viewer's message:
//   lumeno-cli: pictures/a.koa: Image "a.koa" can't be opened
std::string ReadFailureLine(const std::string& path, lumeno::ResultCode code,
                            const lumeno::TReadReport& report = {});

// ReadInput, and on failure prints ReadFailureLine to stderr and returns the
// exit status for it; ExitOk on success.
int ReadOrReport(const std::string& path, const std::string& format,
                 std::unique_ptr<lumeno::TQBitmap>& bmp);

// The save key for an output extension (lower or upper case, no dot):
// .ppm is the colour anymap of the PNM writer, .pgm the gray one.
std::string OutputKey(const std::string& ext);
// Where a picture's file goes: a path ("-": standard output), and whether
// its folder is made when missing (a batch's folders below -o DIR are made
// for the pictures that reach them).
struct Target {
  std::string Path;
  bool MakeFolder = false;
  // An empty file at Path is filled in place rather than replaced (a
  // thumbnail host's file, which it reads through its own descriptor).
  bool FillEmptyFile = false;
};

// Encodes picture for key into the target as the encoder goes: into a new
// file made beside the target's path (returned, not yet in the target's
// place: the caller publishes it, or drops it and leaves nothing behind),
// straight into standard output, or into the empty file a thumbnail host
// made (FillEmptyFile); those two return nullptr. Raises SaveError.
std::unique_ptr<lumeno::TSaveFile> WriteOutput(const lumeno::TDisplayBitmap& picture, const std::string& key,
                                               const lumeno::EncodeOptions& options, const Target& to);

// The zlib level of the PNGs lumeno-cli writes unless --png-level says
// otherwise: nearly as small as level 9 at a fraction of its time. The
// viewer's Save As keeps level 9.
constexpr int DefaultPngLevel = 6;


}  // namespace lumeno::cli
