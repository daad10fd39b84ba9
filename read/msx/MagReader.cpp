#include "read/msx/MagReader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "read/mono/MonoFormats.h"
#include "read/msx/MsxPalette.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

constexpr std::string_view Signature = "MAKI02  ";
// The older fixed-size format, a variant not read here.
constexpr std::string_view OldSignature = "MAKI01";

// The machine codes of the header's second byte that change how the data is
// read; every other machine is decoded as the plain 16 or 256 colours.
constexpr uint8_t MachineMsx = 0x03;

// Bits of the screen-mode byte.
constexpr uint8_t Mode256Colours = 0x80;
constexpr uint8_t Mode200Rows = 0x01;  // a 640 x 200 screen: each dot twice as tall as wide

// The copy a flag code stands for: the 2-byte unit dx units to the left and
// dy rows up. Code 0 is "the next two pixel bytes".
constexpr std::array<int, 16> CopyDx = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr std::array<int, 16> CopyDy = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

struct MagHeader {
  uint8_t Machine, MachineFlags, Mode;
  int Left, Top, Right, Bottom;
  uint32_t FlagAOffset, FlagBOffset, FlagBSize, PixelOffset, PixelSize;
};

// The bytes [start, start + count) of the file that it holds: a stream cut
// by the end of the file is shorter, and the decoder refuses a picture that
// needs more of it.
ByteArr Region(TQFile& f, int64_t start, int64_t count) {
  const int64_t have = std::clamp<int64_t>(f.Size() - start, 0, count);
  f.Seek(start);
  return f.ReadBytes(int(have));
}

// What the MSX flags byte says of the data of a 256-colour picture.
enum class MsxData : uint8_t { Plain, YjkWithPalette, Yjk, Screen6 };

MsxData MsxDataOf(uint8_t flags) {
  switch (flags & 0xFC) {
    case 0x20:
    case 0x24:
      return MsxData::YjkWithPalette;
    case 0x40:
    case 0x44:
      return MsxData::Yjk;
    case 0x60:
    case 0x64:
      return MsxData::Screen6;
    default:
      return MsxData::Plain;
  }
}

// The shape of one dot on the machine's screen, as AspectX : AspectY.
void SetDotShape(const MagHeader& h, TQBitmap& bmp) {
  int wide = 1, tall = (h.Mode & Mode200Rows) ? 2 : 1;
  if (h.Machine == MachineMsx) {
    const uint8_t flags = h.MachineFlags & 0xFC;
    if (flags == 0x04) tall *= 2;                   // each row shown twice
    if (flags == 0x10 || flags == 0x50) wide *= 2;  // interlaced: twice the rows
  }
  const int common = std::min(wide, tall);
  bmp.AspectX = wide / common;
  bmp.AspectY = tall / common;
}

}  // namespace

bool SniffMag(std::span<const uint8_t> head) {
  return BytesAt(head, 0, Signature);
}

ResultCode ReadMag(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (!SniffMag(f.ReadBytes(int(Signature.size()))))
    return BytesAt(f, 0, OldSignature) ? ResultSubformat : ResultCantOpen;

  // The machine's name, the artist's and a comment, up to the first 0x1A.
  f.Seek(8);
  int64_t at = -1;
  while (!f.Eof())
    if (f.ReadByte() == 0x1A) {
      at = f.Position();
      break;
    }
  if (at < 0 || at + 32 > f.Size()) return ResultCantOpen;

  f.Seek(at);
  if (f.ReadByte() != 0) return ResultCantOpen;
  MagHeader h;
  h.Machine = f.ReadByte();
  h.MachineFlags = f.ReadByte();
  h.Mode = f.ReadByte();
  h.Left = f.ReadWord();
  h.Top = f.ReadWord();
  h.Right = f.ReadWord();
  h.Bottom = f.ReadWord();
  h.FlagAOffset = f.ReadDWord();
  h.FlagBOffset = f.ReadDWord();
  h.FlagBSize = f.ReadDWord();
  h.PixelOffset = f.ReadDWord();
  h.PixelSize = f.ReadDWord();

  const bool colours256 = (h.Mode & Mode256Colours) != 0;
  const MsxData msx = h.Machine == MachineMsx && colours256 ? MsxDataOf(h.MachineFlags) : MsxData::Plain;
  if (msx == MsxData::Screen6) return ResultSubformat;

  // The left edge is stored from its 8-pixel (16 colours) or 4-pixel (256
  // colours) boundary: those first columns are part of the picture.
  const int64_t width = int64_t(h.Right) - (h.Left & (colours256 ? ~3 : ~7)) + 1;
  const int64_t height = int64_t(h.Bottom) - h.Top + 1;
  if (width < 1 || height < 1) return ResultCantOpen;
  if (BeyondReaderSide(width, height)) return ResultTooLarge;
  const int64_t lineBytes = colours256 ? width : (width + 1) / 2;
  // One flag byte for each 4 bytes of a row, two units of 2 bytes.
  const int64_t groups = (lineBytes + 3) / 4;
  const int64_t stride = 4 * groups;

  // Flag A holds a bit for every group of every row: a file too short for
  // them is refused before anything the size of the picture is allocated.
  const int64_t flagAAt = at + h.FlagAOffset;
  const int64_t flagABytes = (groups * height + 7) / 8;
  if (flagAAt + flagABytes > f.Size()) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;

  const ByteArr flagA = Region(f, flagAAt, flagABytes);
  const ByteArr flagB = Region(f, at + h.FlagBOffset, h.FlagBSize);
  const ByteArr pixels = Region(f, at + h.PixelOffset, h.PixelSize);

  const int entries = colours256 ? 256 : 16;
  std::vector<uint32_t> palette(static_cast<size_t>(entries));
  f.Seek(at + 32);
  for (uint32_t& colour : palette) {
    const uint8_t green = f.ReadByte(), red = f.ReadByte(), blue = f.ReadByte();
    colour = PackARGB(red, green, blue, 255);
  }

  std::vector<uint8_t> data(size_t(stride * height));
  std::vector<uint8_t> flags(size_t(groups), 0);
  size_t bitAt = 0, fromB = 0, fromPixels = 0;
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = data.data() + y * stride;
    for (int64_t j = 0; j < groups; ++j) {
      const bool changes = (flagA[bitAt / 8] >> (7 - bitAt % 8)) & 1;
      ++bitAt;
      if (changes) {
        if (fromB >= flagB.size()) return ResultCantOpen;
        flags[size_t(j)] ^= flagB[fromB++];
      }
      for (int half = 0; half < 2; ++half) {
        const int code = half == 0 ? flags[size_t(j)] >> 4 : flags[size_t(j)] & 15;
        const int64_t unit = 2 * j + half;
        uint8_t* to = row + 2 * unit;
        if (code == 0) {
          if (fromPixels + 2 > pixels.size()) return ResultCantOpen;
          to[0] = pixels[fromPixels];
          to[1] = pixels[fromPixels + 1];
          fromPixels += 2;
        } else {
          const int dx = CopyDx[size_t(code)], dy = CopyDy[size_t(code)];
          if (dy > y || dx > unit) return ResultCantOpen;
          const uint8_t* from = to - int64_t(dy) * stride - 2 * dx;
          to[0] = from[0];
          to[1] = from[1];
        }
      }
    }
  }

  // Screens 10 and 11 show their first 16 entries beside the YJK colours.
  MsxPalette sixteen{};
  std::copy_n(palette.begin(), sixteen.size(), sixteen.begin());
  bmp.SetSize(int(width), int(height));
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = data.data() + y * stride;
    if (msx == MsxData::Yjk || msx == MsxData::YjkWithPalette) {
      for (int64_t x = 0; x < width; x += 4) {
        uint32_t colours[4];
        MsxYjkGroup(row + x, msx == MsxData::YjkWithPalette ? &sixteen : nullptr, colours);
        for (int i = 0; i < 4 && x + i < width; ++i) bmp.SetPixel(int(x + i), int(y), colours[i]);
      }
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      const int index = colours256 ? row[x] : (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
      bmp.SetPixel(int(x), int(y), palette[size_t(index)]);
    }
  }
  SetDotShape(h, bmp);
  return ResultOk;
}

ResultCode ReadMaxPicture(const std::string& path, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (SniffMag(f.ReadBytes(int(Signature.size())))) return ReadMag(path, f, bmp);
  return ReadMono<MonoLayout::MAX>(path, f, bmp);
}

}  // namespace lumeno
