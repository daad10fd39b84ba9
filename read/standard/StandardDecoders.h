// The decoders behind ReadGif, StandardFormatFallback and JpegFallback. Each
// fills bmp from a whole file (or a stream from a given offset) and returns 0,
// 1 on any decoding error, or the memory guard's code: 4 for a picture beyond
// it, 2 for a header whose picture the file's bytes cannot hold (both asked
// before anything is allocated for the picture). None of them lets a library
// error escape.
#pragma once

#include <cstdint>
#include <span>

#include "read/ReadImage.h"

namespace lumeno {

using ByteSpan = std::span<const uint8_t>;

// Library decoders: the bytes of one file.
ResultCode DecodeGif(ByteSpan data, TQBitmap& bmp);
ResultCode DecodeJpeg(ByteSpan data, TQBitmap& bmp);
// The same picture reduced by libjpeg's DCT scaling (1/2, 1/4 or 1/8) as far
// as the thumbnail box allows; at full size when no reduction does.
ResultCode DecodeJpegForThumbnail(ByteSpan data, TQBitmap& bmp, const ThumbnailBox& box);
ResultCode DecodePng(ByteSpan data, TQBitmap& bmp);

// What the JPEG decoder has done on this thread so far: the files it was
// given and the scans it read from them (the work one open costs, as tests
// and benchmarks see it).
struct JpegWork {
  int64_t Decodes = 0;
  int64_t Scans = 0;
};
JpegWork JpegWorkOnThisThread();

// Decoders of the program's own: the whole file as a stream (they seek to 0).
ResultCode DecodePcx(TQFile& f, TQBitmap& bmp);
ResultCode DecodeSgi(TQFile& f, TQBitmap& bmp);
// TIFF through libtiff, which reads the stream at the offsets it needs.
ResultCode DecodeTiff(TQFile& f, TQBitmap& bmp);
ResultCode DecodePsd(TQFile& f, TQBitmap& bmp);
ResultCode DecodeCel(TQFile& f, TQBitmap& bmp);
ResultCode DecodePhotoCd(TQFile& f, TQBitmap& bmp);
ResultCode DecodeRla(TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
