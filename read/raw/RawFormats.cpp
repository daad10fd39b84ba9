#include "read/raw/RawFormats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "core/Common.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

enum class Layout : uint8_t {
  Mono,          // width div 8 bytes a row, leftmost pixel in the top bit, 1 black
  MonoLowFirst,  // the same with the leftmost pixel in bit 0
  Gray,          // a byte a pixel
  Rgb,           // red, green, blue
  Uyvy,          // U Y0 V Y1 for two pixels
  InvertedGray,  // a byte a pixel, 0 white
  Indexed,       // a byte a pixel, then 256 reds, 256 greens and 256 blues
};

struct SizeRow {
  int64_t FileSize;
  Layout How;
  int Width, Height;
};

using L = Layout;

// The first row of the file's size wins. There is no 1280 x 720 gray row:
// its size belongs to 640 x 480 RGB.
// clang-format off
constexpr SizeRow RawSizes[] = {
  {64000,   L::Gray, 320, 200},   {192000,  L::Rgb, 320, 200},   {8000,    L::Mono, 320, 200},
  {32000,   L::Mono, 640, 400},   {76800,   L::Gray, 320, 240},  {230400,  L::Rgb, 320, 240},
  {9600,    L::Mono, 320, 240},   {38400,   L::Mono, 640, 480},  {115200,  L::Mono, 1280, 720},
  {256000,  L::Gray, 640, 400},   {768000,  L::Rgb, 640, 400},   {307200,  L::Gray, 640, 480},
  {921600,  L::Rgb, 640, 480},    {153600,  L::Mono, 1280, 960}, {345600,  L::Gray, 720, 480},
  {1036800, L::Rgb, 720, 480},    {43200,   L::Mono, 720, 480},
  {480000,  L::Gray, 800, 600},   {1440000, L::Rgb, 800, 600},   {60000,   L::Mono, 800, 600},
  {240000,  L::Mono, 1600, 1200}, {786432,  L::Gray, 1024, 768}, {2359296, L::Rgb, 1024, 768},
  {98304,   L::Mono, 1024, 768},  {2764800, L::Rgb, 1280, 720},  {1228800, L::Gray, 1280, 960},
  {3686400, L::Rgb, 1280, 960},   {1310720, L::Gray, 1280, 1024}, {3932160, L::Rgb, 1280, 1024},
  {163840,  L::Mono, 1280, 1024}, {1920000, L::Gray, 1600, 1200}, {5760000, L::Rgb, 1600, 1200},
  {2073600, L::Gray, 1920, 1080}, {6220800, L::Rgb, 1920, 1080}, {259200,  L::Mono, 1920, 1080},
  {2304000, L::Gray, 1920, 1200}, {6912000, L::Rgb, 1920, 1200}, {288000,  L::Mono, 1920, 1200},
};

constexpr SizeRow YuvSizes[] = {
  {128000,  L::Uyvy, 320, 200},   {153600,  L::Uyvy, 320, 240},   {512000,  L::Uyvy, 640, 400},
  {614400,  L::Uyvy, 640, 480},   {691200,  L::Uyvy, 720, 480},   {960000,  L::Uyvy, 800, 600},
  {1572864, L::Uyvy, 1024, 768},  {1843200, L::Uyvy, 1280, 720},  {2457600, L::Uyvy, 1280, 960},
  {2621440, L::Uyvy, 1280, 1024}, {3840000, L::Uyvy, 1600, 1200}, {4147200, L::Uyvy, 1920, 1080},
  {4608000, L::Uyvy, 1920, 1200},
};

// The screens of the raw one-bit MONO files.
constexpr SizeRow MonoSizes[] = {
  {8000,   L::MonoLowFirst, 320, 200},   {9600,   L::MonoLowFirst, 320, 240},   {32000,  L::MonoLowFirst, 640, 400},
  {38400,  L::MonoLowFirst, 640, 480},   {43200,  L::MonoLowFirst, 720, 480},   {60000,  L::MonoLowFirst, 800, 600},
  {98304,  L::MonoLowFirst, 1024, 768},  {115200, L::MonoLowFirst, 1280, 720},  {153600, L::MonoLowFirst, 1280, 960},
  {163840, L::MonoLowFirst, 1280, 1024}, {240000, L::MonoLowFirst, 1600, 1200}, {259200, L::MonoLowFirst, 1920, 1080},
  {288000, L::MonoLowFirst, 1920, 1200},
};

constexpr SizeRow InvertedGraySizes[] = {
  {256000, L::InvertedGray, 640, 400}, {64000, L::InvertedGray, 320, 200},
};

constexpr SizeRow IndexedSizes[] = {
  {77568, L::Indexed, 320, 240},
};
// clang-format on

enum class OtherSizes : uint8_t {
  Refused,     // result 2
  GraySquare,  // a gray square of side floor(sqrt(size + 1.1))
  UyvySquare,  // a square of side floor(sqrt(size / 2 + 1.1)), 2 bytes a pixel
  TallMono,    // one-bit, 4 b x 8 b with b = floor(sqrt(size + 1.1)); rows past the end are white
};

struct Reader {
  HeaderlessFormat Format;
  std::span<const SizeRow> Sizes;
  OtherSizes Otherwise;
};

constexpr std::array<Reader, size_t(HeaderlessFormat::Count)> Readers = {{
    {HeaderlessFormat::RAW, RawSizes, OtherSizes::GraySquare},
    {HeaderlessFormat::YUV, YuvSizes, OtherSizes::UyvySquare},
    {HeaderlessFormat::RWL, InvertedGraySizes, OtherSizes::Refused},
    {HeaderlessFormat::DAP, IndexedSizes, OtherSizes::Refused},
    {HeaderlessFormat::MONO, MonoSizes, OtherSizes::TallMono},
}};
static_assert(RowsFollowTheEnum(Readers, &Reader::Format), "one reader per HeaderlessFormat, in its order");

constexpr int IndexedPaletteAt = 76800;

int64_t RowBytes(Layout how, int width) {
  switch (how) {
    case Layout::Mono:
    case Layout::MonoLowFirst: return width / 8;
    case Layout::Rgb: return 3 * int64_t(width);
    case Layout::Uyvy: return width / 2 * 4;
    default: return width;
  }
}

void Decode(const SizeRow& size, TQFile& f, TQBitmap& bmp) {
  const int w = size.Width, h = size.Height;
  std::array<uint32_t, 256> palette{};
  if (size.How == Layout::Indexed) {
    f.Seek(IndexedPaletteAt);
    const ByteArr planes = f.ReadBytes(768);
    for (size_t i = 0; i < 256; ++i) palette[i] = PackARGB(planes[i], planes[256 + i], planes[512 + i], 255);
  }
  bmp.SetSize(w, h);
  f.Seek(0);
  std::vector<uint8_t> row(size_t(RowBytes(size.How, w)) + 1, 0);
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), int(row.size() - 1));
    const uint8_t* p = row.data();
    switch (size.How) {
      case Layout::Mono:
        for (int x = 0; x < w / 8 * 8; ++x) {
          const int v = (p[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
          bmp.SetColor(x, y, v, v, v, 255);
        }
        break;
      case Layout::MonoLowFirst:
        for (int x = 0; x < w / 8 * 8; ++x) {
          const int v = (p[x / 8] >> (x % 8)) & 1 ? 0 : 255;
          bmp.SetColor(x, y, v, v, v, 255);
        }
        break;
      case Layout::Gray:
        for (int x = 0; x < w; ++x) bmp.SetColor(x, y, p[x], p[x], p[x], 255);
        break;
      case Layout::Rgb:
        for (int x = 0; x < w; ++x, p += 3) bmp.SetColor(x, y, p[0], p[1], p[2], 255);
        break;
      case Layout::Uyvy:
        // Whole pairs only: the last column of an odd width stays empty.
        for (int x = 0; x + 1 < w; x += 2, p += 4) {
          bmp.SetPixel(x, y, YCbCrToRgb(p[1], p[0], p[2]));
          bmp.SetPixel(x + 1, y, YCbCrToRgb(p[3], p[0], p[2]));
        }
        break;
      case Layout::InvertedGray:
        for (int x = 0; x < w; ++x) bmp.SetColor(x, y, 255 - p[x], 255 - p[x], 255 - p[x], 255);
        break;
      case Layout::Indexed:
        for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, palette[p[x]]);
        break;
    }
  }
}

// floor(sqrt(value + 1.1)): the next smaller size also gives the square
// (99 bytes make 10 x 10, the last pixel reading past the end).
int SquareSide(double value) { return int(std::floor(std::sqrt(value + 1.1))); }

}  // namespace

ResultCode ReadHeaderlessFormat(HeaderlessFormat format, TQFile& f, TQBitmap& bmp) {
  if (size_t(format) >= Readers.size()) return ResultUnsupported;
  const Reader& reader = Readers[size_t(format)];
  const int64_t fileSize = f.Size();
  SizeRow chosen{};
  const auto row = std::find_if(reader.Sizes.begin(), reader.Sizes.end(),
                                [&](const SizeRow& r) { return r.FileSize == fileSize; });
  if (row != reader.Sizes.end()) {
    chosen = *row;
  } else {
    switch (reader.Otherwise) {
      case OtherSizes::Refused:
        return ResultCantOpen;
      case OtherSizes::GraySquare: {
        const int side = SquareSide(double(fileSize));
        chosen = {fileSize, Layout::Gray, side, side};
        break;
      }
      case OtherSizes::UyvySquare: {
        const int side = SquareSide(double(fileSize) / 2);
        chosen = {fileSize, Layout::Uyvy, side, side};
        break;
      }
      case OtherSizes::TallMono: {
        const int b = SquareSide(double(fileSize));
        chosen = {fileSize, Layout::MonoLowFirst, 4 * b, 8 * b};
        break;
      }
    }
  }
  // Every size comes from the tables or from a file of at most 15 MiB, so
  // this holds; it keeps the guard in front of the allocation all the same.
  if (const ResultCode code = CheckPictureSize(chosen.Width, chosen.Height)) return code;
  Decode(chosen, f, bmp);
  return ResultOk;
}

SizeMatch HeaderlessSizeFit(HeaderlessFormat format, int64_t fileSize) {
  if (size_t(format) >= Readers.size()) return {};
  for (const SizeRow& r : Readers[size_t(format)].Sizes)
    if (r.FileSize == fileSize) return {SizeFit::Exact, fileSize, fileSize};
  return {};
}

}  // namespace lumeno
