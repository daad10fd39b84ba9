#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <bit>
#include <csetjmp>
#include <cstdlib>

#include "write/standard/StandardEncoders.h"

static_assert(std::endian::native == std::endian::little, "rows are handed over as B, G, R, A bytes");

namespace lumeno {

namespace {

// Pub must stay the first member: OnError casts libjpeg's pointer to it back to the whole JpegErr
// to reach Jump.
struct JpegErr {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
};

struct JpegJob {
  jpeg_compress_struct Info{};
  JpegErr Err{};
  bool Created = false;
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  const TDisplayBitmap* Picture = nullptr;
};

[[noreturn]] void OnError(j_common_ptr info) { longjmp(reinterpret_cast<JpegErr*>(info->err)->Jump, 1); }
void OnMessage(j_common_ptr) {}

// Only trivially destructible locals here: libjpeg may longjmp into it.
bool RunJpeg(JpegJob* job) {
  if (setjmp(job->Err.Jump)) return false;
  j_compress_ptr c = &job->Info;
  c->err = jpeg_std_error(&job->Err.Pub);
  job->Err.Pub.error_exit = OnError;
  job->Err.Pub.output_message = OnMessage;
  jpeg_create_compress(c);
  job->Created = true;
  jpeg_mem_dest(c, &job->Buffer, &job->Size);
  const TDisplayBitmap& p = *job->Picture;
  c->image_width = JDIMENSION(p.Width);
  c->image_height = JDIMENSION(p.Height);
  // The pixels in memory are B, G, R, A bytes (little-endian ARGB); the
  // alpha byte is skipped.
  c->input_components = 4;
  c->in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, JpegQuality, TRUE);  // baseline tables
  jpeg_start_compress(c, TRUE);
  // The rows are handed over in place; libjpeg only reads them.
  while (c->next_scanline < c->image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(p.Scanline(int(c->next_scanline))));
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

void SaveJPG(const TDisplayBitmap& picture, TQFile& out) {
  TDisplayBitmap one(1, 1);
  const TDisplayBitmap& p = picture.Empty() ? one : picture;
  if (p.Width > JPEG_MAX_DIMENSION || p.Height > JPEG_MAX_DIMENSION)
    throw StreamError("picture too large for JPEG");
  JpegJob job;
  job.Picture = &p;
  struct Release {
    JpegJob& J;
    ~Release() {
      if (J.Created) jpeg_destroy_compress(&J.Info);
      // jpeg_mem_dest allocates this buffer with malloc and leaves freeing it to the caller;
      // jpeg_destroy_compress does not.
      std::free(J.Buffer);
    }
  } release{job};
  if (!RunJpeg(&job)) throw StreamError("JPEG encoding failed");
  out.WriteBlock(job.Buffer, job.Size);
}

}  // namespace lumeno
