/*
 * Builds the ordered list of readers that might open a file: the extension's own reader or its
 * layouts, its standard decoder, a JFIF marker, signatures, exact sizes, then size ranges. The
 * path overload finds the table row and hands over to the row overload, which gathers everything
 * through one CandidateList, so a reader found twice keeps its earlier place and reason. The file
 * is repositioned on the way and left at its start.
 */
#include "read/ReadCandidates.h"

#include <algorithm>
#include <optional>

#include "read/standard/StandardDecoders.h"
#include "read/standard/StandardFormats.h"

namespace lumeno {

std::string_view ReasonName(ReadReason reason) {
  switch (reason) {
    case ReadReason::Extension: return "extension";
    case ReadReason::Variant: return "variant of the extension";
    case ReadReason::StandardDecoder: return "standard decoder of the extension";
    case ReadReason::JfifMarker: return "JFIF marker";
    case ReadReason::Signature: return "signature";
    case ReadReason::ExactSize: return "exact size";
    case ReadReason::SizeRange: return "size range";
  }
  return "";
}

std::string_view TReadCandidate::Name() const {
  if (Variant) return Variant->Name;
  // A candidate from the JFIF marker has no row, hence the fixed name.
  return Row ? Row->Description : std::string_view("JPEG");
}

std::string_view TReadCandidate::Extension() const { return Row ? FirstExtension(*Row) : "JPG"; }

std::string TReadCandidate::Why() const {
  std::string why(ReasonName(Reason));
  if (Reason == ReadReason::ExactSize) why += " " + std::to_string(Size.Min);
  if (Reason == ReadReason::SizeRange) why += " " + std::to_string(Size.Min) + " to " + std::to_string(Size.Max);
  if (Reason == ReadReason::Variant && Picked) why += ", the one its reader takes";
  return why;
}

namespace {

class CandidateList {
 public:
  void Add(TReadCandidate c) {
    // Callers pass a null reader for a row that lacks that kind, and it is dropped here.
    if (!c.Reader) return;
    for (const TReadCandidate& had : List)
      if (had.Reader == c.Reader) return;
    List.push_back(c);
  }
  std::vector<TReadCandidate> List;
};

}  // namespace

std::vector<TReadCandidate> ListReadCandidates(const ReadRow* row, TQFile& f) {
  CandidateList list;
  const int64_t size = f.Size();
  // The extension's own reader, or the layouts of a shared extension in the
  // order its reader tries them: the first whose test holds is the one the
  // reader takes.
  if (row && row->HasOwnReader()) {
    if (row->Variants) {
      bool taken = false;
      for (const ReadVariant& v : row->Variants()) {
        f.Seek(0);
        // After the first match no further test runs, but the later layouts are still listed: if
        // the second of three matches, the flags are false, true, false.
        const bool picks = !taken && v.Picks(f);
        taken = taken || picks;
        TReadCandidate c{row, &v, v.Reader, ReadReason::Variant, picks};
        c.Automatic = picks;
        list.Add(c);
      }
    } else {
      list.Add({row, nullptr, row->Reader, ReadReason::Extension});
    }
  }
  if (row && row->Standard) list.Add({row, nullptr, row->Standard, ReadReason::StandardDecoder});

  // The layout tests may have moved the position.
  f.Seek(0);
  const ByteArr head = f.ReadBytes(int(std::min<int64_t>(size, int64_t(SniffBytes))));
  f.Seek(0);
  static const char Marker[] = "JFIF";
  const size_t jfifArea = std::min<size_t>(head.size(), 1024);
  // Marker + 4 leaves out the terminating zero. A head shorter than 1024 bytes is searched whole,
  // and an empty one finds nothing.
  if (std::search(head.begin(), head.begin() + ptrdiff_t(jfifArea), Marker, Marker + 4) !=
      head.begin() + ptrdiff_t(jfifArea))
    list.Add({nullptr, nullptr, WholeBytes<DecodeJpeg>, ReadReason::JfifMarker});

  for (const ReadRow* other : SignatureRows()) {
    if (other == row || !other->Sniffs(head)) continue;
    // A row with both kinds of reader gives two candidates, its own reader first.
    list.Add({other, nullptr, other->HasOwnReader() ? other->Reader : nullptr, ReadReason::Signature});
    list.Add({other, nullptr, other->Standard, ReadReason::Signature});
  }

  // Sizes say least: an open tries them only for a file whose extension no
  // reader takes (none, or a name of no format); a file of a known format
  // that its reader refuses stays refused.
  const bool unnamed = !row || !row->Reads();
  std::vector<TReadCandidate> exact, ranges;
  for (const ReadRow* other : SizeRows()) {
    if (other == row || !other->HasOwnReader()) continue;
    const SizeMatch match = other->Sizes(size);
    if (match.Fit == SizeFit::No) continue;
    TReadCandidate c{other, nullptr, other->Reader,
                     match.Fit == SizeFit::Exact ? ReadReason::ExactSize : ReadReason::SizeRange};
    c.Size = match;
    c.Automatic = unnamed;
    (match.Fit == SizeFit::Exact ? exact : ranges).push_back(c);
  }
  // Narrower ranges say more, so they go first: 1000 to 1100 (width 100) comes before 500 to 2000
  // (width 1500). Equal widths keep the order of SizeRows.
  std::stable_sort(ranges.begin(), ranges.end(), [](const TReadCandidate& a, const TReadCandidate& b) {
    return a.Size.Max - a.Size.Min < b.Size.Max - b.Size.Min;
  });
  for (const TReadCandidate& c : exact) list.Add(c);
  for (const TReadCandidate& c : ranges) list.Add(c);
  return list.List;
}

std::vector<TReadCandidate> ListReadCandidates(const std::string& path, const std::string& extension,
                                               TQFile& f) {
  // The path's extension counts only when the caller gives none.
  const std::string ext = extension.empty() ? UpperExtension(path) : UpperAscii(extension);
  return ListReadCandidates(FindReadRow(ext), f);
}

}  // namespace lumeno
