// The Scitex continuous-tone file: "CT" at offset 80, the picture's height
// and width in pixels as decimal text in the parameter block at 1024, and the
// samples from offset 2048. A colour picture stores each row as three lines
// of width bytes: red, green, blue.
#include <cstdint>

#include "core/ImageBuffer.h"
#include "read/shared/TextParsing.h"
#include "read/workstation/WorkstationFormats.h"

namespace lumeno {

namespace {

constexpr int HeightAt = 1057, WidthAt = 1069, FieldLength = 11;
constexpr int DataAt = 2048;

// A dimension field: digits, perhaps with a sign and blanks around them.
// Anything else raises ConversionError, a malformed file.
int64_t Dimension(TQFile& f, int at) {
  f.Seek(at);
  return DecimalToInt(TrimChars(f.ReadString(FieldLength), ""));
}

}  // namespace

// A file too small to hold three lines a row is a gray picture of one line a
// row.
ResultCode ReadScitex(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  f.Seek(80);
  if (f.ReadString(2) != "CT") return ResultCantOpen;
  const int64_t height = Dimension(f, HeightAt);
  const int64_t width = Dimension(f, WidthAt);
  if (width < 1 || height < 1) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;
  const bool gray = f.Size() < width * height * 3;
  const int64_t rowBytes = gray ? width : width * 3;
  if (const ResultCode code = CheckHeaderPicture(width, height, rowBytes * height, f.Size() - DataAt);
      code != ResultOk)
    return code;

  bmp.SetSize(int(width), int(height));
  f.Seek(DataAt);
  for (int y = 0; y < int(height); ++y) {
    const ByteArr row = f.ReadBytes(int(rowBytes));
    for (int x = 0; x < int(width); ++x) {
      const uint8_t r = row[size_t(x)];
      bmp.SetPixel(x, y, gray ? PackARGB(r, r, r, 255)
                              : PackARGB(r, row[size_t(width + x)], row[size_t(2 * width + x)], 255));
    }
  }
  return ResultOk;
}

}  // namespace lumeno
