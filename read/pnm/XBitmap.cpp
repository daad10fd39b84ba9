#include "read/pnm/XBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/Common.h"
#include "read/shared/TextParsing.h"
#include "read/shared/Checks.h"

namespace lumeno {

// C source: "#define name_width W" and "#define name_height H", then
// "static char name_bits[] = {" and the bits as hexadecimal constants. The
// least significant bit is the leftmost pixel and a set bit is black. X11
// files declare the array as char and give one byte per constant, each row
// a whole number of bytes; X10 files declare it as short and give 16-bit
// words, each row a whole number of words.

namespace {

// The constants of the array as bytes in pixel order, at most `needed` of
// them. A byte constant with more than two digits gives a byte per digit
// pair; a word gives its low byte, then its high byte.
std::vector<uint8_t> ArrayBytes(const std::string& body, bool words, size_t needed) {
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
    if (words) {
      const auto word = uint16_t(HexToInt(token));
      bytes.push_back(uint8_t(word));
      if (bytes.size() < needed) bytes.push_back(uint8_t(word >> 8));
      continue;
    }
    for (size_t k = 0; k < token.size() && bytes.size() < needed; k += 2)
      bytes.push_back(uint8_t(HexToInt(token.substr(k, 2))));
  }
  bytes.resize(needed, 0);  // a short file: the missing bytes are white
  return bytes;
}

}  // namespace

ResultCode ReadXbm(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  int width = 0, height = 0;
  bool dataFound = false, words = false;
  std::string data;
  while (!f.Eof()) {
    const std::string line = TrimChars(f.ReadLine(4096), " ");
    const size_t bits = line.find("bits[]");
    if (bits != std::string::npos) {
      // The declaration's type tells the two editions apart.
      words = line.substr(0, bits).find("short") != std::string::npos;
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
  if (BeyondReaderSide(width, height)) return ResultTooLarge;
  if (!dataFound) return ResultCantOpen;

  const size_t open = data.find('{');
  if (open == std::string::npos) return ResultCantOpen;
  const size_t close = data.find('}', open);
  const std::string body =
      data.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);

  const int rowBytes = words ? 2 * ((width + 15) / 16) : (width + 7) / 8;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;
  const std::vector<uint8_t> bytes = ArrayBytes(body, words, size_t(rowBytes) * size_t(height));

  bmp.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int b = 0; b < rowBytes; ++b) {
      const uint8_t v = bytes[size_t(y) * size_t(rowBytes) + size_t(b)];
      for (int bit = 0; bit < 8; ++bit)
        bmp.SetPixel(b * 8 + bit, y, GetBits(v, bit, 1) ? TextBlack : TextWhite);
    }
  return ResultOk;
}

}  // namespace lumeno
