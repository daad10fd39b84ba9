// Published formats handed to standard decoders: the reader-contract form of
// each decoder (the read table names them) and the formats' signature tests.
#pragma once

#include <cstdint>
#include <span>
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

// The bytes of the whole file from pos on (a windowed file is read in here).
ByteSpan BytesFrom(const TQFile& f, int64_t pos);

// A decoder's own failures are 1; what it throws is a failed decode too, and
// only the memory guard's "too large" says more.
ResultCode AsDecoderCode(ResultCode code);

// Signature tests of the formats the standard decoders read.
bool SniffPng(std::span<const uint8_t> head);
bool SniffGif(std::span<const uint8_t> head);
bool SniffJpeg(std::span<const uint8_t> head);
bool SniffTiff(std::span<const uint8_t> head);
bool SniffPsd(std::span<const uint8_t> head);

}  // namespace lumeno
