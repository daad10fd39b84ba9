#include "write/ScaleToBuffer.h"

#include <string>

#include "core/DisplayConversion.h"
#include "core/Resample.h"

namespace lumeno {

void ScaleToBuffer(const TDisplayBitmap& picture, TQBitmap& buffer, int width, int height) {
  // The buffer's guard, asked before the stretched copy is made: a size
  // computed from the picture (the ASCII art's line count) must not allocate
  // what the buffer would refuse anyway.
  if (CheckPictureSize(width, height) != ResultOk)
    throw PictureTooLarge("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is beyond the memory guard");
  // The stretched picture becomes the buffer's pixels as it is, not a copy.
  BitmapToBuffer(Resample(picture, width, height, ResampleKernel::Mitchell), buffer);
}

}  // namespace lumeno
