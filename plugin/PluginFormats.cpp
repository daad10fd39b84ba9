/*
 * Walks the read table row by row and gathers its extensions into one list, filtered, lower-cased
 * and freed of repeats.
 */
#include "plugin/PluginFormats.h"

#include <algorithm>

#include "core/FileNames.h"
#include "read/ReadTable.h"

namespace lumeno {

std::vector<std::string> PluginExtensions() {
  std::vector<std::string> list;
  for (const ReadRow& row : ReadTable())
    ForEachExtension(row.Extensions, [&](std::string_view ext) {
      if (!CanReadExtension(ext)) return;
      std::string lower(ext);
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
      // An extension found in two rows keeps the place of the first.
      if (std::find(list.begin(), list.end(), lower) == list.end()) list.push_back(lower);
    });
  return list;
}

}  // namespace lumeno
