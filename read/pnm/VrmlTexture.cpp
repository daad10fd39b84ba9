#include "read/pnm/VrmlTexture.h"

#include <cstdint>
#include <vector>

#include "core/Common.h"
#include "read/shared/TextParsing.h"
#include "read/shared/Checks.h"

namespace lumeno {

// The texture's "image W H C" line is followed by W x H values written as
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
  if (BeyondReaderSide(width, height)) return ResultTooLarge;
  if (components < 1 || components > 4) return ResultSubformat;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;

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

}  // namespace lumeno
