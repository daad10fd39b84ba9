// Autodesk Animator cels, in both generations of the program:
//   - Animator 1: a 32-byte header starting with 0x9119 (width, height,
//     position, depth 8, compression 0, data size), 256 palette entries of
//     6-bit values, then one byte per pixel, rows from the top.
//   - Animator Pro: the cel is a one-frame FLIC (0xAF12, or 0xAF11 as
//     written by Animator 1's animation player), optionally preceded by a
//     prefix chunk with the cel's position. The first frame is drawn onto a
//     canvas of colour 0 with the usual FLIC chunks (palette, black, byte
//     run, copy, and the line and word delta chunks).
#include <algorithm>
#include <array>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

constexpr int ColorPalette256 = 4, DeltaWords = 7, ColorPalette64 = 11, DeltaLines = 12,
              Black = 13, ByteRun = 15, Copy = 16;
constexpr int FrameChunk = 0xF1FA;

struct Canvas {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  void Put(int x, int y, uint8_t v) {
    if (unsigned(x) < unsigned(Width) && unsigned(y) < unsigned(Height))
      Pixels[size_t(y) * size_t(Width) + size_t(x)] = v;
  }
};

ResultCode DecodeAnimator1(TQFile& f, TQBitmap& bmp) {
  f.Seek(2);
  const int width = f.ReadWord(), height = f.ReadWord();
  f.Seek(10);
  const int depth = f.ReadByte(), compression = f.ReadByte();
  if (width < 1 || height < 1 || depth != 8 || compression != 0) return ResultUnsupported;
  // One byte per pixel after the header and the palette.
  if (const ResultCode code = CheckPictureData(width, height, int64_t(width) * height, f.Size() - 32 - 768))
    return code;
  std::array<uint32_t, 256> palette{};
  f.Seek(32);
  for (uint32_t& c : palette) {
    const int r = f.ReadByte(), g = f.ReadByte(), b = f.ReadByte();
    c = PackARGB((r & 63) << 2, (g & 63) << 2, (b & 63) << 2, 255);
  }
  bmp.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = bmp.Row(y);
    for (int x = 0; x < width; ++x) row[x] = palette[f.ReadByte()];
  }
  return ResultOk;
}

void ReadPalette(TQFile& f, int64_t end, std::array<uint32_t, 256>& palette, bool sixBit) {
  const int packets = f.ReadWord();
  int index = 0;
  for (int p = 0; p < packets && f.Position() < end; ++p) {
    index += f.ReadByte();
    int count = f.ReadByte();
    if (count == 0) count = 256;
    for (int k = 0; k < count; ++k, ++index) {
      int r = f.ReadByte(), g = f.ReadByte(), b = f.ReadByte();
      if (sixBit) r = (r & 63) << 2, g = (g & 63) << 2, b = (b & 63) << 2;
      if (index < 256) palette[size_t(index)] = PackARGB(r, g, b, 255);
    }
  }
}

void ByteRunFrame(TQFile& f, int64_t end, Canvas& c) {
  for (int y = 0; y < c.Height && f.Position() < end; ++y) {
    f.ReadByte();  // packet count of old files; the width decides instead
    int x = 0;
    while (x < c.Width && f.Position() < end) {
      const int8_t count = int8_t(f.ReadByte());
      if (count >= 0) {
        const uint8_t v = f.ReadByte();
        for (int k = 0; k < count; ++k) c.Put(x++, y, v);
      } else {
        for (int k = 0; k < -count; ++k) c.Put(x++, y, f.ReadByte());
      }
      if (count == 0) break;  // no progress: malformed line
    }
  }
}

void DeltaLinesFrame(TQFile& f, int64_t end, Canvas& c) {
  int y = f.ReadWord();
  const int lines = f.ReadWord();
  for (int l = 0; l < lines && f.Position() < end; ++l, ++y) {
    const int packets = f.ReadByte();
    int x = 0;
    for (int p = 0; p < packets && f.Position() < end; ++p) {
      x += f.ReadByte();
      const int8_t size = int8_t(f.ReadByte());
      if (size >= 0) {
        for (int k = 0; k < size; ++k) c.Put(x++, y, f.ReadByte());
      } else {
        const uint8_t v = f.ReadByte();
        for (int k = 0; k < -size; ++k) c.Put(x++, y, v);
      }
    }
  }
}

void DeltaWordsFrame(TQFile& f, int64_t end, Canvas& c) {
  const int lines = f.ReadWord();
  int y = 0;
  for (int l = 0; l < lines && f.Position() < end && y < c.Height; ++l, ++y) {
    // Opcode words before the packet count: skip lines, or set the last
    // pixel of an odd-width line.
    int packets = 0;
    for (;;) {
      if (f.Position() >= end) return;
      const uint16_t op = f.ReadWord();
      if ((op & 0xC000) == 0xC000) {
        y += -int16_t(op);
      } else if ((op & 0xC000) == 0x8000) {
        c.Put(c.Width - 1, y, uint8_t(op & 0xFF));
      } else {
        packets = op;
        break;
      }
    }
    int x = 0;
    for (int p = 0; p < packets && f.Position() < end; ++p) {
      x += f.ReadByte();
      const int8_t count = int8_t(f.ReadByte());
      if (count >= 0) {
        for (int k = 0; k < count; ++k) {
          c.Put(x++, y, f.ReadByte());
          c.Put(x++, y, f.ReadByte());
        }
      } else {
        const uint8_t a = f.ReadByte(), b = f.ReadByte();
        for (int k = 0; k < -count; ++k) {
          c.Put(x++, y, a);
          c.Put(x++, y, b);
        }
      }
    }
  }
}

ResultCode DecodeFlic(TQFile& f, TQBitmap& bmp) {
  f.Seek(4);
  const int type = f.ReadWord();
  f.ReadWord();  // frames
  const int width = f.ReadWord(), height = f.ReadWord(), depth = f.ReadWord();
  if (width < 1 || height < 1 || (depth != 8 && depth != 0)) return ResultUnsupported;
  // The canvas is drawn by the chunks after the header, and none of their
  // codes covers more than 64 pixels per byte: a byte run gives up to 127
  // pixels for 2 bytes; a word delta packet up to 128 words (256 pixels) for
  // 4 bytes (skip, count, word); a line delta run 128 pixels for 3 bytes.
  if (const ResultCode code = CheckPictureData(width, height, int64_t(width) * height, f.Size() - 128, 64))
    return code;
  f.Seek(80);
  int64_t pos = type == 0xAF12 ? f.ReadDWord() : 0;
  if (pos < 128) pos = 128;

  Canvas canvas;
  canvas.Width = width;
  canvas.Height = height;
  canvas.Pixels.assign(size_t(width) * size_t(height), 0);
  std::array<uint32_t, 256> palette;
  palette.fill(PackARGB(0, 0, 0, 255));

  // Chunks before the first frame (a cel's prefix chunk) are skipped.
  bool drawn = false;
  while (!drawn && pos + 6 <= f.Size()) {
    f.Seek(pos);
    const uint32_t size = f.ReadDWord();
    const int chunkType = f.ReadWord();
    if (size < 6) return ResultUnsupported;
    const int64_t chunkEnd = std::min<int64_t>(pos + size, f.Size());
    if (chunkType == FrameChunk) {
      drawn = true;
      const int subChunks = f.ReadWord();
      int64_t sub = pos + 16;
      for (int i = 0; i < subChunks && sub + 6 <= chunkEnd; ++i) {
        f.Seek(sub);
        const uint32_t subSize = f.ReadDWord();
        const int subType = f.ReadWord();
        if (subSize < 6) break;
        const int64_t subEnd = std::min<int64_t>(sub + subSize, chunkEnd);
        switch (subType) {
          case ColorPalette256: ReadPalette(f, subEnd, palette, false); break;
          case ColorPalette64: ReadPalette(f, subEnd, palette, true); break;
          case Black: std::fill(canvas.Pixels.begin(), canvas.Pixels.end(), uint8_t(0)); break;
          case ByteRun: ByteRunFrame(f, subEnd, canvas); break;
          case Copy: f.ReadBlock(canvas.Pixels.data(), int(canvas.Pixels.size())); break;
          case DeltaLines: DeltaLinesFrame(f, subEnd, canvas); break;
          case DeltaWords: DeltaWordsFrame(f, subEnd, canvas); break;
          default: break;  // postage stamp and others: not part of the picture
        }
        sub += subSize;
      }
    }
    pos += size;
  }
  if (!drawn) return ResultUnsupported;

  bmp.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = canvas.Pixels.data() + size_t(y) * size_t(width);
    uint32_t* row = bmp.Row(y);
    for (int x = 0; x < width; ++x) row[x] = palette[in[x]];
  }
  return ResultOk;
}

}  // namespace

ResultCode DecodeCel(TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadWord() == 0x9119) return DecodeAnimator1(f, bmp);
  f.Seek(4);
  const int type = f.ReadWord();
  if (type == 0xAF11 || type == 0xAF12) return DecodeFlic(f, bmp);
  return ResultUnsupported;
}

}  // namespace lumeno
