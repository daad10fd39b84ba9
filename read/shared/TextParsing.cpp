/*
 * Strict conversion of header text: both number parsers must consume the whole string or throw
 * ConversionError, so even a blank left beside a number fails, while SplitItems cuts at blanks and
 * never throws ConversionError.
 */
#include "read/shared/TextParsing.h"

#include <charconv>
#include <cstdint>

#include "core/Common.h"

namespace lumeno {

int DecimalToInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Catches empty text and a lone sign, which would otherwise come back as 0.
  if (i == text.size()) throw ConversionError("'" + text + "' is not a valid integer value");
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(uint8_t(text[i])))
      throw ConversionError("'" + text + "' is not a valid integer value");
    value = value * 10 + (text[i] - '0');
    // Testing after each digit keeps value far below the int64_t limit however long the text is.
    if (value > INT32_MAX) throw ConversionError("'" + text + "' is out of range");
  }
  return int(negative ? -value : value);
}

double DecimalToDouble(const std::string& text) {
  // from_chars takes no leading '+' but would take "inf" and "nan": only
  // digits, a point, an exponent and signs are let through to it.
  for (const char c : text)
    if (!IsDigit(uint8_t(c)) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
      throw ConversionError("'" + text + "' is not a valid floating point value");
  // "+7" is parsed from its 7; "+-7" keeps its plus, so from_chars rejects it.
  const size_t i = text.size() > 1 && text[0] == '+' && text[1] != '-' ? 1 : 0;
  double value = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // In "1.5-2" parsing stops at the second sign, so end differs from last.
  if (first == last || error != std::errc() || end != last)
    throw ConversionError("'" + text + "' is not a valid floating point value");
  return value;
}

std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (!item.empty()) items.push_back(std::move(item));
      // A moved-from string has unspecified content, so it is emptied before reuse.
      item.clear();
    } else {
      item += c;
    }
  }
  // The last item has no blank after it to store it.
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

}  // namespace lumeno
