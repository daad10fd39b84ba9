// Pictures written as text: comma-separated gray values, HTML tables, the C
// header of a paint program and the XML picture of an IP phone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../pnm/TextPictureSupport.h"
#include "read/text/TextFormats.h"

namespace lumeno::test {
namespace {

// The code a reader gives through the one failure path (a number that does
// not parse raises, and becomes 2 there).
ResultCode CodeOf(ReaderFn reader, const std::string& text) {
  TQFile f = TQFile::FromBytes(Text(text));
  TQBitmap bmp;
  return RunReader(reader, "", f, bmp);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Csv, GrayRowsWithAnyLineEnds) {
  ExpectPixels(Decode(ReadCsv, Text("1,2,3\r\n4,5,6\r\n")), {{Gray(1), Gray(2), Gray(3)}, {Gray(4), Gray(5), Gray(6)}});
  // The low 8 bits of a value; LF and CR alone end lines too; blank lines at
  // the end are no rows.
  ExpectPixels(Decode(ReadCsv, Text("300,0255\n256,511\r7,8\n\n\n")),
               {{Gray(44), Gray(255)}, {Gray(0), Gray(255)}, {Gray(7), Gray(8)}});
}

TEST(Csv, Refused) {
  const struct {
    std::string File;
    ResultCode Code;
  } cases[] = {
      {"1, 2\n", ResultCantOpen},       // a space
      {"1;2\n", ResultCantOpen},        // another separator
      {"1,2,3\n4,5\n", ResultCantOpen},  // a row shorter than the first
      {"1,,3\n", ResultCantOpen},       // an empty item
      {"1,2\n\n3,4\n", ResultCantOpen},  // a blank row inside
      {"1,2,\n", ResultCantOpen},       // a trailing comma is an empty item
      {"", ResultCantOpen},
      {"\r\n\r\n", ResultCantOpen},
      {"99999999999\n", ResultCantOpen},  // beyond any integer
      {Repeat("0,", 3000) + "0\n", ResultTooLarge},  // 3001 items
      {Repeat("0\n", 3001), ResultTooLarge},
      {Repeat("0,", 2999) + "0\n" + Repeat("0\n", 1), ResultCantOpen},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(ReadCsv, c.File), c.Code) << c.File.substr(0, 40);
  EXPECT_EQ(CodeOf(ReadCsv, Repeat("0,", 2999) + "0\n"), ResultOk);
}

std::string HtmlTable(const std::vector<std::vector<std::string>>& rows) {
  std::string html = "<html><body>\n<table border=1>\n";
  for (const auto& row : rows) {
    html += "<tr>";
    for (const auto& c : row) html += "<td bgcolor=\"#" + c + "\">&nbsp;</td>";
    html += "</tr>\n";
  }
  return html + "</table></body></html>\n";
}

TEST(Html, TableCellsAreThePixels) {
  const uint32_t red = PackARGB(255, 0, 0, 255);
  ExpectPixels(Decode(ReadHtmlTable, Text(HtmlTable({{"ff0000", "ff0000", "ff0000"}, {"ff0000", "ff0000", "ff0000"}}))),
               {{red, red, red}, {red, red, red}});
  // Rows fill left to right, top to bottom; tags and digits in any case; a
  // longer second row does not change the width (its extra cell is unused).
  ExpectPixels(Decode(ReadHtmlTable, Text("<TABLE><TR><TD BGCOLOR=#102030></TD><TD BGCOLOR=#A0B0C0></TD></TR>"
                                          "<TR><td bgcolor=#000001></td><td bgcolor=#FFFFFF></td>"
                                          "<td bgcolor=#123456></td></tr></TABLE>\n")),
               {{PackARGB(0x10, 0x20, 0x30, 255), PackARGB(0xA0, 0xB0, 0xC0, 255)},
                {PackARGB(0, 0, 1, 255), White}});
}

TEST(Html, Refused) {
  EXPECT_EQ(CodeOf(ReadHtmlTable, "<html><body><p>no table here</p></body></html>\n"), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadHtmlTable, "<table></table>\n"), ResultCantOpen);
  // Cells without a colour leave the digits short of the picture.
  EXPECT_EQ(CodeOf(ReadHtmlTable, "<table><tr><td></td><td></td></tr></table>\n"), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadHtmlTable, HtmlTable({{"gg0000"}})), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadHtmlTable, "<table><tr>" + Repeat("<td bgcolor=#000000>", 3001) + "</table>\n"),
            ResultTooLarge);
}

// The C header a paint program writes; pixels are four characters of six
// bits each plus 33, with the quote and the backslash escaped.
std::string GimpHeader(int w, int h, const std::vector<std::string>& dataLines, const std::string& eol = "\n") {
  std::string s = "/*  GIMP header image file format (RGB): /tmp/x.h  */" + eol + eol;
  s += "static unsigned int width = " + std::to_string(w) + ";" + eol;
  s += "static unsigned int height = " + std::to_string(h) + ";" + eol + eol;
  s += "/*  Call this macro repeatedly.  After each use, the pixel data can be extracted  */" + eol + eol;
  s += "#define HEADER_PIXEL(data,pixel) {\\" + eol + "pixel[0] = (((data[0] - 33) << 2) | ((data[1] - 33) >> 4)); \\" +
       eol + "data += 4; \\" + eol + "}" + eol;
  s += "static char *header_data =" + eol;
  for (size_t i = 0; i < dataLines.size(); ++i)
    s += "\t\"" + dataLines[i] + "\"" + (i + 1 == dataLines.size() ? ";" : "") + eol;
  return s;
}

TEST(GimpHeader, SixBitDigits) {
  // "!" is digit 0, "`" digit 63; the digits 1, 59, 1, 59 are the escaped
  // quote and backslash and give 7, 176, 123.
  for (const char* eol : {"\n", "\r\n"}) {
    ExpectPixels(Decode(ReadGimpHeader, Text(GimpHeader(2, 2, {"!!!!````", "\\\"\\\\\\\"\\\\!!!!"}, eol))),
                 {{Black, White}, {PackARGB(7, 176, 123, 255), Black}});
  }
}

// A line whose last pixel ends in an escaped quote ends in \"" : one quote
// comes off each end before the escapes are read, so the digit survives
// (the quote is digit 1). Octal and hexadecimal escapes read as in C.
TEST(GimpHeader, OneQuoteOffEachEndThenTheEscapes) {
  ExpectPixels(Decode(ReadGimpHeader, Text(GimpHeader(2, 1, {"!!!\\\"", "!!!\\\\"}))),
               {{PackARGB(0, 0, 1, 255), PackARGB(0, 0, 59, 255)}});
  ExpectPixels(Decode(ReadGimpHeader, Text(GimpHeader(1, 1, {"\\041!\\x21\\\""}))), {{PackARGB(0, 0, 1, 255)}});
}

TEST(GimpHeader, Refused) {
  EXPECT_EQ(CodeOf(ReadGimpHeader, "/* some other header */\nstatic unsigned int width = 1;\n"), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadGimpHeader, GimpHeader(2, 2, {"!!!!````!!!!"})), ResultCantOpen);  // three pixels of four
  EXPECT_EQ(CodeOf(ReadGimpHeader, GimpHeader(3001, 1, {"!!!!"})), ResultTooLarge);
  EXPECT_EQ(CodeOf(ReadGimpHeader, GimpHeader(0, 1, {"!!!!"})), ResultCantOpen);
}

std::string CiscoImage(int w, int h, int depth, const std::string& data, const std::string& eol = "\n") {
  return "<CiscoIPPhoneImage>" + eol + "<Title>Logo</Title>" + eol + "<Prompt>x</Prompt>" + eol +
         "<LocationX>-1</LocationX>" + eol + "<LocationY>-1</LocationY>" + eol + "<Width>" + std::to_string(w) +
         "</Width>" + eol + "<Height>" + std::to_string(h) + "</Height>" + eol + "<Depth>" + std::to_string(depth) +
         "</Depth>" + eol + data + eol + "</CiscoIPPhoneImage>" + eol;
}

TEST(CiscoImage, TwoBitGrayLowPairFirst) {
  // 0xE4 = 11 10 01 00: the lowest pair is the leftmost pixel.
  for (const char* eol : {"\n", "\r\n"})
    ExpectPixels(Decode(ReadCiscoPhoneImage, Text(CiscoImage(4, 2, 2, "<Data>E41b</Data>", eol))),
                 {{Gray(0), Gray(85), Gray(170), Gray(255)}, {Gray(255), Gray(170), Gray(85), Gray(0)}});
  // Pixels run on across rows: with a width of 6 the second byte holds the
  // end of row 0 and the start of row 1.
  ExpectPixels(Decode(ReadCiscoPhoneImage, Text(CiscoImage(6, 2, 2, "<Data>E4F01B</Data>"))),
               {{Gray(0), Gray(85), Gray(170), Gray(255), Gray(0), Gray(0)},
                {Gray(255), Gray(255), Gray(255), Gray(170), Gray(85), Gray(0)}});
}

TEST(CiscoImage, Refused) {
  EXPECT_EQ(CodeOf(ReadCiscoPhoneImage, CiscoImage(4, 1, 1, "<Data>E4</Data>")), ResultSubformat);
  EXPECT_EQ(CodeOf(ReadCiscoPhoneImage, CiscoImage(4, 1, 2, "")), ResultCantOpen);  // no data
  EXPECT_EQ(CodeOf(ReadCiscoPhoneImage, CiscoImage(8, 1, 2, "<Data>E4</Data>")), ResultCantOpen);  // short
  EXPECT_EQ(CodeOf(ReadCiscoPhoneImage, CiscoImage(4, 1, 2, "<Data>Z4</Data>")), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadCiscoPhoneImage, "<?xml version=\"1.0\"?>\n" + CiscoImage(4, 1, 2, "<Data>E4</Data>")),
            ResultCantOpen);
}

TEST(TextPictures, ExtensionsReachTheirReaders) {
  const struct {
    const char* Ext;
    std::string File;
  } cases[] = {
      {"csv", "1,2\n"},
      {"HTM", HtmlTable({{"ffffff", "ffffff"}})},
      {"html", HtmlTable({{"ffffff", "ffffff"}})},
      {"h", GimpHeader(2, 1, {"````````"})},
      {"cip", CiscoImage(2, 1, 2, "<Data>0F</Data>")},
  };
  for (const auto& c : cases) {
    TQFile f = TQFile::FromBytes(Text(c.File));
    std::unique_ptr<TQBitmap> bmp;
    ASSERT_EQ(ReadImageStream(std::string("x.") + c.Ext, "", f, bmp), ResultOk) << c.Ext;
    EXPECT_EQ(bmp->Width, 2) << c.Ext;
  }
}

}  // namespace
}  // namespace lumeno::test
