#include "read/standard/StandardFormats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>

#include "read/ReadTable.h"
#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

using StreamDecoder = ResultCode (*)(TQFile& f, TQBitmap& bmp);
using BytesDecoder = ResultCode (*)(ByteSpan data, TQBitmap& bmp);

// One row per published format the fall-back knows. Exactly one of the two
// decoder kinds is set; a row without a decoder answers 1.
struct FallbackRow {
  StandardFormatRow Info;
  StreamDecoder FromStream;
  BytesDecoder FromBytes;
};

constexpr FallbackRow Rows[] = {
    {{"CEL", "Autodesk Animator cel", true}, DecodeCel, nullptr},
    {{"BW RGB RGBA SGI", "SGI image", true}, DecodeSgi, nullptr},
    {{"TIF TIFF", "TIFF", true}, nullptr, DecodeTiff},
    {{"PCX PCC", "ZSoft PCX", true}, DecodePcx, nullptr},
    {{"PCD", "Kodak Photo CD", true}, DecodePhotoCd, nullptr},
    {{"RLA RPF", "Wavefront RLA", true}, DecodeRla, nullptr},
    {{"PSD PDD", "Photoshop document", true}, DecodePsd, nullptr},
    // No decoder: the layout of these two is not established well enough here
    // to decode them faithfully.
    {{"PSP", "Paint Shop Pro image", false}, nullptr, nullptr},
    {{"PNG", "PNG", true}, nullptr, DecodePng},
    {{"GED", "Arts & Letters thumbnail", false}, nullptr, nullptr},
    // Camera JPEGs carry an Exif header and no "JFIF" text, so the marker
    // test of JpegFallback would turn them away: decode these extensions as
    // JPEG by their name.
    {{"JPG JPEG JPE JFIF JFI", "JPEG", true}, nullptr, DecodeJpeg},
};

constexpr auto MakeInfoTable() {
  std::array<StandardFormatRow, std::size(Rows)> t{};
  for (size_t i = 0; i < std::size(Rows); ++i) t[i] = Rows[i].Info;
  return t;
}
constexpr auto InfoTable = MakeInfoTable();

ByteSpan From(const TQFile& f, int64_t pos) {
  const ByteArr& all = f.Bytes();
  const size_t start = size_t(std::clamp<int64_t>(pos, 0, int64_t(all.size())));
  return ByteSpan(all.data() + start, all.size() - start);
}

// A decoder's own failures come back as codes; what still escapes (an
// allocation that failed, a stream error) is a failed decode, not a crash of
// the dispatcher.
template <typename Fn>
ResultCode Guarded(Fn&& fn) {
  try {
    return fn();
  } catch (const std::exception&) {
    return ResultUnsupported;
  }
}

}  // namespace

ResultCode ReadGif(const std::string&, TQFile& f, TQBitmap& bmp) {
  return Guarded([&] { return DecodeGif(From(f, f.Position()), bmp); });
}

ResultCode StandardFormatFallback(const std::string& path, TQFile& f, TQBitmap& bmp) {
  // The dispatcher has already read the whole file into f: decode those
  // bytes rather than reading the file a second time.
  const std::string ext = UpperExtension(path);
  if (ext.empty()) return ResultUnsupported;
  for (const FallbackRow& row : Rows) {
    if (!ExtensionListHas(row.Info.Extensions, ext)) continue;
    if (row.FromStream) {
      return Guarded([&] {
        f.Seek(0);
        return row.FromStream(f, bmp);
      });
    }
    if (row.FromBytes) return Guarded([&] { return row.FromBytes(From(f, 0), bmp); });
    return ResultUnsupported;
  }
  return ResultUnsupported;
}

ResultCode JpegFallback(const std::string&, TQFile& f, TQBitmap& bmp) {
  const ByteSpan data = From(f, f.Position());
  const size_t head = std::min<size_t>(data.size(), 1024);
  static const char Marker[] = "JFIF";
  const auto found = std::search(data.begin(), data.begin() + ptrdiff_t(head), Marker, Marker + 4);
  if (found == data.begin() + ptrdiff_t(head)) return ResultCantOpen;
  const ResultCode code = Guarded([&] { return DecodeJpeg(data, bmp); });
  return code == ResultOk || code == ResultTooLarge ? code : ResultCode(ResultUnsupported);
}

std::span<const StandardFormatRow> StandardFormatTable() { return InfoTable; }

}  // namespace lumeno
