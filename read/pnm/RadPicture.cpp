#include "read/pnm/RadPicture.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "core/Common.h"
#include "read/pnm/TextParsing.h"

namespace lumeno {

// Two header lines, a resolution line "-Y H +X W", then flat RGBE pixels,
// top row first: three mantissas sharing the exponent byte.

ResultCode ReadRad(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  f.ReadLine(4096);
  f.ReadLine(4096);
  const std::string line = TranslateChars(f.ReadLine(4096), "-+Y", "   ");
  const size_t xAt = line.find('X');
  const std::string heightText = xAt == std::string::npos ? std::string() : line.substr(0, xAt);
  const std::string widthText = xAt == std::string::npos ? std::string() : line.substr(xAt + 1, 99);
  const int height = DecimalToInt(TrimChars(heightText, " "));
  const int width = DecimalToInt(TrimChars(widthText, " "));
  if (width <= 0 || height <= 0) return ResultCantOpen;
  if (width > MaxReaderSide || height > MaxReaderSide) return ResultTooLarge;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;

  // channel = mantissa * 255 * 2^(e - 136), rounded half to even; values
  // above 255 (bright pixels) are clamped rather than wrapped.
  std::array<double, 256> factor{};
  for (int e = 0; e < 256; ++e) factor[size_t(e)] = std::ldexp(255.0, e - 136);
  auto channel = [&](uint8_t m, uint8_t e) {
    const double v = std::nearbyint(m * factor[e]);
    return v >= 255.0 ? 255 : int(v);
  };

  bmp.SetSize(width, height);
  std::array<uint8_t, 4> rgbe{};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      rgbe.fill(0);
      f.ReadBlock(rgbe.data(), 4);
      bmp.SetPixel(x, y, PackARGB(channel(rgbe[0], rgbe[3]), channel(rgbe[1], rgbe[3]),
                                  channel(rgbe[2], rgbe[3]), 255));
    }
  return ResultOk;
}

}  // namespace lumeno
