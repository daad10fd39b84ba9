#include "write/MonoWriters.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/DisplayConversion.h"
#include "write/GrayDither.h"
#include "write/ScaleToBuffer.h"

namespace lumeno {

namespace {

// The order in which the bytes of the picture follow each other.
enum class ByteOrder {
  Rows,         // row after row, each row left to right
  Cells,        // 8 x 8 cells in reading order, each cell 8 bytes, top line first
  Interleaved,  // all first lines of the character rows, then all second lines, ...
};

enum class Packing {
  Bits,          // eight pixels a byte, the leftmost in bit 7
  Pairs,         // four pixels a byte in bits 6, 4, 2 and 0 (bits 7, 5, 3, 1 stay 0)
  Digits,        // one character "0" or "1" per pixel
  BytePerPixel,  // one byte 0 or 1 per pixel
};

using HeaderFn = void (*)(TQFile& out, int width, int height);
using TrailerFn = void (*)(TQFile& out);

struct MonoFormat {
  std::string_view Key;
  int Width, Height;  // 0 x 0: the picture keeps its own size
  HeaderFn Header;    // nullptr: none
  ByteOrder Order;
  Packing Pack;
  bool SetIsWhite;    // a set bit (or "1") is a white pixel; otherwise a black one
  TrailerFn Trailer;  // nullptr: none
  // Pagefox packs its pictures with 155 as the run marker, so a picture byte
  // of 155 would start a run when read back: it is stored as a run of one
  // (155, the count 1 as a little-endian word, 155).
  bool AvoidRunMarker = false;
};

void Zeros(TQFile& out, int count) {
  for (int i = 0; i < count; ++i) out.WriteByte(0);
}

void Bytes(TQFile& out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) out.WriteByte(b);
}

void Words(TQFile& out, std::initializer_list<int> words) {
  for (int w : words) out.WriteWord(uint16_t(w));
}

// clang-format off
constexpr MonoFormat Formats[] = {
    {"PBM", 0, 0,
     [](TQFile& o, int w, int h) { o.WriteText("P4\r" + std::to_string(w) + " " + std::to_string(h) + "\r"); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"DA4", 640, 800, nullptr, ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"PG", 640, 400, [](TQFile& o, int, int) { o.WriteText("G"); },
     ByteOrder::Cells, Packing::Bits, false, nullptr, true},
    {"DRG", 320, 160, nullptr, ByteOrder::Rows, Packing::Bits, true, nullptr},
    {"DOO", 640, 400, nullptr, ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"CUT", 96, 99, nullptr, ByteOrder::Rows, Packing::Bits, true, nullptr},
    {"GP", 320, 192, [](TQFile& o, int, int) { o.WriteByte(8); Zeros(o, 9); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    // Resolution 2 (high), then the 16 palette words. On the high-resolution
    // screen bit 0 of colour 0 decides the background: 0x777 keeps it white
    // with black set bits, as Degas stores it; an all-zero palette would show
    // the picture inverted.
    {"PI3", 640, 400, [](TQFile& o, int, int) { o.WriteWordBE(2); o.WriteWordBE(0x777); Zeros(o, 30); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"SKP", 160, 192, nullptr, ByteOrder::Rows, Packing::Pairs, true, nullptr},
    {"KFX", 56, 60, nullptr, ByteOrder::Rows, Packing::Bits, true, nullptr},
    {"GFB", 640, 400, [](TQFile& o, int, int) { o.WriteText("GF25"); Zeros(o, 20); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"MAX", 256, 192, [](TQFile& o, int, int) { o.WriteWordBE(24); o.WriteWordBE(14); o.WriteByte(0); },
     ByteOrder::Rows, Packing::Bits, true, [](TQFile& o) { Zeros(o, 5); }},
    {"P41", 256, 192, [](TQFile& o, int, int) { Bytes(o, {0, 24, 1, 14, 0}); },
     ByteOrder::Rows, Packing::Bits, true, [](TQFile& o) { Bytes(o, {0, 255, 0, 0, 173, 251}); }},
    {"PSC", 640, 400,
     [](TQFile& o, int, int) { o.WriteText("tm89PS"); Bytes(o, {0, 203, 2, 1, 2, 127, 1, 143, 99}); },
     ByteOrder::Rows, Packing::Bits, false, [](TQFile& o) { o.WriteByte(255); }},
    // The size is stored big-endian, the way the format's readers take it.
    {"VBM", 0, 0,
     [](TQFile& o, int w, int h) {
       if (w > 0xFFFF || h > 0xFFFF)
         throw SaveError("A VBM picture holds at most 65535 x 65535 pixels");
       o.WriteText("BM"); Bytes(o, {203, 1}); o.WriteWordBE(uint16_t(w)); o.WriteWordBE(uint16_t(h));
     },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    // The width is stored less 2, the height in one byte.
    {"GHG", 320, 200, [](TQFile& o, int w, int h) { o.WriteWord(uint16_t(w - 2)); o.WriteByte(uint8_t(h)); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"MBG", 512, 256, nullptr, ByteOrder::Rows, Packing::Bits, true, nullptr},
    {"PSA", 88, 52, [](TQFile& o, int, int) { o.WriteWord(160); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"PSB", 48, 45, [](TQFile& o, int, int) { o.WriteWord(88); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"BB4", 320, 256, nullptr, ByteOrder::Cells, Packing::Bits, true, nullptr},
    {"HGB", 512, 256, nullptr, ByteOrder::Interleaved, Packing::Bits, true, nullptr},
    // Width and height in one byte each.
    {"NLM", 248, 248,
     [](TQFile& o, int w, int h) { o.WriteText("NLM "); Bytes(o, {0, 0, 0, uint8_t(w), uint8_t(h), 0}); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    {"OTB", 248, 248, [](TQFile& o, int w, int h) { Bytes(o, {0, uint8_t(w), uint8_t(h), 1}); },
     ByteOrder::Rows, Packing::Bits, false, nullptr},
    // The two Nokia formats spell pixels as digits, with opposite senses.
    {"NGG", 648, 480, [](TQFile& o, int w, int h) { o.WriteText("NGG"); o.WriteByte(0); Words(o, {1, w, h, 1, 1, 0}); },
     ByteOrder::Rows, Packing::Digits, false, nullptr},
    {"NOL", 648, 480,
     [](TQFile& o, int w, int h) { o.WriteText("NOL"); o.WriteByte(0); Words(o, {0, 0, 0, w, h, 0, 0, 0}); },
     ByteOrder::Rows, Packing::Digits, true, nullptr},
    {"BRU", 8, 8, nullptr, ByteOrder::Rows, Packing::BytePerPixel, true, nullptr},
};
// clang-format on

const MonoFormat* FindFormat(std::string_view key) {
  for (const MonoFormat& f : Formats)
    if (f.Key == key) return &f;
  return nullptr;
}

int PixelsPerUnit(Packing pack) {
  switch (pack) {
    case Packing::Bits: return 8;
    case Packing::Pairs: return 4;
    default: return 1;
  }
}

// Packs the pixels of one byte of the file: unit u of row y. Pixels past the
// right or bottom edge store 0.
class Packer {
 public:
  Packer(const MonoFormat& format, const TQBitmap& buffer) : F(format), B(buffer) {}

  uint8_t Unit(int u, int y) const {
    switch (F.Pack) {
      case Packing::Bits: {
        uint8_t v = 0;
        for (int j = 0; j < 8; ++j) v |= uint8_t(Bit(8 * u + j, y) << (7 - j));
        return v;
      }
      case Packing::Pairs: {
        uint8_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint8_t(Bit(4 * u + i, y) << (6 - 2 * i));
        return v;
      }
      case Packing::Digits: return uint8_t('0' + Bit(u, y));
      case Packing::BytePerPixel: return uint8_t(Bit(u, y));
    }
    return 0;
  }

 private:
  // After dithering red is 0 or 255: its lowest bit says white.
  int Bit(int x, int y) const {
    if (!B.Inside(x, y)) return 0;
    const int white = RedOf(B.GetPixel(x, y)) & 1;
    return F.SetIsWhite ? white : 1 - white;
  }

  const MonoFormat& F;
  const TQBitmap& B;
};

ByteArr PackPicture(const MonoFormat& f, const TQBitmap& buffer) {
  const Packer packer(f, buffer);
  const int w = buffer.Width, h = buffer.Height;
  const int ppu = PixelsPerUnit(f.Pack);
  const int unitsPerRow = (w + ppu - 1) / ppu;
  ByteArr body;
  switch (f.Order) {
    case ByteOrder::Rows:
      body.reserve(size_t(unitsPerRow) * size_t(h));
      for (int y = 0; y < h; ++y)
        for (int u = 0; u < unitsPerRow; ++u) body.push_back(packer.Unit(u, y));
      break;
    case ByteOrder::Cells:
      for (int r = 0; r < (h + 7) / 8; ++r)
        for (int c = 0; c < unitsPerRow; ++c)
          for (int i = 0; i < 8; ++i) body.push_back(packer.Unit(c, 8 * r + i));
      break;
    case ByteOrder::Interleaved:
      for (int i = 0; i < 8; ++i)
        for (int r = 0; r < h / 8; ++r)
          for (int b = 0; b < w / 8; ++b) body.push_back(packer.Unit(b, 8 * r + i));
      break;
  }
  if (f.AvoidRunMarker) {
    constexpr uint8_t RunMarker = 155;
    ByteArr packed;
    packed.reserve(body.size());
    for (const uint8_t b : body) {
      if (b == RunMarker) packed.insert(packed.end(), {RunMarker, 1, 0, RunMarker});
      else packed.push_back(b);
    }
    return packed;
  }
  return body;
}

}  // namespace

void WriteMonoFormat(std::string_view key, const TDisplayBitmap& picture, TQBitmap& buffer,
                     TQFile& out) {
  const MonoFormat* f = FindFormat(key);
  if (!f) throw std::logic_error("no monochrome writer for " + std::string(key));
  if (f->Width > 0) ScaleToBuffer(picture, buffer, f->Width, f->Height);
  else BitmapToBuffer(picture, buffer);
  if (f->Header) f->Header(out, buffer.Width, buffer.Height);
  DitherToMono(buffer);
  out.WriteBlock(PackPicture(*f, buffer));
  if (f->Trailer) f->Trailer(out);
}

std::vector<std::string_view> MonoKeys() {
  std::vector<std::string_view> keys;
  for (const MonoFormat& f : Formats) keys.push_back(f.Key);
  return keys;
}

}  // namespace lumeno
