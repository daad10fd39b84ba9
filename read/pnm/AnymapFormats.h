// Readers of four formats whose headers, and in part their pixels, are text:
// the portable anymap family (bitmap, graymap and pixmap, plain and binary),
// the X bitmap source format, the pixel texture of a VRML world and the RAD
// picture of shared-exponent RGB pixels behind a three-line text header.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadAnymap(const std::string& path, TQFile& f, TQBitmap& bmp);  // PNM PBM PGM PPM, RP?M
ResultCode ReadXbm(const std::string& path, TQFile& f, TQBitmap& bmp);     // XBM
ResultCode ReadWrl(const std::string& path, TQFile& f, TQBitmap& bmp);     // WRL
ResultCode ReadRad(const std::string& path, TQFile& f, TQBitmap& bmp);     // RAD

}  // namespace lumeno
