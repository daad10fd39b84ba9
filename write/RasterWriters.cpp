#include "write/RasterWriters.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/DisplayConversion.h"
#include "write/GrayDither.h"
#include "write/ScaleToBuffer.h"

namespace lumeno {

namespace {

enum class Preparation {
  None,
  Gray,         // ToGray: red holds (R + G + B) div 3
  SixteenGray,  // ReduceGrayLevels(16): red holds 0, 16 ... 240
};

// What one pixel (or one row) becomes in the file.
enum class Layout {
  Rgb,            // R, G, B
  Bgr,            // B, G, R (Targa)
  Rgb6,           // R, G, B shifted right by 2 (0 to 63)
  Gray,           // the gray byte
  InvertedGray,   // 255 minus the gray byte
  GrayNibbles,    // two pixels a byte, the left one in the high nibble
  Bgra,           // B, G, R, alpha
  Argb,           // alpha, R, G, B
  Rgba,           // R, G, B, alpha
  Rgb565,         // RGB565 word, little-endian
  Rgb565BE,       // RGB565 word, big-endian
  Rgbe,           // R, G, B as mantissas of one shared exponent
  Planes,         // all red samples, then all green, then all blue
  RowPlanes,      // per row: W red bytes, W green bytes, W blue bytes
  PcxRuns,        // as RowPlanes, each plane line padded to even and run-length encoded
  NumberedRows,   // as RowPlanes, each row led by its number as a word
};

using HeaderFn = void (*)(TQFile& out, int width, int height);

struct RasterFormat {
  std::string_view Key;
  int Width, Height;  // 0 x 0: the picture keeps its own size
  Preparation Prepare;
  HeaderFn Header;    // nullptr: none
  Layout Pixels;
  bool BottomUp = false;  // the last picture row is stored first
  int MaxSide = 65535;    // the largest side the format describes
};

void Zeros(TQFile& out, int count) {
  for (int i = 0; i < count; ++i) out.WriteByte(0);
}

std::string Decimal(int v) { return std::to_string(v); }

// Photoshop: version 1, three 8-bit channels in RGB mode, no colour-mode
// data, one image resource (resolution information, 72 dpi both ways), no
// layers, raw samples.
void PsdHeader(TQFile& o, int w, int h) {
  o.WriteText("8BPS");
  o.WriteWordBE(1);
  Zeros(o, 6);
  o.WriteWordBE(3);
  o.WriteDWordBE(uint32_t(h));
  o.WriteDWordBE(uint32_t(w));
  o.WriteWordBE(8);
  o.WriteWordBE(3);
  o.WriteDWordBE(0);
  o.WriteDWordBE(28);
  // Resource 1005 with an empty name (padded to even length) and 16 bytes of
  // data: horizontal resolution as fixed point 0048 0001, its unit and the
  // width unit, then the same for the vertical resolution.
  o.WriteText("8BIM");
  o.WriteWordBE(1005);
  o.WriteWordBE(0);
  o.WriteDWordBE(16);
  for (int i = 0; i < 2; ++i) {
    o.WriteWordBE(72);
    o.WriteWordBE(1);
    o.WriteWordBE(1);
    o.WriteWordBE(1);
  }
  // The 32-bit length 0 of the layer and mask section, then compression 0.
  o.WriteWordBE(0);
  o.WriteWordBE(0);
  o.WriteWordBE(0);
}

// The bytes of a PCX plane line: the format's definition wants an even
// number of them; a line of odd width ends in a padding byte 0, outside the
// window the header gives.
int PcxLineBytes(int w) { return w + (w & 1); }

// PCX version 5, run-length encoded (encoding 1, the only one the format's
// definition knows: other programs refuse encoding 0), three planes of 8
// bits.
void PcxHeader(TQFile& o, int w, int h) {
  for (uint8_t b : {10, 5, 1, 8}) o.WriteByte(b);
  for (int v : {0, 0, w - 1, h - 1, 72, 72}) o.WriteWord(uint16_t(v));
  Zeros(o, 48);  // the 16-colour palette
  o.WriteByte(0);
  o.WriteByte(3);
  o.WriteWord(uint16_t(PcxLineBytes(w)));
  o.WriteWord(1);  // palette interpretation: colour
  o.WriteWord(0);
  o.WriteWord(0);
  Zeros(o, 54);
}

// clang-format off
const RasterFormat Formats[] = {
    // The netpbm headers separate their fields with CR.
    {"PNM", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) { o.WriteText("P6\r" + Decimal(w) + " " + Decimal(h) + "\r255\r"); },
     Layout::Rgb},
    {"PGM", 0, 0, Preparation::Gray,
     [](TQFile& o, int w, int h) { o.WriteText("P5\r" + Decimal(w) + " " + Decimal(h) + "\r255\r"); },
     Layout::Gray},
    {"HRZ", 256, 240, Preparation::None, nullptr, Layout::Rgb6},
    {"RWL", 640, 400, Preparation::Gray, nullptr, Layout::InvertedGray},
    {"B_W", 640, 480, Preparation::Gray,
     [](TQFile& o, int w, int h) { o.WriteText("B&W256"); o.WriteWordBE(uint16_t(w)); o.WriteWordBE(uint16_t(h)); },
     Layout::Gray},
    // A volume label stores its size big-endian, as its readers take it.
    {"VOLLABEL", 640, 480, Preparation::Gray,
     [](TQFile& o, int w, int h) { o.WriteByte(1); o.WriteWordBE(uint16_t(w)); o.WriteWordBE(uint16_t(h)); },
     Layout::Gray},
    {"GR9", 80, 192, Preparation::SixteenGray, nullptr, Layout::GrayNibbles},
    {"LUM", 80, 119, Preparation::SixteenGray,
     [](TQFile& o, int, int) { o.WriteByte(4); Zeros(o, 5); },
     Layout::GrayNibbles},
    // The fourth byte is alpha, 255 for an opaque pixel.
    {"AAI", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) { o.WriteDWord(uint32_t(w)); o.WriteDWord(uint32_t(h)); },
     Layout::Bgra},
    // The first byte is alpha, 255 for an opaque pixel.
    {"AVS", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) { o.WriteDWordBE(uint32_t(w)); o.WriteDWordBE(uint32_t(h)); },
     Layout::Argb},
    {"IIM", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) {
       o.WriteText("IS_IMAGE");
       for (int v : {4, 0, w, h}) o.WriteWordBE(uint16_t(v));
     },
     Layout::Rgb},
    // The size line ends in CR LF: the MTV reader ends the line at the CR
    // and skips one byte after it, other programs read the pixels right
    // after the LF.
    {"MTV", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) { o.WriteText(Decimal(w) + " " + Decimal(h) + "\r\n"); },
     Layout::Rgb},
    // A Targa of image type 2 (uncompressed true colour), 24 bits, rows from
    // the bottom up, as Targa readers take it. Its 18-byte image ID holds
    // Vista's tag "IGCH" at offset 20 of the file, so the pixels start at
    // offset 36 as in Vista's own files.
    {"VST", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) {
       o.WriteByte(18);  // length of the image ID
       o.WriteByte(0);   // no colour map
       o.WriteByte(2);   // uncompressed true colour
       Zeros(o, 9);      // colour map specification, origin
       o.WriteWord(uint16_t(w)); o.WriteWord(uint16_t(h));
       o.WriteByte(24);
       o.WriteByte(0);   // no alpha bits, bottom row first
       Zeros(o, 2);
       o.WriteText("IGCH");
       Zeros(o, 12);
     },
     Layout::Bgr, true},
    {"IPI", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) { o.WriteWordBE(uint16_t(w)); o.WriteWordBE(uint16_t(h)); },
     Layout::Rgb},
    {"565", 640, 480, Preparation::None,
     [](TQFile& o, int w, int h) { o.WriteText("C565"); o.WriteWord(uint16_t(w)); o.WriteWord(uint16_t(h)); },
     Layout::Rgb565},
    {"XGA", 384, 480, Preparation::None, nullptr, Layout::Rgb565BE},
    // GIMP pattern: header length, version 1, size, bytes per pixel, magic,
    // the pattern's name.
    {"PAT", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) {
       for (int v : {32, 1, w, h, 3}) o.WriteDWordBE(uint32_t(v));
       o.WriteText("GPAT");
       o.WriteText("Pattern"); o.WriteByte(0);
     },
     Layout::Rgb},
    // GIMP brush, version 2: the four spaces after the magic fill the
    // spacing field.
    {"GBR", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) {
       for (int v : {39, 2, w, h, 4}) o.WriteDWordBE(uint32_t(v));
       o.WriteText("GIMP    ");
       o.WriteText("GIMP Brush"); o.WriteByte(0);
     },
     Layout::Rgba},
    // Photoshop's first version describes at most 30000 pixels a side.
    {"PSD", 0, 0, Preparation::None, PsdHeader, Layout::Planes, false, 30000},
    {"PCX", 0, 0, Preparation::None, PcxHeader, Layout::PcxRuns},
    {"DIS", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) { o.WriteWord(uint16_t(w)); o.WriteWord(uint16_t(h)); },
     Layout::NumberedRows},
    // Radiance: flat RGBE samples, top row first.
    {"RAD", 0, 0, Preparation::None,
     [](TQFile& o, int w, int h) {
       o.WriteText("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + Decimal(h) + " +X " + Decimal(w) + "\n");
     },
     Layout::Rgbe},
};
// clang-format on

const RasterFormat* FindFormat(std::string_view key) {
  for (const RasterFormat& f : Formats)
    if (f.Key == key) return &f;
  return nullptr;
}

uint8_t Red(uint32_t p) { return uint8_t(p >> 16); }
uint8_t Green(uint32_t p) { return uint8_t(p >> 8); }
uint8_t Blue(uint32_t p) { return uint8_t(p); }
uint8_t Alpha(uint32_t p) { return uint8_t(p >> 24); }

uint16_t Rgb565(uint32_t p) {
  return uint16_t((Red(p) >> 3) << 11 | (Green(p) >> 2) << 5 | (Blue(p) >> 3));
}

// A sample byte m stands for m / 256: the exponent byte is 128. Radiance
// readers give two mantissa patterns a meaning of their own: 1, 1, 1 repeats
// the previous pixel (the old run-length form), and 2, 2 with a third byte
// below 128 at the start of a row announces a run-length coded row. Such a
// pixel is stored with doubled mantissas and the exponent one lower, which
// is the same value exactly.
std::array<uint8_t, 4> RgbeSample(uint32_t p, bool rowStart) {
  std::array<uint8_t, 4> s = {Red(p), Green(p), Blue(p), 128};
  auto marker = [&] {
    return (s[0] == 1 && s[1] == 1 && s[2] == 1) || (rowStart && s[0] == 2 && s[1] == 2 && s[2] < 128);
  };
  while (marker()) {
    for (int i = 0; i < 3; ++i) s[size_t(i)] = uint8_t(s[size_t(i)] * 2);
    --s[3];
  }
  return s;
}

// Writes the samples a row at a time: the stream passes them on to the file
// as it goes, so a large picture is never held a second time in memory.
void WritePixels(const RasterFormat& f, const TPixelView& b, TQFile& out) {
  const int w = b.Width, h = b.Height;
  ByteArr body;
  body.reserve(size_t(4) * size_t(w) + 2);
  auto push = [&](std::initializer_list<uint8_t> bytes) { body.insert(body.end(), bytes); };
  auto rowAt = [&](int j) { return f.BottomUp ? h - 1 - j : j; };
  auto passOn = [&] {
    out.WriteBlock(body);
    body.clear();
  };

  if (f.Pixels == Layout::Planes) {
    for (int shift : {16, 8, 0})
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) body.push_back(uint8_t(b.Scanline(y)[x] >> shift));
        passOn();
      }
    return;
  }
  for (int j = 0; j < h; ++j) {
    passOn();
    const int y = rowAt(j);
    if (f.Pixels == Layout::RowPlanes || f.Pixels == Layout::NumberedRows) {
      if (f.Pixels == Layout::NumberedRows) push({uint8_t(y), uint8_t(y >> 8)});
      for (int shift : {16, 8, 0})
        for (int x = 0; x < w; ++x) body.push_back(uint8_t(b.Scanline(y)[x] >> shift));
      continue;
    }
    if (f.Pixels == Layout::PcxRuns) {
      const int lineBytes = PcxLineBytes(w);
      for (int shift : {16, 8, 0}) {
        // Runs of up to 63 equal bytes as 0xC0 + count and the byte; a
        // single byte below 0xC0 stands for itself, one above needs a
        // count of 1. Runs stay within their plane line.
        const uint32_t* row = b.Scanline(y);
        for (int x = 0; x < lineBytes;) {
          const auto sample = [&](int k) { return k < w ? uint8_t(row[k] >> shift) : uint8_t(0); };
          const uint8_t v = sample(x);
          int run = 1;
          while (run < 63 && x + run < lineBytes && sample(x + run) == v) ++run;
          if (run > 1 || v >= 0xC0) body.push_back(uint8_t(0xC0 | run));
          body.push_back(v);
          x += run;
        }
      }
      continue;
    }
    if (f.Pixels == Layout::GrayNibbles) {
      for (int x = 0; x < w; x += 2)
        body.push_back(uint8_t((Red(b.Scanline(y)[x]) >> 4) << 4 |
                               (x + 1 < w ? Red(b.Scanline(y)[x + 1]) >> 4 : 0)));
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const uint32_t p = b.Scanline(y)[x];
      switch (f.Pixels) {
        case Layout::Rgb: push({Red(p), Green(p), Blue(p)}); break;
        case Layout::Bgr: push({Blue(p), Green(p), Red(p)}); break;
        case Layout::Rgb6: push({uint8_t(Red(p) >> 2), uint8_t(Green(p) >> 2), uint8_t(Blue(p) >> 2)}); break;
        case Layout::Gray: body.push_back(Red(p)); break;
        case Layout::InvertedGray: body.push_back(uint8_t(255 - Red(p))); break;
        case Layout::Bgra: push({Blue(p), Green(p), Red(p), Alpha(p)}); break;
        case Layout::Argb: push({Alpha(p), Red(p), Green(p), Blue(p)}); break;
        case Layout::Rgba: push({Red(p), Green(p), Blue(p), Alpha(p)}); break;
        case Layout::Rgb565: {
          const uint16_t v = Rgb565(p);
          push({uint8_t(v), uint8_t(v >> 8)});
          break;
        }
        case Layout::Rgb565BE: {
          const uint16_t v = Rgb565(p);
          push({uint8_t(v >> 8), uint8_t(v)});
          break;
        }
        case Layout::Rgbe: {
          const auto s = RgbeSample(p, x == 0);
          body.insert(body.end(), s.begin(), s.end());
          break;
        }
        default: break;
      }
    }
  }
  passOn();
}

}  // namespace

void WriteRasterFormat(std::string_view key, const TDisplayBitmap& picture, TQBitmap& buffer,
                       TQFile& out) {
  const RasterFormat* f = FindFormat(key);
  if (!f) throw std::logic_error("no raster writer for " + std::string(key));
  if (f->Width > 0) {
    ScaleToBuffer(picture, buffer, f->Width, f->Height);
  } else {
    if (picture.Width > f->MaxSide || picture.Height > f->MaxSide)
      throw SaveError("A " + std::string(key) + " picture holds at most " + std::to_string(f->MaxSide) +
                      " pixels a side");
    // A picture written as it is is read in place; only one that is
    // changed first is copied.
    if (f->Prepare != Preparation::None) BitmapToBuffer(picture, buffer);
  }
  switch (f->Prepare) {
    case Preparation::None: break;
    case Preparation::Gray: ToGray(buffer); break;
    case Preparation::SixteenGray: ReduceGrayLevels(buffer, 16); break;
  }
  const bool inPlace = f->Width <= 0 && f->Prepare == Preparation::None;
  const TPixelView pixels = inPlace ? TPixelView(picture) : ViewOf(buffer);
  if (f->Header) f->Header(out, pixels.Width, pixels.Height);
  WritePixels(*f, pixels, out);
}

std::vector<std::string_view> RasterKeys() {
  std::vector<std::string_view> keys;
  for (const RasterFormat& f : Formats) keys.push_back(f.Key);
  return keys;
}

}  // namespace lumeno
