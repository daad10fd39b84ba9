/*
 * Passes pictures between the decoded buffer and the display bitmap, either by copying the pixel
 * block or, from an rvalue, by taking the block over and leaving the source 0 x 0. Thumbnails are
 * resampled straight from the buffer through a view, without a display copy first.
 */
#include "core/DisplayConversion.h"

#include "core/Resample.h"

#include <string>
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
  // Block and sides are reset together, so Inside rejects every coordinate of the emptied buffer.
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

void BitmapToBuffer(TDisplayBitmap&& bitmap, TQBitmap& buffer) {
  // SetSize is bypassed here, so its guard is repeated, before either picture is changed.
  if (CheckPictureSize(bitmap.Width, bitmap.Height) != ResultOk)
    throw PictureTooLarge("picture of " + std::to_string(bitmap.Width) + " x " + std::to_string(bitmap.Height) +
                          " pixels is beyond the memory guard");
  buffer.Width = bitmap.Width;
  buffer.Height = bitmap.Height;
  buffer.Pixels = std::move(bitmap.Bits);
  bitmap = TDisplayBitmap();
}

TDisplayBitmap BufferToThumbnail(const TQBitmap& buffer, int width, int height) {
  return Resample(ViewOf(buffer), width, height, ResampleKernel::Mitchell);
}

}  // namespace lumeno
