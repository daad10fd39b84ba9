/*
 * Keeps the per-thread memory guard and the larger operations of the picture buffer. The size
 * checks weigh a claimed size against the thread's pixel limit, and where asked against the bytes
 * at hand, and return a code; SetSize runs the same size check but throws. Each refusal as too
 * large also raises the thread's count.
 */
#include "core/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumeno {

namespace {
thread_local int64_t ThreadPixelLimit = MaxPicturePixels;
thread_local uint64_t ThreadGuardRefusals = 0;
}

int GuardSquareSide() {
  // The root goes through floating point and may land one off, so the loops settle it in integers:
  // a limit of 10 gives 3, since 9 fits and 16 does not.
  int64_t side = std::min<int64_t>(int64_t(std::sqrt(double(ThreadPixelLimit))), MaxPictureSide);
  while (side > 0 && side * side > ThreadPixelLimit) --side;
  while ((side + 1) * (side + 1) <= ThreadPixelLimit && side < MaxPictureSide) ++side;
  return int(side);
}

uint64_t GuardRefusals() { return ThreadGuardRefusals; }
void NoteGuardRefusal() { ++ThreadGuardRefusals; }

TPixelLimitScope::TPixelLimitScope(int64_t maxPixels) : FPrevious(ThreadPixelLimit) {
  // The enclosing limit is the upper bound, so a nested scope can only tighten it; a negative
  // request becomes 0.
  ThreadPixelLimit = std::clamp<int64_t>(maxPixels, 0, FPrevious);
}

TPixelLimitScope::~TPixelLimitScope() { ThreadPixelLimit = FPrevious; }

int64_t PixelLimit() { return ThreadPixelLimit; }

ResultCode CheckPictureSize(int64_t width, int64_t height) {
  if (width < 0 || height < 0) return ResultCantOpen;
  // The sides are tested first, which keeps the product far below 64-bit overflow.
  if (width > MaxPictureSide || height > MaxPictureSide || width * height > ThreadPixelLimit) {
    NoteGuardRefusal();
    return ResultTooLarge;
  }
  return ResultOk;
}

ResultCode CheckPictureData(int64_t width, int64_t height, int64_t needBytes, int64_t haveBytes,
                            int64_t bestRatio) {
  const ResultCode code = CheckPictureSize(width, height);
  if (code != ResultOk) return code;
  bestRatio = std::max<int64_t>(bestRatio, 1);
  haveBytes = std::max<int64_t>(haveBytes, 0);
  // Divided rather than multiplied, so no ratio can overflow.
  const int64_t fromFile = needBytes / bestRatio + (needBytes % bestRatio != 0);
  // The need was rounded up: 17 bytes at ratio 8 take 3 bytes of file, so 2 are refused.
  return fromFile > haveBytes ? ResultCantOpen : ResultOk;
}

ResultCode CheckHeaderPicture(int64_t width, int64_t height, int64_t needBytes, int64_t haveBytes) {
  if (width < 1 || height < 1) return ResultCantOpen;
  return CheckPictureData(width, height, needBytes, haveBytes, CutShortRatio);
}

void TQBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width && height == Height) return;
  if (CheckPictureSize(width, height) != ResultOk)
    throw PictureTooLarge("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is beyond the memory guard");
  // The row stride changes with the width, so rows are copied into a fresh block; the old picture
  // stays intact if the allocation throws.
  PixelVector next(size_t(width) * size_t(height), 0);
  const int keepW = std::min(width, Width);
  const int keepH = std::min(height, Height);
  for (int y = 0; y < keepH; ++y) {
    std::copy_n(Pixels.begin() + ptrdiff_t(size_t(y) * size_t(Width)), keepW,
                next.begin() + ptrdiff_t(size_t(y) * size_t(width)));
  }
  Pixels.swap(next);
  Width = width;
  Height = height;
}

uint32_t TQBitmap::EdgePixel(int x, int y) const {
  // std::clamp needs its low bound not above the high one, which an empty picture would break.
  if (Width <= 0 || Height <= 0) return 0;
  x = std::clamp(x, 0, Width - 1);
  y = std::clamp(y, 0, Height - 1);
  return Pixels[size_t(y) * size_t(Width) + size_t(x)];
}

void TQBitmap::Invert() {
  // XOR with 255 equals 255 minus the value: 0x30 becomes 0xCF.
  for (uint32_t& p : Pixels) p ^= 0x00FFFFFFu;
}

void TQBitmap::CopyRect(TQBitmap& dest, int srcX, int srcY, int destX, int destY, int width,
                        int height) const {
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      dest.SetPixel(destX + i, destY + j, GetPixel(srcX + i, srcY + j));
}

void TQBitmap::Fill(uint32_t pixel) { std::fill(Pixels.begin(), Pixels.end(), pixel); }

}  // namespace lumeno
