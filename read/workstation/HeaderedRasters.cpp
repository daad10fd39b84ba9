// The small-header formats: a few bytes of width and height (and sometimes a
// tag or a palette), then the pixels top row first, one byte, one 16-bit
// word or four bytes each. One table describes them, one decoder reads them.
#include <array>
#include <cstdint>

#include "core/ImageBuffer.h"
#include "read/workstation/WorkstationFormats.h"

namespace lumeno {

namespace {

// What must hold before the sizes are trusted.
enum class Check : uint8_t {
  None,
  FirstByteOne,  // byte 0 is 1
  Bw256Tag,      // the file begins with "B&W256"
  PtxHeader,     // word 0 is 44, and width and height repeat at 32 and 34
};

// How width and height are stored.
enum class Field : uint8_t { Le16, Be16, Le32, Be32 };

enum class Pixel : uint8_t {
  Gray,         // one byte, gray
  FilePalette,  // one index byte into 256 red, green, blue entries at offset 9
  PntPalette,   // one index byte into the built-in table; 0 is transparent
  Texel555,     // LE 16 bits: red 0-4, green 5-9, blue 10-14, bit 15 opaque
  Avs,          // alpha (255 opaque), red, green, blue
};

struct Layout {
  HeaderedRaster Format;
  Check Signature;
  Field Sizes;
  int WidthAt, HeightAt;
  int DataAt;
  Pixel Kind;
  // The file must be exactly DataAt plus the pixels long; otherwise it may
  // end early, the missing pixels reading as 0.
  bool ExactSize;
};

using enum HeaderedRaster;
constexpr Layout Layouts[] = {
    {Ptx, Check::PtxHeader, Field::Le16, 8, 10, 44, Pixel::Texel555, false},
    {VolLabel, Check::FirstByteOne, Field::Be16, 1, 3, 5, Pixel::Gray, true},
    {Bw256, Check::Bw256Tag, Field::Be16, 6, 8, 10, Pixel::Gray, false},
    {Ska, Check::None, Field::Le16, 0, 2, 777, Pixel::FilePalette, true},
    {Pnt, Check::None, Field::Le32, 4, 8, 20, Pixel::PntPalette, true},
    {Avs, Check::None, Field::Be32, 0, 4, 8, Pixel::Avs, true},
};

constexpr const Layout& LayoutOf(HeaderedRaster format) {
  for (const Layout& l : Layouts)
    if (l.Format == format) return l;
  return Layouts[0];
}

int BytesPerPixel(Pixel kind) { return kind == Pixel::Avs ? 4 : kind == Pixel::Texel555 ? 2 : 1; }

uint32_t ReadField(TQFile& f, int64_t at, Field how) {
  f.Seek(at);
  switch (how) {
    case Field::Le16: return f.ReadWord();
    case Field::Be16: return f.ReadWordBE();
    case Field::Le32: return f.ReadDWord();
    case Field::Be32: return f.ReadDWordBE();
  }
  return 0;
}

bool SignatureHolds(TQFile& f, const Layout& l) {
  f.Seek(0);
  switch (l.Signature) {
    case Check::None: return true;
    case Check::FirstByteOne: return f.ReadByte() == 1;
    case Check::Bw256Tag: return f.ReadString(6) == "B&W256";
    case Check::PtxHeader:
      return f.ReadWord() == 44 && ReadField(f, 32, Field::Le16) == ReadField(f, 8, Field::Le16) &&
             ReadField(f, 34, Field::Le16) == ReadField(f, 10, Field::Le16);
  }
  return false;
}

// width x height x unit + header == size, without overflow for any 32-bit sides.
bool SizeMatches(uint64_t width, uint64_t height, int unit, int64_t header, int64_t size) {
  if (size < header) return false;
  const uint64_t body = uint64_t(size - header);
  if (width == 0 || height == 0) return body == 0;
  if (width > body / height) return false;
  return width * height * uint64_t(unit) == body;
}

// The built-in colours of indices 1 to 29; index 0 and the indices past the
// table are transparent.
constexpr std::array<uint32_t, 30> PntColours = {
    0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x020202, 0x000000, 0x2E1E0F, 0x01FFFF, 0x002600, 0x000000,
    0x000000, 0xFF3F00, 0xFFFF7F, 0xFF33C2, 0x5300BF, 0x000000, 0x530073, 0xBFBFBF, 0x7AAAFF, 0xFFD873,
    0x6C2105, 0xFDFDFD, 0xFFFF00, 0xFF00FF, 0x841F27, 0xFEA620, 0x2B2722, 0x000080, 0x808000, 0x778899,
};

std::array<uint32_t, 256> Palette(TQFile& f, Pixel kind) {
  std::array<uint32_t, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = PackARGB(i, i, i, 255);
  if (kind == Pixel::FilePalette) {
    f.Seek(9);
    const ByteArr rgb = f.ReadBytes(768);
    for (size_t i = 0; i < 256; ++i) colours[i] = PackARGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255);
  } else if (kind == Pixel::PntPalette) {
    colours.fill(0);
    for (size_t i = 1; i < PntColours.size(); ++i) colours[i] = PntColours[i] | 0xFF000000u;
  }
  return colours;
}

}  // namespace

template <HeaderedRaster Format>
ResultCode ReadHeaderedRaster(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  constexpr const Layout& l = LayoutOf(Format);
  if (!SignatureHolds(f, l)) return ResultCantOpen;
  const uint32_t width = ReadField(f, l.WidthAt, l.Sizes);
  const uint32_t height = ReadField(f, l.HeightAt, l.Sizes);
  const int unit = BytesPerPixel(l.Kind);
  if (l.ExactSize && !SizeMatches(width, height, unit, l.DataAt, f.Size())) return ResultCantOpen;
  if (width == 0 || height == 0) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;
  const int64_t needBytes = int64_t(width) * int64_t(height) * unit;
  if (const ResultCode code = CheckHeaderPicture(width, height, needBytes, f.Size() - l.DataAt); code != ResultOk)
    return code;

  const std::array<uint32_t, 256> colours = Palette(f, l.Kind);
  f.Seek(l.DataAt);
  const ByteArr data = f.ReadBytes(int(needBytes));
  bmp.SetSize(int(width), int(height));
  const uint8_t* p = data.data();
  for (int y = 0; y < int(height); ++y)
    for (int x = 0; x < int(width); ++x, p += unit) {
      uint32_t pixel;
      switch (l.Kind) {
        case Pixel::Texel555: {
          const uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8;
          pixel = LowRed555(w, (w & 0x8000) ? 255 : 0);
          break;
        }
        case Pixel::Avs: pixel = PackARGB(p[1], p[2], p[3], p[0]); break;
        default: pixel = colours[p[0]]; break;
      }
      bmp.SetPixel(x, y, pixel);
    }
  return ResultOk;
}

template ResultCode ReadHeaderedRaster<Ptx>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadHeaderedRaster<VolLabel>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadHeaderedRaster<Bw256>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadHeaderedRaster<Ska>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadHeaderedRaster<Pnt>(const std::string&, TQFile&, TQBitmap&);
template ResultCode ReadHeaderedRaster<Avs>(const std::string&, TQFile&, TQBitmap&);

}  // namespace lumeno
