/*
 * Merges the read table and the save table into one entry per extension and prints the result as
 * tab-separated lines or as a Markdown table. Three passes fill a sorted map, and their order
 * decides whose description an extension gets. Counting and printing wait until the map is
 * complete.
 */
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "cli/Commands.h"
#include "read/ReadTable.h"
#include "write/SaveTable.h"

namespace lumeno::cli {

namespace {

// A new map entry starts neither readable nor writable, and its empty Description tells the passes
// that no row has supplied words yet.
struct FormatState {
  bool Read = false;
  bool Write = false;
  std::string Description;
};

}  // namespace

// Every extension the program knows, from the code's own tables: the read
// table (the standard decoders included) and the save table (the standard
// encoders included).
int CmdFormats(const Args& args) {
  bool markdown = false;
  for (const std::string& a : args) {
    if (a == "--markdown") markdown = true;
    else if (a.size() > 1 && a[0] == '-') return UnknownOption(a);
    else return UsageError("formats takes no files: " + a);
  }
  std::map<std::string, FormatState> formats;
  for (const ReadRow& row : ReadTable()) {
    ForEachExtension(row.Extensions, [&](std::string_view ext) {
      FormatState& s = formats[std::string(ext)];
      s.Read = s.Read || row.Reads();
      // Only a row that reads supplies words in this pass, so a non-reading row listed earlier
      // doesn't displace a later decoder's description.
      if (s.Description.empty() && row.Reads()) s.Description = std::string(row.Description);
    });
  }
  for (const SaveRow& row : SaveTable()) {
    // A row without a Writer adds no entry, so it can't by itself make an extension known.
    if (!row.Writer) continue;
    FormatState& s = formats[std::string(row.Key)];
    s.Write = true;
    if (s.Description.empty()) s.Description = std::string(row.Description);
  }
  // Extensions that nothing reads or writes yet keep their row's words.
  for (const ReadRow& row : ReadTable())
    ForEachExtension(row.Extensions, [&](std::string_view ext) {
      // The first pass made these entries already, so this one fills blank descriptions and adds
      // no extensions.
      FormatState& s = formats[std::string(ext)];
      if (s.Description.empty()) s.Description = std::string(row.Description);
    });

  int readable = 0, writable = 0;
  for (const auto& [ext, s] : formats) {
    readable += s.Read;
    writable += s.Write;
  }
  if (markdown) {
    std::printf("| Extension | Read | Write | Format |\n|---|---|---|---|\n");
    for (const auto& [ext, s] : formats)
      std::printf("| %s | %s | %s | %s |\n", ext.c_str(), s.Read ? "yes" : "not yet",
                  s.Write ? "yes" : "", s.Description.c_str());
    std::printf("\n%d extensions readable, %d writable, %zu known.\n", readable, writable,
                formats.size());
  } else {
    for (const auto& [ext, s] : formats)
      std::printf("%s\t%s\t%s\t%s\n", ext.c_str(), s.Read ? "read" : "-", s.Write ? "write" : "-",
                  s.Description.c_str());
  }
  return ExitOk;
}

}  // namespace lumeno::cli
