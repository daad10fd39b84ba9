// convert and thumbnail: decode through the read dispatcher, encode by the
// output's extension through the save table, and store the finished file in
// one piece.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "cli/Commands.h"
#include "core/Resample.h"
#include "core/DisplayConversion.h"
#include "core/FileNames.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"

namespace lumeno::cli {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The save table is the one place that maps an output extension to an
// encoder, the four common formats included; its keys are upper case.
bool CanWrite(const std::string& ext) { return CanSaveExtension(UpperAscii(ext)); }

// Checks the output extension (no dot); 0, or ExitUsage after saying why.
// what names the output as the user gave it.
int CheckOutputType(const std::string& ext, const std::string& what) {
  if (ext.empty()) {
    std::fprintf(stderr, "lumeno-cli: no output format: %s has no extension\n", what.c_str());
    return ExitUsage;
  }
  if (!CanWrite(ext)) {
    std::fprintf(stderr, "lumeno-cli: cannot write .%s files\n", ext.c_str());
    return ExitUsage;
  }
  return ExitOk;
}

// A thumbnailer may be handed a file URI (%u) rather than a path.
std::string PathFromArgument(const std::string& arg) {
  const std::string prefix = "file://";
  if (arg.compare(0, prefix.size(), prefix) != 0) return arg;
  std::string path;
  const std::string rest = arg.substr(prefix.size());
  // "file://host/path": only the local host (empty or "localhost") is ours.
  size_t start = rest.find('/');
  if (start == std::string::npos) return arg;
  for (size_t i = start; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit((unsigned char)rest[i + 1]) &&
        std::isxdigit((unsigned char)rest[i + 2])) {
      path += char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

// Decodes path; on failure prints the viewer's message and returns the exit
// status for it.
int Decode(const std::string& path, TDisplayBitmap& picture) {
  std::unique_ptr<TQBitmap> bmp;
  if (const int failed = ReadOrReport(path, bmp); failed != ExitOk) return failed;
  picture = BufferToBitmap(*bmp);
  return ExitOk;
}

// Encodes the whole file in memory, then stores it in one piece: a failed
// write leaves an existing file as it was.
int Encode(const TDisplayBitmap& picture, const std::string& ext, const std::string& outPath) {
  try {
    WriteFileSafely(outPath, EncodeByExtension(UpperAscii(ext), picture));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", outPath.c_str(), e.what());
    return ExitWriteFailed;
  }
  return ExitOk;
}

int ConvertOne(const std::string& in, const std::string& out, const std::string& ext) {
  TDisplayBitmap picture;
  const int status = Decode(in, picture);
  if (status != ExitOk) return status;
  return Encode(picture, ext, out);
}

void Progress(size_t done, size_t total, const std::string& name) {
  constexpr int Bar = 30;
  const int filled = total ? int(done * Bar / total) : Bar;
  std::string shown = std::filesystem::path(name).filename().string();
  if (shown.size() > 40) shown = "..." + shown.substr(shown.size() - 37);
  std::fprintf(stderr, "\r[%s%s] %zu/%zu %-40s", std::string(size_t(filled), '#').c_str(),
               std::string(size_t(Bar - filled), ' ').c_str(), done, total, shown.c_str());
  std::fflush(stderr);
}

int ConvertBatch(const std::string& dir, const std::string& type, const Args& files) {
  std::string ext = Lower(type);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (const int bad = CheckOutputType(ext, "-t " + type); bad != ExitOk) return bad;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "lumeno-cli: %s is not a folder\n", dir.c_str());
    return ExitWriteFailed;
  }

  const bool bar = ::isatty(STDERR_FILENO) != 0;
  int status = ExitOk;
  size_t failed = 0;
  // The names this run has written. Pictures of the same name from several
  // folders (or a.png and a.gif) would all become a.EXT: a later one is
  // numbered instead of replacing an output of this run. A file that was
  // there before the run is replaced, so running the batch again gives the
  // same names.
  std::set<std::string> written;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string stem = std::filesystem::path(files[i]).stem().string();
    const std::string wanted = stem + "." + ext;
    std::string name = wanted;
    for (int n = 1; written.count(name); ++n) name = stem + "-" + std::to_string(n) + "." + ext;
    const std::string out = (std::filesystem::path(dir) / name).string();
    if (bar) Progress(i, files.size(), files[i]);
    const int s = ConvertOne(files[i], out, ext);
    if (s != ExitOk) {
      if (bar) std::fputc('\n', stderr);  // keep the message on a line of its own
      status = s;
      ++failed;
      continue;
    }
    written.insert(name);
    if (name != wanted) {
      if (bar) std::fputc('\n', stderr);
      std::fprintf(stderr, "%s -> %s: %s was written by this run\n", files[i].c_str(), out.c_str(),
                   wanted.c_str());
    }
  }
  if (bar) {
    Progress(files.size(), files.size(), "");
    std::fputc('\n', stderr);
  }
  if (failed) std::fprintf(stderr, "lumeno-cli: %zu of %zu files failed\n", failed, files.size());
  return status;
}

}  // namespace

// convert IN OUT, or convert -o DIR -t EXT FILE...
int CmdConvert(const Args& args) {
  std::string dir, type;
  Args files;
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "-o" || args[i] == "-t") && i + 1 < args.size()) {
      (args[i] == "-o" ? dir : type) = args[i + 1];
      ++i;
    } else if (args[i] == "--") {
      files.insert(files.end(), args.begin() + ptrdiff_t(i) + 1, args.end());
      break;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return Usage();
    } else {
      files.push_back(args[i]);
    }
  }
  if (!dir.empty() || !type.empty()) {
    if (dir.empty() || type.empty() || files.empty()) return Usage();
    return ConvertBatch(dir, type, files);
  }
  if (files.size() != 2) return Usage();
  // Nothing is read before the output's format is known.
  const std::string ext = Lower(UpperExtension(files[1]));
  if (const int bad = CheckOutputType(ext, files[1]); bad != ExitOk) return bad;
  return ConvertOne(files[0], files[1], ext);
}

// thumbnail [-s N] IN OUT: a PNG (whatever OUT's extension: thumbnailers
// hand over temporary names) that fits in N x N with the picture's aspect
// ratio. Pictures that already fit keep their size: a thumbnail is never
// enlarged.
int CmdThumbnail(const Args& args) {
  int size = 256;
  Args files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-s" && i + 1 < args.size()) {
      char* end = nullptr;
      const long v = std::strtol(args[i + 1].c_str(), &end, 10);
      if (!end || *end != '\0' || v < 1 || v > 4096) return Usage();
      size = int(v);
      ++i;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return Usage();
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return Usage();
  TDisplayBitmap picture;
  const int status = Decode(PathFromArgument(files[0]), picture);
  if (status != ExitOk) return status;
  if (picture.Width > size || picture.Height > size) {
    const double scale = std::min(double(size) / picture.Width, double(size) / picture.Height);
    const int w = std::clamp(int(std::lround(picture.Width * scale)), 1, size);
    const int h = std::clamp(int(std::lround(picture.Height * scale)), 1, size);
    picture = Resample(picture, w, h, ResampleKernel::Mitchell);
  }
  return Encode(picture, "png", PathFromArgument(files[1]));
}

}  // namespace lumeno::cli
