// lumeno-cli: the converter, and the way scripts, tests and file managers use
// the formats without the viewer.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/Commands.h"

#ifndef LUMENO_VERSION
// Used only when the build doesn't define the version itself, so that --version still has a string
// to print.
#define LUMENO_VERSION "unknown"
#endif

using namespace lumeno::cli;

// The README's command-line section shows this text as it is; a test keeps
// the two the same.
void lumeno::cli::PrintUsage(std::FILE* to) {
  // The caller picks the stream: stdout when help was asked for, stderr after a usage mistake. The
  // exit codes listed at the end are a promise to scripts, so a change to the Exit constants or
  // result codes has to be made here too.
  std::fputs(
      "usage: lumeno-cli info [--json] [-f EXT] FILE...\n"
      "       lumeno-cli convert [OPTIONS] [-f EXT] IN OUT\n"
      "       lumeno-cli convert [OPTIONS] [-f EXT] -t EXT IN -\n"
      "       lumeno-cli convert [OPTIONS] [-r] [-j N] [-f EXT] -o DIR -t EXT\n"
      "                          FILE|FOLDER...\n"
      "       lumeno-cli thumbnail [-s N] [--png-level N] [-f EXT] IN OUT.png\n"
      "       lumeno-cli thumbnail [-s N] [--png-level N] [-j N] [-f EXT] -o DIR\n"
      "                            FILE...\n"
      "       lumeno-cli formats [--markdown]\n"
      "       lumeno-cli identify [--json] [-f EXT] FILE...\n"
      "       lumeno-cli --help | --version\n"
      "\n"
      "info       FILE<TAB>WIDTHxHEIGHT<TAB>EXT per readable file\n"
      "convert    decode IN, save OUT by OUT's extension\n"
      "thumbnail  a PNG that fits in N x N (default 256), never enlarged\n"
      "formats    the readable and writable extensions\n"
      "identify   the formats that could read each file, best first, with\n"
      "           their reasons and whether each decodes it\n"
      "\n"
      "--json     one JSON object per file (path, width, height, format, code,\n"
      "           message), failed files included\n"
      "-f EXT     the input's format, for standard input or a file whose\n"
      "           extension is not its format (also --format EXT)\n"
      "-          as IN: standard input; as OUT: standard output\n"
      "-t EXT     the format written into DIR or to standard output\n"
      "-o DIR     convert many files into DIR (thumbnail: DIR/NAME.png), progress\n"
      "           on a terminal; a name this run has written already, or\n"
      "           one of its inputs, is numbered: a-1.png, a-2.png\n"
      "-j N       pictures worked on at once with -o (default: one per core);\n"
      "           messages and names are those of one after the other\n"
      "-r         FOLDERs with their subfolders: every file of a known\n"
      "           extension, kept at its place below DIR; files that fail are\n"
      "           reported and skipped\n"
      ".ppm .pgm  the binary colour and gray anymaps (P6 and P5 of netpbm)\n"
      "\n"
      "OPTIONS of convert:\n"
      "--png-level N  deflate level of PNG output, 0 (fastest) to 9 (smallest);\n"
      "           default 6 (the viewer saves at 9)\n"
      "--indexed  PNG with a palette (and its transparency) when the picture\n"
      "           has at most 256 colours, as without this option; else true\n"
      "           colour, with a note\n"
      "--truecolor  PNG in true colour (RGB, or RGBA with transparency) even\n"
      "           for a picture of at most 256 colours\n"
      "--scale N  each pixel becomes an N x N block (1 to 16), any output format\n"
      "--aspect   pixels that were not square on their machine are repeated\n"
      "           to their shape (1:2 doubles every row)\n"
      "--colors fit|fixed  formats with a machine's colour rules (C64 multicolour\n"
      "           and hires): fit (default) chooses the colours of every cell\n"
      "           that render the picture best; fixed writes one set of colours\n"
      "--dither none|bayer2|bayer4|bayer8|diffuse  how fitted pixels take their\n"
      "           cell's colours (default none)\n"
      "--c64-palette Default|Pepto|Colodore|Frodo  the palette C64 pictures are\n"
      "           shown in and fitted to\n"
      "\n"
      "Exit status: 0 success; 2 bad usage; 10 + the result code when reading\n"
      "fails (12 can't be opened, 30 file too big, 31 empty, 32 does not exist;\n"
      "a batch gives that of its last failure); 3 when writing fails.\n",
      to);
}

// The text goes to stderr so that a picture or listing piped from stdout isn't mixed with it.
// Returning the status lets a command end with "return Usage()".
int lumeno::cli::Usage() {
  PrintUsage(stderr);
  return ExitUsage;
}

// Prints one line instead of the whole usage text, so the reason isn't lost in it, and returns the
// same status as Usage.
int lumeno::cli::UsageError(const std::string& what) {
  std::fprintf(stderr, "lumeno-cli: %s\n", what.c_str());
  return ExitUsage;
}

int lumeno::cli::UnknownOption(const std::string& word) {
  return UsageError("unknown option " + word + " (lumeno-cli --help lists the options)");
}

namespace {

// Text written to stdout that never arrived (a full disk, a closed pipe) is
// a failed write, not a success.
int Finish(int status) {
  // The flush pushes out what is still buffered. The ferror test is needed as well, because a
  // write that failed earlier leaves the stream's error flag set even when the last flush has
  // nothing left to send. Commands that flush after each file ignore that result and rely on this
  // check.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "lumeno-cli: standard output: write error\n");
    // A command's own failure takes precedence over the write error: a status of 32 for a missing
    // input stays 32, and only a success turns into ExitWriteFailed.
    return status == ExitOk ? ExitWriteFailed : status;
  }
  return status;
}

// Help and version are answered before any command is dispatched, so they work whatever the other
// arguments are. Each path returns a status rather than exiting, which leaves the final check of
// stdout to Finish.
int Run(int argc, char** argv) {
  // This has to come first: argv[1] and the range from argv + 2 are valid only with at least two
  // entries. With exactly two, args is simply empty.
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  const Args args(argv + 2, argv + argc);
  // --help anywhere before "--" (lumeno-cli convert --help) asks for the
  // usage, not for a file of that name.
  const auto options = std::find(args.begin(), args.end(), std::string("--"));
  // The bare word "help" counts only as the command, since after a command it may be a file name.
  // The search stops at "--", so "info -- -h" reads a file called -h, while "info -h" prints the
  // usage.
  const bool help = command == "-h" || command == "--help" || command == "help" ||
                    std::any_of(args.begin(), options, [](const std::string& a) { return a == "-h" || a == "--help"; });
  if (help) {
    PrintUsage(stdout);
    return ExitOk;
  }
  if (command == "--version") {
    std::printf("lumeno-cli (Lumeno Desktop) %s\n", LUMENO_VERSION);
    return ExitOk;
  }
  // Last stop for exceptions that a command lets through, including std::bad_alloc, so they end in
  // a message and a status instead of terminating the program.
  try {
    if (command == "info") return CmdInfo(args);
    if (command == "formats") return CmdFormats(args);
    if (command == "convert") return CmdConvert(args);
    if (command == "thumbnail") return CmdThumbnail(args);
    if (command == "identify") return CmdIdentify(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumeno-cli: %s\n", e.what());
    // With the base of 10 given in the usage text this is 12, the status listed there for a file
    // that can't be opened.
    return ExitReadFailedBase + 2;
  }
  // Reached only when no command matched. A word such as "--foo" is reported as an option and
  // "foo" as a command; a lone "-" also counts as a command because of the length test.
  if (command.size() > 1 && command[0] == '-') return UnknownOption(command);
  return UsageError("unknown command " + command + " (lumeno-cli --help lists the commands)");
}

}  // namespace

// Wrapping Run in Finish covers all its return paths, so even --help and --version report a
// failure when their text can't be written.
int main(int argc, char** argv) { return Finish(Run(argc, argv)); }
