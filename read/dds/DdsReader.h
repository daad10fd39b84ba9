// Reader of DirectDraw Surface textures. A DDS file is a 128-byte header
// followed by the texture's surfaces, largest first. The reader decodes the
// first surface when it is block-compressed with S3 texture compression in
// one of its three common forms (DXT1, DXT3, DXT5); any other pixel format
// gives a blank (transparent black) picture of the declared size.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadDds(const std::string& path, TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
