// Readers of the picture formats of workstations, image-processing packages,
// prepress and game consoles: the visualisation image file, the X window
// dump, the Scitex continuous-tone file and a console's 16-bit texture
// format. The small headered rasters of workstations (AVS, PTX, SKA, ...)
// are rows of the raster table (read/raster/RasterFormats.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/Common.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadViff(const std::string& path, TQFile& f, TQBitmap& bmp);             // VIFF
ResultCode ReadXWindowDump(const std::string& path, TQFile& f, TQBitmap& bmp);      // XWD
ResultCode ReadScitex(const std::string& path, TQFile& f, TQBitmap& bmp);           // SCT
ResultCode ReadConsoleTexture(const std::string& path, TQFile& f, TQBitmap& bmp);  // TIM

}  // namespace lumeno
