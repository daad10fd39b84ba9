// ZSoft PCX, every layout of the format: 1, 2, 4 or 8 bits per pixel in one
// or more planes. Each scan line holds the planes one after another, each
// plane BytesPerLine bytes; with RLE a byte with its two top bits set
// repeats the next byte (its low six bits times).
//   - planes x bits of at most 4: up to 16 colours from the header palette
//     (1 bit in 1 plane: black and white);
//   - 8 bits in 1 plane: 256 colours from the table after the 0x0C byte at
//     the end of the file, or gray when the file has none;
//   - 8 bits in 3 or 4 planes: red, green, blue (and alpha).
#include <algorithm>
#include <array>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

// The 16 colours of the EGA card: what files of version 3 (which carry no
// palette) were drawn with.
constexpr uint8_t EgaPalette[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

}  // namespace

ResultCode DecodePcx(TQFile& f, TQBitmap& bmp) {
  // The header and the palette at the end are read on their own; the lines
  // come through the stream.
  const int64_t size = f.Size();
  if (size < 128) return ResultUnsupported;
  f.Seek(0);
  const ByteArr header = f.ReadBytes(128);
  const uint8_t* h = header.data();
  auto le16 = [&](int at) { return int(h[at] | (h[at + 1] << 8)); };
  const int manufacturer = h[0], version = h[1], encoding = h[2], bits = h[3];
  const int planes = h[65], bytesPerLine = le16(66);
  if (manufacturer != 0x0A || encoding > 1) return ResultUnsupported;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return ResultUnsupported;
  if (planes < 1 || bytesPerLine < 1) return ResultUnsupported;
  const int width = le16(8) - le16(4) + 1, height = le16(10) - le16(6) + 1;
  if (width < 1 || height < 1) return ResultUnsupported;
  const int depth = bits * planes;
  const bool direct = bits == 8 && (planes == 3 || planes == 4);
  if (!direct && depth > 8) return ResultUnsupported;
  if (const ResultCode code = CheckPictureSize(width, height)) return code;
  // Two bytes of RLE give at most 63 bytes of lines.
  if (const ResultCode code = CheckPictureData(width, height, int64_t(bytesPerLine) * planes * height,
                                               f.Size() - 128, encoding ? 32 : 1))
    return code;

  std::array<uint32_t, 256> palette{};
  if (direct) {
    // no palette
  } else if (depth == 1) {
    palette[0] = PackARGB(0, 0, 0, 255);
    palette[1] = PackARGB(255, 255, 255, 255);
  } else if (depth <= 4) {
    for (int i = 0; i < 16; ++i) {
      const uint8_t* c = version == 3 ? EgaPalette[i] : h + 16 + 3 * i;
      palette[size_t(i)] = PackARGB(c[0], c[1], c[2], 255);
    }
  } else {
    ByteArr table;
    if (size >= 128 + 769) {
      f.Seek(size - 769);
      table = f.ReadBytes(769);
    }
    const bool tail = !table.empty() && table[0] == 0x0C;
    for (int i = 0; i < 256; ++i) {
      if (tail) {
        const uint8_t* c = table.data() + 1 + 3 * i;
        palette[size_t(i)] = PackARGB(c[0], c[1], c[2], 255);
      } else if (depth == 8) {
        palette[size_t(i)] = PackARGB(i, i, i, 255);
      } else {
        // 2 to 7 bits over several planes beyond 16 colours: gray steps.
        const int v = i * 255 / ((1 << depth) - 1);
        palette[size_t(i)] = PackARGB(v, v, v, 255);
      }
    }
  }

  bmp.SetSize(width, height);
  const size_t lineBytes = size_t(bytesPerLine) * size_t(planes);
  std::vector<uint8_t> line(lineBytes);
  f.Seek(128);
  // RLE runs may cross from one line into the next: the decoder keeps a
  // pending run between lines.
  size_t pendingCount = 0;
  uint8_t pendingValue = 0;
  const int mask = (1 << bits) - 1;
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < lineBytes;) {
      if (pendingCount > 0) {
        const size_t n = std::min(pendingCount, lineBytes - i);
        std::fill_n(line.begin() + ptrdiff_t(i), n, pendingValue);
        i += n;
        pendingCount -= n;
        continue;
      }
      if (f.Eof()) {
        // A short file: the rest of the picture is colour 0.
        std::fill(line.begin() + ptrdiff_t(i), line.end(), uint8_t(0));
        break;
      }
      const uint8_t b = f.ReadByte();
      if (encoding == 1 && (b & 0xC0) == 0xC0) {
        pendingCount = b & 0x3F;
        pendingValue = f.ReadByte();
      } else {
        line[i++] = b;
      }
    }
    uint32_t* out = bmp.Row(y);
    if (bits == 8 && planes == 1) {
      // One byte a pixel, the common case: straight through the palette.
      const int inLine = std::min(width, bytesPerLine);
      for (int x = 0; x < inLine; ++x) out[x] = palette[line[size_t(x)]];
      std::fill(out + inLine, out + width, palette[0]);
      continue;
    }
    if (direct) {
      // One plane of red, one of green, one of blue (and one of alpha).
      const int inLine = std::min(width, bytesPerLine);
      const uint8_t* red = line.data();
      const uint8_t* green = red + bytesPerLine;
      const uint8_t* blue = green + bytesPerLine;
      const uint8_t* alpha = planes == 4 ? blue + bytesPerLine : nullptr;
      for (int x = 0; x < inLine; ++x) out[x] = PackARGB(red[x], green[x], blue[x], alpha ? alpha[x] : 255);
      std::fill(out + inLine, out + width, PackARGB(0, 0, 0, alpha ? 0 : 255));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      // Plane p gives bits p*bits .. p*bits+bits-1 of the colour number.
      int index = 0;
      const int64_t bitPos = int64_t(x) * bits;
      const size_t byteInPlane = size_t(bitPos >> 3);
      const int shift = 8 - bits - int(bitPos & 7);
      if (byteInPlane < size_t(bytesPerLine))
        for (int p = 0; p < planes; ++p)
          index |= ((line[size_t(p) * size_t(bytesPerLine) + byteInPlane] >> shift) & mask) << (p * bits);
      out[x] = palette[size_t(index)];
    }
  }
  return ResultOk;
}

}  // namespace lumeno
