// Windows bitmap: a 14-byte file header ("BM", file size, reserved, offset
// of the pixels), an information header whose size names its generation
// (12 bytes OS/2 1.x, 16 or 64 OS/2 2.x, 40, 52, 56, 108 or 124 Windows),
// a colour table for the indexed depths, then the pixel rows, each padded to
// a multiple of 4 bytes, bottom row first unless the height is negative.
// Indexed rows may be run-length encoded (8 and 4 bits); 16- and 32-bit
// pixels are plain 5-5-5 and 8-8-8(-8) or carry channel masks.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Common.h"
#include "read/pc/WindowsBitmap.h"
#include "read/shared/ChannelMask.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

enum : uint32_t {
  BiRgb = 0,
  BiRle8 = 1,
  BiRle4 = 2,
  BiBitfields = 3,
  BiJpeg = 4,
  BiPng = 5,
  BiAlphaBitfields = 6,
};

constexpr uint32_t OpaqueBlack = 0xFF000000u;
constexpr int FileHeaderSize = 14;
constexpr int LargestInfoHeader = 124;

struct BitmapInfo {
  uint32_t HeaderSize = 0;
  int64_t Width = 0;
  int64_t Height = 0;  // negative: rows stored top to bottom
  int Bpp = 0;
  uint32_t Compression = BiRgb;
  uint32_t ColoursUsed = 0;
  ChannelMask Red, Green, Blue, Alpha;
  bool HasAlpha = false;
};

// Field of the information header at offset at, or 0 when the header is too
// short to hold it (the shorter generations leave the later fields out).
uint32_t Field(const ByteArr& header, uint32_t headerSize, size_t at, int bytes) {
  if (at + size_t(bytes) > std::min<size_t>(headerSize, header.size())) return 0;
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | header[at + size_t(i)];
  return v;
}

// Draws the indices of a run-length encoded picture (8 or 4 bits) into
// indices, file row by file row. Pixels that a delta or an early end skips
// keep -1 and show black. Runs that overrun a row are cut at its end.
void DecodeRle(TQFile& f, int width, int rows, bool fourBits, std::vector<int16_t>& indices) {
  int x = 0, r = 0;
  auto put = [&](int v) {
    if (x < width && r < rows) indices[size_t(r) * size_t(width) + size_t(x)] = int16_t(v);
    if (x < width) ++x;
  };
  while (r < rows && !f.Eof()) {
    const int n = f.ReadByte();
    const int v = f.ReadByte();
    if (n > 0) {
      for (int k = 0; k < n && x < width; ++k) put(fourBits ? (k & 1 ? v & 15 : v >> 4) : v);
      continue;
    }
    if (v == 0) {  // end of line
      x = 0;
      ++r;
    } else if (v == 1) {  // end of bitmap
      return;
    } else if (v == 2) {  // delta: move right and up
      x = std::min(x + f.ReadByte(), width);
      r += f.ReadByte();
    } else {  // absolute: v pixels follow, padded to a 16-bit boundary
      const int bytes = fourBits ? (v + 1) / 2 : v;
      const ByteArr data = f.ReadBytes(bytes);
      for (int k = 0; k < v; ++k) {
        const int b = data[size_t(fourBits ? k / 2 : k)];
        put(fourBits ? (k & 1 ? b & 15 : b >> 4) : b);
      }
      if (bytes & 1) f.ReadByte();
    }
  }
}

}  // namespace

ResultCode ReadWindowsBitmapAt(TQFile& f, TQBitmap& bmp) {
  const int64_t start = f.Position();
  if (f.ReadString(2) != "BM") return ResultCantOpen;
  f.Seek(start + 2);
  f.ReadDWord();  // file size, often wrong and never needed
  f.ReadDWord();  // reserved
  const uint32_t pixelOffset = f.ReadDWord();

  BitmapInfo info;
  info.HeaderSize = f.ReadDWord();
  if (info.HeaderSize < 12) return ResultCantOpen;
  f.Seek(start + FileHeaderSize);
  const ByteArr header = f.ReadBytes(int(std::min<uint32_t>(info.HeaderSize, LargestInfoHeader)));
  const uint32_t hs = info.HeaderSize;
  const bool core = hs < 16;
  if (core) {
    info.Width = Field(header, hs, 4, 2);
    info.Height = Field(header, hs, 6, 2);
    info.Bpp = int(Field(header, hs, 10, 2));
  } else {
    info.Width = int32_t(Field(header, hs, 4, 4));
    info.Height = int32_t(Field(header, hs, 8, 4));
    info.Bpp = int(Field(header, hs, 14, 2));
    info.Compression = Field(header, hs, 16, 4);
    info.ColoursUsed = Field(header, hs, 32, 4);
  }
  // OS/2 2.x headers reuse codes 3 and 4 for Huffman and 24-bit runs.
  const bool os2v2 = hs == 16 || hs == 64;
  const uint32_t comp = info.Compression;
  const int bpp = info.Bpp;
  const bool masked = comp == BiBitfields || comp == BiAlphaBitfields;
  if (os2v2 && comp >= BiBitfields) return ResultSubformat;
  if (comp == BiRgb) {
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
      return ResultSubformat;
  } else if (comp == BiRle8) {
    if (bpp != 8) return ResultSubformat;
  } else if (comp == BiRle4) {
    if (bpp != 4) return ResultSubformat;
  } else if (masked) {
    if (bpp != 16 && bpp != 32) return ResultSubformat;
  } else {
    return ResultSubformat;  // JPEG or PNG inside, or unknown
  }
  if (info.Width <= 0 || info.Height == 0) return ResultCantOpen;
  const int64_t rows64 = info.Height < 0 ? -info.Height : info.Height;
  // Bitmaps are what this program saves by default, photographs among them:
  // the memory guard bounds them, not the side limit of the retro formats.
  if (const ResultCode code = CheckPictureSize(info.Width, rows64); code != ResultOk) return code;
  const int width = int(info.Width), rows = int(rows64);
  const bool topDown = info.Height < 0;

  // Channel masks: inside the header from 52 bytes on, or after a 40-byte
  // header; without them 16 bits are 5-5-5 and 32 bits 8-8-8 with a fourth
  // byte of padding. Alpha is only where a mask declares it: the alpha
  // mask of a 56-byte or later header (V4, V5) or of BI_ALPHABITFIELDS. A
  // plain 32-bit bitmap is opaque whatever its padding bytes hold, as other
  // programs show it.
  int64_t tableStart = start + FileHeaderSize + hs;
  if (masked) {
    ByteArr masks;
    if (hs >= 52) {
      masks.assign(header.begin() + 40, header.begin() + std::min<size_t>(header.size(), 56));
    } else {
      f.Seek(tableStart);
      const int n = comp == BiAlphaBitfields ? 16 : 12;
      masks = f.ReadBytes(n);
      tableStart += n;
    }
    masks.resize(16, 0);
    auto dword = [&](int i) {
      return uint32_t(masks[size_t(i)]) | uint32_t(masks[size_t(i) + 1]) << 8 |
             uint32_t(masks[size_t(i) + 2]) << 16 | uint32_t(masks[size_t(i) + 3]) << 24;
    };
    info.Red = ChannelMask(dword(0));
    info.Green = ChannelMask(dword(4));
    info.Blue = ChannelMask(dword(8));
    if (hs >= 56 || comp == BiAlphaBitfields) info.Alpha = ChannelMask(dword(12));
  } else if (bpp == 16) {
    info.Red = ChannelMask(0x7C00), info.Green = ChannelMask(0x03E0), info.Blue = ChannelMask(0x001F);
  } else if (bpp == 32) {
    info.Red = ChannelMask(0x00FF0000), info.Green = ChannelMask(0x0000FF00), info.Blue = ChannelMask(0x000000FF);
  }
  info.HasAlpha = info.Alpha.Bits > 0;

  // Colour table: 3 bytes an entry after the OS/2 1.x header, 4 otherwise.
  std::vector<uint32_t> palette;
  const int entryBytes = core ? 3 : 4;
  int64_t tableEnd = tableStart;
  if (bpp <= 8) {
    const uint32_t full = 1u << bpp;
    const uint32_t count = info.ColoursUsed > 0 && info.ColoursUsed < full ? info.ColoursUsed : full;
    f.Seek(tableStart);
    const ByteArr table = f.ReadBytes(int(count) * entryBytes);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = table.data() + size_t(i) * size_t(entryBytes);
      palette.push_back(PackARGB(e[2], e[1], e[0], 255));
    }
    tableEnd = tableStart + int64_t(count) * entryBytes;
  }
  auto colour = [&](int index) {
    return index >= 0 && index < int(palette.size()) ? palette[size_t(index)] : OpaqueBlack;
  };

  // The pixels start at the file header's offset; a file that leaves it 0 or
  // points outside itself has them right after the colour table.
  const int64_t offset = int64_t(pixelOffset);
  f.Seek(offset >= FileHeaderSize + int64_t(hs) && start + offset < f.Size() ? start + offset : tableEnd);

  const size_t stride = size_t((int64_t(width) * bpp + 31) / 32 * 4);
  // Plain rows: a header whose size the file holds not an eighth of is
  // damaged, and is refused before the picture is allocated.
  if (comp != BiRle8 && comp != BiRle4)
    if (const ResultCode code = CheckHeaderPicture(width, rows, int64_t(stride) * rows, f.Remaining());
        code != ResultOk)
      return code;
  bmp.SetSize(width, rows);
  if (comp == BiRle8 || comp == BiRle4) {
    std::vector<int16_t> indices(size_t(width) * size_t(rows), -1);
    DecodeRle(f, width, rows, comp == BiRle4, indices);
    for (int r = 0; r < rows; ++r) {
      const int y = topDown ? r : rows - 1 - r;
      const int16_t* row = indices.data() + size_t(r) * size_t(width);
      for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, colour(row[x]));
    }
    return ResultOk;
  }

  ByteArr row(stride);
  bool anyAlpha = false;
  // 32-bit pixels stored as B, G, R and A (or unused) bytes are, on a
  // little-endian machine, the buffer's own ARGB values: they are read
  // straight into the picture's row.
  const bool ownOrder = bpp == 32 && info.Red.Mask == 0x00FF0000u && info.Green.Mask == 0x0000FF00u &&
                        info.Blue.Mask == 0x000000FFu && (!info.HasAlpha || info.Alpha.Mask == 0xFF000000u) &&
                        std::endian::native == std::endian::little;
  for (int r = 0; r < rows; ++r) {
    const int y = topDown ? r : rows - 1 - r;
    uint32_t* out = bmp.Row(y);
    if (ownOrder) {
      std::memset(out, 0, stride);
      f.ReadBlock(reinterpret_cast<uint8_t*>(out), int(stride));
      if (info.HasAlpha) {
        for (int x = 0; x < width; ++x) anyAlpha |= (out[x] >> 24) != 0;
      } else {
        for (int x = 0; x < width; ++x) out[x] |= OpaqueBlack;
      }
      continue;
    }
    std::fill(row.begin(), row.end(), 0);
    f.ReadBlock(row.data(), int(stride));
    if (bpp == 8) {
      for (int x = 0; x < width; ++x) out[x] = colour(row[size_t(x)]);
      continue;
    }
    if (bpp == 24) {
      const uint8_t* s = row.data();
      for (int x = 0; x < width; ++x, s += 3) out[x] = PackARGB(s[2], s[1], s[0], 255);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      uint32_t pixel;
      if (bpp < 8) {
        const int bit = x * bpp;
        pixel = colour(int(GetBits(row[size_t(bit >> 3)], 8 - bpp - (bit & 7), bpp)));
      } else {
        const uint8_t* s = row.data() + size_t(x) * size_t(bpp / 8);
        uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8;
        if (bpp == 32) v |= uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
        const int a = info.HasAlpha ? info.Alpha(v) : 255;
        anyAlpha |= a != 0;
        pixel = PackARGB(info.Red(v), info.Green(v), info.Blue(v), a);
      }
      out[x] = pixel;
    }
  }
  // Some programs declare an alpha mask and still leave it 0 throughout: a
  // picture whose alpha is 0 everywhere is taken as opaque.
  if (info.HasAlpha && !anyAlpha)
    for (uint32_t& p : bmp.Pixels) p |= OpaqueBlack;
  return ResultOk;
}

ResultCode ReadWindowsBitmap(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  return ReadWindowsBitmapAt(f, bmp);
}

// OZB: a Windows bitmap behind 4 bytes of its own.
ResultCode ReadBitmapPrefixed(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(4);
  return ReadWindowsBitmapAt(f, bmp);
}

// WZL: a Windows bitmap whose first 256 bytes are XORed with 0x0D. They are
// restored in the in-memory copy only; the file on disk is not touched.
ResultCode ReadBitmapScrambled(const std::string&, TQFile& f, TQBitmap& bmp) {
  const int n = int(std::min<int64_t>(f.Size(), 256));
  f.Seek(0);
  ByteArr head = f.ReadBytes(n);
  for (uint8_t& b : head) b ^= 0x0D;
  f.Seek(0);
  f.WriteBlock(head);
  f.Seek(0);
  return ReadWindowsBitmapAt(f, bmp);
}

bool SniffWindowsBitmap(std::span<const uint8_t> head) {
  if (!BytesAt(head, 0, "BM")) return false;
  const uint32_t info = Le32At(head, 14);
  for (uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
    if (info == known) return true;
  return false;
}

}  // namespace lumeno
