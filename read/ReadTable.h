// The extension table of the read dispatcher: the one place that says which
// extension goes where. Rows are tested in order, the first row holding the
// extension wins. A row names the program's own reader, the standard decoder
// the fall-back hands the file to, or both.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "read/ReadImage.h"

namespace lumeno {

struct ReadRow {
  // The row's place in the dispatcher's list; 0 for the rows behind it that
  // only the standard fall-back reaches (PNG, TIFF, JPEG, ...).
  int Number;
  // Upper-case extensions without dots, separated by single spaces.
  std::string_view Extensions;
  // The program's own reader: ReadNotYetSupported while its family is not
  // built, nullptr where a standard decoder is the only reader.
  ReaderFn Reader;
  // What the row reads, for the format list ("Koala Painter (C64)").
  std::string_view Description;
  // The standard decoder that the fall-back uses for these extensions, when
  // the row's own reader fails or there is none.
  ReaderFn Standard = nullptr;
  // The row's own reader takes files up to MaxStandardFileSize, as the
  // standard decoders do: formats that this program saves at any size.
  bool LargeFiles = false;

  bool HasOwnReader() const { return Reader && Reader != ReadNotYetSupported; }
  bool Reads() const { return HasOwnReader() || Standard; }
};

std::span<const ReadRow> ReadTable();

// The first row added after the original 198: the registration list keeps
// its first items in their places and shows these rows' extensions after
// them.
constexpr int FirstAddedRow = 199;

// The first row holding the upper-cased extension, or nullptr.
const ReadRow* FindReadRow(std::string_view upperExtension);

// The standard decoder for an upper-cased extension, or nullptr: the first
// row holding the extension that names one.
ReaderFn FindStandardDecoder(std::string_view upperExtension);

// The largest file read for an upper-cased extension: MaxStandardFileSize
// where a standard decoder or a reader of large files takes it, else
// MaxFileSize.
int64_t MaxFileSizeFor(std::string_view upperExtension);

// True when the space-separated list holds the extension exactly.
bool ExtensionListHas(std::string_view list, std::string_view upperExtension);

// Calls fn for each extension of a space-separated list.
template <typename Fn>
void ForEachExtension(std::string_view list, Fn&& fn) {
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(' ', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) fn(list.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace lumeno
