// Published formats handed to standard decoders: the reader-contract form of
// each decoder (the read table names them), and the two fall-backs the
// dispatcher tries after a reader fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "read/ReadImage.h"
#include "read/standard/StandardDecoders.h"

namespace lumeno {

// The first frame of a GIF as rendered for display, from the stream's
// position. 0, or 1 on any error.
ResultCode ReadGif(const std::string& path, TQFile& f, TQBitmap& bmp);

// A decoder of the whole file in the reader contract.
template <ResultCode (*Decode)(TQFile&, TQBitmap&)>
ResultCode WholeStream(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  return Decode(f, bmp);
}
template <ResultCode (*Decode)(ByteSpan, TQBitmap&)>
ResultCode WholeBytes(const std::string&, TQFile& f, TQBitmap& bmp) {
  return Decode(ByteSpan(f.Bytes()), bmp);
}

// The decoders that one open of one file has run, and what each gave. The
// extension's reader or decoder, the JFIF fall-back and the signature sniff
// may all come to the same decoder (a JPEG file is offered to the JPEG
// decoder by all three): it runs once on the same bytes, and a later attempt
// gets the code of the first. An open for a thumbnail has the JPEG decoder
// decode at the reduced size the box allows.
class TDecoderRuns {
 public:
  explicit TDecoderRuns(const ThumbnailBox* thumbnail = nullptr) : Thumbnail(thumbnail) {}

  // RunReader(decoder) on the file, the stream at 0; for the JPEG decoder
  // (WholeBytes<DecodeJpeg>), the bytes from start. The code of the earlier
  // run when the decoder has run from start already.
  ResultCode Run(ReaderFn decoder, const std::string& path, TQFile& f, TQBitmap& bmp, int64_t start = 0);

 private:
  struct Done {
    ReaderFn Decoder;
    int64_t Start;
    ResultCode Code;
  };
  std::vector<Done> Runs;
  const ThumbnailBox* Thumbnail;
};

// The standard decoder of the read table's row for extension (upper case,
// without the dot; the file name's own when empty). 0, or 1 for an extension
// without one or on any decoding error, or 4 beyond the memory guard.
// runs, when given, is the open's record of decoders run.
ResultCode StandardFormatFallback(const std::string& path, const std::string& extension, TQFile& f,
                                  TQBitmap& bmp, TDecoderRuns* runs = nullptr);

// A JPEG stream at the stream's position, when "JFIF" occurs in its first
// 1024 bytes. 0; 1 marker seen but decoding failed; 2 no marker.
ResultCode JpegFallback(const std::string& path, TQFile& f, TQBitmap& bmp, TDecoderRuns* runs = nullptr);

}  // namespace lumeno
