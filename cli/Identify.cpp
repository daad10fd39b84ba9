// lumeno-cli identify: for each file, the formats that could read it, best
// first, each with its reason and whether it decodes the file.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "core/FileNames.h"
#include "read/ReadCandidates.h"

namespace lumeno::cli {

namespace {

// The code of a file that cannot be looked at at all, or 0.
ResultCode CheckFile(const std::string& path) {
  const int64_t size = FileSizeOf(path);
  if (size < 0) return ResultMissing;
  if (size < 1) return ResultEmpty;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ResultCantOpen;
  return ResultOk;
}

struct Tried {
  TReadCandidate Candidate;
  ResultCode Code;
  int Width = 0, Height = 0;
  std::string Message;
};

}  // namespace

// Per file, the candidates of ListReadCandidates, each decoded on its own:
//   FILE (SIZE bytes)
//     1. KOA  Koala Painter (C64): extension; decodes, 320 x 200
//     2. CWG  Create with Garfield (C64): exact size 10007; does not decode (...)
// "(not tried by an open)" marks candidates only identify and "Try another
// format" use. With --json one object per file and line:
//   {"path": ..., "size": N, "code": 0, "candidates": [{"format": "KOA",
//    "name": ..., "reason": "extension", "why": ..., "automatic": true,
//    "decodes": true, "width": 320, "height": 200, "code": 0}, ...]}
// The status is that of the last file none of whose candidates decodes.
int CmdIdentify(const Args& args) {
  bool json = false;
  std::string format;
  Args files;
  const int split = SplitArguments(args, format, files, [&](const Args& a, size_t& i) {
    if (a[i] != "--json") return OwnOption::No;
    json = true;
    return OwnOption::Taken;
  });
  if (split != ExitOk) return split;
  if (files.empty()) return Usage();
  int status = ExitOk;
  for (const std::string& path : files) {
    if (IsStandardStream(path)) return UsageError("identify reads files, not standard input");
    ResultCode code = CheckFile(path);
    int64_t size = 0;
    std::vector<Tried> tried;
    if (code == ResultOk) {
      try {
        TQFile f = TQFile::OpenWindowed(path);
        size = f.Size();
        for (const TReadCandidate& c : ListReadCandidates(path, format, f)) tried.push_back({c, ResultOk});
      } catch (const StreamError&) {
        code = ResultCantOpen;
      }
    }
    bool any = false;
    for (Tried& t : tried) {
      std::unique_ptr<TQBitmap> bmp;
      TReadReport report;
      t.Code = ReadImageFileAs(path, format, t.Candidate, bmp, {}, &report);
      if (t.Code == ResultOk) {
        t.Width = bmp->Width, t.Height = bmp->Height;
        any = true;
      } else {
        t.Message = ResultMessage(t.Code, path, report);
      }
    }
    if (code == ResultOk && !any) code = tried.empty() ? ResultUnsupported : ResultCantOpen;
    if (code != ResultOk) status = ExitReadFailedBase + code;

    if (json) {
      std::string list;
      for (const Tried& t : tried) {
        if (!list.empty()) list += ", ";
        const TReadCandidate& c = t.Candidate;
        list += "{\"format\": " + JsonString(std::string(c.Extension())) +
                ", \"name\": " + JsonString(std::string(c.Name())) +
                ", \"reason\": " + JsonString(std::string(ReasonName(c.Reason))) +
                ", \"why\": " + JsonString(c.Why()) +
                ", \"automatic\": " + (c.Automatic ? "true" : "false") +
                ", \"decodes\": " + (t.Code == ResultOk ? "true" : "false") +
                ", \"width\": " + (t.Code == ResultOk ? std::to_string(t.Width) : "null") +
                ", \"height\": " + (t.Code == ResultOk ? std::to_string(t.Height) : "null") +
                ", \"code\": " + std::to_string(int(t.Code)) + "}";
      }
      std::printf("{\"path\": %s, \"size\": %lld, \"code\": %d, \"message\": %s, \"candidates\": [%s]}\n",
                  JsonString(path).c_str(), static_cast<long long>(size), int(code),
                  JsonString(code == ResultOk ? "" : ResultMessage(code, path)).c_str(), list.c_str());
      std::fflush(stdout);
      continue;
    }
    if (code == ResultMissing || code == ResultEmpty || tried.empty()) {
      std::fprintf(stderr, "%s\n", ReadFailureLine(path, code).c_str());
      continue;
    }
    std::printf("%s (%lld bytes)\n", path.c_str(), static_cast<long long>(size));
    int n = 0;
    for (const Tried& t : tried) {
      const TReadCandidate& c = t.Candidate;
      const std::string result = t.Code == ResultOk
                                     ? "decodes, " + std::to_string(t.Width) + " x " + std::to_string(t.Height)
                                     : "does not decode (" + t.Message + ")";
      std::printf("  %d. %s  %s: %s; %s%s\n", ++n, std::string(c.Extension()).c_str(),
                  std::string(c.Name()).c_str(), c.Why().c_str(), result.c_str(),
                  c.Automatic ? "" : " (not tried by an open)");
    }
    std::fflush(stdout);
  }
  return status;
}

}  // namespace lumeno::cli
