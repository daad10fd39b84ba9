// The extension table of the read dispatcher: rows tested in order, the first
// row holding the extension wins.
#pragma once

#include <span>
#include <string_view>

#include "read/ReadImage.h"

namespace lumeno {

struct ReadRow {
  int Number;
  // Upper-case extensions without dots, separated by single spaces.
  std::string_view Extensions;
  ReaderFn Reader;
  // What the row reads, for the format list ("Koala Painter (C64)").
  std::string_view Description;
};

std::span<const ReadRow> ReadTable();

// The first row holding the upper-cased extension, or nullptr.
const ReadRow* FindReadRow(std::string_view upperExtension);

// True when the space-separated list holds the extension exactly.
bool ExtensionListHas(std::string_view list, std::string_view upperExtension);

}  // namespace lumeno
