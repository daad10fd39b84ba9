// Conversions between the decoded buffer and the viewer's display bitmap.
// The pixel values are the same in both; only the addressing differs.
#pragma once

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"

namespace lumeno {

// Same size, every pixel unchanged (alpha included).
TDisplayBitmap BufferToBitmap(const TQBitmap& buffer);
// Sizes buffer to the bitmap and stores every pixel unchanged.
void BitmapToBuffer(const TDisplayBitmap& bitmap, TQBitmap& buffer);
// The whole picture squeezed into exactly width x height with the Mitchell
// kernel (the aspect ratio is not kept), drawn opaquely.
TDisplayBitmap BufferToThumbnail(const TQBitmap& buffer, int width, int height);

}  // namespace lumeno
