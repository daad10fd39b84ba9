/*
 * Transposes pixels between the column-major decoded buffer and the row-major display bitmap
 * without changing their values; a thumbnail takes the same route and is then resampled.
 */
#include "core/DisplayConversion.h"

#include "core/Resample.h"

namespace lumeno {

TDisplayBitmap BufferToBitmap(const TQBitmap& buffer) {
  TDisplayBitmap out(buffer.Width, buffer.Height);
  // The buffer is column-major: walk it column by column and scatter into rows.
  for (int x = 0; x < out.Width; ++x) {
    const uint32_t* col = buffer.Pixels.data() + size_t(x) * size_t(buffer.Height);
    for (int y = 0; y < out.Height; ++y) out.Bits[size_t(y) * size_t(out.Width) + size_t(x)] = col[y];
  }
  return out;
}

void BitmapToBuffer(const TDisplayBitmap& bitmap, TQBitmap& buffer) {
  // Beyond the memory guard this raises PictureTooLarge before buffer changes. Any old pixels it
  // keeps are overwritten below.
  buffer.SetSize(bitmap.Width, bitmap.Height);
  for (int x = 0; x < buffer.Width; ++x) {
    uint32_t* col = buffer.Pixels.data() + size_t(x) * size_t(buffer.Height);
    for (int y = 0; y < buffer.Height; ++y) col[y] = bitmap.Bits[size_t(y) * size_t(bitmap.Width) + size_t(x)];
  }
}

TDisplayBitmap BufferToThumbnail(const TQBitmap& buffer, int width, int height) {
  return Resample(BufferToBitmap(buffer), width, height, ResampleKernel::Mitchell);
}

}  // namespace lumeno
