// TIFF through libtiff's RGBA interface, which renders every photometric it
// knows (bilevel, gray, palette, RGB, CMYK, YCbCr, CIE Lab, ...) at 1 to 16
// bits, from strips or tiles. The first page is shown.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

struct TiffSource {
  ByteSpan Data;
  uint64_t Pos = 0;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<TiffSource*>(h);
  if (size <= 0 || s->Pos >= s->Data.size()) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(size), s->Data.size() - s->Pos);
  std::memcpy(buf, s->Data.data() + s->Pos, size_t(n));
  s->Pos += n;
  return tmsize_t(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = s->Pos;
  else if (whence == SEEK_END) base = s->Data.size();
  s->Pos = base + off;
  return s->Pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<TiffSource*>(h)->Data.size(); }
int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* s = static_cast<TiffSource*>(h);
  *base = const_cast<uint8_t*>(s->Data.data());
  *size = s->Data.size();
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Errors and warnings end here instead of on stderr; a failed call reports
// itself by its result.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  TIFF* Tif;
  ~TiffCloser() {
    if (Tif) TIFFClose(Tif);
  }
};

// libtiff hands alpha back premultiplied; the buffer holds straight alpha.
uint8_t Unpremultiply(uint32_t c, uint32_t a) {
  if (a == 0) return 0;
  return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
}

}  // namespace

ResultCode DecodeTiff(ByteSpan data, TQBitmap& bmp) {
  TiffSource src{data, 0};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return ResultUnsupported;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
  // No single allocation inside libtiff beyond what a picture of the largest
  // accepted size needs.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(MaxStandardPixels) * 4);
  TIFF* tif = TIFFClientOpenExt("memory", "r", &src, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return ResultUnsupported;
  TiffCloser closer{tif};

  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
    return ResultUnsupported;
  if (width == 0 || height == 0) return ResultUnsupported;
  if (TooManyPixels(width, height)) return ResultTooLarge;
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) return ResultUnsupported;

  std::vector<uint32_t> raster(size_t(width) * height);
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
    return ResultUnsupported;

  bmp.SetSize(int(width), int(height));
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row = raster.data() + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = TIFFGetA(p);
      uint32_t out;
      if (a == 255) out = PackARGB(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), 255);
      else out = PackARGB(Unpremultiply(TIFFGetR(p), a), Unpremultiply(TIFFGetG(p), a),
                          Unpremultiply(TIFFGetB(p), a), int(a));
      bmp.Pixels[size_t(x) * height + y] = out;
    }
  }
  return ResultOk;
}

}  // namespace lumeno
