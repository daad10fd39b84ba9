// What the readers of text-header formats share: header lines whatever their
// line ends, and one decoder for the rasters of whole-byte samples that
// follow such headers.
#pragma once

#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// A header line ended by LF, CR or CR LF (the pair counts as one end, so the
// binary data after a CR LF header starts where the writer put it).
std::string ReadTextLine(TQFile& f, int chunkSize = 4096);

// A decimal number, or 0 for text that is not one (headers whose sizes are
// refused as "not above 0" rather than as malformed numbers).
int NumberOrZero(const std::string& text);

// How the samples of a pixel make its colour.
enum class SampleLayout : uint8_t {
  Gray,             // gray
  GrayAlpha,        // gray, alpha
  Rgb,              // red, green, blue
  RgbAlpha,         // red, green, blue, alpha
  BlackWhite,       // 0 black, anything else white
  BlackWhiteAlpha,  // as BlackWhite; the second sample is not used
};
int SamplesPerPixel(SampleLayout layout);

struct TSampleRaster {
  int64_t Start = 0;  // offset of the first stored row
  int Width = 0;
  int Height = 0;
  SampleLayout Layout = SampleLayout::Gray;
  int SampleBytes = 1;        // 1, or 2 for samples above 255
  bool LittleEndian = false;  // byte order of two-byte samples
  int MaxValue = 255;         // samples run 0 .. MaxValue and are scaled to 0 .. 255
  bool BottomUp = false;      // the first stored row is the bottom one
  int RowGap = 0;             // bytes skipped after each stored row
};

// Bytes the raster occupies in the file.
int64_t RasterBytes(const TSampleRaster& r);


// Refuses sides below 1 (2) and beyond maxSide (4); then, as for any picture
// whose size comes from a header (CheckHeaderPicture), what the memory guard
// refuses (4) and a file holding less than an eighth of the raster (2).
// 0 when the raster may be drawn.
ResultCode CheckSampleRaster(const TSampleRaster& r, int64_t fileSize, int maxSide = MaxPictureSide);

// Sizes bmp and fills it from the raster.
void DrawSampleRaster(TQFile& f, const TSampleRaster& r, TQBitmap& bmp);

}  // namespace lumeno
