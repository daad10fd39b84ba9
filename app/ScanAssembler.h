// The picture of one scanned page, built from the frames a scanner sends.
// No library and no window here: the frames come as plain bytes, so tests
// feed it hand-built frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"

namespace lumeno {

// The layout of one frame as the scanner announces it before sending it.
// Format values are SANE's frame kinds.
struct TScanParameters {
  enum TFormat : int { Gray = 0, Rgb = 1, Red = 2, Green = 3, Blue = 4 };
  int Format = Gray;
  bool LastFrame = true;
  int BytesPerLine = 0;
  int PixelsPerLine = 0;
  int Lines = 0;  // -1: not known before the end (a hand scanner)
  int Depth = 8;  // bits per sample: 1, 8 or 16
};

// Builds the picture from the frames of one page: a gray or colour frame,
// or a red, a green and a blue frame in any order. Samples of 1 bit (in a
// gray frame 1 is black), 8 bits and 16 bits (in the machine's byte order)
// are taken; the bytes at the end of a row beyond its samples are skipped.
// A frame of unknown height grows a row at a time until it ends. Every size
// is checked against the picture size guard before memory is taken.
class TScanAssembler {
 public:
  // ResultOk, or the code that stops the scan: ResultSubformat
  // for a layout that cannot be read, ResultTooLarge beyond the guard.
  ResultCode BeginFrame(const TScanParameters& parameters);
  ResultCode Add(const uint8_t* data, size_t size);
  // The frame ended (end of data). ResultCantOpen when it held no row.
  ResultCode EndFrame();
  bool Complete() const { return FComplete; }
  // Rows of the current frame received and the rows expected (0 when not
  // known), for a progress bar.
  int RowsDone() const { return FRow; }
  int RowsExpected() const { return FParameters.Lines > 0 ? FParameters.Lines : 0; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // The picture, opaque; valid once Complete.
  TDisplayBitmap TakeBitmap();

 private:
  ResultCode FinishRow();

  TScanParameters FParameters;
  int FChannels = 1;
  size_t FSampleBytes = 0;   // bytes of one row's samples
  size_t FRowPos = 0;        // bytes of the current row received, padding included
  std::vector<uint8_t> FRowBuffer;
  int FRow = 0;
  int FWidth = 0;
  int FHeight = 0;           // rows allocated so far
  bool FSizeFixed = false;   // the height is known (announced, or set by a first frame)
  bool FInFrame = false;
  bool FComplete = false;
  int FFrames = 0;
  PixelVector FPixels;
};

}  // namespace lumeno
