#include "read/amiga/IffReader.h"

#include <algorithm>
#include <vector>

#include "core/Unpack.h"

namespace lumeno {

namespace {

enum class IffForm { Ilbm, Pbm, Acbm };

// The fields of the bitmap header (BMHD) the decoding needs.
struct TBitmapHeader {
  bool Seen = false;
  int Width = 0, Height = 0;
  int Planes = 0;
  int Masking = 0;      // 1: a mask plane follows each row's planes
  int Compression = 0;  // 1: PackBits
};

constexpr int MaskPlaneStored = 1;
constexpr int CompressionPackBits = 1;

// Bytes of one plane row: every row is padded to a whole number of words.
int PlaneRowBytes(int width) { return 2 * ((width + 15) / 16); }

// Reads up to count bytes of the current chunk (never more than the file
// still holds); the returned block may be shorter than count.
ByteArr ReadChunkBytes(TQFile& f, int64_t count) {
  const int64_t n = std::clamp<int64_t>(count, 0, f.Remaining());
  return f.ReadBytes(int(n));
}

uint8_t ByteAt(const ByteArr& bytes, size_t i) { return i < bytes.size() ? bytes[i] : 0; }

// The colour of a pixel value: through the palette up to 8 planes, else the
// value holds red in its low byte, then green, then blue.
class PixelColors {
 public:
  PixelColors(const TBitmapHeader& header, const std::vector<uint32_t>& palette)
      : Direct(header.Planes > 8), Palette(palette) {}
  uint32_t operator()(uint32_t value) const {
    if (Direct) return PackARGB(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), 255);
    return Palette[value & 0xFF];
  }

 private:
  bool Direct;
  const std::vector<uint32_t>& Palette;
};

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
      for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, color(row[size_t(x)] & mask));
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
    for (int p = 0; p < usedPlanes; ++p) {
      const uint8_t* plane = row.data() + size_t(p) * size_t(bpr);
      for (int x = 0; x < w; ++x) values[size_t(x)] |= uint32_t((plane[x >> 3] >> (7 - (x & 7))) & 1) << p;
    }
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, color(values[size_t(x)]));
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
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, color(values[size_t(x)]));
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
  else return ResultSubformat;

  TBitmapHeader header;
  std::vector<uint32_t> cmap;  // empty until a CMAP chunk is read
  while (f.Remaining() >= 8) {
    const std::string id = f.ReadString(4);
    const int64_t length = f.ReadDWordBE();
    const int64_t start = f.Position();

    if (id == "BMHD") {
      const ByteArr b = ReadChunkBytes(f, std::min<int64_t>(length, 20));
      const int w = ByteAt(b, 0) << 8 | ByteAt(b, 1);
      const int h = ByteAt(b, 2) << 8 | ByteAt(b, 3);
      if (w > MaxReaderSide || h > MaxReaderSide) return ResultTooLarge;
      header.Seen = true;
      header.Width = w;
      header.Height = h;
      header.Planes = ByteAt(b, 8);
      header.Masking = ByteAt(b, 9);
      header.Compression = ByteAt(b, 10);
      bmp.SetSize(w, h);
    } else if (id == "CMAP") {
      // Three bytes an entry; a last, partial entry is completed with zeros.
      // Entries beyond 256 are dropped.
      const int64_t entries = std::min<int64_t>((length + 2) / 3, 256);
      const ByteArr b = ReadChunkBytes(f, std::min<int64_t>(length, entries * 3));
      cmap.assign(256, 0xFF000000u);
      for (int64_t i = 0; i < entries; ++i)
        cmap[size_t(i)] = PackARGB(ByteAt(b, size_t(3 * i)), ByteAt(b, size_t(3 * i + 1)),
                                   ByteAt(b, size_t(3 * i + 2)), 255);
    } else if ((id == "BODY" && form != IffForm::Acbm) || id == "ABIT") {
      // Pixels need a header to give them a place; a body before it is skipped.
      if (header.Seen && header.Width > 0 && header.Height > 0) {
        const std::vector<uint32_t> palette = cmap.empty() ? GrayRamp(header.Planes) : cmap;
        const PixelColors color(header, palette);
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
  return ResultOk;
}

}  // namespace lumeno
