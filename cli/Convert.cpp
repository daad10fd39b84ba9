// convert and thumbnail: decode through the read dispatcher, encode by the
// output's extension through the save table into a new file beside the
// output (or straight into standard output), which takes the output's place
// when it is complete.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "cli/Commands.h"
#include "cli/Enlarge.h"
#include "core/Common.h"
#include "core/MemoryBudget.h"
#include "core/Resample.h"
#include "core/DisplayConversion.h"
#include "core/FileNames.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "write/SaveImage.h"
#include "write/standard/StandardEncoders.h"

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
  if (!CanSaveExtension(OutputKey(ext))) {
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

// What the work on one picture came to, kept until it is its turn to be
// reported: a batch prints its messages and stores its files in the order
// of its inputs, whichever worker finished first.
struct Outcome {
  int Status = ExitOk;
  std::string Message;      // whole lines for stderr, printed first
  // The finished file, not yet in its place, when Status is ExitOk (none when
  // it went to standard output).
  std::unique_ptr<TSaveFile> File;
  std::string EncodeError;  // why encoding failed; printed after the output's name
};

// Decodes path ("-": standard input) into picture and the shape of its
// pixels; on failure the outcome holds the line that says why and the exit
// status for it. The decoded pixels are handed over to picture, not copied.
// With a thumbnail box the picture may come reduced for that thumbnail.
bool Decode(const std::string& path, const std::string& format, TDisplayBitmap& picture,
            Outcome& outcome, Enlargement* aspect = nullptr, const ThumbnailBox* thumbnail = nullptr,
            const TReadOptions& options = {}) {
  std::unique_ptr<TQBitmap> bmp;
  TReadReport report;
  const ResultCode code = ReadInput(path, format, bmp, thumbnail, &report, options);
  if (code != ResultOk) {
    outcome.Status = ExitReadFailedBase + code;
    outcome.Message = ReadFailureLine(path, code, report);
    return false;
  }
  if (aspect) *aspect = AspectRepetition(bmp->AspectX, bmp->AspectY);
  picture = BufferToBitmap(std::move(*bmp));
  return true;
}

// Writes the file for the target as the encoder goes (WriteOutput); a
// failure keeps its reason and leaves nothing behind.
void EncodeInto(const TDisplayBitmap& picture, const std::string& key, const EncodeOptions& options,
                const Target& to, Outcome& outcome) {
  try {
    outcome.File = WriteOutput(picture, key, options, to);
  } catch (const std::exception& e) {
    outcome.File.reset();
    outcome.Status = ExitWriteFailed;
    outcome.EncodeError = e.what();
  }
}

// Prints the outcome's messages and, when it succeeded, puts its file at
// outPath (a failed write leaves an existing file as it was); standard
// output has its bytes already. Returns the exit status.
int Deliver(Outcome& outcome, const std::string& outPath, bool syncFolder = true) {
  std::fputs(outcome.Message.c_str(), stderr);
  if (!outcome.EncodeError.empty())
    std::fprintf(stderr, "%s: %s\n", IsStandardStream(outPath) ? "lumeno-cli: standard output" : outPath.c_str(),
                 outcome.EncodeError.c_str());
  if (outcome.Status != ExitOk) return outcome.Status;
  try {
    if (outcome.File) outcome.File->PublishAs(outPath, syncFolder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", outPath.c_str(), e.what());
    outcome.File.reset();
    return ExitWriteFailed;
  }
  outcome.File.reset();
  return ExitOk;
}

// What convert does to every picture besides decoding it.
struct ConvertOptions {
  std::string Key;  // the save key of the output
  // Pictures converted to a format with colour rules get fitted colours
  // unless --colors fixed asks for the fixed ones.
  // A PNG gets a palette when that keeps every pixel (at most 256 colours:
  // GIF, 8-bit PCX, mapped BMP and Targa, the retro formats), unless
  // --truecolor asks for true colour.
  EncodeOptions Encode{.Colors = ColorChoice::Fit, .PngLevel = DefaultPngLevel, .PngIndexed = true};
  // --indexed given: a picture that needs true colour is noted on stderr.
  bool IndexedAsked = false;
  // --c64-palette: the palette C64 pictures are shown in and fitted to.
  TReadOptions Read;
  int Scale = 1;        // --scale: each pixel becomes Scale x Scale pixels
  bool Aspect = false;  // --aspect: pixels get the shape they had on their machine
};

// Decodes in and writes it, as the options say, into a new file for target.
Outcome ConvertPicture(const std::string& in, const Target& target, const std::string& format,
                       const ConvertOptions& opt) {
  Outcome outcome;
  TDisplayBitmap picture;
  Enlargement aspect;
  if (!Decode(in, format, picture, outcome, &aspect, nullptr, opt.Read)) return outcome;
  const int fx = opt.Scale * (opt.Aspect ? aspect.X : 1);
  const int fy = opt.Scale * (opt.Aspect ? aspect.Y : 1);
  if (fx > 1 || fy > 1) {
    const int64_t w = int64_t(picture.Width) * fx, h = int64_t(picture.Height) * fy;
    if (CheckPictureSize(w, h) != ResultOk) {
      outcome.Status = ExitWriteFailed;
      outcome.Message = in + ": enlarged to " + std::to_string(w) + " x " + std::to_string(h) +
                        " the picture is too large\n";
      return outcome;
    }
    picture = EnlargeWhole(picture, fx, fy);
  }
  if (opt.IndexedAsked && opt.Key == "PNG" && PictureColours(picture, 256).empty())
    outcome.Message += in + ": more than 256 colours, written as a true-colour PNG\n";
  EncodeInto(picture, opt.Key, opt.Encode, target, outcome);
  return outcome;
}

// thumbnail: a PNG that fits in size x size with the picture's aspect ratio.
// Pictures that already fit keep their size: a thumbnail is never enlarged.
Outcome ThumbnailPicture(const std::string& in, const Target& target, const std::string& format, int size,
                         const EncodeOptions& png) {
  Outcome outcome;
  TDisplayBitmap picture;
  const ThumbnailBox box{size, size, true};
  if (!Decode(in, format, picture, outcome, nullptr, &box)) return outcome;
  if (picture.Width > size || picture.Height > size) {
    const auto [w, h] = box.SizeFor(picture.Width, picture.Height);
    picture = Resample(picture, w, h, ResampleKernel::Mitchell);
  }
  EncodeInto(picture, "PNG", png, target, outcome);
  return outcome;
}

// Runs produce(i) for i = 0 .. count - 1 on up to jobs threads and hands
// each outcome to commit(i, outcome) on the calling thread, strictly in the
// order of i: the output is the same as one thread doing one picture after
// the other. A worker starts picture i only while fewer than 2 x jobs
// pictures are started and not yet committed, so at most jobs pictures are
// decoded at once and at most 2 x jobs finished files wait (on the disk,
// not yet in their place). Under a memory budget a picture's large blocks
// wait while the pictures before it hold the budget.
void RunInOrder(size_t count, int jobs, TMemoryBudget* budget, const std::function<Outcome(size_t)>& produce,
                const std::function<void(size_t, Outcome&)>& commit) {
  const auto guarded = [&](size_t i) {
    std::optional<TMemoryBudget::TWork> work;
    if (budget) work.emplace(*budget, i);
    try {
      return produce(i);
    } catch (const std::exception& e) {
      Outcome failed;
      failed.Status = ExitReadFailedBase + ResultCantOpen;
      failed.Message = std::string("lumeno-cli: ") + e.what() + "\n";
      return failed;
    }
  };
  const size_t threads = std::min<size_t>(size_t(std::max(1, jobs)), count);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) {
      Outcome o = guarded(i);
      commit(i, o);
    }
    return;
  }
  const size_t window = 2 * threads;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Outcome>> done(count);
  size_t next = 0, committed = 0;
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (;;) {
        size_t i;
        {
          std::unique_lock<std::mutex> held(lock);
          changed.wait(held, [&] { return next >= count || next < committed + window; });
          if (next >= count) return;
          i = next++;
        }
        auto outcome = std::make_unique<Outcome>(guarded(i));
        {
          std::lock_guard<std::mutex> held(lock);
          done[i] = std::move(outcome);
        }
        changed.notify_all();
      }
    });
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<Outcome> outcome;
    {
      std::unique_lock<std::mutex> held(lock);
      changed.wait(held, [&] { return done[i] != nullptr; });
      outcome = std::move(done[i]);
    }
    commit(i, *outcome);
    outcome.reset();
    {
      std::lock_guard<std::mutex> held(lock);
      committed = i + 1;
    }
    changed.notify_all();
  }
  for (std::thread& w : workers) w.join();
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
    return CanReadExtension(ext);
  }

  std::filesystem::path OutDir;
  bool AnyFile;
};

struct BatchOptions {
  std::string Dir;
  std::string Ext;     // lower case, no dot
  std::string Format;  // -f, or empty
  bool Recursive = false;
  int Jobs = 0;        // -j; 0: one per core
  bool ReplaceOwnInput = true;  // an output may take its own input's place
};

int DefaultJobs() { return UsableCores(); }
int BatchWorkers(const BatchOptions& opt) { return opt.Jobs > 0 ? opt.Jobs : DefaultJobs(); }

// Makes every input into DIR/stem.EXT through produce (which runs on the
// worker threads), reporting and storing the results in input order.
int RunBatch(const BatchOptions& opt, const Args& inputs,
             const std::function<Outcome(const std::string& in, const Target& target)>& produce) {
  namespace fs = std::filesystem;
  const std::string& ext = opt.Ext;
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
  // The inputs, by the file each one is: an output is never put in the place
  // of one of them before it has been read (or at all), whatever name it is
  // given there. A picture converted onto its own path replaces itself, as a
  // single convert does; a thumbnail never replaces its picture.
  const auto identity = [](const fs::path& p) -> std::optional<std::pair<dev_t, ino_t>> {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::pair(st.st_dev, st.st_ino);
  };
  std::vector<std::optional<std::pair<dev_t, ino_t>>> own(items.size());
  std::set<std::pair<dev_t, ino_t>> inputFiles;
  for (size_t i = 0; i < items.size(); ++i)
    if ((own[i] = identity(items[i].In))) inputFiles.insert(*own[i]);
  const auto isInput = [&](size_t i, const fs::path& out) {
    const auto id = identity(out);
    if (!id || !inputFiles.count(*id)) return false;
    return !(opt.ReplaceOwnInput && own[i] == id);
  };
  // The names this run has written. Pictures of the same name from several
  // folders (or a.png and a.gif) would all become a.EXT: a later one is
  // numbered (a-1.EXT, a-2.EXT) instead of replacing an output of this run,
  // and so is one whose name is an input's. A file that was there before
  // the run (and is no input) is replaced, so running the batch again gives
  // the same names. Names are given when the results are stored, in input
  // order, so they do not depend on which worker finished first; the file
  // is written meanwhile in the folder of its name.
  std::set<fs::path> written;
  std::set<fs::path> folders;
  size_t failed = 0;
  const auto wantedName = [&](const BatchItem& item) {
    return item.Folder / (fs::path(item.In).stem().string() + "." + ext);
  };
  // Several pictures at once share the memory the machine has: large ones
  // wait for each other rather than all being held at once.
  const int workers = BatchWorkers(opt);
  std::optional<TMemoryBudget> budget;
  if (workers > 1 && items.size() > 1)
    budget.emplace(AvailableMemory(int(std::min<size_t>(size_t(workers), items.size()))) / 4 * 3);
  RunInOrder(
      items.size(), workers, budget ? &*budget : nullptr,
      [&](size_t i) {
        Outcome outcome = produce(items[i].In, Target{(fs::path(opt.Dir) / wantedName(items[i])).string(),
                                                      !items[i].Folder.empty()});
        // Each worker puts its file's bytes on the disk itself, side by side
        // with the others; storing the results in order then only names them.
        if (outcome.File) {
          try {
            outcome.File->Sync();
          } catch (const std::exception& e) {
            outcome.File.reset();
            outcome.Status = ExitWriteFailed;
            outcome.EncodeError = e.what();
          }
        }
        return outcome;
      },
      [&](size_t i, Outcome& outcome) {
        const BatchItem& item = items[i];
        const std::string stem = fs::path(item.In).stem().string();
        const fs::path wanted = wantedName(item);
        const bool wantedIsInput = isInput(i, fs::path(opt.Dir) / wanted);
        fs::path name = wanted;
        for (int n = 1; written.count(name) || isInput(i, fs::path(opt.Dir) / name); ++n)
          name = item.Folder / (stem + "-" + std::to_string(n) + "." + ext);
        const fs::path out = fs::path(opt.Dir) / name;
        if (bar) Progress(i, items.size(), item.In);
        if (bar && (!outcome.Message.empty() || !outcome.EncodeError.empty()))
          std::fputc('\n', stderr);  // keep the message on a line of its own
        // The folders' new entries are synced once each, after the batch.
        const int s = Deliver(outcome, out.string(), false);
        if (s == ExitOk) folders.insert(out.parent_path().empty() ? fs::path(".") : out.parent_path());
        if (s != ExitOk) {
          if (bar && outcome.Status == ExitOk) std::fputc('\n', stderr);
          status = s;
          ++failed;
          return;
        }
        written.insert(name);
        if (name != wanted) {
          if (bar) std::fputc('\n', stderr);
          std::fprintf(stderr, "%s -> %s: %s %s\n", item.In.c_str(), out.c_str(), wanted.filename().c_str(),
                       wantedIsInput && !written.count(wanted) ? "is an input of this run" : "was written by this run");
        }
      });
  // Every file of the batch is in place: one sync a folder makes the new
  // names durable (a folder that cannot be synced is no failure: its files
  // are there).
  for (const fs::path& folder : folders) SyncFolder(folder.string());
  if (bar) {
    Progress(items.size(), items.size(), "");
    std::fputc('\n', stderr);
  }
  if (failed) std::fprintf(stderr, "lumeno-cli: %zu of %zu files failed\n", failed, items.size());
  if (unlisted) std::fprintf(stderr, "lumeno-cli: %d folders could not be read\n", unlisted);
  return status;
}

// Takes the value after an option; says what is missing when there is none.
bool TakeValue(const Args& a, size_t& i, const char* what, std::string& value) {
  if (i + 1 >= a.size()) {
    std::fprintf(stderr, "lumeno-cli: %s needs %s\n", a[i].c_str(), what);
    return false;
  }
  value = a[++i];
  return true;
}

// Reads a whole number in [low, high] from the value after an option; says
// what is wrong when it is not one.
// The value after option a[i], one of the names `names` lists; a name that
// is not one gives a line that says which are.
template <typename Choice>
OwnOption TakeChoice(const Args& a, size_t& i, const char* names,
                     std::optional<Choice> (*byName)(std::string_view), Choice& value) {
  const std::string& option = a[i];
  const std::optional<Choice> chosen = i + 1 < a.size() ? byName(a[i + 1]) : std::nullopt;
  if (!chosen) {
    std::fprintf(stderr, "lumeno-cli: %s takes %s%s%s\n", option.c_str(), names,
                 i + 1 < a.size() ? ", not " : "", i + 1 < a.size() ? a[i + 1].c_str() : "");
    return OwnOption::Bad;
  }
  value = *chosen;
  ++i;
  return OwnOption::Taken;
}

std::optional<C64PaletteChoice> C64PaletteByName(std::string_view name) {
  for (int c = 0; c < int(C64PaletteChoice::Count); ++c) {
    const std::string_view known = C64PaletteName(C64PaletteChoice(c));
    if (known.size() == name.size() &&
        std::equal(known.begin(), known.end(), name.begin(),
                   [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); }))
      return C64PaletteChoice(c);
  }
  return std::nullopt;
}

bool TakeNumber(const Args& a, size_t& i, long low, long high, int& value) {
  const std::string& option = a[i];
  if (i + 1 >= a.size()) {
    std::fprintf(stderr, "lumeno-cli: %s needs a number from %ld to %ld\n", option.c_str(), low, high);
    return false;
  }
  char* end = nullptr;
  const std::string& text = a[i + 1];
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0' || errno || v < low || v > high) {
    std::fprintf(stderr, "lumeno-cli: %s takes a number from %ld to %ld, not %s\n", option.c_str(), low,
                 high, text.c_str());
    return false;
  }
  value = int(v);
  ++i;
  return true;
}

// The options convert and thumbnail share: -j N and --png-level N.
OwnOption TakeSharedOption(const Args& a, size_t& i, int& jobs, int& pngLevel) {
  if (a[i] == "-j" || a[i] == "--jobs") return TakeNumber(a, i, 1, 256, jobs) ? OwnOption::Taken : OwnOption::Bad;
  if (a[i] == "--png-level") return TakeNumber(a, i, 0, 9, pngLevel) ? OwnOption::Taken : OwnOption::Bad;
  return OwnOption::No;
}

}  // namespace

// convert [-f EXT] IN OUT, convert [-f EXT] -t EXT IN -, or
// convert [-r] [-f EXT] -o DIR -t EXT FILE|FOLDER...
int CmdConvert(const Args& args) {
  BatchOptions opt;
  ConvertOptions conv;
  std::string pngChoice;  // --indexed or --truecolor, when given
  std::string type;
  Args files;
  const int split = SplitArguments(args, opt.Format, files, [&](const Args& a, size_t& i) {
    if (a[i] == "-o" || a[i] == "-t") {
      if (!TakeValue(a, i, a[i] == "-o" ? "a folder" : "a format", a[i] == "-o" ? opt.Dir : type))
        return OwnOption::Bad;
    } else if (a[i] == "-r" || a[i] == "--recursive") {
      opt.Recursive = true;
    } else if (a[i] == "--indexed" || a[i] == "--truecolor") {
      // The last of the two wins.
      conv.Encode.PngIndexed = conv.IndexedAsked = a[i] == "--indexed";
      pngChoice = a[i];
    } else if (a[i] == "--aspect") {
      conv.Aspect = true;
    } else if (a[i] == "--colors") {
      return TakeChoice(a, i, "fit or fixed", ColorChoiceFromName, conv.Encode.Colors);
    } else if (a[i] == "--dither") {
      return TakeChoice(a, i, "none, bayer2, bayer4, bayer8 or diffuse", DitherChoiceFromName,
                        conv.Encode.Dither);
    } else if (a[i] == "--c64-palette") {
      const OwnOption taken = TakeChoice(a, i, "Default, Pepto, Colodore or Frodo", C64PaletteByName,
                                         conv.Read.C64Palette);
      conv.Encode.C64Palette = conv.Read.C64Palette;
      return taken;
    } else if (a[i] == "--scale") {
      return TakeNumber(a, i, 1, 16, conv.Scale) ? OwnOption::Taken : OwnOption::Bad;
    } else {
      return TakeSharedOption(a, i, opt.Jobs, conv.Encode.PngLevel);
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
    conv.Key = OutputKey(ext);
    if (!pngChoice.empty() && conv.Key != "PNG") return UsageError(pngChoice + " writes PNG: give -t png");
    if (BatchWorkers(opt) > 1) conv.Encode.PngThreads = 1;  // the workers keep the cores busy
    return RunBatch(opt, files, [&](const std::string& in, const Target& target) {
      return ConvertPicture(in, target, opt.Format, conv);
    });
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
  conv.Key = OutputKey(ext);
  if (!pngChoice.empty() && conv.Key != "PNG") return UsageError(pngChoice + " writes PNG: " + out + " is not a PNG");
  Outcome outcome = ConvertPicture(files[0], Target{out}, opt.Format, conv);
  return Deliver(outcome, out);
}

// thumbnail [-s N] [-f EXT] IN OUT, or thumbnail [-s N] [-f EXT] -o DIR
// FILE...: a PNG that fits in N x N with the picture's aspect ratio. OUT
// ends in .png, has no extension at all (thumbnailers may hand over
// temporary names), or is "-". With -o every file gets DIR/NAME.png.
int CmdThumbnail(const Args& args) {
  int size = 256;
  BatchOptions opt;
  int pngLevel = DefaultPngLevel;
  Args files;
  const int split = SplitArguments(args, opt.Format, files, [&](const Args& a, size_t& i) {
    if (a[i] == "-o") return TakeValue(a, i, "a folder", opt.Dir) ? OwnOption::Taken : OwnOption::Bad;
    if (a[i] == "-s") return TakeNumber(a, i, 1, 4096, size) ? OwnOption::Taken : OwnOption::Bad;
    return TakeSharedOption(a, i, opt.Jobs, pngLevel);
  });
  if (split != ExitOk) return split;
  if (!opt.Dir.empty()) {
    if (files.empty()) return Usage();
    if (std::find_if(files.begin(), files.end(), IsStandardStream) != files.end())
      return UsageError("standard input cannot be part of a batch; make its thumbnail on its own");
    opt.Ext = "png";
    opt.ReplaceOwnInput = false;  // a thumbnail never takes its picture's place
    const EncodeOptions png{.PngLevel = pngLevel, .PngThreads = BatchWorkers(opt) > 1 ? 1 : 0};  // the workers keep the cores busy
    return RunBatch(opt, files, [&](const std::string& in, const Target& target) {
      return ThumbnailPicture(PathFromArgument(in), target, opt.Format, size, png);
    });
  }
  if (files.size() != 2) return Usage();
  const std::string out = PathFromArgument(files[1]);
  const std::string outExt = UpperExtension(out);
  if (!IsStandardStream(out) && !outExt.empty() && outExt != "PNG") {
    const std::string hint =
        CanSaveExtension(OutputKey(outExt)) ? " (convert writes ." + Lower(outExt) + " files)" : "";
    return UsageError("thumbnail writes PNG: " + out + " must end in .png, or be - for standard output" + hint);
  }
  // A thumbnail host (tumbler, the file managers' runners of .thumbnailer
  // entries) makes the output file itself, empty, and reads the PNG back
  // through the descriptor it keeps open: a new file renamed over that name
  // would leave the host reading its own empty one. An empty file is
  // therefore filled in place; it holds nothing to lose. A file with content
  // is replaced in one step as every other output is.
  Outcome outcome = ThumbnailPicture(PathFromArgument(files[0]), Target{out, false, true}, opt.Format, size,
                                     EncodeOptions{.PngLevel = pngLevel});
  return Deliver(outcome, out);
}

}  // namespace lumeno::cli
