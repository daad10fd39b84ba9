// Truevision Targa: an 18-byte header, an optional image ID, an optional
// colour map, the pixels (plain or run-length encoded) and, in files of the
// second edition, a 26-byte footer that points at the extension area.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/Common.h"
#include "core/Unpack.h"
#include "read/pc/Targa.h"

namespace lumeno {

namespace {

struct TargaHeader {
  int IdLength;
  int MapType;
  int ImageType;
  int MapFirst;
  int MapLength;
  int MapEntryBits;
  int Width;
  int Height;
  int Depth;
  int Descriptor;
};

TargaHeader ReadTargaHeader(TQFile& f) {
  TargaHeader h{};
  h.IdLength = f.ReadByte();
  h.MapType = f.ReadByte();
  h.ImageType = f.ReadByte();
  h.MapFirst = f.ReadWord();
  h.MapLength = f.ReadWord();
  h.MapEntryBits = f.ReadByte();
  f.ReadWord();  // x origin
  f.ReadWord();  // y origin
  h.Width = f.ReadWord();
  h.Height = f.ReadWord();
  h.Depth = f.ReadByte();
  h.Descriptor = f.ReadByte();
  return h;
}

constexpr uint32_t OpaqueBlack = 0xFF000000u;
constexpr uint32_t OpaqueWhite = 0xFFFFFFFFu;
constexpr int RightToLeftBit = 0x10;
constexpr int TopDownBit = 0x20;
constexpr uint32_t AttributeBit = 0x8000;
constexpr char FooterSignature[] = "TRUEVISION-XFILE";
constexpr int FooterSize = 26;

// Colours of 15 and 16 bits: blue in bits 0-4, green 5-9, red 10-14, each
// shifted up to the top of its byte.
uint32_t Rgb555(uint32_t w, int alpha) {
  return PackARGB(int(GetBits(w, 10, 5)) << 3, int(GetBits(w, 5, 5)) << 3, int(GetBits(w, 0, 5)) << 3,
                  alpha);
}

// The colour map: entries of 15 or 16 bits (5-5-5), 24 bits (blue, green,
// red) or 32 bits (blue, green, red, alpha). Pixel value v names entry
// v - first; values outside the map show black.
struct ColourMap {
  std::vector<uint32_t> Entries;
  int First = 0;
  uint32_t operator()(int v) const {
    const int i = v - First;
    return i >= 0 && i < int(Entries.size()) ? Entries[size_t(i)] : OpaqueBlack;
  }
};

bool ReadColourMap(TQFile& f, const TargaHeader& h, ColourMap& map) {
  map.First = h.MapFirst;
  const int bits = h.MapEntryBits;
  if (h.MapLength > 0 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
  const int entryBytes = (bits + 7) / 8;
  const ByteArr raw = f.ReadBytes(h.MapLength * entryBytes);
  map.Entries.resize(size_t(h.MapLength));
  for (int i = 0; i < h.MapLength; ++i) {
    const uint8_t* e = raw.data() + size_t(i) * size_t(entryBytes);
    if (entryBytes == 2)
      map.Entries[size_t(i)] = Rgb555(uint32_t(e[0]) | uint32_t(e[1]) << 8, 255);
    else
      map.Entries[size_t(i)] = PackARGB(e[2], e[1], e[0], entryBytes == 4 ? e[3] : 255);
  }
  return true;
}

// The gray types, and the true-colour types that hold only 1 or 8 bits per
// pixel and so carry no map of their own: 0 black and 1 white at depth 1, a
// ramp at depth 8.
ColourMap GrayMap(int depth) {
  ColourMap map;
  if (depth == 1) {
    map.Entries = {OpaqueBlack, OpaqueWhite};
  } else {
    for (int i = 0; i < 256; ++i) map.Entries.push_back(PackARGB(i, i, i, 255));
  }
  return map;
}

// Where the pixel data ends. A file with a footer ends its data where the
// extension area begins; a footer whose extension offset is 0 (no extension
// area) or points before the data or outside the file ends it at the footer
// itself, so the footer is never taken for pixels.
int64_t DataEnd(TQFile& f, int64_t start, int64_t dataStart) {
  const int64_t size = f.Size();
  if (size - start < 18 + FooterSize) return size;
  f.Seek(size - FooterSize);
  const int64_t extension = f.ReadDWord();
  f.ReadDWord();  // developer area
  if (f.ReadString(16) != FooterSignature) return size;
  if (start + extension >= dataStart && start + extension <= size - FooterSize) return start + extension;
  return size - FooterSize;
}

// A Vista picture, as this program writes it under VST: a Targa-like header
// of image type 0 ("no image data") with the tag "IGCH" at offset 20, 36
// bytes in all, then red, green, blue per pixel, bottom row first. Read as a
// Targa it would come out shifted by six pixels with red and blue swapped.
bool IsVista(TQFile& f, int64_t start, const TargaHeader& h) {
  if (h.ImageType != 0 || h.IdLength != 0) return false;
  f.Seek(start + 20);
  return f.ReadString(4) == "IGCH";
}

ResultCode ReadVista(TQFile& f, int64_t start, const TargaHeader& h, TQBitmap& bmp) {
  if (const ResultCode code = CheckHeaderPicture(h.Width, h.Height, int64_t(h.Width) * h.Height * 3,
                                                 f.Size() - start - 36);
      code != ResultOk)
    return code;
  f.Seek(start + 36);
  const ByteArr data = f.ReadBytes(h.Width * h.Height * 3);
  bmp.SetSize(h.Width, h.Height);
  const uint8_t* s = data.data();
  for (int j = 0; j < h.Height; ++j) {
    uint32_t* out = bmp.Row(h.Height - 1 - j);
    for (int x = 0; x < h.Width; ++x, s += 3) out[x] = PackARGB(s[0], s[1], s[2], 255);
  }
  return ResultOk;
}

}  // namespace

ResultCode ReadTargaAt(TQFile& f, TQBitmap& bmp) {
  const int64_t start = f.Position();
  const TargaHeader h = ReadTargaHeader(f);
  if (IsVista(f, start, h)) return ReadVista(f, start, h, bmp);

  const int type = h.ImageType;
  if (type != 0 && type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
    return ResultCantOpen;
  const int depth = h.Depth;
  if (depth != 1 && depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
    return ResultSubformat;
  // Sides are 16-bit: the memory guard bounds the picture (this program
  // saves Targa pictures of any size it shows).
  if (h.Width == 0 || h.Height == 0) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(h.Width, h.Height); code != ResultOk) return code;

  const int64_t dataStart = start + 18 + h.IdLength;
  const int64_t end = DataEnd(f, start, dataStart);
  f.Seek(dataStart);

  const bool mapped = type == 1 || type == 9;
  const bool indexed = depth == 1 || depth == 8;
  ColourMap map = GrayMap(depth);
  if (mapped && indexed) {
    if (!ReadColourMap(f, h, map)) return ResultSubformat;
  } else if (mapped || h.MapType == 1) {
    // A map the pixels do not use still lies between the header and them.
    f.Seek(f.Position() + int64_t(h.MapLength) * ((h.MapEntryBits + 7) / 8));
  }

  const int64_t length = std::clamp<int64_t>(end - f.Position(), 0, std::numeric_limits<int>::max());
  const int unit = (depth + 7) / 8;
  const int64_t rowBytes = depth == 1 ? (int64_t(h.Width) + 7) / 8 : int64_t(h.Width) * unit;
  const int64_t needed = rowBytes * h.Height;
  // A header whose picture the data could not hold even at the best packing
  // (a packet of 128 repeated pixels in 1 + unit bytes; plain data cut to an
  // eighth) is damaged: refused before the picture is allocated.
  const int64_t bestRatio = type >= 9 ? (128 * int64_t(unit) + unit) / (1 + unit) + 1 : CutShortRatio;
  if (const ResultCode code = CheckPictureData(h.Width, h.Height, needed, length, bestRatio); code != ResultOk)
    return code;
  // Gray of 16 bits is gray and alpha, a byte each, as GIMP and Pillow write
  // it (the attribute bits of the descriptor say 8); colour types of 16 bits
  // are 5-5-5 with the attribute bit.
  const bool grayAlpha = (type == 3 || type == 11) && depth == 16;

  // The rows are taken from the file one at a time, through the stream's
  // window: neither the file nor its unpacked data is held whole beside
  // the picture. Plain rows the data (length bytes at most) lacks read as
  // 0; the runs never cross into a second picture, unpacking stops once
  // the picture is complete, and a literal cut short by the end of the
  // file shows the rows unpacked before it.
  std::optional<TTargaRle> packed;
  if (type >= 9) packed.emplace(f, int(length), unit, needed);
  int64_t plainLeft = std::min(length, needed);
  ByteArr rowBuffer(static_cast<size_t>(rowBytes));
  const auto nextRow = [&](uint8_t* row, size_t n) {
    if (packed) return packed->Read(row, n);
    std::fill(row, row + n, uint8_t(0));
    const int64_t take = std::clamp<int64_t>(plainLeft, 0, int64_t(n));
    if (take > 0) f.ReadBlock(row, int(take));
    plainLeft -= int64_t(n);
  };
  bmp.SetSize(h.Width, h.Height);
  const bool topDown = (h.Descriptor & TopDownBit) != 0;
  const bool rightToLeft = (h.Descriptor & RightToLeftBit) != 0;
  bool attributeSeen = false;  // 16 bits: some pixel has its attribute (alpha) bit set
  for (int j = 0; j < h.Height; ++j) {
    const int y = topDown ? j : h.Height - 1 - j;
    nextRow(rowBuffer.data(), rowBuffer.size());
    const uint8_t* row = rowBuffer.data();
    uint32_t* out = bmp.Row(y);
    for (int i = 0; i < h.Width; ++i) {
      const int x = rightToLeft ? h.Width - 1 - i : i;
      uint32_t pixel;
      switch (depth) {
        case 1: pixel = map(int(GetBits(row[i >> 3], 7 - (i & 7), 1))); break;
        case 8: pixel = map(row[i]); break;
        case 15:
        case 16: {
          if (grayAlpha) {
            const int g = row[2 * i];
            attributeSeen = attributeSeen || row[2 * i + 1] != 0;
            pixel = PackARGB(g, g, g, row[2 * i + 1]);
            break;
          }
          const uint32_t w = uint32_t(row[2 * i]) | uint32_t(row[2 * i + 1]) << 8;
          attributeSeen = attributeSeen || (w & AttributeBit) != 0;
          pixel = Rgb555(w, depth == 15 || (w & AttributeBit) ? 255 : 0);
          break;
        }
        case 24: pixel = PackARGB(row[3 * i + 2], row[3 * i + 1], row[3 * i], 255); break;
        default: pixel = PackARGB(row[4 * i + 2], row[4 * i + 1], row[4 * i], row[4 * i + 3]); break;
      }
      out[x] = pixel;
    }
  }
  // Many writers leave the attribute bit of 16-bit pixels clear throughout:
  // for them it is no alpha, and the picture would otherwise be invisible.
  // Gray with an alpha of 0 everywhere is taken as opaque the same way.
  if (depth == 16 && !attributeSeen)
    for (uint32_t& p : bmp.Pixels) p |= 0xFF000000u;
  return ResultOk;
}

ResultCode ReadTarga(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  return ReadTargaAt(f, bmp);
}

// OZT: a Targa file behind 4 bytes of its own.
ResultCode ReadTargaPrefixed(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(4);
  return ReadTargaAt(f, bmp);
}

}  // namespace lumeno
