#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "read/ReadImage.h"

namespace lumeno::cli {

int ReadOrReport(const std::string& path, std::unique_ptr<TQBitmap>& bmp) {
  const ResultCode code = ReadImageFile(path, "", bmp);
  if (code != ResultOk) {
    std::fprintf(stderr, "%s\n", ResultMessage(code, path).c_str());
    return ExitReadFailedBase + code;
  }
  return ExitOk;
}

// FILE<TAB>WIDTHxHEIGHT<TAB>EXT per readable file; the message of a failed
// file goes to stderr and the status is that of the last failure.
int CmdInfo(const Args& args) {
  if (args.empty()) return Usage();
  int status = ExitOk;
  for (const std::string& path : args) {
    std::unique_ptr<TQBitmap> bmp;
    if (const int failed = ReadOrReport(path, bmp); failed != ExitOk) {
      status = failed;
      continue;
    }
    std::printf("%s\t%dx%d\t%s\n", path.c_str(), bmp->Width, bmp->Height,
                UpperExtension(path).c_str());
  }
  return status;
}

}  // namespace lumeno::cli
