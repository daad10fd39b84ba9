// Published formats handed to standard decoders: GIF through its table row,
// and the two fall-backs the dispatcher tries after a reader fails.
#pragma once

#include <span>
#include <string_view>

#include "read/ReadImage.h"

namespace lumeno {

// The first frame of a GIF as rendered for display. 0, or 1 on any error.
ResultCode ReadGif(const std::string& path, TQFile& f, TQBitmap& bmp);

// Decodes by the extension of path (TIFF, PNG, PCX, SGI, PSD, CEL, Photo CD,
// RLA, ...). 0, or 1 for another extension or on any decoding error.
ResultCode StandardFormatFallback(const std::string& path, TQFile& f, TQBitmap& bmp);

// A JPEG stream at the stream's position, when "JFIF" occurs in its first
// 1024 bytes. 0; 1 marker seen but decoding failed; 2 no marker.
ResultCode JpegFallback(const std::string& path, TQFile& f, TQBitmap& bmp);

// The extensions StandardFormatFallback decodes, for the format list.
struct StandardFormatRow {
  std::string_view Extensions;  // upper case, space separated
  std::string_view Description;
  bool Decodes;                 // false while the decoder is not built
};
std::span<const StandardFormatRow> StandardFormatTable();

}  // namespace lumeno
