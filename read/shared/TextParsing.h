// What the picture formats with text in their headers share (the anymaps,
// the text family, Scitex and others): the character classes of their
// headers, decimal header values, splitting a line into items, and the two
// colours of their bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumeno {

inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
// The value of a hexadecimal digit, or -1.
inline int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number in text form (optional sign, digits only). Header values
// of these formats are text; anything else raises ConversionError, which the
// read dispatcher reports as a file that cannot be opened.
int DecimalToInt(const std::string& text);

// A decimal fraction in text form ("-1.0", "3.2768E+04", "7"): optional sign,
// digits with an optional point, optional exponent. Anything else raises
// ConversionError like DecimalToInt.
double DecimalToDouble(const std::string& text);

// Splits text at runs of spaces and tabs.
std::vector<std::string> SplitItems(const std::string& text);

constexpr uint32_t TextWhite = 0xFFFFFFFFu;
constexpr uint32_t TextBlack = 0xFF000000u;

}  // namespace lumeno
