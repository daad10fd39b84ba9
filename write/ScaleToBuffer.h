// Preparing the writer's buffer from the picture the viewer shows.
#pragma once

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"

namespace lumeno {

// The whole picture stretched to exactly width x height with the Mitchell
// kernel (the aspect ratio is not kept: a format of fixed size distorts
// pictures of another shape), stored into buffer. The picture itself is left
// as it was.
void ScaleToBuffer(const TDisplayBitmap& picture, TQBitmap& buffer, int width, int height);

}  // namespace lumeno
