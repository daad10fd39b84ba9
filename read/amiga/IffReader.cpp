#include "read/amiga/IffReader.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/Common.h"
#include "core/Unpack.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

enum class IffForm { Ilbm, Pbm, Acbm, Rgbn, Rgb8, Deep };

// The fields of the bitmap header (BMHD) the decoding needs.
struct TBitmapHeader {
  bool Seen = false;
  int Width = 0, Height = 0;
  int Planes = 0;
  int Masking = 0;      // 1: a mask plane follows each row's planes
  int Compression = 0;  // 1: PackBits
  int PageWidth = 0, PageHeight = 0;  // the screen the picture was made for
};

constexpr int MaskPlaneStored = 1;
constexpr int CompressionPackBits = 1;
constexpr int CompressionRunRecords = 4;  // RGBN and RGB8

// Bytes of one plane row: every row is padded to a whole number of words.
int PlaneRowBytes(int width) { return 2 * ((width + 15) / 16); }

// Reads up to count bytes of the current chunk (never more than the file
// still holds); the returned block may be shorter than count.
ByteArr ReadChunkBytes(TQFile& f, int64_t count) {
  const int64_t n = std::clamp<int64_t>(count, 0, f.Remaining());
  return f.ReadBytes(int(n));
}

uint8_t ByteAt(const ByteArr& bytes, size_t i) { return i < bytes.size() ? bytes[i] : 0; }

// Without a colour map the values are shown as an even gray ramp over the
// levels the planes can hold, so the picture is at least recognisable.
std::vector<uint32_t> GrayRamp(int planes) {
  std::vector<uint32_t> ramp(256, 0xFF000000u);
  const int levels = 1 << std::clamp(planes, 0, 8);
  for (int i = 0; i < levels && levels > 1; ++i) {
    const int g = i * 255 / (levels - 1);
    ramp[size_t(i)] = PackARGB(g, g, g, 255);
  }
  return ramp;
}

// Display modes of the Amiga's video chips, from the CAMG chunk.
constexpr uint32_t CamgHoldAndModify = 0x800;
constexpr uint32_t CamgExtraHalfBrite = 0x80;

constexpr uint32_t CamgHires = 0x8000;
constexpr uint32_t CamgSuperHires = 0x20;
constexpr uint32_t CamgLace = 0x4;

// The shape of a pixel of the display mode. Low resolution without
// interlace has (nearly) square pixels; each step of horizontal resolution
// (hires, super-hires) halves a pixel's width, interlace halves its height.
// Without a CAMG chunk the mode is guessed from the page size, as the paint
// programs that wrote no CAMG did: 640 columns and more are hires (1280 and
// more super-hires), 400 rows and more interlaced. A PBM file comes from the
// PC, whose screens have square pixels, unless it names an Amiga mode.
void SetPixelAspect(IffForm form, const TBitmapHeader& header, bool camgSeen, uint32_t viewModes,
                    TQBitmap& bmp) {
  int widthHalvings = 0, heightHalvings = 0;
  if (camgSeen) {
    widthHalvings = (viewModes & CamgSuperHires) ? 2 : (viewModes & CamgHires) ? 1 : 0;
    heightHalvings = (viewModes & CamgLace) ? 1 : 0;
  } else if (form != IffForm::Pbm) {
    const int pageWidth = header.PageWidth > 0 ? header.PageWidth : header.Width;
    const int pageHeight = header.PageHeight > 0 ? header.PageHeight : header.Height;
    widthHalvings = pageWidth >= 1280 ? 2 : pageWidth >= 640 ? 1 : 0;
    heightHalvings = pageHeight >= 400 ? 1 : 0;
  }
  // AspectX : AspectY = pixel width : pixel height, in lowest terms.
  const int common = std::min(widthHalvings, heightHalvings);
  bmp.AspectX = 1 << (heightHalvings - common);
  bmp.AspectY = 1 << (widthHalvings - common);
}

enum class ColorMode { Palette, Direct, HoldAndModify, HalfBrite };

// How pixel values become colours. Up to 8 planes they go through the
// palette, deeper values hold red in their low byte, then green, then blue.
// Two display modes of the Amiga change that:
// - Hold and modify (HAM6 with 6 planes, HAM8 with 8): the top two bits of
//   a value say what it does. 0: the rest is a palette index; 1, 2, 3: the
//   pixel repeats its left neighbour with blue, red or green replaced by the
//   rest, which sets the channel's top bits while its low bits stay as they
//   were. Each row starts from the background colour (palette entry 0).
// - Extra half-brite (6 planes): values 32 to 63 show palette entries 0 to
//   31 at half brightness, whatever else the colour map holds.
class PixelColors {
 public:
  // cmap is empty when the file has no colour map.
  PixelColors(const TBitmapHeader& header, uint32_t viewModes, const std::vector<uint32_t>& cmap) {
    int indexBits = header.Planes;
    if (header.Planes > 8) {
      Mode = ColorMode::Direct;
    } else if ((viewModes & CamgHoldAndModify) && header.Planes >= 3) {
      Mode = ColorMode::HoldAndModify;
      DataBits = indexBits = header.Planes - 2;
    } else if ((viewModes & CamgExtraHalfBrite) && header.Planes == 6) {
      Mode = ColorMode::HalfBrite;
      indexBits = 5;
    }
    Palette = cmap.empty() ? GrayRamp(indexBits) : cmap;
  }

  const std::vector<uint32_t>& BasePalette() const { return Palette; }

  // Palettes of their own for the rows, from the first row down (SHAM,
  // CTBL, PCHG); rows past the last keep the last one, as the display's
  // registers kept their colours. Each palette has 256 entries.
  void SetRowPalettes(std::vector<std::vector<uint32_t>> rows, int rowsPerPalette) {
    RowPalettes = std::move(rows);
    RowsPerPalette = std::max(rowsPerPalette, 1);
  }

  // Colours the values of row y and stores them.
  void StoreRow(const std::vector<uint32_t>& values, int y, TQBitmap& bmp) const {
    const int w = int(values.size());
    const std::vector<uint32_t>& palette =
        RowPalettes.empty() ? Palette : RowPalettes[std::min(size_t(y / RowsPerPalette), RowPalettes.size() - 1)];
    switch (Mode) {
      case ColorMode::Direct:
        for (int x = 0; x < w; ++x) {
          const uint32_t v = values[size_t(x)];
          bmp.SetColor(x, y, int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), 255);
        }
        return;
      case ColorMode::HalfBrite:
        for (int x = 0; x < w; ++x) {
          const uint32_t v = values[size_t(x)] & 63;
          bmp.SetPixel(x, y, v < 32 ? palette[v] : 0xFF000000u | ((palette[v - 32] >> 1) & 0x7F7F7F));
        }
        return;
      case ColorMode::HoldAndModify: {
        const uint32_t data = (1u << DataBits) - 1;
        const int shift = 8 - DataBits;  // the rest sets the channel's top DataBits bits
        const uint32_t keep = (1u << shift) - 1;
        uint32_t color = palette[0];
        for (int x = 0; x < w; ++x) {
          const uint32_t v = values[size_t(x)];
          const uint32_t rest = v & data;
          const int channel = [&] {
            switch ((v >> DataBits) & 3) {
              case 1: return 0;   // blue
              case 2: return 16;  // red
              case 3: return 8;   // green
              default: return -1;
            }
          }();
          if (channel < 0) {
            color = palette[rest];
          } else {
            const uint32_t old = (color >> channel) & 0xFF;
            color = (color & ~(0xFFu << channel)) | ((rest << shift | (old & keep)) << channel);
          }
          bmp.SetPixel(x, y, color);
        }
        return;
      }
      case ColorMode::Palette:
        for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, palette[values[size_t(x)] & 0xFF]);
        return;
    }
  }

 private:
  ColorMode Mode = ColorMode::Palette;
  int DataBits = 0;  // hold and modify: the bits below the two control bits
  std::vector<uint32_t> Palette;  // 256 entries
  std::vector<std::vector<uint32_t>> RowPalettes;
  int RowsPerPalette = 1;
};

// ILBM and "PBM " rows from a stream of plain (unpacked) body bytes.
void DecodeBody(TQFile& body, IffForm form, const TBitmapHeader& header, const PixelColors& color,
                TQBitmap& bmp) {
  const int w = header.Width, h = header.Height;
  std::vector<uint32_t> values(size_t(w), 0);
  if (form == IffForm::Pbm) {
    // One byte per pixel, rows padded to an even length.
    const uint32_t mask = header.Planes >= 8 ? 0xFFu : (1u << std::max(header.Planes, 0)) - 1;
    const int rowBytes = w + (w & 1);
    ByteArr row(size_t(rowBytes), 0);
    for (int y = 0; y < h; ++y) {
      std::fill(row.begin(), row.end(), uint8_t(0));
      body.ReadBlock(row.data(), rowBytes);
      for (int x = 0; x < w; ++x) values[size_t(x)] = row[size_t(x)] & mask;
      color.StoreRow(values, y, bmp);
    }
    return;
  }
  // ILBM: each picture row is one row of every plane in turn, plane 0 first,
  // then the mask plane when the header says one is stored.
  const int bpr = PlaneRowBytes(w);
  const int storedPlanes = header.Planes + (header.Masking == MaskPlaneStored ? 1 : 0);
  const int usedPlanes = std::min(header.Planes, 32);
  ByteArr row(size_t(bpr) * size_t(storedPlanes), 0);
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    if (!row.empty()) body.ReadBlock(row.data(), int(row.size()));
    std::fill(values.begin(), values.end(), 0u);
    if (usedPlanes <= 8) {
      // Eight pixels at a time: their bits of every plane combined as words.
      for (int x0 = 0; x0 < w; x0 += 8) {
        const uint64_t eight = EightPlanePixels(row.data() + (x0 >> 3), size_t(bpr), usedPlanes);
        for (int i = 0; i < 8 && x0 + i < w; ++i) values[size_t(x0 + i)] = uint32_t(eight >> (8 * i)) & 0xFF;
      }
    } else {
      for (int p = 0; p < usedPlanes; ++p) {
        const uint8_t* plane = row.data() + size_t(p) * size_t(bpr);
        for (int x = 0; x < w; ++x) values[size_t(x)] |= uint32_t((plane[x >> 3] >> (7 - (x & 7))) & 1) << p;
      }
    }
    color.StoreRow(values, y, bmp);
  }
}

// ACBM: all rows of plane 0, then all rows of plane 1, and so on.
void DecodeAbit(const ByteArr& data, const TBitmapHeader& header, const PixelColors& color,
                TQBitmap& bmp) {
  const int w = header.Width, h = header.Height;
  const size_t bpr = size_t(PlaneRowBytes(w));
  const int usedPlanes = std::min(header.Planes, 32);
  std::vector<uint32_t> values(size_t(w), 0);
  for (int y = 0; y < h; ++y) {
    std::fill(values.begin(), values.end(), 0u);
    for (int p = 0; p < usedPlanes; ++p) {
      const size_t start = (size_t(p) * size_t(h) + size_t(y)) * bpr;
      if (start >= data.size()) break;
      for (int x = 0; x < w; ++x)
        values[size_t(x)] |= uint32_t((ByteAt(data, start + size_t(x >> 3)) >> (7 - (x & 7))) & 1) << p;
    }
    color.StoreRow(values, y, bmp);
  }
}


// ---- palettes per row ------------------------------------------------------

uint32_t Amiga12Bit(int word) {
  return PackARGB(((word >> 8) & 15) * 17, ((word >> 4) & 15) * 17, (word & 15) * 17, 255);
}

// SHAM (a version word first) and CTBL: 16 colour words 0x0RGB a row, the
// rest of the row's palette that of the colour map. At most count palettes
// are taken: those the picture's rows use.
std::vector<std::vector<uint32_t>> RowPalettesOf(const ByteArr& b, size_t skip, const std::vector<uint32_t>& base,
                                                 size_t count) {
  std::vector<std::vector<uint32_t>> rows;
  for (size_t at = skip; at + 32 <= b.size() && rows.size() < count; at += 32) {
    std::vector<uint32_t> row = base;
    for (size_t e = 0; e < 16; ++e) row[e] = Amiga12Bit(ByteAt(b, at + 2 * e) << 8 | ByteAt(b, at + 2 * e + 1));
    rows.push_back(std::move(row));
  }
  return rows;
}

int WordAt(const ByteArr& b, size_t i) { return ByteAt(b, i) << 8 | ByteAt(b, i + 1); }

constexpr int PchgHuffman = 1;
constexpr int PchgFlag12Bit = 1, PchgFlag32Bit = 2;

// PCHG: palette changes, each from its line down. A 20-byte header
// (compression, flags, first line, line count, ...), a mask of the lines
// that change (a bit each, most significant first, in 32-bit words), then
// each changing line's changes. 12-bit changes: a count for registers 0-15
// and one for 16-31, then a word each (register in the top four bits, colour
// 0x0RGB below). 32-bit changes: a count, a reserved word, then six bytes
// each: register word, alpha, red, blue, green. Lines above the picture set
// the palette of its first row. The Huffman-packed form gives 3.
ResultCode PchgRowPalettes(const ByteArr& b, int height, const std::vector<uint32_t>& base,
                           std::vector<std::vector<uint32_t>>& rows) {
  if (WordAt(b, 0) == PchgHuffman) return ResultSubformat;
  if (WordAt(b, 0) != 0) return ResultSubformat;
  const int flags = WordAt(b, 2);
  const int startLine = int16_t(WordAt(b, 4));
  const int lineCount = WordAt(b, 6);
  const size_t maskBytes = 4 * ((size_t(lineCount) + 31) / 32);
  size_t at = 20 + maskBytes;
  std::vector<uint32_t> palette = base;
  rows.assign(size_t(std::max(height, 0)), {});
  int row = 0;  // rows below have their palettes
  for (int i = 0; i < lineCount && at < b.size(); ++i) {
    const int line = startLine + i;
    if (line >= height) break;
    if (!((ByteAt(b, 20 + size_t(i / 8)) >> (7 - i % 8)) & 1)) continue;
    for (; row < line; ++row) rows[size_t(row)] = palette;
    if (flags & PchgFlag12Bit) {
      const int count16 = ByteAt(b, at), count32 = ByteAt(b, at + 1);
      at += 2;
      for (int c = 0; c < count16 + count32 && at < b.size(); ++c, at += 2) {
        const int word = WordAt(b, at);
        palette[size_t((word >> 12) + (c >= count16 ? 16 : 0))] = Amiga12Bit(word & 0xFFF);
      }
    } else if (flags & PchgFlag32Bit) {
      const int changes = WordAt(b, at);
      at += 4;
      for (int c = 0; c < changes && at < b.size(); ++c, at += 6) {
        const int reg = WordAt(b, at);
        if (reg < 256)
          palette[size_t(reg)] = PackARGB(ByteAt(b, at + 3), ByteAt(b, at + 5), ByteAt(b, at + 4), 255);
      }
    } else {
      return ResultSubformat;
    }
  }
  for (; row < height; ++row) rows[size_t(row)] = palette;
  return ResultOk;
}

// ---- RGBN and RGB8 ----------------------------------------------------------

// Reads the run records of a body, handing each colour and count to emit
// until it returns false.
template <typename Emit>
void WalkRunRecords(const ByteArr& b, bool rgb8, Emit&& emit) {
  size_t at = 0;
  const size_t record = rgb8 ? 4 : 2;
  while (at + record <= b.size()) {
    uint32_t colour;
    int64_t count;
    if (rgb8) {
      colour = PackARGB(b[at], b[at + 1], b[at + 2], 255);
      count = b[at + 3] & 0x7F;
    } else {
      const int word = WordAt(b, at);
      colour = Amiga12Bit(word >> 4);
      count = word & 7;
    }
    at += record;
    if (count == 0) {
      count = ByteAt(b, at++);
      if (count == 0) {
        count = WordAt(b, at);
        at += 2;
      }
    }
    if (!emit(colour, count)) return;
  }
}

// Pixels the run records of a body give (at most limit).
int64_t RunRecordPixels(const ByteArr& b, bool rgb8, int64_t limit) {
  int64_t pixels = 0;
  WalkRunRecords(b, rgb8, [&](uint32_t, int64_t count) {
    pixels += count;
    return pixels < limit;
  });
  return std::min(pixels, limit);
}

// Run records in reading order, rows not padded: RGBN a word (red, green,
// blue in four bits each, a genlock bit, a 3-bit count), RGB8 four bytes
// (red, green, blue, genlock bit and a 7-bit count). A count of 0 is in the
// next byte, and when that is 0 too in the next word. Pixels the body does
// not reach stay black.
void DecodeRunRecords(const ByteArr& b, bool rgb8, TQBitmap& bmp) {
  const int64_t total = int64_t(bmp.Width) * bmp.Height;
  for (int64_t i = 0; i < total; ++i) bmp.Pixels[size_t(i)] = 0xFF000000u;
  int64_t pixel = 0;
  WalkRunRecords(b, rgb8, [&](uint32_t colour, int64_t count) {
    for (const int64_t end = std::min(total, pixel + count); pixel < end; ++pixel) bmp.Pixels[size_t(pixel)] = colour;
    return pixel < total;
  });
}

// ---- DEEP -------------------------------------------------------------------

// DEEP's elements of a pixel (DPEL): a type and a bit depth each.
struct TDeepElement {
  int Type = 0;  // 1 red, 2 green, 3 blue, 4 alpha; others are skipped
  int Depth = 0;
};

constexpr int DeepMaxElements = 16;

// DBOD: rows of pixels, each pixel its elements in order, bits packed most
// significant first, rows padded to an even number of bytes.
void DecodeDeepBody(TQFile& body, const std::vector<TDeepElement>& elements, TQBitmap& bmp) {
  int bitsPerPixel = 0;
  for (const TDeepElement& e : elements) bitsPerPixel += e.Depth;
  const int64_t rowBits = int64_t(bitsPerPixel) * bmp.Width;
  const int64_t rowBytes = (rowBits + 15) / 16 * 2;
  ByteArr row(size_t(rowBytes), 0);
  for (int y = 0; y < bmp.Height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    body.ReadBlock(row.data(), int(rowBytes));
    int64_t bit = 0;
    for (int x = 0; x < bmp.Width; ++x) {
      int channel[5] = {0, 0, 0, 0, 255};
      for (const TDeepElement& e : elements) {
        uint32_t v = 0;
        for (int k = 0; k < e.Depth; ++k, ++bit) v = v << 1 | ((row[size_t(bit >> 3)] >> (7 - (bit & 7))) & 1);
        // An element of no bits stores nothing and leaves its channel as it is.
        if (e.Type >= 1 && e.Type <= 4 && e.Depth > 0)
          channel[e.Type] = e.Depth >= 8 ? int(v >> (e.Depth - 8)) : int(v * 255 / ((1u << e.Depth) - 1));
      }
      bmp.SetColor(x, y, channel[1], channel[2], channel[3], channel[4]);
    }
  }
}

}  // namespace

ResultCode ReadIff(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadString(4) != "FORM") return ResultCantOpen;
  f.ReadDWordBE();  // the FORM's length: chunks are read up to the end of the file
  const std::string type = f.ReadString(4);
  IffForm form;
  if (type == "ILBM") form = IffForm::Ilbm;
  else if (type == "PBM ") form = IffForm::Pbm;
  else if (type == "ACBM") form = IffForm::Acbm;
  else if (type == "RGBN") form = IffForm::Rgbn;
  else if (type == "RGB8") form = IffForm::Rgb8;
  else if (type == "DEEP") form = IffForm::Deep;
  else return ResultSubformat;

  TBitmapHeader header;
  std::vector<uint32_t> cmap;  // empty until a CMAP chunk is read
  uint32_t viewModes = 0;      // from CAMG
  bool camgSeen = false;
  ByteArr sham, ctbl, pchg;    // palettes per row
  std::vector<TDeepElement> deepElements;
  int deepAspectX = 0, deepAspectY = 0;
  bool runBodyRead = false;
  while (f.Remaining() >= 8) {
    const std::string id = f.ReadString(4);
    const int64_t length = f.ReadDWordBE();
    const int64_t start = f.Position();

    if (id == "BMHD") {
      const ByteArr b = ReadChunkBytes(f, std::min<int64_t>(length, 20));
      const int w = ByteAt(b, 0) << 8 | ByteAt(b, 1);
      const int h = ByteAt(b, 2) << 8 | ByteAt(b, 3);
      if (w > MaxReaderSide || h > MaxReaderSide) return ResultTooLarge;
      if (const ResultCode code = CheckPictureSize(w, h); code != ResultOk) return code;
      header.Seen = true;
      header.Width = w;
      header.Height = h;
      header.Planes = ByteAt(b, 8);
      header.Masking = ByteAt(b, 9);
      header.Compression = ByteAt(b, 10);
      header.PageWidth = ByteAt(b, 16) << 8 | ByteAt(b, 17);
      header.PageHeight = ByteAt(b, 18) << 8 | ByteAt(b, 19);
      // Run-record bodies are measured before their picture is allocated.
      if (form != IffForm::Rgbn && form != IffForm::Rgb8) bmp.SetSize(w, h);
    } else if (form == IffForm::Deep && (id == "DGBL" || id == "DLOC")) {
      // DGBL: the display's width and height, the compression, the pixel's
      // aspect; DLOC: the picture's own width and height (and place).
      const ByteArr b = ReadChunkBytes(f, std::min<int64_t>(length, 8));
      const int w = WordAt(b, 0), h = WordAt(b, 2);
      if (BeyondReaderSide(w, h)) return ResultTooLarge;
      if (const ResultCode code = CheckPictureSize(w, h); code != ResultOk) return code;
      header.Seen = true;
      header.Width = w;
      header.Height = h;
      if (id == "DGBL") {
        header.Compression = WordAt(b, 4);
        deepAspectX = ByteAt(b, 6);
        deepAspectY = ByteAt(b, 7);
      }
    } else if (form == IffForm::Deep && id == "DPEL") {
      const ByteArr b = ReadChunkBytes(f, std::min<int64_t>(length, 4 + 4 * DeepMaxElements));
      const uint32_t n = uint32_t(WordAt(b, 0)) << 16 | uint32_t(WordAt(b, 2));
      if (n > uint32_t(DeepMaxElements)) return ResultSubformat;
      deepElements.clear();
      for (size_t i = 0; i < n; ++i) {
        const TDeepElement e{WordAt(b, 4 + 4 * i), WordAt(b, 6 + 4 * i)};
        if (e.Depth > 32) return ResultSubformat;
        deepElements.push_back(e);
      }
    } else if (form == IffForm::Deep && id == "DBOD") {
      if (header.Seen && header.Width > 0 && header.Height > 0) {
        // 0: stored as they are, 1: PackBits as in ILBM; the Huffman, JPEG and
        // delta packings are not read.
        if (header.Compression > CompressionPackBits) return ResultSubformat;
        int bits = 0;
        for (const TDeepElement& e : deepElements) bits += e.Depth;
        if (bits == 0) return ResultCantOpen;
        const int64_t need = (int64_t(bits) * header.Width + 15) / 16 * 2 * header.Height;
        if (const ResultCode code = CheckPictureData(header.Width, header.Height, need,
                                                     std::min(length, f.Remaining()),
                                                     header.Compression == CompressionPackBits ? 64 : 1))
          return code;
        bmp.SetSize(header.Width, header.Height);
        TQFile body(TQFile::MemoryPath, "rw");
        if (header.Compression == CompressionPackBits) {
          try {
            UnpackPackBits(f, body, int(std::min(length, f.Remaining())), 1, need);
          } catch (const StreamError&) {
          }
        } else {
          body.WriteBlock(ReadChunkBytes(f, std::min(length, need)));
        }
        body.Seek(0);
        DecodeDeepBody(body, deepElements, bmp);
      }
    } else if (id == "SHAM" || id == "CTBL" || id == "PCHG") {
      // Bounded by the picture's rows: 32 bytes a row for SHAM and CTBL; a
      // PCHG holds at most every register of every line.
      ByteArr b = ReadChunkBytes(f, std::min<int64_t>(length, 20 + 8 * MaxReaderSide + int64_t(MaxReaderSide) * 1540));
      (id == "SHAM" ? sham : id == "CTBL" ? ctbl : pchg) = std::move(b);
    } else if (id == "CAMG") {
      const ByteArr b = ReadChunkBytes(f, std::min<int64_t>(length, 4));
      viewModes = uint32_t(ByteAt(b, 0)) << 24 | uint32_t(ByteAt(b, 1)) << 16 | uint32_t(ByteAt(b, 2)) << 8 |
                  ByteAt(b, 3);
      camgSeen = b.size() == 4;
    } else if (id == "CMAP") {
      // Three bytes an entry; a last, partial entry is completed with zeros.
      // Entries beyond 256 are dropped.
      const int64_t entries = std::min<int64_t>((length + 2) / 3, 256);
      const ByteArr b = ReadChunkBytes(f, std::min<int64_t>(length, entries * 3));
      cmap.assign(256, 0xFF000000u);
      for (int64_t i = 0; i < entries; ++i)
        cmap[size_t(i)] = PackARGB(ByteAt(b, size_t(3 * i)), ByteAt(b, size_t(3 * i + 1)),
                                   ByteAt(b, size_t(3 * i + 2)), 255);
    } else if (id == "BODY" && (form == IffForm::Rgbn || form == IffForm::Rgb8)) {
      if (header.Seen && header.Width > 0 && header.Height > 0) {
        if (header.Compression != CompressionRunRecords) return ResultSubformat;
        const ByteArr records = ReadChunkBytes(f, length);
        const bool rgb8 = form == IffForm::Rgb8;
        // A body that covers less than an eighth of the picture is taken for
        // a damaged header, before the picture is allocated.
        const int64_t pixels = int64_t(header.Width) * header.Height;
        if (const ResultCode code = CheckHeaderPicture(header.Width, header.Height, pixels,
                                                       RunRecordPixels(records, rgb8, pixels)))
          return code;
        bmp.SetSize(header.Width, header.Height);
        DecodeRunRecords(records, rgb8, bmp);
        runBodyRead = true;
      }
    } else if ((id == "BODY" && form != IffForm::Acbm && form != IffForm::Deep) || id == "ABIT") {
      // Pixels need a header to give them a place; a body before it is skipped.
      if (header.Seen && header.Width > 0 && header.Height > 0) {
        // A body of pixels without a single bit holds no picture. (A header
        // of no planes without a body, as palette files have, still opens.)
        if (header.Planes == 0) return ResultCantOpen;
        PixelColors color(header, viewModes, cmap);
        if (!pchg.empty()) {
          std::vector<std::vector<uint32_t>> rows;
          if (const ResultCode code = PchgRowPalettes(pchg, header.Height, color.BasePalette(), rows)) return code;
          color.SetRowPalettes(std::move(rows), 1);
        } else if (!sham.empty()) {
          // Interlaced pictures (over 200 rows) change the palette every other row.
          const int rowsPerPalette = header.Height > 200 ? 2 : 1;
          color.SetRowPalettes(RowPalettesOf(sham, 2, color.BasePalette(), size_t(header.Height)), rowsPerPalette);
        } else if (!ctbl.empty()) {
          color.SetRowPalettes(RowPalettesOf(ctbl, 0, color.BasePalette(), size_t(header.Height)), 1);
        }
        if (id == "ABIT") {
          const int64_t need = int64_t(PlaneRowBytes(header.Width)) * header.Height * header.Planes;
          DecodeAbit(ReadChunkBytes(f, std::min(length, need)), header, color, bmp);
        } else {
          const int64_t rowBytes =
              form == IffForm::Pbm
                  ? header.Width + (header.Width & 1)
                  : int64_t(PlaneRowBytes(header.Width)) *
                        (header.Planes + (header.Masking == MaskPlaneStored ? 1 : 0));
          const int64_t need = rowBytes * header.Height;
          TQFile body(TQFile::MemoryPath, "rw");
          if (header.Compression == CompressionPackBits) {
            const int64_t budget = std::min(length, f.Remaining());
            try {
              UnpackPackBits(f, body, int(budget), 1, need);
            } catch (const StreamError&) {
              // The file ends inside the body: the rows unpacked so far are
              // shown, the rest reads as 0.
            }
          } else {
            body.WriteBlock(ReadChunkBytes(f, std::min(length, need)));
          }
          body.Seek(0);
          DecodeBody(body, form, header, color, bmp);
        }
      }
    }
    // Every chunk ends where its length says, plus a pad byte when odd,
    // however much of it was used.
    f.Seek(start + length + (length & 1));
  }
  // A FORM without a bitmap header, or with an empty one, holds no picture.
  if (!header.Seen || header.Width == 0 || header.Height == 0) return ResultCantOpen;
  // A run-record header without a body: its size, all black.
  if ((form == IffForm::Rgbn || form == IffForm::Rgb8) && !runBodyRead) {
    bmp.SetSize(header.Width, header.Height);
    std::fill(bmp.Pixels.begin(), bmp.Pixels.end(), 0xFF000000u);
  }
  if (form == IffForm::Deep) {
    if (deepAspectX > 0 && deepAspectY > 0) {
      const int common = std::gcd(deepAspectX, deepAspectY);
      bmp.AspectX = deepAspectX / common;
      bmp.AspectY = deepAspectY / common;
    }
  } else {
    SetPixelAspect(form, header, camgSeen, viewModes, bmp);
  }
  return ResultOk;
}

bool SniffIff(std::span<const uint8_t> head) {
  if (!BytesAt(head, 0, "FORM")) return false;
  return BytesAt(head, 8, "ILBM") || BytesAt(head, 8, "PBM ") || BytesAt(head, 8, "ACBM") ||
         BytesAt(head, 8, "RGBN") || BytesAt(head, 8, "RGB8") || BytesAt(head, 8, "DEEP");
}

}  // namespace lumeno
