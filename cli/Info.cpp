#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "read/ReadImage.h"

namespace lumeno::cli {

// FILE<TAB>WIDTHxHEIGHT<TAB>EXT per readable file; the message of a failed
// file goes to stderr and the status is that of the last failure.
int CmdInfo(const Args& args) {
  if (args.empty()) return Usage();
  int status = ExitOk;
  for (const std::string& path : args) {
    std::unique_ptr<TQBitmap> bmp;
    ResultCode code;
    try {
      code = ReadImageFile(path, "", bmp);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
      status = ExitReadFailedBase + ResultCantOpen;
      continue;
    }
    if (code != ResultOk) {
      std::fprintf(stderr, "%s\n", ResultMessage(code, path).c_str());
      status = ExitReadFailedBase + code;
      continue;
    }
    std::printf("%s\t%dx%d\t%s\n", path.c_str(), bmp->Width, bmp->Height,
                UpperExtension(path).c_str());
  }
  return status;
}

}  // namespace lumeno::cli
