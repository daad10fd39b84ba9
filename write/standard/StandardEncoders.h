// Encoders of the four common formats. Each appends one complete file made
// from the picture to out (a memory stream), with fixed settings:
//   SaveBMP  Windows bitmap, 32 bits (blue, green, red, alpha), bottom-up,
//            uncompressed, 54-byte header;
//   SaveJPG  baseline JPEG, quality 95, alpha dropped;
//   SavePNG  PNG at zlib level 9 without interlacing: RGBA, or RGB when
//            every pixel is opaque;
//   SaveGIF  one-frame GIF with an adaptive palette of at most 256 colours
//            and Floyd-Steinberg dithering, alpha dropped.
// An empty picture is written as one transparent black pixel. A picture the
// format cannot hold (GIF and JPEG sides are 16-bit) raises StreamError.
// The output depends only on the picture: the same picture gives the same
// bytes.
#pragma once

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"

namespace lumeno {

void SaveBMP(const TDisplayBitmap& picture, TQFile& out);
void SaveJPG(const TDisplayBitmap& picture, TQFile& out);
void SavePNG(const TDisplayBitmap& picture, TQFile& out);
void SaveGIF(const TDisplayBitmap& picture, TQFile& out);

// The JPEG quality SaveJPG writes with.
constexpr int JpegQuality = 95;

}  // namespace lumeno
