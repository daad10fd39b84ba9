#include "read/pnm/AnymapFormats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Common.h"

namespace lumeno {

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number in text form (optional sign, digits only). Header values
// of these formats are text; anything else is a conversion error that the
// dispatcher's callers handle.
int DecimalToInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) throw ConversionError("'" + text + "' is not a valid integer value");
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(uint8_t(text[i])))
      throw ConversionError("'" + text + "' is not a valid integer value");
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) throw ConversionError("'" + text + "' is out of range");
  }
  return int(negative ? -value : value);
}

// Splits text at runs of spaces and tabs.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (!item.empty()) items.push_back(std::move(item));
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t Black = 0xFF000000u;

// ---------------------------------------------------------------------------
// Portable anymap. "P1" .. "P6", then width, height and (not for bitmaps) the
// maximum sample value as decimal text, with "#" comments between them.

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
  PlainSamples(const ByteArr& data, size_t pos, bool singleDigits)
      : Data(data), Pos(pos), SingleDigits(singleDigits) {}
  int64_t Next() {
    while (Pos < Data.size() && !IsDigit(Data[Pos])) ++Pos;
    if (Pos >= Data.size()) return 0;
    if (SingleDigits) return Data[Pos++] - '0';
    int64_t v = 0;
    while (Pos < Data.size() && IsDigit(Data[Pos])) {
      if (v < 100000000) v = v * 10 + (Data[Pos] - '0');
      ++Pos;
    }
    return v;
  }

 private:
  const ByteArr& Data;
  size_t Pos;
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
  if (width > MaxReaderSide || height > MaxReaderSide) return ResultTooLarge;

  // Every byte of the file yields at most 8 samples (a binary bitmap's
  // bits); a header asking for more describes a file that is not there.
  const int64_t rowSamples = type.Bitmap && !type.Plain ? (int64_t(width) + 7) / 8 * 8
                                                        : int64_t(width) * type.Channels;
  if (rowSamples * height > f.Size() * 8) return ResultCantOpen;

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
      for (int x = 0; x < width; ++x)
        bmp.SetPixel(x, y, GetBits(row[size_t(x >> 3)], 7 - (x & 7), 1) ? Black : White);
    }
    return ResultOk;
  }

  PlainSamples plain(f.Bytes(), size_t(f.Position()), type.Bitmap);
  // Binary samples are one byte, or two (most significant first) when the
  // maximum value needs them.
  const bool wide = maxValue > 255;
  auto next = [&]() -> int64_t {
    if (type.Plain) return plain.Next();
    return wide ? f.ReadWordBE() : f.ReadByte();
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t pixel;
      if (type.Bitmap) {
        pixel = next() == 0 ? White : Black;
      } else if (type.Channels == 1) {
        const int g = scale(next());
        pixel = PackARGB(g, g, g, 255);
      } else {
        const int r = scale(next());
        const int g = scale(next());
        const int b = scale(next());
        pixel = PackARGB(r, g, b, 255);
      }
      bmp.SetPixel(x, y, pixel);
    }
  return ResultOk;
}

// ---------------------------------------------------------------------------
// X bitmap: C source. "#define name_width W" and "#define name_height H",
// then "static char name_bits[] = {" and the bytes as hexadecimal constants.
// Rows are whole bytes, the least significant bit is the leftmost pixel and
// a set bit is black.

ResultCode ReadXbm(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  int width = 0, height = 0;
  bool dataFound = false;
  std::string data;
  while (!f.Eof()) {
    const std::string line = TrimChars(f.ReadLine(4096), " ");
    const size_t bits = line.find("bits[]");
    if (bits != std::string::npos) {
      // The data is the rest of the declaration line and everything after
      // it, taken whole so that long lines lose nothing.
      data = line.substr(bits + 6);
      data += '\n';
      const ByteArr& all = f.Bytes();
      data.append(all.begin() + f.Position(), all.end());
      dataFound = true;
      break;
    }
    // The word nearer the end decides, so that a name like "bandwidth"
    // does not make a height line a width line.
    const size_t w = line.rfind("width"), h = line.rfind("height");
    if (w != std::string::npos && (h == std::string::npos || w > h))
      width = DecimalToInt(TrimChars(line.substr(w + 5, 99), " "));
    else if (h != std::string::npos)
      height = DecimalToInt(TrimChars(line.substr(h + 6, 99), " "));
  }
  if (width <= 0 || height <= 0) return ResultCantOpen;
  if (width > MaxReaderSide || height > MaxReaderSide) return ResultTooLarge;
  if (!dataFound) return ResultCantOpen;

  const size_t open = data.find('{');
  if (open == std::string::npos) return ResultCantOpen;
  const size_t close = data.find('}', open);
  const std::string body =
      data.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);

  // The bytes: constants separated by commas and whitespace, each "0x" and
  // two hexadecimal digits. Longer constants give a byte per digit pair.
  const int rowBytes = (width + 7) / 8;
  const size_t needed = size_t(rowBytes) * size_t(height);
  std::vector<uint8_t> bytes;
  bytes.reserve(needed);
  size_t p = 0;
  while (p < body.size() && bytes.size() < needed) {
    const char c = body[p];
    if (c == ',' || IsBlank(uint8_t(c))) {
      ++p;
      continue;
    }
    size_t end = p;
    while (end < body.size() && body[end] != ',' && !IsBlank(uint8_t(body[end]))) ++end;
    std::string token = body.substr(p, end - p);
    p = end;
    if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) token.erase(0, 2);
    for (size_t k = 0; k < token.size() && bytes.size() < needed; k += 2)
      bytes.push_back(uint8_t(HexToInt(token.substr(k, 2))));
  }
  bytes.resize(needed, 0);  // a short file: the missing bytes are white

  bmp.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int b = 0; b < rowBytes; ++b) {
      const uint8_t v = bytes[size_t(y) * size_t(rowBytes) + size_t(b)];
      for (int bit = 0; bit < 8; ++bit)
        bmp.SetPixel(b * 8 + bit, y, GetBits(v, bit, 1) ? Black : White);
    }
  return ResultOk;
}

// ---------------------------------------------------------------------------
// VRML pixel texture: "image W H C" followed by W x H values written as
// hexadecimal constants, bottom row first. C components per value: gray,
// gray and alpha, red green blue, or red green blue and alpha.

ResultCode ReadWrl(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadString(5) != "#VRML") return ResultCantOpen;
  bool found = false;
  std::vector<std::string> items;
  while (!f.Eof()) {
    const std::string line = f.ReadLine(4096);
    if (line.find("image") != std::string::npos) {
      items = SplitItems(TrimChars(line, " "));
      found = true;
      break;
    }
  }
  if (!found) return ResultSubformat;
  // The numbers follow the word "image" (which normally opens the line).
  size_t at = 0;
  for (size_t k = 0; k < items.size(); ++k)
    if (items[k] == "image") {
      at = k;
      break;
    }
  auto item = [&](size_t k) { return k < items.size() ? items[k] : std::string(); };
  const int width = DecimalToInt(item(at + 1));
  const int height = DecimalToInt(item(at + 2));
  const int components = DecimalToInt(item(at + 3));
  if (width <= 0 || height <= 0) return ResultSubformat;
  if (width > MaxReaderSide || height > MaxReaderSide) return ResultTooLarge;
  if (components < 1 || components > 4) return ResultSubformat;

  bmp.SetSize(width, height);
  const ByteArr& data = f.Bytes();
  size_t p = size_t(f.Position());
  // Each value starts after the next "x" (of its "0x"); its hexadecimal
  // digits run up to the first other character.
  auto nextValue = [&](uint32_t& value) -> bool {
    while (p < data.size() && data[p] != 'x') ++p;
    if (p >= data.size()) return false;
    ++p;
    const size_t start = p;
    uint32_t v = 0;
    for (int d; p < data.size() && (d = HexDigit(data[p])) >= 0; ++p) v = (v << 4) | uint32_t(d);
    if (p == start) throw ConversionError("'' is not a valid hexadecimal number");
    value = v;
    return true;
  };
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      uint32_t v = 0;
      // A short file leaves the rest of the picture transparent.
      if (!nextValue(v)) return ResultOk;
      uint32_t pixel = 0;
      switch (components) {
        case 1: pixel = PackARGB(int(v), int(v), int(v), 255); break;
        case 2: pixel = PackARGB(int(v >> 8), int(v >> 8), int(v >> 8), int(v)); break;
        case 3: pixel = PackARGB(int(v >> 16), int(v >> 8), int(v), 255); break;
        default: pixel = PackARGB(int(v >> 24), int(v >> 16), int(v >> 8), int(v)); break;
      }
      bmp.SetPixel(x, y, pixel);
    }
  return ResultOk;
}

// ---------------------------------------------------------------------------
// RAD: two header lines, a resolution line "-Y H +X W", then flat RGBE
// pixels, top row first: three mantissas sharing the exponent byte.

ResultCode ReadRad(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  f.ReadLine(4096);
  f.ReadLine(4096);
  const std::string line = TranslateChars(f.ReadLine(4096), "-+Y", "   ");
  const size_t xAt = line.find('X');
  const std::string heightText = xAt == std::string::npos ? std::string() : line.substr(0, xAt);
  const std::string widthText = xAt == std::string::npos ? std::string() : line.substr(xAt + 1, 99);
  const int height = DecimalToInt(TrimChars(heightText, " "));
  const int width = DecimalToInt(TrimChars(widthText, " "));
  if (width <= 0 || height <= 0) return ResultCantOpen;
  if (width > MaxReaderSide || height > MaxReaderSide) return ResultTooLarge;

  // channel = mantissa * 255 * 2^(e - 136), rounded half to even; values
  // above 255 (bright pixels) are clamped rather than wrapped.
  std::array<double, 256> factor{};
  for (int e = 0; e < 256; ++e) factor[size_t(e)] = std::ldexp(255.0, e - 136);
  auto channel = [&](uint8_t m, uint8_t e) {
    const double v = std::nearbyint(m * factor[e]);
    return v >= 255.0 ? 255 : int(v);
  };

  bmp.SetSize(width, height);
  std::array<uint8_t, 4> rgbe{};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      rgbe.fill(0);
      f.ReadBlock(rgbe.data(), 4);
      bmp.SetPixel(x, y, PackARGB(channel(rgbe[0], rgbe[3]), channel(rgbe[1], rgbe[3]),
                                  channel(rgbe[2], rgbe[3]), 255));
    }
  return ResultOk;
}

}  // namespace lumeno
