#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/Common.h"
#include "read/shared/TextParsing.h"
#include "read/text/TextFormats.h"
#include "read/text/TextRaster.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

// The text of a C string literal's body with its escapes resolved: the
// simple ones, up to three octal digits and \x with its hexadecimal digits
// (kept to a byte). A backslash before any other character stands for it.
std::string UnescapeC(const std::string& body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    const char c = body[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'x': {
        unsigned v = 0;
        while (i + 1 < body.size() && HexDigit(uint8_t(body[i + 1])) >= 0)
          v = (v << 4 | unsigned(HexDigit(uint8_t(body[++i])))) & 0xFF;
        out += char(v);
        break;
      }
      default:
        if (c >= '0' && c <= '7') {
          unsigned v = unsigned(c - '0');
          for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
            v = v * 8 + unsigned(body[++i] - '0');
          out += char(v & 0xFF);
        } else {
          out += c;  // \\, \", \', \? and anything unknown
        }
    }
  }
  return out;
}

uint32_t GrayPixel(int g) { return PackARGB(g & 255, g & 255, g & 255, 255); }

bool Contains(const std::string& text, std::string_view needle) {
  return text.find(needle) != std::string::npos;
}

// The lines of a text, split at CR, LF or CR LF; a final line end adds no
// empty line after it. At most limit + 1 lines are returned, enough to tell
// a text of more than limit lines.
std::vector<std::string_view> SplitLines(std::string_view text, size_t limit) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() <= limit) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// CSV: one line of comma-separated decimal gray values per row; the first
// line sets the width.
ResultCode ReadCsv(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const std::string text = f.ReadString(0);
  for (const char c : text)
    if (!IsDigit(uint8_t(c)) && c != ',' && c != '\r' && c != '\n') return ResultCantOpen;

  // Blank lines at the end are no rows of the picture.
  std::string_view rows(text);
  while (!rows.empty() && (rows.back() == '\r' || rows.back() == '\n')) rows.remove_suffix(1);
  const std::vector<std::string_view> lines = SplitLines(rows, MaxReaderSide);
  if (lines.empty()) return ResultCantOpen;
  const int64_t width = std::count(lines[0].begin(), lines[0].end(), ',') + 1;
  if (BeyondReaderSide(width, int64_t(lines.size()))) return ResultTooLarge;
  const int height = int(lines.size());

  bmp.SetSize(int(width), height);
  for (int y = 0; y < height; ++y) {
    std::string_view line = lines[size_t(y)];
    for (int x = 0; x < width; ++x) {
      // A row with fewer items than the first, or an empty item, is no
      // picture this program can tell the meaning of.
      if (line.data() == nullptr) return ResultCantOpen;
      const size_t comma = line.find(',');
      const std::string item(line.substr(0, comma));
      line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
      if (item.empty()) return ResultCantOpen;
      bmp.SetPixel(x, y, GrayPixel(DecimalToInt(item)));
    }
  }
  return ResultOk;
}

// HTM, HTML: a table whose cells carry their colour as "#RRGGBB" in an
// attribute; the rows are the "<tr" tags, the columns the "<td" tags of the
// first row.
ResultCode ReadHtmlTable(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  std::string text = f.ReadString(0);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
  if (!Contains(text, "<table")) return ResultCantOpen;

  // The tags are looked for where six more characters follow; the same
  // positions are scanned for the colours.
  const size_t end = text.size() > 6 ? text.size() - 6 : 0;
  auto tagAt = [&](size_t i, char second) { return text[i] == '<' && text[i + 1] == 't' && text[i + 2] == second; };
  int64_t rows = 0, columns = 0;
  for (size_t i = 0; i < end; ++i) {
    if (tagAt(i, 'r')) ++rows;
    else if (tagAt(i, 'd') && rows == 1) ++columns;
  }
  if (BeyondReaderSide(columns, rows)) return ResultTooLarge;
  if (columns < 1 || rows < 1) return ResultCantOpen;

  // The digits after each "#" up to the tag's ">", quotes left out.
  std::string digits;
  int state = 0;
  for (size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (tagAt(i, 'd')) state = 1;
    else if (c == '#') state = 2;
    else if (c == '>') state = 0;
    else if (c != '"' && state == 2) digits += c;
  }
  if (int64_t(digits.size()) < columns * rows * 6) return ResultCantOpen;

  bmp.SetSize(int(columns), int(rows));
  size_t at = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x, at += 6)
      bmp.SetPixel(x, y, 0xFF000000u | uint32_t(HexToInt(digits.substr(at, 6))));
  return ResultOk;
}

// H: the C source a paint program writes, width and height as variables and
// the pixels as string literals, four characters a pixel, each character
// holding six bits plus 33.
ResultCode ReadGimpHeader(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (!Contains(ReadTextLine(f), "GIMP header image file format")) return ResultCantOpen;

  // "static unsigned int width = 32;": the number between "= " and the
  // closing semicolon.
  auto declared = [](const std::string& line) {
    const std::string trimmed = TrimChars(line, "");
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos || trimmed.size() < equals + 3) return DecimalToInt(std::string());
    return DecimalToInt(trimmed.substr(equals + 2, trimmed.size() - equals - 3));
  };
  int width = 0, height = 0;
  while (!f.Eof()) {
    const std::string line = ReadTextLine(f);
    if (Contains(line, "int width")) width = declared(line);
    else if (Contains(line, "int height")) height = declared(line);
    if (Contains(line, "*header_data")) break;
  }

  // Each data line is one string literal, the last one followed by ";":
  // one quote comes off each end, then the escapes are read as a C compiler
  // reads them (the writer escapes the quote and the backslash, so a line
  // may end in an escaped quote just before its closing one).
  std::string data;
  while (!f.Eof()) {
    std::string line = TrimChars(ReadTextLine(f), "");
    if (!line.empty() && line.back() == ';') line = TrimChars(line.substr(0, line.size() - 1), "");
    if (!line.empty() && line.front() == '"') line.erase(0, 1);
    if (!line.empty() && line.back() == '"') line.pop_back();
    data += UnescapeC(line);
  }
  if (BeyondReaderSide(width, height)) return ResultTooLarge;
  if (width < 1 || height < 1) return ResultCantOpen;
  if (int64_t(data.size()) < int64_t(width) * height * 4) return ResultCantOpen;

  bmp.SetSize(width, height);
  size_t at = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, at += 4) {
      const uint8_t c0 = uint8_t(data[at] - 33), c1 = uint8_t(data[at + 1] - 33);
      const uint8_t c2 = uint8_t(data[at + 2] - 33), c3 = uint8_t(data[at + 3] - 33);
      bmp.SetPixel(x, y, PackARGB(uint8_t(c0 << 2 | c1 >> 4), uint8_t((c1 & 15) << 4 | c2 >> 2),
                                  uint8_t((c2 & 3) << 6 | c3), 255));
    }
  return ResultOk;
}

// CIP: the XML picture of an IP phone: width, height and depth elements and
// the pixels as hexadecimal digits in one "<Data>" element, four 2-bit gray
// pixels a byte, the first pixel in the lowest bits.
ResultCode ReadCiscoPhoneImage(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (ReadTextLine(f) != "<CiscoIPPhoneImage>") return ResultCantOpen;

  // "<Width>132</Width>": the text after the opening tag up to "</".
  auto element = [](const std::string& line, std::string_view tag) {
    const size_t start = line.find(tag) + tag.size();
    return line.substr(start, line.find("</", start) - start);
  };
  int width = 0, height = 0, depth = 0;
  std::string data;
  bool haveData = false;
  while (!f.Eof()) {
    const std::string line = ReadTextLine(f, 100000);
    if (line.empty()) break;
    if (Contains(line, "<Data>")) {
      data = element(line, "<Data>");
      haveData = true;
      break;
    }
    if (Contains(line, "<Width>")) width = DecimalToInt(TrimChars(element(line, "<Width>"), ""));
    else if (Contains(line, "<Height>")) height = DecimalToInt(TrimChars(element(line, "<Height>"), ""));
    else if (Contains(line, "<Depth>")) depth = DecimalToInt(TrimChars(element(line, "<Depth>"), ""));
  }
  if (depth != 2) return ResultSubformat;
  if (!haveData || width < 1 || height < 1) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;

  // The pixels run on from row to row: a width that is not a multiple of
  // four shares a byte between two rows.
  const int64_t pixels = int64_t(width) * height;
  if (int64_t(data.size()) < (pixels + 3) / 4 * 2) return ResultCantOpen;
  bmp.SetSize(width, height);
  int byte = 0;
  for (int64_t i = 0; i < pixels; ++i) {
    if (i % 4 == 0) byte = int(HexToInt(data.substr(size_t(i / 4 * 2), 2)));
    const int level = (byte >> (i % 4 * 2)) & 3;
    bmp.SetPixel(int(i % width), int(i / width), GrayPixel(level * 85));
  }
  return ResultOk;
}

}  // namespace lumeno
