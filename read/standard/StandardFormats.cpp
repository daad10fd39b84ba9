/*
 * Lends decoders the file's bytes as a span, narrows their result codes, and recognises formats by
 * comparing a file's first bytes with fixed signatures.
 */
#include "read/standard/StandardFormats.h"

#include <algorithm>
#include <cstring>

#include "read/shared/Checks.h"

namespace lumeno {

ByteSpan BytesFrom(const TQFile& f, int64_t pos) {
  const ByteArr& all = f.Bytes();
  // Clamping keeps the subtraction below from wrapping: with 10 bytes and pos 12, start is 10 and
  // the span is empty.
  const size_t start = size_t(std::clamp<int64_t>(pos, 0, int64_t(all.size())));
  // The span borrows the file's buffer and owns nothing, so it must not outlive it.
  return ByteSpan(all.data() + start, all.size() - start);
}

ResultCode AsDecoderCode(ResultCode code) {
  return code == ResultOk || code == ResultTooLarge ? code : ResultCode(ResultUnsupported);
}

ResultCode ReadGif(const std::string&, TQFile& f, TQBitmap& bmp) {
  return AsDecoderCode(DecodeGif(BytesFrom(f, f.Position()), bmp));
}

bool SniffPng(std::span<const uint8_t> head) { return BytesAt(head, 0, "\x89PNG\r\n\x1a\n"); }

bool SniffGif(std::span<const uint8_t> head) { return BytesAt(head, 0, "GIF87a") || BytesAt(head, 0, "GIF89a"); }

// The start-of-image marker and the first marker after it.
bool SniffJpeg(std::span<const uint8_t> head) { return BytesAt(head, 0, "\xFF\xD8\xFF"); }

bool SniffTiff(std::span<const uint8_t> head) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero byte; a string_view made from the plain literal would stop there
  // and match "MM" alone.
  return BytesAt(head, 0, "II*\0"sv) || BytesAt(head, 0, "MM\0*"sv);
}

// "8BPS", then version 1 (PSD) or 2 (large document).
bool SniffPsd(std::span<const uint8_t> head) {
  using namespace std::string_view_literals;
  return BytesAt(head, 0, "8BPS\0\x01"sv) || BytesAt(head, 0, "8BPS\0\x02"sv);
}

}  // namespace lumeno
