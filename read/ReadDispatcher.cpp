#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <optional>

#include "read/ReadCandidates.h"
#include "read/ReadDispatcher.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "read/pc/TargaBitmap.h"
#include "read/standard/StandardDecoders.h"
#include "read/standard/StandardFormats.h"

namespace lumeno {

int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_size);
}

namespace {

// The code of a failed read. A reader's or a standard decoder's "unsupported
// variant" or "too big" says more than a later fall-back's failure, so the
// first one survives; otherwise 1 stays 1 and everything else is 2.
// A "too big" remembers whether the memory guard said it (the guard's
// refusals on this thread went up since the last note) or a reader's own
// side limit, for the limit its message names.
class FailureCode {
 public:
  ResultCode Note(ResultCode c) {
    const uint64_t refusals = GuardRefusals();
    if (Telling == ResultOk && (c == ResultSubformat || c == ResultTooLarge)) {
      Telling = c;
      ByGuard = refusals != Refusals;
    }
    Refusals = refusals;
    return c;
  }
  ResultCode Final(ResultCode last) const {
    if (Telling != ResultOk) return Telling;
    return last == ResultUnsupported ? last : ResultCode(ResultCantOpen);
  }
  void Report(TReadReport* report) const {
    if (report && Telling == ResultTooLarge) report->MaxSide = ByGuard ? GuardSquareSide() : MaxReaderSide;
  }

 private:
  ResultCode Telling = ResultOk;
  uint64_t Refusals = GuardRefusals();
  bool ByGuard = false;
};

std::string ExtensionFor(const std::string& path, const std::string& extension) {
  return extension.empty() ? UpperExtension(path) : UpperAscii(extension);
}

// The last resort when the extension's reader and both fall-backs failed:
// the rows whose signature test accepts the file's first bytes, in table
// order, so that a picture saved under a wrong extension still opens; then,
// for a file whose extension no reader takes, the formats known by their
// size. Only a success or a "too big" counts; 1 when none took it.
ResultCode TryOtherFormats(const ReadRow* row, const std::string& path, TQFile& f, TQBitmap& bmp,
                           TDecoderRuns& runs, FailureCode& failure, TReadReport& used) {
  for (const TReadCandidate& c : ListReadCandidates(row, f)) {
    if (!c.Automatic || (c.Reason != ReadReason::Signature && c.Reason != ReadReason::ExactSize &&
                         c.Reason != ReadReason::SizeRange))
      continue;
    bmp = TQBitmap();
    const ResultCode code = runs.Run(c.Reader, path, f, bmp);
    if (code == ResultOk) used = {used.MaxSide, std::string(c.Name()), c.Reader, false};
    if (code == ResultOk || code == ResultTooLarge) return failure.Note(code);
  }
  return ResultUnsupported;
}

// The name and reader of what the extension's row read the file with: for a
// shared extension, the variant its reader took.
TReadReport RowUsed(const ReadRow& row, ReaderFn reader, TQFile& f) {
  if (row.Variants && reader == row.Reader)
    for (const ReadVariant& v : row.Variants()) {
      f.Seek(0);
      if (v.Picks(f)) return {MaxReaderSide, std::string(v.Name), v.Reader};
    }
  return {MaxReaderSide, std::string(row.Description), reader};
}

// The attempts of one open, in order: the extension's reader, its standard
// decoder, the JFIF fall-back, the signature rows and, for a file whose
// extension no reader takes, the sizes (the automatic part of
// ListReadCandidates). row is the extension's
// row, found once by the caller (nullptr for an extension without one).
// Each decoder among them runs once; thumbnail, when given, is the box a
// JPEG is decoded for.
ResultCode TryReaders(const ReadRow* row, const std::string& path, TQFile& f, std::unique_ptr<TQBitmap>& out,
                      const TReadOptions& options, const ThumbnailBox* thumbnail, TReadReport* report) {
  out.reset();
  const TReadOptionsScope scope(options);
  auto bmp = std::make_unique<TQBitmap>();
  FailureCode failure;
  TDecoderRuns runs(thumbnail);

  // A file above the cap of the program's own readers reaches only a reader
  // of large files or the standard decoder of its extension (the caller let
  // it through for that).
  ResultCode code = ResultUnsupported;
  TReadReport used;
  if (row && row->HasOwnReader() && (f.Size() <= MaxFileSize || row->LargeFiles)) {
    code = failure.Note(runs.Run(row->Reader, path, f, *bmp));
    if (code == ResultOk) used = RowUsed(*row, row->Reader, f);
  }
  if (code != ResultOk) {
    *bmp = TQBitmap();
    code = failure.Note(StandardFormatFallback(row, path, f, *bmp, &runs));
    if (code == ResultOk) used = RowUsed(*row, row->Standard, f);
  }
  if (code != ResultOk && f.Size() <= MaxFileSize) {
    *bmp = TQBitmap();
    // From the file's start: where a failed reader left the stream says
    // nothing about where a JPEG would begin.
    f.Seek(0);
    code = JpegFallback(path, f, *bmp, &runs);
    failure.Note(ResultOk);  // only the guard's count moves on here
    if (code == ResultOk) used = {MaxReaderSide, "JPEG", WholeBytes<DecodeJpeg>, false};
  }
  if (code != ResultOk && f.Size() <= MaxFileSize) {
    const ResultCode last = TryOtherFormats(row, path, f, *bmp, runs, failure, used);
    if (last == ResultOk || last == ResultTooLarge) code = last;
  }
  if (code == ResultOk) {
    out = std::move(bmp);
    if (report) {
      report->Format = used.Format;
      report->Used = used.Used;
      report->ByExtension = used.ByExtension;
    }
    return ResultOk;
  }
  failure.Report(report);
  return failure.Final(code);
}

ResultCode ReadRowStream(const ReadRow* row, const std::string& path, TQFile& f,
                         std::unique_ptr<TQBitmap>& out, const TReadOptions& options, TReadReport* report) {
  return TryReaders(row, path, f, out, options, nullptr, report);
}

}  // namespace

ResultCode TDecoderRuns::Run(ReaderFn decoder, const std::string& path, TQFile& f, TQBitmap& bmp,
                             int64_t start) {
  for (const Done& done : Runs)
    if (done.Decoder == decoder && done.Start == start) return done.Code;
  ResultCode code;
  if (decoder == WholeBytes<DecodeJpeg>) {
    code = RunDecoder([&] {
      const ByteSpan bytes = BytesFrom(f, start);  // a windowed file is read in here
      return Thumbnail ? DecodeJpegForThumbnail(bytes, bmp, *Thumbnail) : DecodeJpeg(bytes, bmp);
    });
  } else {
    f.Seek(0);
    code = RunReader(decoder, path, f, bmp);
  }
  Runs.push_back({decoder, start, code});
  return code;
}

ResultCode StandardFormatFallback(const ReadRow* row, const std::string& path, TQFile& f, TQBitmap& bmp,
                                  TDecoderRuns* runs) {
  // The dispatcher has already read the whole file into f: the decoders take
  // those bytes rather than reading the file a second time.
  if (!row || !row->Standard) return ResultUnsupported;
  f.Seek(0);
  TDecoderRuns once;
  return AsDecoderCode((runs ? *runs : once).Run(row->Standard, path, f, bmp));
}

ResultCode JpegFallback(const std::string& path, TQFile& f, TQBitmap& bmp, TDecoderRuns* runs) {
  // Only the head is looked at before the file is taken for a JPEG: a
  // windowed stream is not copied whole for a file that is none.
  const int64_t at = f.Position();
  const ByteArr head = f.ReadBytes(int(std::clamp<int64_t>(f.Size() - at, 0, 1024)));
  f.Seek(at);
  static const char Marker[] = "JFIF";
  if (std::search(head.begin(), head.end(), Marker, Marker + 4) == head.end()) return ResultCantOpen;
  TDecoderRuns once;
  return AsDecoderCode((runs ? *runs : once).Run(WholeBytes<DecodeJpeg>, path, f, bmp, at));
}

ResultCode ReadImageStream(const std::string& path, const std::string& extension, TQFile& f,
                           std::unique_ptr<TQBitmap>& out, const TReadOptions& options,
                           TReadReport* report) {
  return ReadRowStream(FindReadRow(ExtensionFor(path, extension)), path, f, out, options, report);
}

namespace {

// The checks before a file is read (it exists, is not empty, not too large,
// not a folder), then readStream on the file. The file is read through a
// window: readers that go row by row never hold all of it, and those that
// need every byte at once get them copied in when they ask (Bytes).
template <typename ReadStream>
ResultCode ReadWholeFile(const std::string& path, const ReadRow* row, std::unique_ptr<TQBitmap>& out,
                         ReadStream readStream) {
  out.reset();
  const int64_t size = FileSizeOf(path);
  if (size < 0) return ResultMissing;
  if (size < 1) return ResultEmpty;
  const int64_t cap = MaxFileSizeFor(row);
  if (size > cap) return ResultFileTooBig;
  struct stat st;
  // A directory exists but holds no picture.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ResultCantOpen;
  try {
    std::optional<TQFile> f;
    f.emplace(TQFile::OpenWindowed(path));
    // The file may have changed between the size test and the copy.
    if (f->Size() > cap) return ResultFileTooBig;
    if (f->Size() < 1) return ResultEmpty;
    return readStream(*f);
  } catch (const StreamError&) {
    return ResultCantOpen;
  } catch (const std::bad_alloc&) {
    return ResultFileTooBig;
  }
}

bool IsJpegRow(const ReadRow* row) {
  return row && !row->HasOwnReader() && row->Standard == WholeBytes<DecodeJpeg>;
}

}  // namespace

ResultCode ReadImageFile(const std::string& path, const std::string& extension,
                         std::unique_ptr<TQBitmap>& out, const TReadOptions& options,
                         TReadReport* report) {
  const ReadRow* row = FindReadRow(ExtensionFor(path, extension));
  return ReadWholeFile(path, row, out, [&](TQFile& f) -> ResultCode {
    return ReadRowStream(row, path, f, out, options, report);
  });
}

ResultCode ReadImageFileAs(const std::string& path, const std::string& extension,
                           const TReadCandidate& candidate, std::unique_ptr<TQBitmap>& out,
                           const TReadOptions& options, TReadReport* report) {
  const ReadRow* row = FindReadRow(ExtensionFor(path, extension));
  return ReadWholeFile(path, row, out, [&](TQFile& f) -> ResultCode {
    const TReadOptionsScope scope(options);
    auto bmp = std::make_unique<TQBitmap>();
    f.Seek(0);
    const ResultCode code = RunReader(candidate.Reader, path, f, *bmp);
    if (code != ResultOk) return code == ResultUnsupported || code == ResultSubformat || code == ResultTooLarge
                                     ? code
                                     : ResultCode(ResultCantOpen);
    out = std::move(bmp);
    if (report) {
      report->Format = std::string(candidate.Name());
      report->Used = candidate.Reader;
      report->ByExtension = candidate.Row == row && (candidate.Reason == ReadReason::Extension ||
                                                     candidate.Reason == ReadReason::StandardDecoder ||
                                                     (candidate.Reason == ReadReason::Variant && candidate.Picked));
    }
    return ResultOk;
  });
}

std::pair<int, int> ThumbnailBox::SizeFor(int width, int height) const {
  if (!KeepAspect) return {Width, Height};
  if (width <= Width && height <= Height) return {width, height};
  const double scale = std::min(double(Width) / width, double(Height) / height);
  return {std::clamp(int(std::lround(width * scale)), 1, Width),
          std::clamp(int(std::lround(height * scale)), 1, Height)};
}

ResultCode ReadImageForThumbnail(const std::string& path, const std::string& extension,
                                 const ThumbnailBox& box, std::unique_ptr<TQBitmap>& out,
                                 const TReadOptions& options, TReadReport* report) {
  const ReadRow* row = FindReadRow(ExtensionFor(path, extension));
  // When the extension's decoder is the JPEG decoder, it decodes at the
  // reduced size; should it fail, the fall-backs that come to the JPEG
  // decoder again have its answer already.
  const bool reduced = IsJpegRow(row) && box.Width >= 1 && box.Height >= 1;
  return ReadWholeFile(path, row, out, [&](TQFile& f) -> ResultCode {
    return TryReaders(row, path, f, out, options, reduced ? &box : nullptr, report);
  });
}

std::string ResultMessage(ResultCode code, const std::string& path, const TReadReport& report) {
  const std::string name = BaseName(path);
  switch (code) {
    case ResultUnsupported: return "Image \"" + name + "\" is in unsupported format";
    case ResultCantOpen: return "Image \"" + name + "\" can't be opened";
    case ResultSubformat: return "Image \"" + name + "\" is in unsupported subformat";
    case ResultTooLarge: {
      const std::string side = std::to_string(report.MaxSide);
      return "Image \"" + name + "\" is too big. Max supported is " + side + "x" + side;
    }
    case ResultFileTooBig: return "Image \"" + name + "\" is too big";
    case ResultEmpty: return "File \"" + name + "\" is empty";
    case ResultMissing: return "File \"" + name + "\" does not exist";
    default: return "Failed to open \"" + name + "\"";
  }
}

}  // namespace lumeno
