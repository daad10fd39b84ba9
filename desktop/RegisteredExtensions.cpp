#include "desktop/RegisteredExtensions.h"

#include <algorithm>
#include <vector>

#include "read/ReadTable.h"

namespace lumeno {

namespace {

// Extensions the registration list does not offer: names that other
// programs' files commonly carry (BIN, PAL), and second names of a row that
// the list leaves to the first (ACBM, PDD, PL7, ...).
constexpr std::string_view NotRegistered = "ACBM AGP BIN ICN PAL PDD PGX2 PL7 PL8 RLA RPF";

// The order of the registration list: punctuation before digits before
// letters, then by character.
bool ListOrder(std::string_view a, std::string_view b) {
  auto rank = [](char c) {
    if (c >= '0' && c <= '9') return 1;
    if (c >= 'A' && c <= 'Z') return 2;
    return 0;
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return rank(x) != rank(y) ? rank(x) < rank(y) : x < y;
  });
}

}  // namespace

std::span<const std::string_view> RegisteredExtensions() {
  // The table's extensions, sorted. The list has always shown BW and CUT
  // twice, each copy an item of its own; users check them by place, so the
  // doubles stay, and the extensions of rows added later follow the sorted
  // ones in the table's order instead of moving the old items.
  static const std::vector<std::string_view> list = [] {
    // The old rows first (those behind the dispatcher's list among them), so
    // that an extension an added row shares with one of them (SCR) keeps its
    // old place.
    std::vector<std::string_view> all, added;
    for (const bool addedRows : {false, true})
      for (const ReadRow& row : ReadTable()) {
        if ((row.Number >= FirstAddedRow) != addedRows) continue;
        std::vector<std::string_view>& into = addedRows ? added : all;
        ForEachExtension(row.Extensions, [&](std::string_view e) {
          if (!ExtensionListHas(NotRegistered, e) && std::find(all.begin(), all.end(), e) == all.end() &&
              std::find(added.begin(), added.end(), e) == added.end())
            into.push_back(e);
        });
      }
    all.push_back("BW");
    all.push_back("CUT");
    std::stable_sort(all.begin(), all.end(), ListOrder);
    all.insert(all.end(), added.begin(), added.end());
    return all;
  }();
  return list;
}

}  // namespace lumeno
