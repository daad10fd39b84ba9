// TIFF through libtiff's RGBA interface, which renders every photometric it
// knows (bilevel, gray, palette, RGB, CMYK, YCbCr, CIE Lab, ...) at 1 to 16
// bits, from strips or tiles. The first page is shown.
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

// libtiff reads the file through the stream, strip by strip, at the offsets
// it asks for: a windowed stream never holds the whole file for it. Nothing
// is mapped, so libtiff reads each strip into a buffer of its own.
struct TiffSource {
  TQFile& File;
  uint64_t Pos = 0;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<TiffSource*>(h);
  const uint64_t total = uint64_t(s->File.Size());
  if (size <= 0 || s->Pos >= total) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(size), total - s->Pos);
  s->File.Seek(int64_t(s->Pos));
  auto* out = static_cast<uint8_t*>(buf);
  for (uint64_t done = 0; done < n;) {
    const int step = int(std::min<uint64_t>(n - done, uint64_t(1) << 30));
    s->File.ReadBlock(out + done, step);
    done += uint64_t(step);
  }
  s->Pos += n;
  return tmsize_t(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = s->Pos;
  else if (whence == SEEK_END) base = uint64_t(s->File.Size());
  s->Pos = base + off;
  return s->Pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return toff_t(static_cast<TiffSource*>(h)->File.Size()); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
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

// Bytes of decoded picture one byte of a strip can give at most, by the
// compression, for a plane whose rows are rowBytes long; 0 when the
// compression has no useful bound (JPEG with arithmetic coding, ZSTD, LZMA,
// JBIG, ...: such strips need only hold some bytes).
int64_t BestRatio(uint16_t compression, int64_t rowBytes) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;  // two bytes repeat one up to 128 times
    // A 12-bit code names a string of at most 4096 bytes.
    case COMPRESSION_LZW: return 2731;
    // zlib's own limit: a deflate stream never expands more than 1032 to 1.
    case COMPRESSION_ADOBE_DEFLATE: case COMPRESSION_DEFLATE: return 1032;
    // Fax codes spend at least one bit on a row (a row like the one above).
    case COMPRESSION_CCITTRLE: case COMPRESSION_CCITTRLEW: case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return std::max<int64_t>(rowBytes, 1) * 8;
    default: return 0;
  }
}

// 0 when the strips (or tiles) of the first plane could hold the picture
// they promise: each counts only with the part of it that lies inside the
// file, at the best ratio of the compression. Strips of further planes are
// not counted, so a file with a lost extra plane is still shown.
ResultCode CheckStripData(TIFF* tif, uint32_t width, uint32_t height, int64_t fileSize) {
  uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t strips = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const uint32_t planes = planar == PLANARCONFIG_SEPARATE ? std::max<uint32_t>(samples, 1) : 1;
  const uint32_t firstPlane = strips / planes;
  if (firstPlane == 0) return ResultCantOpen;
  // What the first plane decodes to, as the compression sees it.
  const uint64_t need = tiled ? TIFFTileSize64(tif) * firstPlane : TIFFVStripSize64(tif, height);
  if (need == 0 || need > uint64_t(INT64_MAX)) return ResultCantOpen;
  int64_t have = 0;
  for (uint32_t i = 0; i < firstPlane; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, i), count = TIFFGetStrileByteCount(tif, i);
    if (offset >= uint64_t(fileSize)) continue;
    have += int64_t(std::min<uint64_t>(count, uint64_t(fileSize) - offset));
  }
  if (have == 0) return ResultCantOpen;
  const int64_t ratio = BestRatio(compression, int64_t(TIFFScanlineSize64(tif)));
  if (ratio == 0) return ResultOk;
  return CheckPictureData(width, height, int64_t(need), have, ratio);
}

// libtiff hands alpha back premultiplied; the buffer holds straight alpha.
uint8_t Unpremultiply(uint32_t c, uint32_t a) {
  if (a == 0) return 0;
  return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
}

}  // namespace

ResultCode DecodeTiff(TQFile& f, TQBitmap& bmp) {
  TiffSource src{f, 0};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return ResultUnsupported;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
  // No single allocation inside libtiff (a strip, a tile, a tag's values)
  // beyond the buffer of the largest picture the memory guard lets through.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(MaxPicturePixels) * 4);
  TIFF* tif = TIFFClientOpenExt("memory", "r", &src, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return ResultUnsupported;
  TiffCloser closer{tif};

  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
    return ResultUnsupported;
  if (width == 0 || height == 0) return ResultUnsupported;
  if (const ResultCode code = CheckPictureSize(width, height)) return code;
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) return ResultUnsupported;
  // Before the picture's buffers: a header in a small file may promise
  // strips the file does not have.
  if (const ResultCode code = CheckStripData(tif, width, height, f.Size())) return code;

  // libtiff fills the picture's own rows (its pixels R in the low byte), which
  // are then turned into the buffer's ARGB in place: no second copy.
  bmp.SetSize(int(width), int(height));
  uint32_t* raster = bmp.Row(0);
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1))
    return ResultUnsupported;
  const size_t count = size_t(width) * height;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = raster[i];
    const uint32_t a = TIFFGetA(p);
    if (a == 255) raster[i] = PackARGB(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), 255);
    else raster[i] = PackARGB(Unpremultiply(TIFFGetR(p), a), Unpremultiply(TIFFGetG(p), a),
                              Unpremultiply(TIFFGetB(p), a), int(a));
  }
  return ResultOk;
}

}  // namespace lumeno
