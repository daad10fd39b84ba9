// Conversions between the decoded buffer and the viewer's display bitmap.
// The pixel values are the same in both; only the addressing differs.
#pragma once

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"

namespace lumeno {

// Same size, every pixel unchanged (alpha included). Both are row-major
// ARGB: the copy is one block, and a buffer that is no longer needed is
// adopted instead, its pixels moved over without a copy (the buffer is left
// an empty 0 x 0 picture).
TDisplayBitmap BufferToBitmap(const TQBitmap& buffer);
TDisplayBitmap BufferToBitmap(TQBitmap&& buffer);
// The buffer's pixels for reading in place (valid while the buffer is
// neither resized nor destroyed).
TPixelView ViewOf(const TQBitmap& buffer);
// Sizes buffer to the bitmap and stores every pixel unchanged. A bitmap that
// is no longer needed is adopted instead (left an empty 0 x 0 picture); the
// buffer's guard holds for both.
void BitmapToBuffer(const TDisplayBitmap& bitmap, TQBitmap& buffer);
void BitmapToBuffer(TDisplayBitmap&& bitmap, TQBitmap& buffer);
// The whole picture squeezed into exactly width x height with the Mitchell
// kernel (the aspect ratio is not kept), drawn opaquely.
TDisplayBitmap BufferToThumbnail(const TQBitmap& buffer, int width, int height);

}  // namespace lumeno
