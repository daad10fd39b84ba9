#include "write/TextWriters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/DisplayConversion.h"
#include "write/GrayDither.h"
#include "write/ScaleToBuffer.h"

namespace lumeno {

namespace {

constexpr const char* CrLf = "\r\n";

// Two lower-case hexadecimal digits.
void Hex(std::string& s, uint8_t v) {
  static constexpr char Digits[] = "0123456789abcdef";
  s += Digits[v >> 4];
  s += Digits[v & 15];
}

void HexRgb(std::string& s, uint32_t p) {
  Hex(s, uint8_t(p >> 16));
  Hex(s, uint8_t(p >> 8));
  Hex(s, uint8_t(p));
}

// The text of a picture can be hundreds of MB (nine bytes a pixel for a
// texture): it is handed to the stream a piece at a time, which passes it
// on to the file as it goes.
constexpr size_t TextPiece = size_t(64) << 10;

void PassOn(std::string& s, TQFile& out) {
  if (s.size() < TextPiece) return;
  out.WriteText(s);
  s.clear();
}

// A computed side rounded to the nearest integer (halves to even), at least
// 1 so that a very wide picture still has a row, and small enough for an int;
// the buffer's size guard refuses what is too large to save.
int RoundedSide(double v) {
  return int(std::clamp(std::nearbyint(v), 1.0, double(1 << 30)));
}

}  // namespace

TextSize HtmlTableSize(int width, int height) {
  const int w = width >= 512 ? 512 : width;
  return {w, RoundedSide(w / (double(width) / double(height)))};
}

TextSize AsciiArtSize(int width, int height) {
  return {160, RoundedSide(height * 0.37 / (double(width) / 160.0))};
}

void WriteHtmlTable(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  const TextSize size = HtmlTableSize(picture.Width, picture.Height);
  ScaleToBuffer(picture, buffer, size.Width, size.Height);
  std::string s;
  s.reserve(TextPiece + 512 * 24);
  for (const char* line : {
           "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
           "<html lang=\"en\"><head><title>Image</title></head><body>",
           "<style type=\"text/css\">",
           "table",
           "{",
           "\tborder-collapse: collapse;",
           "}",
           "td",
           "{",
           "\twidth: 1px;",
           "\theight: 1px;",
           "\tborder: 0;",
           "\tpadding: 0;",
           "}",
           "</style>",
       })
    (s += line) += CrLf;
  s += "<table class=\"img" + std::to_string(buffer.Width) + "x" + std::to_string(buffer.Height) + "\">";
  // Rows and cells are left open: the browser closes them. One counter runs
  // over the whole picture and breaks the line after every 20th cell.
  long long cells = 0;
  for (int y = 0; y < buffer.Height; ++y) {
    s += "<tr>";
    for (int x = 0; x < buffer.Width; ++x) {
      s += "<td bgcolor=\"#";
      HexRgb(s, buffer.GetPixel(x, y));
      s += "\">";
      if (++cells % 20 == 0) s += CrLf;
    }
    PassOn(s, out);
  }
  s += "</table></body></html>";
  out.WriteText(s);
}

void WriteGrayCsv(const TDisplayBitmap& picture, TQBitmap& /*buffer*/, TQFile& out) {
  // The gray of ToGray, (R + G + B) div 3, taken from the picture as it is
  // read: no copy of the picture is made.
  std::string s;
  s.reserve(TextPiece + size_t(picture.Width) * 4 + 2);
  for (int y = 0; y < picture.Height; ++y) {
    const uint32_t* row = picture.Scanline(y);
    for (int x = 0; x < picture.Width; ++x) {
      const uint32_t p = row[x];
      s += std::to_string((RedOf(p) + GreenOf(p) + BlueOf(p)) / 3);
      s += x + 1 < picture.Width ? "," : CrLf;
    }
    PassOn(s, out);
  }
  out.WriteText(s);
}

void WriteAsciiArt(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  const TextSize size = AsciiArtSize(picture.Width, picture.Height);
  ScaleToBuffer(picture, buffer, size.Width, size.Height);
  ReduceGrayLevels(buffer, 4);
  // By the level 0 (black) to 3 (the lightest): the densest character first.
  static constexpr char Shades[4] = {'$', '+', ':', ' '};
  std::string s;
  s.reserve((size_t(buffer.Width) + 2) * size_t(buffer.Height));
  for (int y = 0; y < buffer.Height; ++y) {
    for (int x = 0; x < buffer.Width; ++x) s += Shades[RedOf(buffer.GetPixel(x, y)) >> 6];
    s += CrLf;
    PassOn(s, out);
  }
  out.WriteText(s);
}

void WriteVrmlTexture(const TDisplayBitmap& picture, TQBitmap& /*buffer*/, TQFile& out) {
  // The samples are written as they are: the picture is read in place.
  const TDisplayBitmap& buffer = picture;
  std::string s;
  s.reserve(TextPiece + size_t(picture.Width) * 9 + 512);
  for (const char* line : {
           "#VRML V2.0 utf8",
           "Group {",
           "  children [",
           "    Shape {",
           "      appearance Appearance {",
           "        material Material {",
           "          diffuseColor 1.0 1.0 1.0",
           "        }",
           "        texture PixelTexture {",
       })
    (s += line) += '\r';
  s += "          image " + std::to_string(buffer.Width) + " " + std::to_string(buffer.Height) + " 3\r";
  // A pixel texture starts at the bottom left corner; four pixels a line.
  long long n = 0;
  for (int y = buffer.Height - 1; y >= 0; --y) {
    const uint32_t* row = buffer.Scanline(y);
    for (int x = 0; x < buffer.Width; ++x) {
      s += "0x";
      HexRgb(s, row[x]);
      s += ++n % 4 == 0 ? '\r' : ' ';
    }
    PassOn(s, out);
  }
  s += "        }\r      }\r      geometry Box {}\r    }\r  ]\r}";
  out.WriteText(s);
}

void WriteXBitmap(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  BitmapToBuffer(picture, buffer);
  DitherToMono(buffer);
  const int w = buffer.Width, h = buffer.Height;
  const long long rowBytes = (w + 7) / 8, total = rowBytes * h;
  std::string s;
  s.reserve(TextPiece + size_t(rowBytes) * 6 + 128);
  // C source as X's own tools read it, a line feed after every line.
  s += "#define lumeno_width " + std::to_string(w) + "\n";
  s += "#define lumeno_height " + std::to_string(h) + "\n";
  s += "static char lumeno_bits[] = {\n";
  // The leftmost pixel is the least significant bit and a set bit is black.
  // Bits past the right edge repeat the row's last pixel.
  long long k = 0;
  for (int y = 0; y < h; ++y) {
    for (long long b = 0; b < rowBytes; ++b) {
      uint8_t v = 0;
      for (int i = 0; i < 8; ++i)
        if (RedOf(buffer.GetPixel(int(8 * b + i), y)) < 128) v |= uint8_t(1 << i);
      s += "0x";
      Hex(s, v);
      if (++k < total) s += ", ";
      if (k % 8 == 0) s += '\n';
    }
    PassOn(s, out);
  }
  s += "\n};";
  out.WriteText(s);
}

}  // namespace lumeno
