// Wavefront RLA (and its .rpf variant): a 740-byte big-endian header, a table
// of one file offset per scan line, and the scan lines from the bottom up.
// Each line holds the colour channels and then the matte channels, each as a
// 16-bit byte count followed by that many bytes of run-length code: a count
// byte c >= 0 repeats the next byte c + 1 times, c < 0 copies -c bytes.
// The picture is the active window; samples of 8 bits are read (files with
// deeper channels are refused rather than misread).
#include <algorithm>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

constexpr int HeaderSize = 740;

// Decodes one channel of one line into out (width bytes); what the code
// does not cover stays 0.
void DecodeChannel(TQFile& f, std::vector<uint8_t>& out) {
  std::fill(out.begin(), out.end(), uint8_t(0));
  const int length = f.ReadWordBE();
  const int64_t end = f.Position() + length;
  size_t x = 0;
  while (f.Position() < end && x < out.size()) {
    const int8_t head = int8_t(f.ReadByte());
    if (head >= 0) {
      const uint8_t v = f.ReadByte();
      for (int k = 0; k <= head && x < out.size(); ++k) out[x++] = v;
    } else {
      for (int k = 0; k < -head && x < out.size(); ++k) out[x++] = f.ReadByte();
    }
  }
  f.Seek(end);
}

}  // namespace

ResultCode DecodeRla(TQFile& f, TQBitmap& bmp) {
  if (f.Size() < HeaderSize) return ResultUnsupported;
  f.Seek(8);
  const int left = int16_t(f.ReadWordBE()), right = int16_t(f.ReadWordBE());
  const int bottom = int16_t(f.ReadWordBE()), top = int16_t(f.ReadWordBE());
  f.Seek(20);
  const int channels = int16_t(f.ReadWordBE());
  const int mattes = int16_t(f.ReadWordBE());
  f.Seek(658);
  const int channelBits = int16_t(f.ReadWordBE());
  f.ReadWordBE();  // matte type
  const int matteBits = int16_t(f.ReadWordBE());

  const int width = right - left + 1, height = top - bottom + 1;
  if (width < 1 || height < 1) return ResultUnsupported;
  if (channels < 1 || channels > 32 || mattes < 0 || mattes > 32) return ResultUnsupported;
  // Old files leave the bit counts 0, meaning 8.
  if ((channelBits != 0 && channelBits != 8) || (mattes > 0 && matteBits != 0 && matteBits != 8))
    return ResultUnsupported;
  if (const ResultCode code = CheckPictureSize(width, height)) return code;
  if (HeaderSize + int64_t(height) * 4 > f.Size()) return ResultCantOpen;
  // The offset table may name the same line for every line: the file holds
  // at least the table and one line, whose runs give up to 128 bytes for 2.
  const int64_t lineBytes = int64_t(width) * (channels + mattes);
  if (const ResultCode code =
          CheckPictureData(width, height, lineBytes, f.Size() - HeaderSize - int64_t(height) * 4, 64))
    return code;

  std::vector<uint32_t> offsets(static_cast<size_t>(height));
  f.Seek(HeaderSize);
  for (uint32_t& o : offsets) o = f.ReadDWordBE();

  bmp.SetSize(width, height);
  std::vector<uint8_t> r(static_cast<size_t>(width)), g(r), b(r), a(r),
      skip(r);
  for (int line = 0; line < height; ++line) {
    f.Seek(offsets[size_t(line)]);
    DecodeChannel(f, r);
    if (channels >= 3) {
      DecodeChannel(f, g);
      DecodeChannel(f, b);
    } else {
      g = r;
      b = r;
    }
    for (int c = 3; c < channels; ++c) DecodeChannel(f, skip);
    if (mattes > 0) DecodeChannel(f, a);
    uint32_t* out = bmp.Row(height - 1 - line);
    for (int x = 0; x < width; ++x)
      out[x] = PackARGB(r[size_t(x)], g[size_t(x)], b[size_t(x)], mattes > 0 ? a[size_t(x)] : 255);
  }
  return ResultOk;
}

}  // namespace lumeno
