#include "read/pnm/PortableAnymap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/Common.h"
#include "read/shared/TextParsing.h"
#include "read/shared/Checks.h"

namespace lumeno {

// "P1" .. "P6", then width, height and (not for bitmaps) the maximum sample
// value as decimal text, with "#" comments between them.

namespace {

struct AnymapType {
  bool Plain;    // samples as decimal text
  bool Bitmap;   // 0 white, 1 black; no maximum value in the header
  int Channels;  // 1 gray or bitmap, 3 red, green, blue
};
constexpr std::array<AnymapType, 6> AnymapTypes = {{
    {true, true, 1},    // P1 plain bitmap
    {true, false, 1},   // P2 plain graymap
    {true, false, 3},   // P3 plain pixmap
    {false, true, 1},   // P4 binary bitmap, 8 pixels a byte
    {false, false, 1},  // P5 binary graymap
    {false, false, 3},  // P6 binary pixmap
}};

// A header value: whitespace before it is skipped, a "#" at the start of a
// token comments out the rest of its line. The single whitespace character
// that ends the value is consumed, so a binary raster begins right after it.
// Returns false at the end of the file.
enum class HeaderItem { Number, Comment, End };
HeaderItem NextHeaderItem(TQFile& f, int& value) {
  uint8_t c = ' ';
  while (!f.Eof() && IsBlank(c = f.ReadByte())) {
  }
  if (IsBlank(c)) return HeaderItem::End;
  if (c == '#') {
    f.ReadLine(4096);
    return HeaderItem::Comment;
  }
  std::string token(1, char(c));
  while (!f.Eof()) {
    c = f.ReadByte();
    if (IsBlank(c)) break;
    if (token.size() < 64) token += char(c);
  }
  value = DecimalToInt(token);
  return HeaderItem::Number;
}

// Plain rasters: decimal numbers separated by whitespace. A plain bitmap's
// digits need no separators (each 0 or 1 is a pixel), so there every digit
// is a sample of its own. Samples missing at the end read as 0.
class PlainSamples {
 public:
  PlainSamples(TQFile& f, bool singleDigits) : F(f), SingleDigits(singleDigits) {}
  int64_t Next() {
    uint8_t c = 0;
    while (!F.Eof() && !IsDigit(c = F.ReadByte())) {
    }
    if (!IsDigit(c)) return 0;
    if (SingleDigits) return c - '0';
    // The character that ends the number is consumed: it is no digit, and
    // the next sample skips it anyway.
    int64_t v = c - '0';
    while (!F.Eof() && IsDigit(c = F.ReadByte()))
      if (v < 100000000) v = v * 10 + (c - '0');
    return v;
  }

 private:
  TQFile& F;
  bool SingleDigits;
};

}  // namespace

ResultCode ReadAnymap(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const std::string magic = f.ReadToken(4096);
  if (magic.size() < 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6') return ResultCantOpen;
  const AnymapType& type = AnymapTypes[size_t(magic[1] - '1')];

  std::array<int, 3> values{0, 0, 255};
  const int wanted = type.Bitmap ? 2 : 3;
  int known = 0;
  for (int items = 0; items < 100 && known < wanted; ++items) {
    int value = 0;
    const HeaderItem item = NextHeaderItem(f, value);
    if (item == HeaderItem::End) return ResultCantOpen;
    if (item == HeaderItem::Number) values[size_t(known++)] = value;
  }
  if (known < wanted) return ResultCantOpen;
  const int width = values[0], height = values[1], maxValue = values[2];
  if (width < 1 || height < 1 || maxValue < 0) return ResultCantOpen;
  if (BeyondReaderSide(width, height)) return ResultTooLarge;

  // Every byte of the file yields at most 8 samples (a binary bitmap's
  // bits); a header asking for more describes a file that is not there. A
  // raster merely cut short is shown, its missing samples reading as 0.
  const int64_t rowSamples = type.Bitmap && !type.Plain ? (int64_t(width) + 7) / 8 * 8
                                                        : int64_t(width) * type.Channels;
  if (const ResultCode code = CheckHeaderPicture(width, height, rowSamples * height, f.Size()); code != ResultOk)
    return code;

  // Samples run 0 .. maxValue; 0 and 255 need no scaling. A sample above
  // the maximum is out of range and shows as the brightest value.
  auto scale = [maxValue](int64_t s) -> int {
    if (maxValue != 0 && maxValue != 255) s = s * 255 / maxValue;
    return int(std::min<int64_t>(s, 255));
  };

  bmp.SetSize(width, height);
  if (type.Bitmap && !type.Plain) {
    // Each row starts on a byte; the bits after the last pixel are padding.
    const int64_t rowBytes = (width + 7) / 8;
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    for (int y = 0; y < height; ++y) {
      std::fill(row.begin(), row.end(), 0);
      f.ReadBlock(row.data(), int(rowBytes));
      uint32_t* out = bmp.Row(y);
      for (int x = 0; x < width; ++x) out[x] = GetBits(row[size_t(x >> 3)], 7 - (x & 7), 1) ? TextBlack : TextWhite;
    }
    return ResultOk;
  }

  PlainSamples plain(f, type.Bitmap);
  // Binary samples are one byte, or two (most significant first) when the
  // maximum value needs them.
  const bool wide = maxValue > 255;
  auto next = [&]() -> int64_t {
    if (type.Plain) return plain.Next();
    return wide ? f.ReadWordBE() : f.ReadByte();
  };
  if (!type.Plain && !type.Bitmap && !wide) {
    // One byte a sample: whole rows at a time, each sample scaled through a
    // table of the 256 values.
    std::array<uint8_t, 256> level;
    for (int v = 0; v < 256; ++v) level[size_t(v)] = uint8_t(scale(v));
    const size_t rowBytes = size_t(width) * size_t(type.Channels);
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < height; ++y) {
      std::fill(row.begin(), row.end(), 0);
      f.ReadBlock(row.data(), int(rowBytes));
      uint32_t* out = bmp.Row(y);
      const uint8_t* s = row.data();
      if (type.Channels == 1) {
        for (int x = 0; x < width; ++x, ++s) out[x] = PackARGB(level[*s], level[*s], level[*s], 255);
      } else {
        for (int x = 0; x < width; ++x, s += 3) out[x] = PackARGB(level[s[0]], level[s[1]], level[s[2]], 255);
      }
    }
    return ResultOk;
  }
  for (int y = 0; y < height; ++y) {
    uint32_t* out = bmp.Row(y);
    for (int x = 0; x < width; ++x) {
      uint32_t pixel;
      if (type.Bitmap) {
        pixel = next() == 0 ? TextWhite : TextBlack;
      } else if (type.Channels == 1) {
        const int g = scale(next());
        pixel = PackARGB(g, g, g, 255);
      } else {
        const int r = scale(next());
        const int g = scale(next());
        const int b = scale(next());
        pixel = PackARGB(r, g, b, 255);
      }
      out[x] = pixel;
    }
  }
  return ResultOk;
}

}  // namespace lumeno
