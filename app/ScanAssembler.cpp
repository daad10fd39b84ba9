#include "app/ScanAssembler.h"

#include <algorithm>
#include <cstring>

#include "read/ReadImage.h"

namespace lumeno {

// ---- the picture from the frames

ResultCode TScanAssembler::BeginFrame(const TScanParameters& p) {
  if (FComplete || FInFrame) return ResultSubformat;
  if (p.Format < TScanParameters::Gray || p.Format > TScanParameters::Blue) return ResultSubformat;
  if (p.Depth != 1 && p.Depth != 8 && p.Depth != 16) return ResultSubformat;
  if (p.PixelsPerLine <= 0 || p.Lines == 0) return ResultCantOpen;
  const bool separate = p.Format >= TScanParameters::Red;
  if (FFrames > 0) {
    // Only the red, green and blue frames of one page follow each other,
    // all of the first frame's width.
    if (!separate || FParameters.Format < TScanParameters::Red ||
        p.PixelsPerLine != FWidth)
      return ResultSubformat;
  }
  const int channels = p.Format == TScanParameters::Rgb ? 3 : 1;
  const int64_t sampleBits = int64_t(p.PixelsPerLine) * channels * p.Depth;
  const int64_t sampleBytes = (sampleBits + 7) / 8;
  if (p.BytesPerLine < sampleBytes) return ResultSubformat;
  if (FFrames == 0) {
    const ResultCode code = CheckPictureSize(p.PixelsPerLine, p.Lines > 0 ? p.Lines : 1);
    if (code != ResultOk) return code;
    FWidth = p.PixelsPerLine;
    if (p.Lines > 0) {
      FHeight = p.Lines;
      FSizeFixed = true;
      FPixels.assign(size_t(FWidth) * size_t(FHeight), 0xFF000000u);
    }
  }
  FParameters = p;
  FChannels = channels;
  FSampleBytes = size_t(sampleBytes);
  FRowBuffer.assign(FSampleBytes, 0);
  FRowPos = 0;
  FRow = 0;
  FInFrame = true;
  return ResultOk;
}

ResultCode TScanAssembler::Add(const uint8_t* data, size_t size) {
  if (!FInFrame) return ResultSubformat;
  const size_t rowBytes = size_t(FParameters.BytesPerLine);
  while (size > 0) {
    size_t take;
    if (FRowPos < FSampleBytes) {
      take = std::min(size, FSampleBytes - FRowPos);
      std::memcpy(FRowBuffer.data() + FRowPos, data, take);
    } else {
      take = std::min(size, rowBytes - FRowPos);  // the padding at the row's end
    }
    FRowPos += take;
    data += take;
    size -= take;
    if (FRowPos == rowBytes) {
      FRowPos = 0;
      const ResultCode code = FinishRow();
      if (code != ResultOk) return code;
    }
  }
  return ResultOk;
}

ResultCode TScanAssembler::FinishRow() {
  if (FRow >= FHeight) {
    // Rows beyond the height of the page (announced, or set by its first
    // frame) are not part of it.
    if (FSizeFixed) return ResultOk;
    const ResultCode code = CheckPictureSize(FWidth, int64_t(FHeight) + 1);
    if (code != ResultOk) return code;
    FPixels.resize(size_t(FWidth) * size_t(FHeight + 1), 0xFF000000u);
    ++FHeight;
  }
  uint32_t* out = FPixels.data() + size_t(FRow) * size_t(FWidth);
  const uint8_t* in = FRowBuffer.data();
  const int format = FParameters.Format;
  const int depth = FParameters.Depth;
  auto sample = [&](size_t index) -> uint32_t {
    if (depth == 8) return in[index];
    if (depth == 16) {
      uint16_t v;
      std::memcpy(&v, in + index * 2, 2);
      return (uint32_t(v) * 255 + 32767) / 65535;
    }
    const bool bit = (in[index >> 3] >> (7 - (index & 7))) & 1;
    // In a gray frame of one bit a set bit is black; in colour frames a set
    // bit is the channel at full strength.
    if (format == TScanParameters::Gray) return bit ? 0 : 255;
    return bit ? 255 : 0;
  };
  for (int x = 0; x < FWidth; ++x) {
    const size_t index = size_t(x) * size_t(FChannels);
    switch (format) {
      case TScanParameters::Gray: {
        const uint32_t v = sample(index);
        out[x] = 0xFF000000u | v << 16 | v << 8 | v;
        break;
      }
      case TScanParameters::Rgb:
        out[x] = 0xFF000000u | sample(index) << 16 | sample(index + 1) << 8 | sample(index + 2);
        break;
      default: {
        const int shift = format == TScanParameters::Red ? 16 : format == TScanParameters::Green ? 8 : 0;
        out[x] = (out[x] & ~(0xFFu << shift)) | sample(index) << shift;
      }
    }
  }
  ++FRow;
  return ResultOk;
}

ResultCode TScanAssembler::EndFrame() {
  if (!FInFrame) return ResultSubformat;
  // A last row whose samples all came is kept even when its padding did not.
  if (FRowPos >= FSampleBytes && FRowPos > 0) {
    FRowPos = 0;
    const ResultCode code = FinishRow();
    if (code != ResultOk) return code;
  }
  FInFrame = false;
  if (FFrames == 0) {
    if (FRow == 0) return ResultCantOpen;
    // A scanner that stopped early gave a shorter page.
    if (FRow < FHeight) {
      FHeight = FRow;
      FPixels.resize(size_t(FWidth) * size_t(FHeight));
    }
    FSizeFixed = true;
  }
  ++FFrames;
  if (FParameters.Format <= TScanParameters::Rgb || FParameters.LastFrame) FComplete = true;
  return ResultOk;
}

TDisplayBitmap TScanAssembler::TakeBitmap() {
  TDisplayBitmap bitmap;
  if (!FComplete) return bitmap;
  bitmap.Width = FWidth;
  bitmap.Height = FHeight;
  bitmap.Bits = std::move(FPixels);
  FPixels.clear();
  return bitmap;
}

}  // namespace lumeno
