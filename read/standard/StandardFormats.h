// Published formats handed to standard decoders: the reader-contract form of
// each decoder (the read table names them), and the two fall-backs the
// dispatcher tries after a reader fails.
#pragma once

#include <string>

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

// The standard decoder of the read table's row for extension (upper case,
// without the dot; the file name's own when empty). 0, or 1 for an extension
// without one or on any decoding error, or 4 beyond the memory guard.
ResultCode StandardFormatFallback(const std::string& path, const std::string& extension, TQFile& f,
                                  TQBitmap& bmp);

// A JPEG stream at the stream's position, when "JFIF" occurs in its first
// 1024 bytes. 0; 1 marker seen but decoding failed; 2 no marker.
ResultCode JpegFallback(const std::string& path, TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
