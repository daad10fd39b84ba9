/*
 * Reads header lines and numbers, and turns the whole-byte samples behind a header into pixels. A
 * caller fills a TSampleRaster from its header, has CheckSampleRaster accept it, and only then
 * calls DrawSampleRaster, which does not check the sides again. Size check and drawing both take
 * their sample count from SamplesPerPixel, so they agree on the row length.
 */
#include "read/text/TextRaster.h"

#include <algorithm>
#include <vector>

#include "core/Common.h"
#include "read/shared/TextParsing.h"

namespace lumeno {

std::string ReadTextLine(TQFile& f, int chunkSize) {
  std::string line = f.ReadLine(chunkSize);
  const int64_t at = f.Position();
  const ByteArr& bytes = f.Bytes();
  // If the line stopped between CR and LF, the LF is skipped; otherwise it would read as an extra
  // empty line or as the first pixel byte.
  if (at > 0 && at < f.Size() && bytes[size_t(at - 1)] == '\r' && bytes[size_t(at)] == '\n')
    f.Seek(at + 1);
  return line;
}

int NumberOrZero(const std::string& text) {
  try {
    return DecimalToInt(TrimChars(text, ""));
  } catch (const ConversionError&) {
    return 0;
  }
}

int SamplesPerPixel(SampleLayout layout) {
  switch (layout) {
    case SampleLayout::Gray:
    case SampleLayout::BlackWhite:
      return 1;
    case SampleLayout::GrayAlpha:
    case SampleLayout::BlackWhiteAlpha:
      return 2;
    case SampleLayout::Rgb:
      return 3;
    case SampleLayout::RgbAlpha:
      return 4;
  }
  return 1;
}

int64_t RasterBytes(const TSampleRaster& r) {
  // Widening Width first keeps the product in 64 bits. Rgb, 5 x 2, two-byte samples, gap 2: (5 * 3
  // * 2 + 2) * 2 = 64; the last row's gap counts too.
  return (int64_t(r.Width) * SamplesPerPixel(r.Layout) * r.SampleBytes + r.RowGap) * r.Height;
}

ResultCode CheckSampleRaster(const TSampleRaster& r, int64_t fileSize, int maxSide) {
  if (r.Width < 1 || r.Height < 1) return ResultCantOpen;
  if (r.Width > maxSide || r.Height > maxSide) return ResultTooLarge;
  return CheckHeaderPicture(r.Width, r.Height, RasterBytes(r), fileSize - r.Start);
}

void DrawSampleRaster(TQFile& f, const TSampleRaster& r, TQBitmap& bmp) {
  bmp.SetSize(r.Width, r.Height);
  const int samples = SamplesPerPixel(r.Layout);
  const size_t rowBytes = size_t(r.Width) * size_t(samples) * size_t(r.SampleBytes);
  std::vector<uint8_t> row(rowBytes);
  // A maximum of 0 or less falls back to 255, which also keeps the division below from dividing by
  // zero.
  const int maxValue = r.MaxValue > 0 ? r.MaxValue : 255;
  auto sample = [&](size_t index) -> int {
    const uint8_t* at = row.data() + index * size_t(r.SampleBytes);
    int64_t v = at[0];
    if (r.SampleBytes == 2) v = r.LittleEndian ? at[0] | at[1] << 8 : at[0] << 8 | at[1];
    // With a maximum of 1023, a sample of 512 gives 512 * 255 / 1023 = 127, rounded down.
    if (maxValue != 255) v = v * 255 / maxValue;
    // A sample above the maximum is out of range and shows as the brightest.
    return int(std::min<int64_t>(v, 255));
  };

  f.Seek(r.Start);
  for (int stored = 0; stored < r.Height; ++stored) {
    // Clearing the shared row buffer makes bytes missing from a short file read as 0 instead of
    // repeating the previous row.
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), int(rowBytes));
    f.Seek(f.Position() + r.RowGap);
    const int y = r.BottomUp ? r.Height - 1 - stored : stored;
    for (int x = 0; x < r.Width; ++x) {
      const size_t s = size_t(x) * size_t(samples);
      uint32_t pixel = 0;
      switch (r.Layout) {
        case SampleLayout::Gray:
        case SampleLayout::GrayAlpha: {
          const int g = sample(s);
          pixel = PackARGB(g, g, g, r.Layout == SampleLayout::GrayAlpha ? sample(s + 1) : 255);
          break;
        }
        case SampleLayout::Rgb:
        case SampleLayout::RgbAlpha:
          pixel = PackARGB(sample(s), sample(s + 1), sample(s + 2),
                           r.Layout == SampleLayout::RgbAlpha ? sample(s + 3) : 255);
          break;
        case SampleLayout::BlackWhite:
        case SampleLayout::BlackWhiteAlpha: {
          // The raw sample decides: with a maximum of 1 the scaled value of
          // a white sample would be 255, but any value above 0 is white.
          const uint8_t* at = row.data() + s * size_t(r.SampleBytes);
          // Testing both bytes for nonzero makes the byte order irrelevant here.
          const bool white = at[0] != 0 || (r.SampleBytes == 2 && at[1] != 0);
          pixel = white ? TextWhite : TextBlack;
          break;
        }
      }
      bmp.SetPixel(x, y, pixel);
    }
  }
}

}  // namespace lumeno
