// The portable anymap family: bitmap, graymap and pixmap, each as plain
// decimal text (P1, P2, P3) or binary (P4, P5, P6), behind a text header of
// width, height and (not for bitmaps) the largest sample value.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadAnymap(const std::string& path, TQFile& f, TQBitmap& bmp);  // PNM PBM PGM PPM, RP?M

}  // namespace lumeno
