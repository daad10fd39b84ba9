// Reading the pictures named on the command line: files through the read
// dispatcher, "-" from standard input under the same size caps.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"

namespace lumeno::cli {

namespace {

// The whole of standard input, up to limit + 1 bytes: one byte more than
// the cap tells a stream that is too long without reading all of it.
bool ReadStandardInput(int64_t limit, ByteArr& bytes) {
  bytes.clear();
  uint8_t chunk[65536];
  while (int64_t(bytes.size()) <= limit) {
    const size_t want = size_t(std::min<int64_t>(sizeof chunk, limit + 1 - int64_t(bytes.size())));
    const ssize_t got = ::read(STDIN_FILENO, chunk, want);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return true;
}

ResultCode ReadStandardInputPicture(const std::string& format, std::unique_ptr<TQBitmap>& bmp,
                                    TReadReport* report, const TReadOptions& options) {
  // The same caps as for a file: the standard decoders (and the Targa and
  // bitmap readers) take larger files than the program's other readers.
  const int64_t cap = MaxFileSizeFor(format);
  ByteArr bytes;
  try {
    if (!ReadStandardInput(cap, bytes)) return ResultCantOpen;
  } catch (const std::bad_alloc&) {
    return ResultFileTooBig;
  }
  if (bytes.empty()) return ResultEmpty;
  if (int64_t(bytes.size()) > cap) return ResultFileTooBig;
  TQFile f = TQFile::FromBytes(std::move(bytes));
  // The readers get "-" as the path: no companion file is found beside it,
  // and the extension comes from format alone (none: only the fall-backs
  // and the signature test run).
  return ReadImageStream("-", format, f, bmp, options, report);
}

}  // namespace

int SplitArguments(const Args& args, std::string& format, Args& files, const OwnOptionReader& own) {
  for (size_t i = 0; i < args.size(); ++i) {
    const OwnOption mine = own ? own(args, i) : OwnOption::No;
    // The option's reader has said what is wrong with its value.
    if (mine == OwnOption::Bad) return ExitUsage;
    if (mine == OwnOption::Taken) continue;
    bool badFormat = false;
    if (TakeFormatOption(args, i, format, badFormat)) {
      if (badFormat) return ExitUsage;
    } else if (args[i] == "--") {
      files.insert(files.end(), args.begin() + ptrdiff_t(i) + 1, args.end());
      break;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UnknownOption(args[i]);
    } else {
      files.push_back(args[i]);
    }
  }
  return ExitOk;
}

bool TakeFormatOption(const Args& args, size_t& i, std::string& format, bool& bad) {
  std::string value;
  const std::string& a = args[i];
  if (a == "-f" || a == "--format") {
    if (i + 1 >= args.size()) {
      std::fprintf(stderr, "lumeno-cli: %s needs a format, for example -f KOA\n", a.c_str());
      bad = true;
      return true;
    }
    value = args[++i];
  } else if (a.rfind("--format=", 0) == 0) {
    value = a.substr(9);
  } else {
    return false;
  }
  if (!value.empty() && value[0] == '.') value.erase(0, 1);
  format = UpperAscii(value);
  if (format.empty()) {
    std::fprintf(stderr, "lumeno-cli: %s needs a format, for example -f KOA\n", a.c_str());
    bad = true;
  } else if (!CanReadExtension(format)) {
    std::fprintf(stderr, "lumeno-cli: cannot read .%s files\n", value.c_str());
    bad = true;
  }
  return true;
}

ResultCode ReadInput(const std::string& path, const std::string& format,
                     std::unique_ptr<TQBitmap>& bmp, const ThumbnailBox* thumbnail, TReadReport* report,
                     const TReadOptions& options) {
  bmp.reset();
  if (IsStandardStream(path)) return ReadStandardInputPicture(format, bmp, report, options);
  if (thumbnail) return ReadImageForThumbnail(path, format, *thumbnail, bmp, options, report);
  return ReadImageFile(path, format, bmp, options, report);
}

std::string ReadFailureLine(const std::string& path, ResultCode code, const TReadReport& report) {
  const std::string shown = IsStandardStream(path) ? "standard input" : path;
  return "lumeno-cli: " + shown + ": " + ResultMessage(code, path, report) + "\n";
}

int ReadOrReport(const std::string& path, const std::string& format, std::unique_ptr<TQBitmap>& bmp) {
  TReadReport report;
  const ResultCode code = ReadInput(path, format, bmp, nullptr, &report);
  if (code != ResultOk) {
    std::fputs(ReadFailureLine(path, code, report).c_str(), stderr);
    return ExitReadFailedBase + code;
  }
  return ExitOk;
}

}  // namespace lumeno::cli
