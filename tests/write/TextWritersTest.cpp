/*
 * Checks the HTM, CSV, TXT, WRL and XBM writers by encoding small pictures in memory and comparing
 * the text that comes out. Every picture goes through Encode, which looks the writer up by its
 * key, so a wrong table row fails here too. Short results are compared whole with literals, line
 * ends included, while longer ones are cut with Split or measured with Count. HtmlTableSize and
 * AsciiArtSize are also called directly, to pin down rounding and the smallest sizes without
 * encoding a picture for each case. The tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WriteTestSupport.h"
#include "write/SaveImage.h"
#include "write/TextWriters.h"

namespace lumeno::test {
namespace {

std::string Encode(const std::string& key, const TDisplayBitmap& picture) {
  const ByteArr b = EncodeByExtension(key, picture);
  return std::string(b.begin(), b.end());
}

// Counts matches that do not overlap, since the search goes on behind each match. The searched
// text must not be empty, or the position would never advance.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// Keeps empty parts: a text that ends with the separator yields an empty last part, and a text
// without it comes back as one part. The separator must not be empty, or the loop would not end.
std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(s.substr(from, at - from));
  parts.push_back(s.substr(from));
  return parts;
}

TEST(TextWriters, CsvRowsOfGrayValues) {
  TDisplayBitmap p(3, 2);
  p.SetPixel(0, 0, Black);
  p.SetPixel(1, 0, Gray(128));
  p.SetPixel(2, 0, White);
  // The gray value is the plain mean of the channels, rounded down: pure red gives 255 / 3 = 85,
  // and (1, 1, 0) gives 2 / 3 = 0. A luminance-weighted gray would give other numbers for these.
  p.SetPixel(0, 1, PackARGB(255, 0, 0, 255));
  p.SetPixel(1, 1, PackARGB(1, 1, 0, 255));
  p.SetPixel(2, 1, PackARGB(30, 60, 90, 255));
  EXPECT_EQ(Encode("CSV", p), "0,128,255\r\n85,0,60\r\n");
  EXPECT_EQ(Encode("CSV", Solid(1, 1, White)), "255\r\n");
}

// Compared in full once, then used by its length to cut the head off a page, so it must match the
// writer's output exactly.
const std::string HtmlHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\r\n"
    "<html lang=\"en\"><head><title>Image</title></head><body>\r\n"
    "<style type=\"text/css\">\r\n"
    "table\r\n{\r\n\tborder-collapse: collapse;\r\n}\r\n"
    "td\r\n{\r\n\twidth: 1px;\r\n\theight: 1px;\r\n\tborder: 0;\r\n\tpadding: 0;\r\n}\r\n"
    "</style>\r\n";

TEST(TextWriters, HtmlTableOfCells) {
  EXPECT_EQ(Encode("HTM", Solid(2, 1, PackARGB(0x12, 0xAB, 0x05, 255))),
            HtmlHead + "<table class=\"img2x1\"><tr><td bgcolor=\"#12ab05\"><td bgcolor=\"#12ab05\">"
                       "</table></body></html>");
  // One cell counter over the whole picture: a line break after every 20th
  // cell, wherever the rows begin.
  const std::string page = Encode("HTM", Solid(9, 5, White));
  const std::string body = page.substr(HtmlHead.size());
  const std::vector<std::string> lines = Split(body, "\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Count(lines[0], "<td"), 20u);
  EXPECT_EQ(Count(lines[1], "<td"), 20u);
  EXPECT_EQ(Count(lines[2], "<td"), 5u);
  EXPECT_EQ(Count(body, "<tr>"), 5u);
  // Rows of nine put cells 19 to 27 in the third row, so the second line begins inside that row,
  // without a <tr>.
  EXPECT_EQ(lines[1].substr(0, 4), "<td ");  // the 20th cell is the third row's second
}

TEST(TextWriters, HtmlTableSize) {
  // Only the width is limited, to 512, and the height shrinks by the same factor: 500 x 512 / 1000
  // = 256. The 100 x 300 picture below is narrow enough to keep its size.
  const std::string wide = Encode("HTM", Noise(1000, 500));
  EXPECT_NE(wide.find("<table class=\"img512x256\">"), std::string::npos);
  EXPECT_EQ(Count(wide, "<tr>"), 256u);
  EXPECT_EQ(Count(wide, "<td"), 512u * 256u);
  const std::string tall = Encode("HTM", Noise(100, 300));
  EXPECT_NE(tall.find("<table class=\"img100x300\">"), std::string::npos);
  EXPECT_EQ(Count(tall, "<td"), 100u * 300u);
  // Halves round to even; a very wide picture keeps one row.
  const struct { int W, H, TableW, TableH; } cases[] = {
      {1024, 5, 512, 2}, {1024, 7, 512, 4}, {512, 512, 512, 512}, {511, 3, 511, 3}, {2000, 1, 512, 1}, {1, 1, 1, 1},
  };
  // 1024 x 5 halves to a height of 2.5, which becomes 2, while 7 halves to 3.5 and becomes 4. For
  // 2000 x 1 the height would round to 0 and is raised to 1.
  for (const auto& c : cases) {
    const TextSize s = HtmlTableSize(c.W, c.H);
    EXPECT_EQ(s.Width, c.TableW) << c.W << "x" << c.H;
    EXPECT_EQ(s.Height, c.TableH) << c.W << "x" << c.H;
  }
}

TEST(TextWriters, AsciiArt) {
  const std::string white = Encode("TXT", Solid(640, 480, White));
  const std::string black = Encode("TXT", Solid(640, 480, Black));
  std::string spaces, dollars;
  for (int i = 0; i < 44; ++i) spaces += std::string(160, ' ') + "\r\n", dollars += std::string(160, '$') + "\r\n";
  EXPECT_EQ(white, spaces);
  EXPECT_EQ(black, dollars);
  // The four levels, black to the lightest: $ + : and space.
  TDisplayBitmap bands(160, 100);
  // Four bands of 40 columns with the grays 0, 64, 128 and 192. The checks below look at the
  // middle of each band, away from its edges.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) bands.SetPixel(x, y, Gray(64 * (x / 40)));
  const std::vector<std::string> lines = Split(Encode("TXT", bands), "\r\n");
  ASSERT_EQ(lines.size(), 37u + 1u);  // 100 x 0.37; the text ends with a line end
  for (int y = 0; y < 37; ++y) {
    ASSERT_EQ(lines[size_t(y)].size(), 160u);
    EXPECT_EQ(lines[size_t(y)][20], '$');
    EXPECT_EQ(lines[size_t(y)][60], '+');
    EXPECT_EQ(lines[size_t(y)][100], ':');
    EXPECT_EQ(lines[size_t(y)][140], ' ');
  }
  // The width is always 160, and the lines follow from the scaled height times 0.37: 480 x 160 /
  // 640 = 120 gives 44.4, so 44 lines. A 1 x 1 picture is enlarged to 59 lines, and 640 x 1 still
  // gets one.
  const struct { int W, H, Lines; } sizes[] = {{640, 480, 44}, {160, 100, 37}, {640, 1, 1}, {1, 1, 59}};
  for (const auto& s : sizes) {
    EXPECT_EQ(AsciiArtSize(s.W, s.H).Width, 160);
    EXPECT_EQ(AsciiArtSize(s.W, s.H).Height, s.Lines) << s.W << "x" << s.H;
  }
}

// Four different pixels show both orders at once: the bottom row leads, yet each row still runs
// from left to right. In the 5 x 1 picture the fifth pixel ends with a space, because a line end
// replaces it only after every fourth.
TEST(TextWriters, VrmlTextureBottomRowFirst) {
  TDisplayBitmap p(2, 2);
  p.SetPixel(0, 0, PackARGB(1, 2, 3, 255));
  p.SetPixel(1, 0, PackARGB(4, 5, 6, 255));
  p.SetPixel(0, 1, PackARGB(7, 8, 9, 255));
  p.SetPixel(1, 1, PackARGB(10, 11, 0xFF, 255));
  const std::string head =
      "#VRML V2.0 utf8\rGroup {\r  children [\r    Shape {\r      appearance Appearance {\r"
      "        material Material {\r          diffuseColor 1.0 1.0 1.0\r        }\r"
      "        texture PixelTexture {\r";
  const std::string tail = "        }\r      }\r      geometry Box {}\r    }\r  ]\r}";
  EXPECT_EQ(Encode("WRL", p), head + "          image 2 2 3\r0x070809 0x0a0bff 0x010203 0x040506\r" + tail);
  // Four pixels a line, counted over the whole picture.
  EXPECT_EQ(Encode("WRL", Solid(5, 1, White)),
            head + "          image 5 1 3\r0xffffff 0xffffff 0xffffff 0xffffff\r0xffffff " + tail);
}

TEST(TextWriters, XBitmap) {
  const std::string head8x2 = "#define lumeno_width 8\n#define lumeno_height 2\nstatic char lumeno_bits[] = {\n";
  EXPECT_EQ(Encode("XBM", Solid(8, 2, Black)), head8x2 + "0xff, 0xff\n};");
  // Eight bytes a line; the leftmost pixel is the lowest bit.
  TDisplayBitmap p = Solid(16, 4, Black);
  // White clears a bit: pixel 0 is bit 0 of the first byte, giving 0xfe, and pixel 15 is bit 7 of
  // its byte, giving 0x7f. The line end after the eighth byte stays even when no byte follows,
  // hence the empty line.
  p.SetPixel(0, 0, White);
  p.SetPixel(15, 3, White);
  EXPECT_EQ(Encode("XBM", p), "#define lumeno_width 16\n#define lumeno_height 4\nstatic char lumeno_bits[] = {\n"
                              "0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f\n\n};");
  const std::string nine = Encode("XBM", Solid(24, 3, Black));
  EXPECT_EQ(nine.substr(nine.find("{\n") + 2), "0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, \n0xff\n};");
  // Bits past the right edge repeat the row's last pixel.
  TDisplayBitmap q(3, 2);
  for (int y = 0; y < 2; ++y) {
    q.SetPixel(0, y, Black);
    q.SetPixel(1, y, White);
    q.SetPixel(2, y, y == 0 ? Black : White);
  }
  // Row 0 is black, white, black, and the black repeats through bits 3 to 7: 0xfd. Row 1 ends in
  // white, so only bit 0 is set: 0x01.
  const std::string edge = Encode("XBM", q);
  EXPECT_EQ(edge.substr(edge.find("{\n") + 2), "0xfd, 0x01\n};");
}

TEST(TextWriters, ThePictureIsNotChanged) {
  // Noise makes any scaling or graying done in the caller's picture show up as changed pixels.
  const TDisplayBitmap picture = Noise(50, 40, 3);
  const TDisplayBitmap copy = picture;
  for (const char* key : {"HTM", "CSV", "TXT", "WRL", "XBM"}) Encode(key, picture);
  EXPECT_EQ(picture.Bits, copy.Bits);
}

}  // namespace
}  // namespace lumeno::test
