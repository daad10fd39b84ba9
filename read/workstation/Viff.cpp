// The visualisation image file: bytes 0xAB 0x01, a byte-order mark at 4
// (2 for big-endian header values, anything else little-endian), a 512-byte
// comment, then from offset 520 twenty-five 4-byte header values, and the
// data from offset 1024: an optional colour map, then the bands of the
// picture, one plane of width x height bytes each.
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/ImageBuffer.h"
#include "read/workstation/WorkstationFormats.h"

namespace lumeno {

namespace {

constexpr int ValuesAt = 520;
constexpr int DataAt = 1024;

// Places of the header values this reader uses.
enum Value {
  Width = 0,
  Height = 1,
  Bands = 10,
  Storage = 11,      // 0 bits, 1 bytes, 2 and above wider samples
  MapScheme = 13,    // 0: no colour map
  MapStorage = 14,   // 1: bytes
  MapBands = 15,     // planes of the map (3: red, green, blue)
  MapEntries = 16,
};

}  // namespace

// Three or more bands are red, green and blue, a fourth band alpha. A single
// band is gray, or indices into the colour map that lies before it: the map
// holds its planes one after another, entries bytes each.
ResultCode ReadViff(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadByte() != 0xAB || f.ReadByte() != 1) return ResultCantOpen;
  f.Seek(4);
  const bool bigEndian = f.ReadByte() == 2;
  std::array<uint32_t, 25> values{};
  f.Seek(ValuesAt);
  for (uint32_t& v : values) v = bigEndian ? f.ReadDWordBE() : f.ReadDWord();

  if (values[Storage] > 1) return ResultSubformat;  // 16-bit, 32-bit or floating-point samples
  const int64_t width = values[Width], height = values[Height];
  const int bands = values[Bands] == 1 ? 1 : values[Bands] >= 4 ? 4 : 3;
  const bool mapped = bands == 1 && values[MapScheme] != 0 && values[MapStorage] == 1 && values[MapEntries] > 0;

  int64_t pixelsAt = DataAt;
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = PackARGB(i, i, i, 255);
  if (mapped) {
    const int64_t entries = values[MapEntries];
    const int mapBands = int(std::clamp<uint32_t>(values[MapBands], 1, 3));
    const int64_t used = std::min<int64_t>(entries, 256);
    colours.fill(PackARGB(0, 0, 0, 255));
    std::array<ByteArr, 3> planes;
    for (int b = 0; b < mapBands; ++b) {
      f.Seek(DataAt + b * entries);
      planes[size_t(b)] = f.ReadBytes(int(used));
    }
    for (int64_t i = 0; i < used; ++i) {
      const uint8_t r = planes[0][size_t(i)];
      colours[size_t(i)] = mapBands == 3 ? PackARGB(r, planes[1][size_t(i)], planes[2][size_t(i)], 255)
                                         : PackARGB(r, r, r, 255);
    }
    // A map larger than the file leaves no room for pixels (and no overflow).
    pixelsAt += int64_t(values[MapBands]) * std::min(entries, f.Size());
  }

  if (width < 1 || height < 1) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;
  const int64_t plane = width * height;
  if (const ResultCode code = CheckHeaderPicture(width, height, plane * bands, f.Size() - pixelsAt);
      code != ResultOk)
    return code;
  f.Seek(pixelsAt);
  std::array<ByteArr, 4> planes;
  for (int b = 0; b < bands; ++b) planes[size_t(b)] = f.ReadBytes(int(plane));

  bmp.SetSize(int(width), int(height));
  size_t i = 0;
  for (int y = 0; y < int(height); ++y)
    for (int x = 0; x < int(width); ++x, ++i) {
      const uint32_t pixel =
          bands == 1 ? colours[planes[0][i]]
                     : PackARGB(planes[0][i], planes[1][i], planes[2][i], bands == 4 ? planes[3][i] : 255);
      bmp.SetPixel(x, y, pixel);
    }
  return ResultOk;
}

}  // namespace lumeno
