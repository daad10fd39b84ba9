#include <cstdio>

#include "cli/Commands.h"

namespace lumeno::cli {

// Writing pictures arrives with the encoders.
int CmdConvert(const Args&) {
  std::fputs("lumeno-cli: convert is not available yet\n", stderr);
  return ExitWriteFailed;
}

int CmdThumbnail(const Args&) {
  std::fputs("lumeno-cli: thumbnail is not available yet\n", stderr);
  return ExitWriteFailed;
}

}  // namespace lumeno::cli
