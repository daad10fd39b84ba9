// Readers of pictures stored without any header: screen dumps, one-bit
// screens and video frames whose geometry follows from the file size alone.
// Each reader is a table of file sizes (size -> layout, width, height) and a
// rule for the sizes it does not list; one decoder fills the picture from
// offset 0.
#pragma once

#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

enum class HeaderlessFormat : uint8_t {
  RAW,  // one-bit, gray or RGB screens; any other size is a gray square
  YUV,  // U Y0 V Y1 video frames; any other size is a square
  RWL,  // RWL, RWH: inverted gray screens of two sizes
  DAP,  // 320 x 240 indices followed by the palette
  MONO, // one-bit screens, leftmost pixel in bit 0; any other size is twice as high as wide
  Count
};

ResultCode ReadHeaderlessFormat(HeaderlessFormat format, TQFile& f, TQBitmap& bmp);

template <HeaderlessFormat Format>
ResultCode ReadHeaderless(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadHeaderlessFormat(Format, f, bmp);
}

// Exact when the file size is one of the reader's listed sizes; the rules
// for other sizes (a gray square, ...) take any file and fit no size.
SizeMatch HeaderlessSizeFit(HeaderlessFormat format, int64_t fileSize);

template <HeaderlessFormat Format>
SizeMatch HeaderlessSizes(int64_t fileSize) {
  return HeaderlessSizeFit(Format, fileSize);
}

}  // namespace lumeno
