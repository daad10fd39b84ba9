// Kodak Photo CD image packs: of the resolutions a pack holds, the base
// picture of 768 x 512 is shown. It starts at sector 96 (byte 0x30000) and
// stores PhotoYCC with chroma halved both ways: for each pair of rows, 768
// luma bytes of the upper row, 768 of the lower, then 384 C1 (blue
// difference) and 384 C2 (red difference) bytes shared by both rows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

constexpr int Width = 768, Height = 512;
constexpr int64_t BaseOffset = 0x30000;
constexpr int64_t BaseBytes = int64_t(Width) * Height * 3 / 2;

// Chroma sample i sits on luma column 2i; odd columns take the mean of both
// neighbours (the last one repeats).
void Upsample(const uint8_t* half, int halfCount, std::vector<int>& full) {
  for (int i = 0; i < halfCount; ++i) {
    const int a = half[i], b = half[std::min(i + 1, halfCount - 1)];
    full[size_t(2 * i)] = a;
    full[size_t(2 * i + 1)] = (a + b + 1) / 2;
  }
}

uint8_t Clamp(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// PhotoYCC: the luma code is 255 / 1.402 times Y', so that its 8 bits hold
// highlights up to 140% of reference white; the chroma codes are
// 111.40 * (B' - Y') + 156 and 135.64 * (R' - Y') + 137. The picture is shown
// with the whole luma range (R', G', B' of 1.402 give 255): the luma code is
// the pixel value, and a chroma code step is worth 255 / 1.402 / 111.40 (or
// / 135.64) of it. Results outside 0 to 255 are clamped.
constexpr double Headroom = 1.402;
constexpr double C1Scale = 255.0 / (111.40 * Headroom), C2Scale = 255.0 / (135.64 * Headroom);

}  // namespace

ResultCode DecodePhotoCd(TQFile& f, TQBitmap& bmp) {
  // A pack too short for its base picture is not a Photo CD image.
  if (f.Size() < BaseOffset + BaseBytes) return ResultUnsupported;
  const uint8_t* base = f.Bytes().data() + BaseOffset;

  // The chroma planes at full size: rows of pairs first, then columns.
  std::vector<int> c1Half(size_t(Width) * (Height / 2)), c2Half(c1Half.size());
  std::vector<int> row(static_cast<size_t>(Width));
  for (int pair = 0; pair < Height / 2; ++pair) {
    const uint8_t* p = base + size_t(pair) * (Width * 3);
    Upsample(p + 2 * Width, Width / 2, row);
    std::copy(row.begin(), row.end(), c1Half.begin() + ptrdiff_t(size_t(pair) * Width));
    Upsample(p + 2 * Width + Width / 2, Width / 2, row);
    std::copy(row.begin(), row.end(), c2Half.begin() + ptrdiff_t(size_t(pair) * Width));
  }
  bmp.SetSize(Width, Height);
  for (int y = 0; y < Height; ++y) {
    const int pair = y / 2;
    const int next = std::min(pair + 1, Height / 2 - 1);
    const uint8_t* luma = base + size_t(pair) * (Width * 3) + size_t(y & 1) * Width;
    for (int x = 0; x < Width; ++x) {
      int c1 = c1Half[size_t(pair) * Width + size_t(x)];
      int c2 = c2Half[size_t(pair) * Width + size_t(x)];
      if (y & 1) {
        c1 = (c1 + c1Half[size_t(next) * Width + size_t(x)] + 1) / 2;
        c2 = (c2 + c2Half[size_t(next) * Width + size_t(x)] + 1) / 2;
      }
      const double l = luma[x];
      const double cb = C1Scale * (c1 - 156);
      const double cr = C2Scale * (c2 - 137);
      bmp.SetPixel(x, y, PackARGB(Clamp(l + cr), Clamp(l - 0.194 * cb - 0.509 * cr), Clamp(l + cb), 255));
    }
  }
  return ResultOk;
}

}  // namespace lumeno
