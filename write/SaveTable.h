// The extension table of everything the program writes, and the writer
// contract that every row's writer has. The save dispatcher's own writers are
// rows 1 to 89 (83 on the colour writers added to the original set); the standard encoders (BMP, JPEG, PNG, GIF) are rows of the
// same table, marked Standard, so that every caller (the converter, the
// format list, the Save dialog) asks one table which extension it can write.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"

namespace lumeno {

// Raised when a picture cannot be saved: a key no writer handles, an empty
// picture, a picture a format cannot hold, or a file that cannot be written.
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The writer contract: the picture the viewer shows (read-only), a 1 x 1
// scratch buffer the writer sizes and changes freely, and an empty memory
// stream to which the writer appends one complete file from offset 0.
// Writers never fail by result; they always produce their bytes.
using WriterFn = void (*)(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);

struct SaveRow {
  int Number;                   // place among the program's own writers, 1 to 89; 0 when Standard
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

// A key usable as a template argument, so that a family with a table of
// layouts can hand out one writer function per key: WriteMono<"PBM">.
template <size_t N>
struct WriterKey {
  char Text[N]{};
  constexpr WriterKey(const char (&s)[N]) { std::copy_n(s, N, Text); }
  constexpr std::string_view View() const { return {Text, N - 1}; }
};

}  // namespace lumeno
