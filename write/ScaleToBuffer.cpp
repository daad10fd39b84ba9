#include "write/ScaleToBuffer.h"

#include "core/Resample.h"
#include "core/DisplayConversion.h"

namespace lumeno {

void ScaleToBuffer(const TDisplayBitmap& picture, TQBitmap& buffer, int width, int height) {
  BitmapToBuffer(Resample(picture, width, height, ResampleKernel::Mitchell), buffer);
}

}  // namespace lumeno
