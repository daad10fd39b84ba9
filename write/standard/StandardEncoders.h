// Encoders of the four common formats. Each appends one complete file made
// from the picture to out (a memory stream), with fixed settings:
//   SaveBMP  Windows bitmap, 32 bits (blue, green, red, alpha), bottom-up,
//            uncompressed, 54-byte header; with a V5 header and channel
//            masks (138 bytes) when some pixel is not opaque;
//   SaveJPG  baseline JPEG, quality 95, alpha dropped;
//   SavePNG  PNG at deflate level 9 (or the level of PngOptions) without
//            interlacing: RGBA, or RGB when every pixel is opaque; with
//            PngOptions::Indexed a palette picture when it has at most 256
//            colours;
//   SaveGIF  one-frame GIF with an adaptive palette of at most 256 colours
//            and Floyd-Steinberg dithering, alpha dropped.
// An empty picture is written as one transparent black pixel. A picture the
// format cannot hold (GIF and JPEG sides are 16-bit) raises StreamError.
// The output depends only on the picture: the same picture gives the same
// bytes.
#pragma once

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumeno {

void SaveBMP(const TDisplayBitmap& picture, TQFile& out);
void SaveJPG(const TDisplayBitmap& picture, TQFile& out);
void SavePNG(const TDisplayBitmap& picture, TQFile& out);

// How SavePNG writes. The defaults are those of the viewer's Save As.
struct PngOptions {
  int Level = 9;         // deflate level on zlib's scale, 0 (stored) to 9 (smallest); other values raise StreamError
  // A palette (colour type 3) with 1, 2, 4 or 8 bits per pixel by the
  // number of colours, in the order they first appear (row by row), and a
  // tRNS chunk up to the last colour that is not opaque. A picture of more
  // than 256 colours is written in true colour as without this option.
  bool Indexed = false;
  // Threads deflating the picture: 0 for one per core. Pictures below about
  // a megapixel use one; the bytes written do not depend on the number.
  // Negative values raise StreamError.
  int Threads = 0;
};
void SavePNG(const TDisplayBitmap& picture, TQFile& out, const PngOptions& options);

// The distinct colours of the picture in the order they first appear, row
// by row; empty when there are more than limit.
std::vector<uint32_t> PictureColours(const TDisplayBitmap& picture, size_t limit);
void SaveGIF(const TDisplayBitmap& picture, TQFile& out);

// The JPEG quality SaveJPG writes with.
constexpr int JpegQuality = 95;

}  // namespace lumeno
