#include "read/atarist/MultiVariantFormats.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "read/amiga/IffReader.h"
#include "read/apple/AppleFormats.h"
#include "read/atari8/Atari8Formats.h"
#include "read/atarist/AtariStColor.h"
#include "read/atarist/Bitplanes.h"
#include "read/atarist/FalconFormats.h"
#include "read/c64/C64Picture.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t White = 0xFFFFFFFFu;
// Monochrome palettes by what a clear bit shows.
const std::vector<uint32_t> ClearIsWhite = {White, Black};
const std::vector<uint32_t> ClearIsBlack = {Black, White};

// ---- ART ----------------------------------------------------------------

// A C64 hires picture behind a 2-byte load address: the bitmap, then the
// screen matrix.
ResultCode ReadArtC64Hires(TQFile& f, TQBitmap& bmp) {
  TC64Picture picture;
  f.Seek(2);
  f.ReadBlock(picture.Bitmap.data(), C64BitmapSize);
  f.Seek(2 + C64BitmapSize);
  f.ReadBlock(picture.Screen.data(), C64CellCount);
  RenderC64Hires(picture, bmp);
  ApplyC64Palette(bmp, CurrentReadOptions().C64Palette);
  return ResultOk;
}

// An ST low-resolution screen followed by its 16 STE colour words.
ResultCode ReadArtStLow(TQFile& f, TQBitmap& bmp) {
  constexpr int ScreenBytes = 32000;
  f.Seek(ScreenBytes);
  const std::vector<uint32_t> palette = ReadStPalette(f, 16, StColorRule::Ste17);
  bmp.SetSize(320, 200);
  f.Seek(0);
  DecodeInterleaved(f, bmp, 320, 200, 4, palette);
  return ResultOk;
}

// An Atari 8-bit four-colour picture of 160 x 80: the mode byte 7, the
// colour registers of pixel values 1, 2 and 3, then 40 bytes a row of 2-bit
// pixels, leftmost in bits 7-6. Value 0 shows palette entry 0.
ResultCode ReadArtFourColour(TQFile& f, TQBitmap& bmp) {
  constexpr int ModeByte = 7;
  constexpr int Width = 160, Height = 80, RowBytes = Width / 4;
  constexpr int64_t PixelStart = 6;
  f.Seek(0);
  if (f.ReadByte() != ModeByte) return ResultCantOpen;
  std::array<uint32_t, 4> colors{AtariColor(0)};
  for (size_t v = 1; v < colors.size(); ++v) colors[v] = AtariColor(f.ReadByte());
  bmp.SetSize(Width, Height);
  f.Seek(PixelStart);
  ByteArr row(RowBytes, 0);
  for (int y = 0; y < Height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), RowBytes);
    for (int x = 0; x < Width; ++x)
      bmp.SetPixel(x, y, colors[(row[size_t(x / 4)] >> (6 - 2 * (x % 4))) & 3]);
  }
  return ResultOk;
}

// A monochrome picture: four little-endian header words (the second the
// width, the fourth the height), then rows of width div 8 bytes, most
// significant bit first, each padded to an even length. A set bit is white.
// The size must be exactly header and rows.
ResultCode ReadArtMono(TQFile& f, TQBitmap& bmp) {
  constexpr int64_t HeaderSize = 8;
  f.Seek(2);
  const int width = f.ReadWord();
  f.Seek(6);
  const int height = f.ReadWord();
  const int rowBytes = width / 8;
  const int stride = rowBytes + rowBytes % 2;
  if (f.Size() != int64_t(height) * stride + HeaderSize) return ResultCantOpen;
  // Rows of no bytes store no pixel at all: every height would fit an
  // 8-byte file, so such a header describes nothing that can be shown.
  if (rowBytes == 0 || height == 0) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height)) return code;
  bmp.SetSize(width, height);
  std::vector<uint8_t> indices(size_t(width), 0);
  for (int y = 0; y < height; ++y) {
    f.Seek(HeaderSize + int64_t(y) * stride);
    ReadLinePlanarRow(f, 1, rowBytes, width, indices.data());
    for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, ClearIsBlack[indices[size_t(x)]]);
  }
  return ResultOk;
}

// GFA Artist with its colour cycling off: 16 colour words, then the
// low-resolution screen.
ResultCode ReadArtGfaPlain(TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  const std::vector<uint32_t> palette = ReadStPalette(f, 16, StColorRule::St7);
  bmp.SetSize(320, 200);
  DecodeInterleaved(f, bmp, 320, 200, 4, palette);
  return ResultOk;
}

// GFA Artist with its colour cycling on: a plane count (4), a zero word,
// the screen, then the base palette and the cycling palettes and settings.
// How the cycling palettes meet the pixels is not known; the picture shows
// with its base palette.
ResultCode ReadArtGfaCycling(TQFile& f, TQBitmap& bmp) {
  constexpr int64_t Screen = 4, Palette = Screen + 32000;
  f.Seek(0);
  if (f.ReadWordBE() != 4 || f.ReadWordBE() != 0) return ResultCantOpen;
  f.Seek(Palette);
  const std::vector<uint32_t> palette = ReadStPalette(f, 16, StColorRule::St7);
  bmp.SetSize(320, 200);
  f.Seek(Screen);
  DecodeInterleaved(f, bmp, 320, 200, 4, palette);
  return ResultOk;
}

// Palette Master: a 32768-byte screen block (the first 32000 bytes shown),
// then the palettes: a full one of 16 words, and records of 16 words, a
// first row and the colours 1-15 from that row down, until the row number
// 0xFFFF.
ResultCode ReadArtPaletteMaster(TQFile& f, TQBitmap& bmp) {
  constexpr int64_t Palettes = 32768, End = 36864;
  constexpr int Rows = 200;
  f.Seek(Palettes);
  std::vector<uint32_t> current = ReadStPalette(f, 16, StColorRule::St7);
  // The rows' palettes, one after the other.
  std::vector<uint32_t> rows;
  rows.reserve(size_t(Rows) * 16);
  int row = 0;
  for (int64_t at = Palettes + 32; at + 32 <= End; at += 32) {
    f.Seek(at);
    const unsigned first = f.ReadWordBE();
    if (first == 0xFFFF) break;
    for (; row < std::min<int>(int(first), Rows); ++row) rows.insert(rows.end(), current.begin(), current.end());
    for (size_t c = 1; c < 16; ++c) current[c] = StColor(f.ReadWordBE(), StColorRule::St7);
  }
  for (; row < Rows; ++row) rows.insert(rows.end(), current.begin(), current.end());
  bmp.SetSize(320, Rows);
  f.Seek(0);
  std::vector<uint8_t> indices(320, 0);
  for (int y = 0; y < Rows; ++y) {
    ReadInterleavedRow(f, 4, 20, 320, indices.data());
    for (int x = 0; x < 320; ++x) bmp.SetPixel(x, y, rows[size_t(y) * 16 + indices[size_t(x)]]);
  }
  return ResultOk;
}

// ---- PIC and ICN --------------------------------------------------------

constexpr std::string_view MonoTag = "PIC\xDC" "00";

// The 640 x 400 monochrome ST screen, 80 bytes a row; a set bit is black.
ResultCode ReadPicScreen(TQFile& f, TQBitmap& bmp) {
  bmp.SetSize(640, 400);
  f.Seek(0);
  DecodeLinePlanar(f, bmp, 640, 400, 1, ClearIsWhite);
  return ResultOk;
}

// After the 6-byte tag: two ignored words, width, height, an ignored word
// and a 32-bit offset of the pixels from byte 20 (all little-endian). Rows
// are whole words; the least significant bit of a byte is its leftmost
// pixel, a set bit black.
ResultCode ReadTaggedMono(TQFile& f, TQBitmap& bmp) {
  constexpr int64_t DataBase = 20;
  f.Seek(10);
  const int width = f.ReadWord();
  const int height = f.ReadWord();
  if (BeyondReaderSide(width, height)) return ResultTooLarge;
  f.Seek(16);
  const int64_t start = DataBase + int64_t(f.ReadDWord());
  const int rowBytes = (width + 15) / 16 * 2;
  if (const ResultCode code =
          CheckHeaderPicture(width, height, int64_t(rowBytes) * height, f.Size() - start))
    return code;
  bmp.SetSize(width, height);
  ByteArr row(size_t(rowBytes), 0);
  f.Seek(start);
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), rowBytes);
    for (int x = 0; x < width; ++x)
      bmp.SetPixel(x, y, ClearIsWhite[(row[size_t(x / 8)] >> (x % 8)) & 1]);
  }
  return ResultOk;
}

// A 76-byte header of little-endian words (width, height, ..., the check
// word 12345 at offset 54), then one gray byte per pixel.
ResultCode ReadPicGray(TQFile& f, TQBitmap& bmp) {
  constexpr int64_t HeaderSize = 76;
  constexpr uint16_t CheckWord = 12345;
  f.Seek(0);
  const int width = f.ReadWord();
  const int height = f.ReadWord();
  f.Seek(54);
  if (f.ReadWord() != CheckWord) return ResultCantOpen;
  if (const ResultCode code =
          CheckHeaderPicture(width, height, int64_t(width) * height, f.Size() - HeaderSize))
    return code;
  bmp.SetSize(width, height);
  f.Seek(HeaderSize);
  ByteArr row(size_t(width), 0);
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), width);
    for (int x = 0; x < width; ++x) {
      const uint8_t g = row[size_t(x)];
      bmp.SetPixel(x, y, PackARGB(g, g, g, 255));
    }
  }
  return ResultOk;
}

bool HasMonoTag(TQFile& f) {
  f.Seek(0);
  return f.ReadString(int(MonoTag.size())) == MonoTag;
}

// A layout's decoder in the reader contract, from the file's start.
template <ResultCode (*Decode)(TQFile&, TQBitmap&)>
ResultCode FromStart(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  return Decode(f, bmp);
}

template <int64_t Size>
bool SizeIs(TQFile& f) {
  return f.Size() == Size;
}

bool Always(TQFile&) { return true; }

// The file size picks the layout; any other size is the monochrome picture.
constexpr ReadVariant ArtVariants[] = {
    {"C64 hires picture (ART, 9009 bytes)", SizeIs<9009>, FromStart<ReadArtC64Hires>},
    {"Atari ST low resolution with palette (ART, 32512 bytes)", SizeIs<32512>, FromStart<ReadArtStLow>},
    {"Atari 8-bit four-colour picture (ART, 3206 bytes)", SizeIs<3206>, FromStart<ReadArtFourColour>},
    {"GFA Artist, colour cycling off (ART, 32032 bytes)", SizeIs<32032>, FromStart<ReadArtGfaPlain>},
    {"GFA Artist, colour cycling on (ART, 34360 bytes)", SizeIs<34360>, FromStart<ReadArtGfaCycling>},
    {"Palette Master (ART, 36864 bytes)", SizeIs<36864>, FromStart<ReadArtPaletteMaster>},
    {"Atari ST monochrome picture with size header (ART)", Always, FromStart<ReadArtMono>},
};

bool NotForm(TQFile& f) {
  f.Seek(0);
  return f.ReadString(4) != "FORM";
}

ResultCode ReadPicIff(const std::string& path, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  return ReadIff(path, f, bmp);
}

// The gray picture's check word stands at 54.
bool GrayHeader(TQFile& f) {
  if (!NotForm(f)) return false;
  f.Seek(54);
  return f.ReadWord() == 12345;
}

ResultCode ReadPicAppleGs(const std::string& path, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  return ReadAppleGsPic(path, f, bmp);
}

// The layouts ReadPicPicture tries, in its order: the screen by its size,
// the tagged picture by its tag, the gray picture by its check word, an
// Apple IIgs screen for anything else but an IFF FORM, the IFF file.
constexpr ReadVariant PicVariants[] = {
    {"Atari ST monochrome screen 640 x 400 (PIC, 32000 bytes)", SizeIs<32000>, FromStart<ReadPicScreen>},
    {"Tagged monochrome picture (PIC)", HasMonoTag, FromStart<ReadTaggedMono>},
    {"8-bit gray picture with a check word (PIC)", GrayHeader, FromStart<ReadPicGray>},
    {"Apple IIgs screen (PIC)", NotForm, ReadPicAppleGs},
    {"IFF picture (PIC)", Always, ReadPicIff},
};

ResultCode ReadFirstPicked(std::span<const ReadVariant> variants, const std::string& path, TQFile& f,
                           TQBitmap& bmp) {
  for (const ReadVariant& v : variants)
    if (v.Picks(f)) return v.Reader(path, f, bmp);
  return ResultCantOpen;
}

// ---- PIXT ---------------------------------------------------------------

enum class PixtLayout { Mono, Interleaved, Indexed, Falcon16, Rgb24, Rgb32 };

struct PixtPlanes {
  int Planes;
  PixtLayout Layout;
  int PaletteEntries;  // red, green, blue bytes each
};
constexpr PixtPlanes PixtTable[] = {
    {1, PixtLayout::Mono, 0},       {2, PixtLayout::Interleaved, 4},
    {4, PixtLayout::Interleaved, 16}, {8, PixtLayout::Indexed, 256},
    {16, PixtLayout::Falcon16, 0},  {24, PixtLayout::Rgb24, 0},
    {32, PixtLayout::Rgb32, 0},
};

// Bytes of one row as the layout stores it. Bit-plane rows hold only whole
// bytes or whole groups of 16 pixels; pixels past them are not stored.
int64_t PixtRowBytes(const PixtPlanes& p, int width) {
  switch (p.Layout) {
    case PixtLayout::Mono: return width / 8;
    case PixtLayout::Interleaved: return int64_t(width / 16) * p.Planes * 2;
    case PixtLayout::Indexed: return width;
    case PixtLayout::Falcon16: return int64_t(width) * 2;
    case PixtLayout::Rgb24: return int64_t(width) * 3;
    case PixtLayout::Rgb32: return int64_t(width) * 4;
  }
  return 0;
}

std::vector<uint32_t> ReadRgbPalette(TQFile& f, int entries) {
  std::vector<uint32_t> palette(size_t(entries), Black);
  for (uint32_t& c : palette) {
    const int r = f.ReadByte(), g = f.ReadByte(), b = f.ReadByte();
    c = PackARGB(r, g, b, 255);
  }
  return palette;
}

void DecodeBytePixels(TQFile& f, TQBitmap& bmp, int width, int height, int bytesPerPixel,
                      const std::vector<uint32_t>& palette) {
  ByteArr row(size_t(width) * size_t(bytesPerPixel), 0);
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), int(row.size()));
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row.data() + size_t(x) * size_t(bytesPerPixel);
      bmp.SetPixel(x, y,
                   bytesPerPixel == 1 ? PaletteEntry(palette, p[0]) : PackARGB(p[0], p[1], p[2], 255));
    }
  }
}

}  // namespace

ResultCode ReadArtPicture(const std::string& path, TQFile& f, TQBitmap& bmp) {
  return ReadFirstPicked(ArtVariants, path, f, bmp);
}

ResultCode ReadPicPicture(const std::string& path, TQFile& f, TQBitmap& bmp) {
  if (f.Size() == 32000) return ReadPicScreen(f, bmp);
  if (HasMonoTag(f)) return ReadTaggedMono(f, bmp);
  f.Seek(0);
  if (f.ReadString(4) != "FORM") {
    // An Apple IIgs screen (32768 or 38400 bytes) when no gray header says otherwise.
    const ResultCode gray = ReadPicGray(f, bmp);
    return gray == ResultCantOpen ? ReadAppleGsPic(path, f, bmp) : gray;
  }
  f.Seek(0);
  return ReadIff(path, f, bmp);
}

std::span<const ReadVariant> ArtPictureVariants() { return ArtVariants; }
std::span<const ReadVariant> PicPictureVariants() { return PicVariants; }

ResultCode ReadTaggedMonoIcon(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!HasMonoTag(f)) return ResultCantOpen;
  return ReadTaggedMono(f, bmp);
}

// "PIXT", an ignored byte, the version, an ignored byte, the plane count,
// the big-endian width and height, 2 more bytes in version 1 and 4 in
// version 2, the palette (if any) and the pixels. A plane count the
// container does not define gives a transparent picture of the stated size.
ResultCode ReadPixtContainer(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadString(4) != "PIXT") return ResultCantOpen;
  f.Seek(5);
  const int version = f.ReadByte();
  f.Seek(7);
  const int planes = f.ReadByte();
  const int width = f.ReadWordBE();
  const int height = f.ReadWordBE();
  const int64_t start = 12 + (version == 1 ? 2 : version == 2 ? 4 : 0);

  const PixtPlanes* layout = nullptr;
  for (const PixtPlanes& p : PixtTable)
    if (p.Planes == planes) layout = &p;
  if (!layout) {
    if (width < 1 || height < 1) return ResultCantOpen;
    if (const ResultCode code = CheckPictureSize(width, height)) return code;
    bmp.SetSize(width, height);
    return ResultOk;
  }

  const int64_t need = int64_t(layout->PaletteEntries) * 3 + PixtRowBytes(*layout, width) * height +
                       (layout->Layout == PixtLayout::Rgb32 ? 1 : 0);
  if (const ResultCode code = CheckHeaderPicture(width, height, need, f.Size() - start)) return code;
  bmp.SetSize(width, height);
  f.Seek(start);
  const std::vector<uint32_t> palette = ReadRgbPalette(f, layout->PaletteEntries);
  switch (layout->Layout) {
    case PixtLayout::Mono:
      DecodeLinePlanar(f, bmp, width, height, 1, ClearIsWhite, width / 8);
      break;
    case PixtLayout::Interleaved:
      DecodeInterleaved(f, bmp, width, height, planes, palette, width / 16);
      break;
    case PixtLayout::Indexed:
      DecodeBytePixels(f, bmp, width, height, 1, palette);
      break;
    case PixtLayout::Falcon16:
      DecodeFalconPixels(f, bmp, width, height);
      break;
    case PixtLayout::Rgb24:
      DecodeBytePixels(f, bmp, width, height, 3, palette);
      break;
    case PixtLayout::Rgb32:
      f.ReadByte();  // one byte before the first pixel
      DecodeBytePixels(f, bmp, width, height, 4, palette);
      break;
  }
  return ResultOk;
}

}  // namespace lumeno
