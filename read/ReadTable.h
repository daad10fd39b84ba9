// The extension table of the read dispatcher: the one place that says which
// extension goes where. Rows are tested in order, the first row holding the
// extension wins. A row names the program's own reader, the standard decoder
// the fall-back hands the file to, or both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "read/ReadImage.h"

namespace lumeno {

// One optional column of a row, known by its type, so that a row names only
// the columns it has, in any order: a standard decoder (a ReaderFn), the
// large-files flag (a bool), a signature test (a SniffFn), the sizes of a
// format known by its size (a SizeFitFn), the variants of a shared
// extension (a VariantsFn).
struct ReadColumn {
  constexpr ReadColumn() = default;
  constexpr ReadColumn(std::nullptr_t) {}  // no standard decoder
  constexpr ReadColumn(ReaderFn standard) : Standard(standard) {}
  constexpr ReadColumn(bool largeFiles) : LargeFiles(largeFiles) {}
  constexpr ReadColumn(SniffFn sniff) : Sniff(sniff) {}
  constexpr ReadColumn(SizeFitFn sizes) : Sizes(sizes) {}
  constexpr ReadColumn(VariantsFn variants) : Variants(variants) {}

  ReaderFn Standard = nullptr;
  bool LargeFiles = false;
  SniffFn Sniff = nullptr;
  SizeFitFn Sizes = nullptr;
  VariantsFn Variants = nullptr;
};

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
  // The format's signature test, or nullptr for a format without one. A file
  // under a wrong extension, or none, is offered to the rows whose test
  // accepts its first bytes.
  SniffFn Sniff = nullptr;
  // For a format known by its size alone (no signature, no header to
  // check): how a file's size fits it, from the family's own layout table.
  SizeFitFn Sizes = nullptr;
  // The layouts of a shared extension, in the order the reader tries them.
  VariantsFn Variants = nullptr;

  // {number, extensions, reader, description, then any of the optional
  // columns: standard decoder, LargeFiles, signature test, sizes, variants}.
  constexpr ReadRow(int number, std::string_view extensions, ReaderFn reader, std::string_view description,
                    ReadColumn a = {}, ReadColumn b = {}, ReadColumn c = {}, ReadColumn d = {})
      : Number(number), Extensions(extensions), Reader(reader), Description(description) {
    for (const ReadColumn& column : {a, b, c, d}) {
      if (column.Standard) Standard = column.Standard;
      if (column.LargeFiles) LargeFiles = true;
      if (column.Sniff) Sniff = column.Sniff;
      if (column.Sizes) Sizes = column.Sizes;
      if (column.Variants) Variants = column.Variants;
    }
  }

  bool HasOwnReader() const { return Reader && Reader != ReadNotYetSupported; }
  bool Reads() const { return HasOwnReader() || Standard; }
  // The row's signature test on the file's first bytes; false without one.
  bool Sniffs(std::span<const uint8_t> head) const { return Sniff && Sniff(head); }
};

std::span<const ReadRow> ReadTable();

// The first row added after the original 198: the registration list keeps
// its first items in their places and shows these rows' extensions after
// them.
constexpr int FirstAddedRow = 199;

// The first row holding the upper-cased extension, or nullptr. This is the
// table walk of an open: the dispatcher makes it once and hands the row on.
const ReadRow* FindReadRow(std::string_view upperExtension);

// The rows with a signature test, in table order: the list that a file
// under a wrong extension is tested against. Made once, not per open.
std::span<const ReadRow* const> SignatureRows();

// The rows of formats known by their size, in table order. Made once.
std::span<const ReadRow* const> SizeRows();

// The first row whose signature test accepts the file's first bytes, or
// nullptr.
const ReadRow* FindRowBySignature(std::span<const uint8_t> head);

// A row's first extension: the name a file known by its signature is given.
std::string_view FirstExtension(const ReadRow& row);

// How many walks of the whole table this thread has made (FindReadRow and
// the lookups built on it), for the test that an open walks it once.
uint64_t ReadTableWalks();

// True when some reader takes files of this extension (any case, without
// the dot): a row with a reader of the program's own or a standard decoder.
// Rows that read nothing yet do not count.
bool CanReadExtension(std::string_view extension);

// The standard decoder for an upper-cased extension, or nullptr: the first
// row holding the extension that names one.
ReaderFn FindStandardDecoder(std::string_view upperExtension);

// The largest file read for an upper-cased extension: MaxStandardFileSize
// where a standard decoder or a reader of large files takes it, else
// MaxFileSize.
int64_t MaxFileSizeFor(std::string_view upperExtension);
// The same for the extension's row (nullptr for an extension without one).
int64_t MaxFileSizeFor(const ReadRow* row);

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
