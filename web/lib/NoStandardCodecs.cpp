// The standard decoders and encoders of a build without the codec libraries
// (the web page, where the browser itself decodes PNG, JPEG, GIF and WebP and
// encodes PNG). Each decoder answers "unsupported", so the read table's rows
// of these formats fall through to the dispatcher's next way of reading as an
// undecodable file would; the encoders refuse, which the save dispatcher
// reports as a failed save. BMP needs no library and is written as always.
#include <unordered_set>

#include "read/standard/StandardDecoders.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno {

ResultCode DecodeGif(ByteSpan, TQBitmap&) { return ResultUnsupported; }
ResultCode DecodeJpeg(ByteSpan, TQBitmap&) { return ResultUnsupported; }
ResultCode DecodeJpegForThumbnail(ByteSpan, TQBitmap&, const ThumbnailBox&) { return ResultUnsupported; }
ResultCode DecodePng(ByteSpan, TQBitmap&) { return ResultUnsupported; }
ResultCode DecodeTiff(TQFile&, TQBitmap&) { return ResultUnsupported; }

namespace {

[[noreturn]] void NotInThisBuild(const char* format) {
  throw StreamError(std::string("this build has no ") + format + " encoder");
}

}  // namespace

void SaveJPG(const TDisplayBitmap&, TQFile&) { NotInThisBuild("JPEG"); }
void SavePNG(const TDisplayBitmap&, TQFile&) { NotInThisBuild("PNG"); }
void SavePNG(const TDisplayBitmap&, TQFile&, const PngOptions&) { NotInThisBuild("PNG"); }
void SaveGIF(const TDisplayBitmap&, TQFile&) { NotInThisBuild("GIF"); }

std::vector<uint32_t> PictureColours(const TDisplayBitmap& picture, size_t limit) {
  std::vector<uint32_t> colours;
  std::unordered_set<uint32_t> seen;
  for (uint32_t v : picture.Bits) {
    if (!seen.insert(v).second) continue;
    if (colours.size() == limit) return {};
    colours.push_back(v);
  }
  return colours;
}

}  // namespace lumeno
