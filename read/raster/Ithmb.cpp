// Thumbnail stores of a portable media player. The player writes raw frames
// whose layout follows from the file size alone; a file of any other size is
// taken to carry a JPEG picture, found by its "JFIF" marker.
#include <algorithm>
#include <array>
#include <string_view>

#include "core/Common.h"
#include "read/raster/RasterFormats.h"
#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

enum class Frame : uint8_t {
  Rgb565,       // little-endian 16-bit pixels, 5:6:5
  Rgb555,       // little-endian 16-bit pixels, 5:5:5
  YCbCr422,     // Cb Y0 Cr Y1 groups, the even lines first, then the odd ones
  YCbCr420,     // a luma plane, then quarter-size Cb and Cr planes
};

struct FrameSize {
  int64_t FileSize;
  Frame Layout;
  int Width, Height;
  int64_t DataOffset;
};

// clang-format off
constexpr std::array<FrameSize, 8> Frames = {{
  {537088,  Frame::Rgb565,   512, 512, 0},
  {842240,  Frame::Rgb565,   480, 864, 0},
  {671600,  Frame::Rgb555,   640, 480, 18798},
  {794040,  Frame::YCbCr422, 720, 480, 0},
  {871780,  Frame::YCbCr422, 720, 480, 0},
  {1543380, Frame::YCbCr422, 720, 480, 0},
  {852992,  Frame::YCbCr420, 720, 480, 0},
  {1006592, Frame::YCbCr420, 720, 480, 0},
}};
// clang-format on

void DecodeFrame(const FrameSize& frame, TQFile& f, TQBitmap& bmp) {
  const int w = frame.Width, h = frame.Height;
  bmp.SetSize(w, h);
  f.Seek(frame.DataOffset);
  switch (frame.Layout) {
    case Frame::Rgb565:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t v = f.ReadWord();
          bmp.SetColor(x, y, int(GetBits(v, 11, 5) << 3), int(GetBits(v, 5, 6) << 2), int(GetBits(v, 0, 5) << 3), 255);
        }
      break;
    case Frame::Rgb555:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t v = f.ReadWord();
          bmp.SetColor(x, y, int(GetBits(v, 10, 5) << 3), int(GetBits(v, 5, 5) << 3), int(GetBits(v, 0, 5) << 3), 255);
        }
      break;
    case Frame::YCbCr422:
      for (int field = 0; field < 2; ++field)
        for (int y = field; y < h; y += 2)
          for (int x = 0; x < w; x += 2) {
            const int cb = f.ReadByte(), y0 = f.ReadByte(), cr = f.ReadByte(), y1 = f.ReadByte();
            bmp.SetPixel(x, y, YCbCrToRgb(y0, cb, cr));
            bmp.SetPixel(x + 1, y, YCbCrToRgb(y1, cb, cr));
          }
      break;
    case Frame::YCbCr420: {
      const ByteArr luma = f.ReadBytes(w * h);
      const ByteArr cb = f.ReadBytes(w / 2 * (h / 2));
      const ByteArr cr = f.ReadBytes(w / 2 * (h / 2));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t c = size_t(y / 2) * size_t(w / 2) + size_t(x / 2);
          bmp.SetPixel(x, y, YCbCrToRgb(luma[size_t(y) * size_t(w) + size_t(x)], cb[c], cr[c]));
        }
      break;
    }
  }
}

}  // namespace

ResultCode ReadIthmb(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  for (const FrameSize& frame : Frames)
    if (f.Size() == frame.FileSize) {
      DecodeFrame(frame, f, bmp);
      return ResultOk;
    }
  // The JPEG stream starts with its start-of-image marker and the header of
  // the application segment, 6 bytes before the "JFIF" text.
  static constexpr std::string_view Marker = "JFIF";
  const ByteArr& bytes = f.Bytes();
  const auto found = std::search(bytes.begin(), bytes.end(), Marker.begin(), Marker.end());
  if (found == bytes.end() || found - bytes.begin() < 6) return ResultCantOpen;
  const size_t start = size_t(found - bytes.begin()) - 6;
  const ResultCode code = DecodeJpeg(ByteSpan(bytes).subspan(start), bmp);
  return code == ResultUnsupported ? ResultCode(ResultCantOpen) : code;
}

}  // namespace lumeno
