#include "core/DisplayConversion.h"

#include "core/Resample.h"

#include <utility>

namespace lumeno {

TDisplayBitmap BufferToBitmap(const TQBitmap& buffer) {
  TDisplayBitmap out;
  out.Width = buffer.Width;
  out.Height = buffer.Height;
  out.Bits = buffer.Pixels;
  return out;
}

TDisplayBitmap BufferToBitmap(TQBitmap&& buffer) {
  TDisplayBitmap out;
  out.Width = buffer.Width;
  out.Height = buffer.Height;
  out.Bits = std::move(buffer.Pixels);
  buffer.Pixels.clear();
  buffer.Width = 0;
  buffer.Height = 0;
  return out;
}

TPixelView ViewOf(const TQBitmap& buffer) { return {buffer.Pixels.data(), buffer.Width, buffer.Height}; }

void BitmapToBuffer(const TDisplayBitmap& bitmap, TQBitmap& buffer) {
  buffer.SetSize(bitmap.Width, bitmap.Height);
  if (!buffer.Pixels.empty()) buffer.Pixels.assign(bitmap.Bits.begin(), bitmap.Bits.end());
}

TDisplayBitmap BufferToThumbnail(const TQBitmap& buffer, int width, int height) {
  return Resample(ViewOf(buffer), width, height, ResampleKernel::Mitchell);
}

}  // namespace lumeno
