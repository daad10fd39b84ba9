// The formats that could read a file, best first, each with its reason: the
// list behind `lumeno-cli identify`, the viewer's "Try another format" and
// the order in which an open tries readers. Everything comes from the read
// table: the extension's row (its reader or the variants of a shared
// extension, its standard decoder), the JFIF marker, the rows' signature
// tests, then the sizes of the formats known by their size alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "read/ReadImage.h"
#include "read/ReadTable.h"

namespace lumeno {

// Why a format is offered for a file.
enum class ReadReason : uint8_t {
  Extension,        // the extension's own reader
  Variant,          // a layout of a shared extension (PIC, ART, CUT, ...)
  StandardDecoder,  // the standard decoder of the extension's row
  JfifMarker,       // "JFIF" in the first 1024 bytes
  Signature,        // the row's signature test accepts the first bytes
  ExactSize,        // one of the exact sizes of a format known by its size
  SizeRange,        // inside the size range of such a format
};

// The words identify prints for a reason ("extension", "exact size", ...).
std::string_view ReasonName(ReadReason reason);

struct TReadCandidate {
  // The row whose reader this is; nullptr for the JFIF marker's decoder.
  const ReadRow* Row = nullptr;
  // The layout of a shared extension, for ReadReason::Variant.
  const ReadVariant* Variant = nullptr;
  ReaderFn Reader = nullptr;
  ReadReason Reason = ReadReason::Extension;
  // For a variant: its test holds, so the extension's reader takes it.
  bool Picked = false;
  // For the sizes: the exact size or the range the file's size is in.
  SizeMatch Size;
  // What an ordinary open tries as well (everything but the sizes of a file
  // whose extension has a reader, and the variants the reader does not
  // pick: those only "Try another format" and identify show).
  bool Automatic = true;

  // The variant's name or the row's description ("JPEG" for the marker).
  std::string_view Name() const;
  // The row's first extension ("JPG" for the marker).
  std::string_view Extension() const;
  // The reason with its detail: "exact size 10003", "size range 10003 to
  // 10006", "signature", ...
  std::string Why() const;
};

// Every candidate for the file f under the extension's row (nullptr for an
// extension without one), each reader once, in the order: the extension's
// reader or its variants, its standard decoder, the JFIF marker, the
// signature rows, the exact sizes, the size ranges (narrowest first, then in
// table order). The stream is left at 0.
std::vector<TReadCandidate> ListReadCandidates(const ReadRow* row, TQFile& f);

// The same for a file name and an optional extension that replaces the
// name's own (as ReadImageFile takes them).
std::vector<TReadCandidate> ListReadCandidates(const std::string& path, const std::string& extension,
                                               TQFile& f);

// Reads path through one candidate alone, with the checks and the failure
// path of an ordinary open (a missing, empty or too large file gives its
// code; what the reader throws becomes its code). report names the format.
ResultCode ReadImageFileAs(const std::string& path, const std::string& extension,
                           const TReadCandidate& candidate, std::unique_ptr<TQBitmap>& out,
                           const TReadOptions& options = {}, TReadReport* report = nullptr);

}  // namespace lumeno
