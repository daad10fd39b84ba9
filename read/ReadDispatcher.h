// The dispatcher's fall-backs, for the dispatcher itself and the tests that
// try them one by one: after the extension's own reader failed, the row's
// standard decoder, then the JFIF test. The whole road of an open is
// ReadImageFile (read/ReadImage.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "read/ReadImage.h"
#include "read/ReadTable.h"

namespace lumeno {

// The decoders that one open of one file has run, and what each gave. The
// extension's reader or decoder, the JFIF fall-back and the signature rows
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

// The standard decoder of the extension's row (nullptr for an extension
// without a row). 0, or 1 for a row without one or on any decoding error, or
// 4 beyond the memory guard. runs, when given, is the open's record of
// decoders run.
ResultCode StandardFormatFallback(const ReadRow* row, const std::string& path, TQFile& f, TQBitmap& bmp,
                                  TDecoderRuns* runs = nullptr);

// A JPEG stream at the stream's position, when "JFIF" occurs in its first
// 1024 bytes. 0; 1 marker seen but decoding failed; 2 no marker. The
// dispatcher calls it with the stream at 0.
ResultCode JpegFallback(const std::string& path, TQFile& f, TQBitmap& bmp, TDecoderRuns* runs = nullptr);

}  // namespace lumeno
