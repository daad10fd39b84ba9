#include "read/standard/StandardFormats.h"

#include <algorithm>
#include <cstring>

#include "read/ReadTable.h"

namespace lumeno {

namespace {

ByteSpan From(const TQFile& f, int64_t pos) {
  const ByteArr& all = f.Bytes();
  const size_t start = size_t(std::clamp<int64_t>(pos, 0, int64_t(all.size())));
  return ByteSpan(all.data() + start, all.size() - start);
}

// A decoder's own failures are 1; what it throws is a failed decode too, and
// only the memory guard's "too large" says more.
ResultCode AsDecoderCode(ResultCode code) {
  return code == ResultOk || code == ResultTooLarge ? code : ResultCode(ResultUnsupported);
}

}  // namespace

ResultCode ReadGif(const std::string&, TQFile& f, TQBitmap& bmp) {
  return AsDecoderCode(DecodeGif(From(f, f.Position()), bmp));
}

ResultCode TDecoderRuns::Run(ReaderFn decoder, const std::string& path, TQFile& f, TQBitmap& bmp,
                             int64_t start) {
  for (const Done& done : Runs)
    if (done.Decoder == decoder && done.Start == start) return done.Code;
  ResultCode code;
  if (decoder == WholeBytes<DecodeJpeg>) {
    code = RunDecoder([&] {
      const ByteSpan bytes = From(f, start);  // a windowed file is read in here
      return Thumbnail ? DecodeJpegForThumbnail(bytes, bmp, *Thumbnail) : DecodeJpeg(bytes, bmp);
    });
  } else {
    f.Seek(0);
    code = RunReader(decoder, path, f, bmp);
  }
  Runs.push_back({decoder, start, code});
  return code;
}

ResultCode StandardFormatFallback(const std::string& path, const std::string& extension, TQFile& f,
                                  TQBitmap& bmp, TDecoderRuns* runs) {
  // The dispatcher has already read the whole file into f: the decoders take
  // those bytes rather than reading the file a second time.
  const std::string ext = extension.empty() ? UpperExtension(path) : UpperAscii(extension);
  const ReaderFn decoder = FindStandardDecoder(ext);
  if (!decoder) return ResultUnsupported;
  f.Seek(0);
  TDecoderRuns once;
  return AsDecoderCode((runs ? *runs : once).Run(decoder, path, f, bmp));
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

}  // namespace lumeno
