/*
 * Splits header lines at spaces and tabs and converts decimal items to int, throwing
 * ConversionError for malformed or too large numbers.
 */
#include "read/pnm/TextParsing.h"

#include <cstdint>

#include "core/Common.h"

namespace lumeno {

int DecimalToInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Catches empty text and a lone sign; ReadWrl passes an empty string for a missing item and so
  // ends here.
  if (i == text.size()) throw ConversionError("'" + text + "' is not a valid integer value");
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(uint8_t(text[i])))
      throw ConversionError("'" + text + "' is not a valid integer value");
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value cannot overflow int64_t however long the text; the sign
    // comes later, so -2147483648 is refused too.
    if (value > INT32_MAX) throw ConversionError("'" + text + "' is out of range");
  }
  return int(negative ? -value : value);
}

std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (!item.empty()) items.push_back(std::move(item));
      // The move leaves item with unspecified content, so it must be emptied before the next one.
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

}  // namespace lumeno
