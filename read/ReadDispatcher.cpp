#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <new>
#include <optional>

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

ResultCode ReadNotYetSupported(const std::string&, TQFile&, TQBitmap&) { return ResultUnsupported; }

ResultCode RunReader(ReaderFn reader, const std::string& path, TQFile& f, TQBitmap& bmp) {
  return RunDecoder([&] { return reader(path, f, bmp); });
}

ResultCode RunDecoder(const std::function<ResultCode()>& decode) {
  try {
    return decode();
  } catch (const PictureTooLarge&) {
    return ResultTooLarge;
  } catch (const std::bad_alloc&) {
    NoteGuardRefusal();
    return ResultTooLarge;
  } catch (...) {
    // A run past the end of the file, a number that does not parse, or
    // anything else a malformed file provokes.
    return ResultCantOpen;
  }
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

// The last resort when the extension's reader and both fall-backs failed:
// the common formats recognised by their signatures, so a picture saved
// under a wrong extension still opens. Nothing that any reader accepts is
// looked at here.
ReaderFn SniffedDecoder(TQFile& f) {
  f.Seek(0);
  const ByteArr b = f.ReadBytes(int(std::min<int64_t>(f.Size(), 8)));
  auto starts = [&](std::initializer_list<uint8_t> sig) {
    return b.size() >= sig.size() && std::equal(sig.begin(), sig.end(), b.begin());
  };
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return WholeBytes<DecodePng>;
  if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
    return WholeBytes<DecodeGif>;
  if (starts({0xFF, 0xD8, 0xFF})) return WholeBytes<DecodeJpeg>;
  if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return WholeStream<DecodeTiff>;
  if (starts({'B', 'M'})) return ReadWindowsBitmap;
  return nullptr;
}

std::string ExtensionFor(const std::string& path, const std::string& extension) {
  return extension.empty() ? UpperExtension(path) : UpperAscii(extension);
}

// The attempts of one open, in order: the extension's reader, its standard
// decoder, the JFIF fall-back, the signature sniff. Each decoder among them
// runs once; thumbnail, when given, is the box a JPEG is decoded for.
ResultCode TryReaders(const std::string& path, const std::string& extension, TQFile& f,
                      std::unique_ptr<TQBitmap>& out, const TReadOptions& options,
                      const ThumbnailBox* thumbnail, TReadReport* report) {
  out.reset();
  const TReadOptionsScope scope(options);
  const std::string ext = ExtensionFor(path, extension);
  auto bmp = std::make_unique<TQBitmap>();
  FailureCode failure;
  TDecoderRuns runs(thumbnail);

  // A file above the cap of the program's own readers reaches only a reader
  // of large files or the standard decoder of its extension (the caller let
  // it through for that).
  // An extension that two machines' formats share (WIN: Targa's and the
  // Amstrad's windows) has a row for each: the first row's reader is tried
  // first, a later one's when it fails.
  ResultCode code = ResultUnsupported;
  for (const ReadRow& row : ReadTable()) {
    if (code == ResultOk) break;
    if (!ExtensionListHas(row.Extensions, ext) || !row.HasOwnReader()) continue;
    if (f.Size() > MaxFileSize && !row.LargeFiles) continue;
    *bmp = TQBitmap();
    f.Seek(0);
    code = failure.Note(runs.Run(row.Reader, path, f, *bmp));
  }
  if (code != ResultOk) {
    *bmp = TQBitmap();
    code = failure.Note(StandardFormatFallback(path, ext, f, *bmp, &runs));
  }
  if (code != ResultOk && f.Size() <= MaxFileSize) {
    *bmp = TQBitmap();
    code = JpegFallback(path, f, *bmp, &runs);
    failure.Note(ResultOk);  // only the guard's count moves on here
  }
  if (code != ResultOk && f.Size() <= MaxFileSize) {
    if (const ReaderFn sniffed = SniffedDecoder(f)) {
      *bmp = TQBitmap();
      const ResultCode last = runs.Run(sniffed, path, f, *bmp);
      if (last == ResultOk || last == ResultTooLarge) code = failure.Note(last);
    }
  }
  if (code == ResultOk) {
    out = std::move(bmp);
    return ResultOk;
  }
  failure.Report(report);
  return failure.Final(code);
}

}  // namespace

ResultCode ReadImageStream(const std::string& path, const std::string& extension, TQFile& f,
                           std::unique_ptr<TQBitmap>& out, const TReadOptions& options,
                           TReadReport* report) {
  return TryReaders(path, extension, f, out, options, nullptr, report);
}

namespace {

// The checks before a file is read (it exists, is not empty, not too large,
// not a folder), then readStream on the file. The file is read through a
// window: readers that go row by row never hold all of it, and those that
// need every byte at once get them copied in when they ask (Bytes).
template <typename ReadStream>
ResultCode ReadWholeFile(const std::string& path, const std::string& extension,
                         std::unique_ptr<TQBitmap>& out, ReadStream readStream) {
  out.reset();
  const int64_t size = FileSizeOf(path);
  if (size < 0) return ResultMissing;
  if (size < 1) return ResultEmpty;
  const int64_t cap = MaxFileSizeFor(ExtensionFor(path, extension));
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

bool IsJpegExtension(const std::string& ext) {
  const ReadRow* row = FindReadRow(ext);
  return row && !row->HasOwnReader() && FindStandardDecoder(ext) == WholeBytes<DecodeJpeg>;
}

}  // namespace

ResultCode ReadImageFile(const std::string& path, const std::string& extension,
                         std::unique_ptr<TQBitmap>& out, const TReadOptions& options,
                         TReadReport* report) {
  return ReadWholeFile(path, extension, out, [&](TQFile& f) -> ResultCode {
    return ReadImageStream(path, extension, f, out, options, report);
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
  const std::string ext = ExtensionFor(path, extension);
  if (!IsJpegExtension(ext) || box.Width < 1 || box.Height < 1)
    return ReadImageFile(path, extension, out, options, report);
  // The extension's decoder is the JPEG decoder, which decodes at the
  // reduced size; should it fail, the fall-backs that come to the JPEG
  // decoder again have its answer already.
  return ReadWholeFile(path, extension, out, [&](TQFile& f) -> ResultCode {
    return TryReaders(path, extension, f, out, options, &box, report);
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
