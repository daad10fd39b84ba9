#include <png.h>

#include <bit>
#include <csetjmp>

#include "write/standard/StandardEncoders.h"

static_assert(std::endian::native == std::endian::little, "rows are handed over as B, G, R, A bytes");

namespace lumeno {

namespace {

struct PngJob {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const TDisplayBitmap* Picture = nullptr;
  ByteArr Bytes;
  bool Opaque = true;
};

void WriteToMemory(png_structp png, png_bytep data, size_t size) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    job->Bytes.insert(job->Bytes.end(), data, data + size);
  } catch (...) {
    ok = false;  // no C++ exception may cross libpng's frames
  }
  if (!ok) png_error(png, "out of memory");
}
void Flush(png_structp) {}
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Only trivially destructible locals here: libpng may longjmp into it.
bool RunPng(PngJob* job) {
  if (setjmp(png_jmpbuf(job->Png))) return false;
  png_structp png = job->Png;
  const TDisplayBitmap& p = *job->Picture;
  png_set_write_fn(png, job, WriteToMemory, Flush);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, job->Info, png_uint_32(p.Width), png_uint_32(p.Height), 8,
               job->Opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, job->Info);
  // The picture's rows go to libpng as they are: B, G, R, A bytes in memory
  // (little-endian ARGB), which libpng reorders (and for an opaque picture
  // strips of the alpha byte) in its own copy of each row.
  png_set_bgr(png);
  if (job->Opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < p.Height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(p.Scanline(y)));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

void SavePNG(const TDisplayBitmap& picture, TQFile& out) {
  TDisplayBitmap one(1, 1);
  const TDisplayBitmap& p = picture.Empty() ? one : picture;
  PngJob job;
  job.Picture = &p;
  for (uint32_t v : p.Bits)
    if ((v >> 24) != 0xFF) {
      job.Opaque = false;
      break;
    }
  job.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!job.Png) throw StreamError("PNG encoding failed");
  struct Release {
    PngJob& J;
    ~Release() { png_destroy_write_struct(&J.Png, J.Info ? &J.Info : nullptr); }
  } release{job};
  job.Info = png_create_info_struct(job.Png);
  if (!job.Info || !RunPng(&job)) throw StreamError("PNG encoding failed");
  out.WriteBlock(job.Bytes);
}

}  // namespace lumeno
