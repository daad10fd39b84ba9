// The decoders behind ReadGif, StandardFormatFallback and JpegFallback. Each
// fills bmp from a whole file (or a stream from a given offset) and returns 0,
// 1 on any decoding error, or 4 when the picture would exceed
// MaxStandardPixels. None of them lets a library error escape.
#pragma once

#include <cstdint>
#include <span>

#include "read/ReadImage.h"

namespace lumeno {

// The standard decoders are not held to the 3000 x 3000 of the format
// readers, but a header may still not make them allocate absurd sizes:
// 2^26 pixels (256 MiB of buffer) is the most any of them accepts.
constexpr int64_t MaxStandardPixels = int64_t(1) << 26;

// True when a width x height picture is larger than the decoders accept.
// Both sides are tested first, so the product cannot overflow.
inline bool TooManyPixels(int64_t width, int64_t height) {
  if (width > MaxStandardPixels || height > MaxStandardPixels) return true;
  return width * height > MaxStandardPixels;
}

// True when a file of fileBytes could not hold pictureBytes of picture data
// even at its format's best packing ratio. Such a file is malformed; refusing
// it early keeps a damaged header in a small file from costing the time of
// the largest picture the decoders accept.
inline bool CannotHold(int64_t fileBytes, int64_t pictureBytes, int64_t bestRatio) {
  return pictureBytes > fileBytes * bestRatio;
}

using ByteSpan = std::span<const uint8_t>;

// Library decoders: the bytes of one file.
ResultCode DecodeGif(ByteSpan data, TQBitmap& bmp);
ResultCode DecodeJpeg(ByteSpan data, TQBitmap& bmp);
ResultCode DecodePng(ByteSpan data, TQBitmap& bmp);
ResultCode DecodeTiff(ByteSpan data, TQBitmap& bmp);

// Decoders of the program's own: the whole file as a stream (they seek to 0).
ResultCode DecodePcx(TQFile& f, TQBitmap& bmp);
ResultCode DecodeSgi(TQFile& f, TQBitmap& bmp);
ResultCode DecodePsd(TQFile& f, TQBitmap& bmp);
ResultCode DecodeCel(TQFile& f, TQBitmap& bmp);
ResultCode DecodePhotoCd(TQFile& f, TQBitmap& bmp);
ResultCode DecodeRla(TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
