// convert and thumbnail: decode through the read dispatcher, encode by the
// output's extension through the save table, and store the finished file in
// one piece.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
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
#include "read/ReadTable.h"
#include "write/SaveImage.h"

namespace lumeno::cli {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Checks the output extension (no dot); 0, or ExitUsage after saying why.
// what names the output as the user gave it.
int CheckOutputType(const std::string& ext, const std::string& what) {
  if (ext.empty()) {
    std::fprintf(stderr, "lumeno-cli: no output format: %s has no extension\n", what.c_str());
    return ExitUsage;
  }
  if (!CanWriteKey(OutputKey(ext))) {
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
  const std::string host = rest.substr(0, start);
  if (!host.empty() && host != "localhost") return arg;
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

// Decodes path ("-": standard input); on failure prints the viewer's
// message (after the path when withPath is set) and returns the exit status
// for it. The decoded pixels are handed over to picture, not copied. With a
// thumbnail box the picture may come reduced for that thumbnail.
int Decode(const std::string& path, const std::string& format, TDisplayBitmap& picture,
           bool withPath = false, const ThumbnailBox* thumbnail = nullptr) {
  std::unique_ptr<TQBitmap> bmp;
  if (const int failed = ReadOrReport(path, format, bmp, withPath, thumbnail); failed != ExitOk)
    return failed;
  picture = BufferToBitmap(std::move(*bmp));
  return ExitOk;
}

// Encodes the whole file in memory, then stores it in one piece: a failed
// write leaves an existing file as it was. "-" is standard output.
int Encode(const TDisplayBitmap& picture, const std::string& key, const std::string& outPath) {
  try {
    const ByteArr bytes = EncodeForKey(key, picture);
    if (IsStandardStream(outPath)) {
      if (!WriteStandardOutput(bytes)) {
        std::fprintf(stderr, "lumeno-cli: standard output: %s\n", std::strerror(errno));
        return ExitWriteFailed;
      }
    } else {
      WriteFileSafely(outPath, bytes);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", outPath.c_str(), e.what());
    return ExitWriteFailed;
  }
  return ExitOk;
}

int ConvertOne(const std::string& in, const std::string& format, const std::string& out,
               const std::string& key, bool withPath = false) {
  TDisplayBitmap picture;
  const int status = Decode(in, format, picture, withPath);
  if (status != ExitOk) return status;
  return Encode(picture, key, out);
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

// One picture of a batch: the input, and the folder of its output relative
// to the output folder (empty for a file named on the command line).
struct BatchItem {
  std::string In;
  std::filesystem::path Folder;
};

// The files of a folder and of its subfolders, each folder's entries in name
// order, with their place below the folder. A file is taken when some row of
// the read table names its extension, or every file when the format is given
// by -f; anything else (notes, thumbnails of other programs) is no picture
// and left out. Symbolic links to folders are not followed, so a link cycle
// cannot make the walk endless, and the output folder itself is not entered
// when it lies inside. A folder that cannot be listed is reported; the
// returned count says how many.
class FolderWalk {
 public:
  FolderWalk(const std::filesystem::path& outDir, bool anyFile) : OutDir(outDir), AnyFile(anyFile) {}

  int Walk(const std::filesystem::path& folder, const std::filesystem::path& below,
           std::vector<BatchItem>& items) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(*it);
    if (ec) {
      std::fprintf(stderr, "lumeno-cli: cannot read the folder %s: %s\n", folder.c_str(),
                   ec.message().c_str());
      return 1;
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    int failed = 0;
    for (const fs::directory_entry& e : entries) {
      const fs::file_status own = e.symlink_status(ec);
      if (fs::is_directory(own)) {
        if (!fs::equivalent(e.path(), OutDir, ec))
          failed += Walk(e.path(), below / e.path().filename(), items);
      } else if (fs::is_symlink(own) && fs::is_directory(e.status(ec))) {
        continue;
      } else if (AnyFile || IsPictureName(e.path().filename().string())) {
        items.push_back({e.path().string(), below});
      }
    }
    return failed;
  }

 private:
  static bool IsPictureName(const std::string& name) {
    const std::string ext = UpperExtension(name);
    return !ext.empty() && (FindReadRow(ext) || FindStandardDecoder(ext));
  }

  std::filesystem::path OutDir;
  bool AnyFile;
};

struct BatchOptions {
  std::string Dir;
  std::string Ext;     // lower case, no dot
  std::string Format;  // -f, or empty
  bool Recursive = false;
};

int ConvertBatch(const BatchOptions& opt, const Args& inputs) {
  namespace fs = std::filesystem;
  const std::string& ext = opt.Ext;
  const std::string key = OutputKey(ext);
  std::error_code ec;
  fs::create_directories(opt.Dir, ec);
  if (!fs::is_directory(opt.Dir)) {
    std::fprintf(stderr, "lumeno-cli: %s is not a folder\n", opt.Dir.c_str());
    return ExitWriteFailed;
  }

  // With -r a folder stands for the pictures in it and below it, which keep
  // their place below the output folder; a file stands for itself.
  std::vector<BatchItem> items;
  int unlisted = 0;
  int status = ExitOk;
  FolderWalk walk(opt.Dir, !opt.Format.empty());
  for (const std::string& in : inputs) {
    if (opt.Recursive && fs::is_directory(in)) {
      if (const int bad = walk.Walk(in, "", items)) {
        unlisted += bad;
        status = ExitReadFailedBase + ResultCantOpen;
      }
    } else {
      items.push_back({in, ""});
    }
  }

  const bool bar = ::isatty(STDERR_FILENO) != 0;
  // The names this run has written. Pictures of the same name from several
  // folders (or a.png and a.gif) would all become a.EXT: a later one is
  // numbered (a-1.EXT, a-2.EXT) instead of replacing an output of this run.
  // A file that was there before the run is replaced, so running the batch
  // again gives the same names.
  std::set<fs::path> written;
  size_t failed = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const BatchItem& item = items[i];
    const std::string stem = fs::path(item.In).stem().string();
    const fs::path wanted = item.Folder / (stem + "." + ext);
    fs::path name = wanted;
    for (int n = 1; written.count(name); ++n)
      name = item.Folder / (stem + "-" + std::to_string(n) + "." + ext);
    const fs::path out = fs::path(opt.Dir) / name;
    if (bar) Progress(i, items.size(), item.In);
    if (!item.Folder.empty()) fs::create_directories(out.parent_path(), ec);
    // A batch names the whole path: files of one name in several folders
    // are told apart.
    const int s = ConvertOne(item.In, opt.Format, out.string(), key, true);
    if (s != ExitOk) {
      if (bar) std::fputc('\n', stderr);  // keep the message on a line of its own
      status = s;
      ++failed;
      continue;
    }
    written.insert(name);
    if (name != wanted) {
      if (bar) std::fputc('\n', stderr);
      std::fprintf(stderr, "%s -> %s: %s was written by this run\n", item.In.c_str(), out.c_str(),
                   wanted.filename().c_str());
    }
  }
  if (bar) {
    Progress(items.size(), items.size(), "");
    std::fputc('\n', stderr);
  }
  if (failed) std::fprintf(stderr, "lumeno-cli: %zu of %zu files failed\n", failed, items.size());
  if (unlisted) std::fprintf(stderr, "lumeno-cli: %d folders could not be read\n", unlisted);
  return status;
}

}  // namespace

// convert [-f EXT] IN OUT, convert [-f EXT] -t EXT IN -, or
// convert [-r] [-f EXT] -o DIR -t EXT FILE|FOLDER...
int CmdConvert(const Args& args) {
  BatchOptions opt;
  std::string type;
  Args files;
  const int split = SplitArguments(args, opt.Format, files, [&](const Args& a, size_t& i) {
    if ((a[i] == "-o" || a[i] == "-t") && i + 1 < a.size()) {
      (a[i] == "-o" ? opt.Dir : type) = a[i + 1];
      ++i;
    } else if (a[i] == "-r" || a[i] == "--recursive") {
      opt.Recursive = true;
    } else {
      return OwnOption::No;
    }
    return OwnOption::Taken;
  });
  if (split != ExitOk) return split;
  std::string ext = Lower(type);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);

  if (!opt.Dir.empty()) {
    if (type.empty() || files.empty()) return Usage();
    if (std::find_if(files.begin(), files.end(), IsStandardStream) != files.end())
      return UsageError("standard input cannot be part of a batch; convert it on its own");
    if (const int bad = CheckOutputType(ext, "-t " + type); bad != ExitOk) return bad;
    opt.Ext = ext;
    return ConvertBatch(opt, files);
  }
  if (opt.Recursive) return UsageError("-r converts folders into -o DIR; give -o DIR and -t EXT");
  if (files.size() != 2) return Usage();
  const std::string& out = files[1];
  if (IsStandardStream(out)) {
    if (type.empty()) return UsageError("standard output needs -t EXT, the format to write");
  } else {
    if (!type.empty()) return UsageError("-t is for -o DIR or standard output; " + out + "'s extension names its format");
    ext = Lower(UpperExtension(out));
  }
  // Nothing is read before the output's format is known.
  if (const int bad = CheckOutputType(ext, type.empty() ? out : "-t " + type); bad != ExitOk) return bad;
  return ConvertOne(files[0], opt.Format, out, OutputKey(ext));
}

// thumbnail [-s N] [-f EXT] IN OUT: a PNG that fits in N x N with the
// picture's aspect ratio. Pictures that already fit keep their size: a
// thumbnail is never enlarged. OUT ends in .png, has no extension at all
// (thumbnailers may hand over temporary names), or is "-".
int CmdThumbnail(const Args& args) {
  int size = 256;
  std::string format;
  Args files;
  const int split = SplitArguments(args, format, files, [&](const Args& a, size_t& i) {
    if (a[i] != "-s" || i + 1 >= a.size()) return OwnOption::No;
    char* end = nullptr;
    const long v = std::strtol(a[i + 1].c_str(), &end, 10);
    if (!end || *end != '\0' || v < 1 || v > 4096) return OwnOption::Bad;
    size = int(v);
    ++i;
    return OwnOption::Taken;
  });
  if (split != ExitOk) return split;
  if (files.size() != 2) return Usage();
  const std::string out = PathFromArgument(files[1]);
  const std::string outExt = UpperExtension(out);
  if (!IsStandardStream(out) && !outExt.empty() && outExt != "PNG") {
    const std::string hint =
        CanWriteKey(OutputKey(outExt)) ? " (convert writes ." + Lower(outExt) + " files)" : "";
    return UsageError("thumbnail writes PNG: " + out + " must end in .png, or be - for standard output" + hint);
  }
  TDisplayBitmap picture;
  const ThumbnailBox box{size, size, true};
  const int status = Decode(PathFromArgument(files[0]), format, picture, false, &box);
  if (status != ExitOk) return status;
  if (picture.Width > size || picture.Height > size) {
    const double scale = std::min(double(size) / picture.Width, double(size) / picture.Height);
    const int w = std::clamp(int(std::lround(picture.Width * scale)), 1, size);
    const int h = std::clamp(int(std::lround(picture.Height * scale)), 1, size);
    picture = Resample(picture, w, h, ResampleKernel::Mitchell);
  }
  return Encode(picture, "PNG", out);
}

}  // namespace lumeno::cli
