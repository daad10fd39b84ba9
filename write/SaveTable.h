// The extension table of everything the program writes; every row's writer
// keeps the writer contract (write/WriterContract.h). The save dispatcher's own writers are
// rows 1 to 88 (83 on the colour writers added to the original set); the standard encoders (BMP, JPEG, PNG, GIF) are rows of the
// same table, marked Standard, so that every caller (the converter, the
// format list, the Save dialog) asks one table which extension it can write.
#pragma once

#include <span>
#include <string_view>

#include "write/WriterContract.h"

namespace lumeno {

struct SaveRow {
  int Number;                   // place among the program's own writers, 1 to 88; 0 when Standard
  std::string_view Key;         // upper case, no dot ("PNM", "VOLLABEL", "565")
  WriterFn Writer;              // nullptr: no writer yet, the key is refused
  std::string_view Description; // the file-type text ("KOA - Koala Painter"); empty
                                // when the Save dialog lists no entry for the key
  bool Standard = false;        // written by a standard encoder, not by the program's own writers
  // The file-type text of a writer added to the original set of types
  // ("PI1 - Degas low resolution"). The Save dialog lists these after the
  // original types, marked as additions; their Description is empty so that
  // the dialog's original list stays as it is.
  std::string_view Addition = {};
};

// Every row: the standard encoders first, then the program's own writers in
// the order the dispatcher tests their keys. The keys are distinct.
std::span<const SaveRow> SaveTable();

// The row whose key equals the key exactly (case-sensitive), or nullptr.
const SaveRow* FindSaveRow(std::string_view key);

}  // namespace lumeno
