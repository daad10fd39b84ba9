// lumeno-cli: the converter, and the way scripts, tests and file managers use
// the formats without the viewer.
#include <cstdio>
#include <exception>

#include "cli/Commands.h"

using namespace lumeno::cli;

int lumeno::cli::Usage() {
  std::fputs(
      "usage: lumeno-cli info FILE...\n"
      "       lumeno-cli convert IN OUT\n"
      "       lumeno-cli convert -o DIR -t EXT FILE...\n"
      "       lumeno-cli thumbnail [-s N] IN OUT.png\n"
      "       lumeno-cli formats [--markdown]\n",
      stderr);
  return ExitUsage;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  const Args args(argv + 2, argv + argc);
  try {
    if (command == "info") return CmdInfo(args);
    if (command == "formats") return CmdFormats(args);
    if (command == "convert") return CmdConvert(args);
    if (command == "thumbnail") return CmdThumbnail(args);
    if (command == "-h" || command == "--help" || command == "help") {
      Usage();
      return ExitOk;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumeno-cli: %s\n", e.what());
    return ExitReadFailedBase + 2;
  }
  return Usage();
}
