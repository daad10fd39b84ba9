#include "read/atarist/FalconFormats.h"

#include <algorithm>
#include <span>

namespace lumeno {

namespace {

// A screen dump known only by its size: the size gives the picture.
struct FalconDump {
  int64_t FileSize;
  int Width, Height;
  int AspectX;  // 2: the 480-line mode, whose pixels are twice as wide as tall
};

// XGA holds either the 320 x 240 screen or the 384 x 480 one (the
// overscanned 320-column mode of 480 lines).
constexpr FalconDump XgaDumps[] = {{153600, 320, 240, 1}, {368640, 384, 480, 2}};
constexpr FalconDump FtcDumps[] = {{184320, 384, 240, 1}};

ResultCode ReadDump(TQFile& f, TQBitmap& bmp, std::span<const FalconDump> dumps) {
  for (const FalconDump& dump : dumps) {
    if (f.Size() != dump.FileSize) continue;
    bmp.SetSize(dump.Width, dump.Height);
    bmp.AspectX = dump.AspectX;
    f.Seek(0);
    DecodeFalconPixels(f, bmp, dump.Width, dump.Height);
    return ResultOk;
  }
  return ResultCantOpen;
}

constexpr uint16_t GodTag = 1024;
constexpr int64_t GodHeaderSize = 6;

}  // namespace

void DecodeFalconPixels(TQFile& f, TQBitmap& bmp, int width, int height) {
  if (width <= 0 || height <= 0) return;
  ByteArr row(size_t(width) * 2, 0);
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), int(row.size()));
    for (int x = 0; x < width; ++x)
      bmp.SetPixel(x, y, FalconColor(uint16_t(row[2 * size_t(x)] << 8 | row[2 * size_t(x) + 1])));
  }
}

ResultCode ReadFalconScreen(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDump(f, bmp, XgaDumps);
}

ResultCode ReadFalconFtc(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDump(f, bmp, FtcDumps);
}

// GOD: the word 1024, the width and the height (all big-endian), then the
// pixels.
ResultCode ReadFalconGod(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.ReadWordBE() != GodTag) return ResultCantOpen;
  const int width = f.ReadWordBE();
  const int height = f.ReadWordBE();
  if (const ResultCode code =
          CheckHeaderPicture(width, height, int64_t(width) * height * 2, f.Size() - GodHeaderSize))
    return code;
  bmp.SetSize(width, height);
  f.Seek(GodHeaderSize);
  DecodeFalconPixels(f, bmp, width, height);
  return ResultOk;
}

}  // namespace lumeno
