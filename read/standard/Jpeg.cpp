// JPEG through libjpeg(-turbo): baseline and progressive, gray, YCbCr, RGB
// and CMYK/YCCK (Adobe files store CMYK inverted).
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole
// picture; real encoders write a dozen or so. A file with hundreds is
// malformed or hostile and would only burn time.
constexpr int MaxScans = 500;

// The error manager first, so that libjpeg's pointer to it is also a pointer
// to the jump buffer beside it.
struct JpegErr {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
};

struct JpegJob {
  jpeg_decompress_struct Info{};
  JpegErr Err{};
  jpeg_progress_mgr Progress{};
  bool Created = false;
  ResultCode Guard = ResultOk;
  ByteSpan Data;
  TQBitmap* Bmp = nullptr;
  std::vector<uint8_t> Row;
};

// libjpeg ends a failed decode through error_exit; it comes back to RunJpeg's
// setjmp, jumping only over libjpeg's own frames.
[[noreturn]] void OnError(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegErr*>(info->err)->Jump, 1);
}
void OnMessage(j_common_ptr) {}
void OnEmit(j_common_ptr, int) {}

void OnProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > MaxScans) OnError(info);
}

int Mul255(int a, int b) { return (a * b + 127) / 255; }

void StoreRow(JpegJob& job, int y) {
  TQBitmap& bmp = *job.Bmp;
  const size_t h = size_t(bmp.Height);
  uint32_t* base = bmp.Pixels.data() + size_t(y);
  const uint8_t* p = job.Row.data();
  if (job.Info.out_color_space == JCS_CMYK) {
    // Adobe writes 255 for no ink; other writers store the ink itself.
    const bool inverted = job.Info.saw_Adobe_marker;
    for (int x = 0; x < bmp.Width; ++x, p += 4) {
      int c = p[0], m = p[1], ye = p[2], k = p[3];
      if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
      base[size_t(x) * h] = PackARGB(Mul255(c, k), Mul255(m, k), Mul255(ye, k), 255);
    }
  } else {
    for (int x = 0; x < bmp.Width; ++x, p += 4) base[size_t(x) * h] = PackARGB(p[2], p[1], p[0], 255);
  }
}

// Only trivially destructible locals here: libjpeg may longjmp into it.
bool RunJpeg(JpegJob* job) {
  if (setjmp(job->Err.Jump)) return false;
  j_decompress_ptr d = &job->Info;
  d->err = jpeg_std_error(&job->Err.Pub);
  job->Err.Pub.error_exit = OnError;
  job->Err.Pub.output_message = OnMessage;
  job->Err.Pub.emit_message = OnEmit;
  jpeg_create_decompress(d);
  job->Created = true;
  job->Progress.progress_monitor = OnProgress;
  d->progress = &job->Progress;
  jpeg_mem_src(d, job->Data.data(), static_cast<unsigned long>(job->Data.size()));
  if (jpeg_read_header(d, TRUE) != JPEG_HEADER_OK) return false;
  // Scans may reach a ratio without useful bound (arithmetic coding, runs
  // of empty blocks in a progressive scan), and a cut stream is shown with
  // its missing part gray: only the size is checked.
  job->Guard = CheckPictureSize(d->image_width, d->image_height);
  if (job->Guard != ResultOk) return false;
  d->out_color_space =
      (d->jpeg_color_space == JCS_CMYK || d->jpeg_color_space == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(d);
  if (d->output_components != 4) return false;
  job->Bmp->SetSize(int(d->output_width), int(d->output_height));
  job->Row.resize(size_t(d->output_width) * 4);
  while (d->output_scanline < d->output_height) {
    const int y = int(d->output_scanline);
    JSAMPROW row = job->Row.data();
    if (jpeg_read_scanlines(d, &row, 1) != 1) return false;
    StoreRow(*job, y);
  }
  return true;
}

}  // namespace

ResultCode DecodeJpeg(ByteSpan data, TQBitmap& bmp) {
  if (data.size() < 4) return ResultUnsupported;
  JpegJob job;
  job.Data = data;
  job.Bmp = &bmp;
  struct Release {
    JpegJob& J;
    ~Release() {
      if (J.Created) jpeg_destroy_decompress(&J.Info);
    }
  } release{job};
  if (RunJpeg(&job)) return ResultOk;
  return job.Guard != ResultOk ? job.Guard : ResultCode(ResultUnsupported);
}

}  // namespace lumeno
