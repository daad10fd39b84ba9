// Reader of DirectDraw Surface textures. A DDS file is a 128-byte header
// (for the "DX10" FourCC followed by a 20-byte extended header) and the
// texture's surfaces, largest first; only the first surface is decoded. It
// is block-compressed with S3 texture compression in one of its three
// common forms (DXT1, DXT3, DXT5, which the extended header names BC1, BC2
// and BC3), or uncompressed with its channels where the header's bit masks
// say (RGB, RGB with alpha, luminance, alpha). Any other pixel format is an
// unsupported variant (code 3).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadDds(const std::string& path, TQFile& f, TQBitmap& bmp);

// "DDS ", then the header's own size, 124.
bool SniffDds(std::span<const uint8_t> head);

}  // namespace lumeno
