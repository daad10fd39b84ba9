// JPEG through libjpeg(-turbo): baseline and progressive, gray, YCbCr, RGB
// and CMYK/YCCK (Adobe files store CMYK inverted).
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

// A progressive file (or a sequential one of several scans) may hold any
// number of scans, and libjpeg visits every block of the components a scan
// names, however little data the scan holds: a few bytes of scan header cost
// a pass over the whole picture. Real encoders visit each block five to ten
// times in all. The work is counted in block visits, a scan's header costing
// as much as ScanHeaderVisits blocks for each component it names; a file
// whose scans go beyond VisitsPerBlock visits of every block of the picture
// is refused as malformed or hostile. However many scans a small picture has,
// MinVisitBudget visits are allowed: they take no time to speak of.
constexpr int64_t VisitsPerBlock = 16;
constexpr int64_t ScanHeaderVisits = 64;
constexpr int64_t MinVisitBudget = int64_t(1) << 22;

thread_local JpegWork workOnThisThread;

// The progress manager first, so that libjpeg's pointer to it is also a
// pointer to the count beside it.
struct JpegProgress {
  jpeg_progress_mgr Pub{};
  int64_t Budget = 0;
  int64_t Spent = 0;
  int Scan = 0;  // the scan whose visits are counted already
};

// The error manager first, so that libjpeg's pointer to it is also a pointer
// to the jump buffer beside it.
struct JpegErr {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
};

struct JpegJob {
  jpeg_decompress_struct Info{};
  JpegErr Err{};
  JpegProgress Progress;
  bool Created = false;
  ResultCode Guard = ResultOk;
  ByteSpan Data;
  TQBitmap* Bmp = nullptr;
  const ThumbnailBox* Box = nullptr;  // set when decoding for a thumbnail
};

// libjpeg ends a failed decode through error_exit; it comes back to RunJpeg's
// setjmp, jumping only over libjpeg's own frames.
[[noreturn]] void OnError(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegErr*>(info->err)->Jump, 1);
}
void OnMessage(j_common_ptr) {}
void OnEmit(j_common_ptr, int) {}

// Called before each scan's data is decoded (and as rows are decoded): a new
// scan is counted, and one beyond the budget ends the decode.
void OnProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  auto* progress = reinterpret_cast<JpegProgress*>(d->progress);
  if (d->input_scan_number == progress->Scan) return;
  progress->Scan = d->input_scan_number;
  ++workOnThisThread.Scans;
  for (int i = 0; i < d->comps_in_scan; ++i) {
    const jpeg_component_info* c = d->cur_comp_info[i];
    progress->Spent += int64_t(c->width_in_blocks) * int64_t(c->height_in_blocks) + ScanHeaderVisits;
  }
  if (progress->Spent > progress->Budget) OnError(info);
}

// The visits the scans of the picture may cost in all.
int64_t VisitBudget(j_decompress_ptr d) {
  int64_t blocks = 0;
  for (int i = 0; i < d->num_components; ++i)
    blocks += int64_t(d->comp_info[i].width_in_blocks) * int64_t(d->comp_info[i].height_in_blocks);
  return std::max(MinVisitBudget, VisitsPerBlock * blocks);
}

int Mul255(int a, int b) { return (a * b + 127) / 255; }

// libjpeg writes straight into the picture's rows. Asked for B, G, R, A bytes
// it gives, on a little-endian machine, the buffer's 32-bit A R G B pixel;
// CMYK rows are turned into ARGB in place, four bytes into four.
static_assert(std::endian::native == std::endian::little, "rows are stored as B, G, R, A bytes");

void CmykToArgb(uint32_t* row, int width, bool inverted) {
  // Adobe writes 255 for no ink; other writers store the ink itself.
  for (int x = 0; x < width; ++x) {
    const uint32_t v = row[x];
    int c = int(v & 0xFF), m = int((v >> 8) & 0xFF), ye = int((v >> 16) & 0xFF), k = int(v >> 24);
    if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
    row[x] = PackARGB(Mul255(c, k), Mul255(m, k), Mul255(ye, k), 255);
  }
}

// The DCT scalings libjpeg offers for a thumbnail, smallest first: the
// picture comes out at 1/8, 1/4 or 1/2 of its size (rounded up) at a
// fraction of the work and memory of the whole.
// The reduced picture is at least as large as the thumbnail on both sides,
// and gives a thumbnail of the same size as the whole picture would.
void ChooseScale(JpegJob& job) {
  if (!job.Box) return;
  j_decompress_ptr d = &job.Info;
  const ThumbnailBox& box = *job.Box;
  const auto [tw, th] = box.SizeFor(int(d->image_width), int(d->image_height));
  for (const unsigned denom : {8u, 4u, 2u}) {
    const int w = int((d->image_width + denom - 1) / denom);
    const int h = int((d->image_height + denom - 1) / denom);
    if (w < tw || h < th || box.SizeFor(w, h) != std::pair(tw, th)) continue;
    d->scale_num = 1;
    d->scale_denom = denom;
    return;
  }
}

// A stream of several scans (progressive) is decoded through coefficients
// of the whole picture, two bytes for each of 64 per block of every
// component, whatever size it comes out at. For a reduced picture the guard
// does not see them: they may take up to twice the memory of the guard's
// largest picture.
bool CoefficientsFit(j_decompress_ptr d) {
  if (!jpeg_has_multiple_scans(d)) return true;
  int maxH = 1, maxV = 1;
  for (int c = 0; c < d->num_components; ++c) {
    maxH = std::max(maxH, d->comp_info[c].h_samp_factor);
    maxV = std::max(maxV, d->comp_info[c].v_samp_factor);
  }
  int64_t bytes = 0;
  for (int c = 0; c < d->num_components; ++c) {
    const int64_t across = (int64_t(d->image_width) * d->comp_info[c].h_samp_factor + 8 * maxH - 1) / (8 * maxH);
    const int64_t down = (int64_t(d->image_height) * d->comp_info[c].v_samp_factor + 8 * maxV - 1) / (8 * maxV);
    bytes += (across + maxH) * (down + maxV) * 64 * 2;
  }
  return bytes <= 2 * 4 * PixelLimit();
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
  jpeg_mem_src(d, job->Data.data(), static_cast<unsigned long>(job->Data.size()));
  if (jpeg_read_header(d, TRUE) != JPEG_HEADER_OK) return false;
  // The frame header gives the blocks of each component; the scans are
  // counted from here on (the first one's header has been read).
  job->Progress.Pub.progress_monitor = OnProgress;
  job->Progress.Budget = VisitBudget(d);
  d->progress = &job->Progress.Pub;
  // Scans may reach a ratio without useful bound (arithmetic coding, runs
  // of empty blocks in a progressive scan), and a cut stream is shown with
  // its missing part gray: only the size is checked.
  d->out_color_space =
      (d->jpeg_color_space == JCS_CMYK || d->jpeg_color_space == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGRA;
  ChooseScale(*job);
  // The guard applies to the picture as it is decoded: for a thumbnail, the
  // reduced size.
  jpeg_calc_output_dimensions(d);
  job->Guard = CheckPictureSize(d->output_width, d->output_height);
  if (job->Guard == ResultOk && job->Box && !CoefficientsFit(d)) {
    NoteGuardRefusal();
    job->Guard = ResultTooLarge;
  }
  if (job->Guard != ResultOk) return false;
  jpeg_start_decompress(d);
  if (d->output_components != 4) return false;
  job->Bmp->SetSize(int(d->output_width), int(d->output_height));
  const bool cmyk = d->out_color_space == JCS_CMYK;
  while (d->output_scanline < d->output_height) {
    const int y = int(d->output_scanline);
    JSAMPROW rows[4];
    const int count = std::min<int>(4, int(d->output_height) - y);
    for (int k = 0; k < count; ++k) rows[k] = reinterpret_cast<JSAMPROW>(job->Bmp->Row(y + k));
    const int got = int(jpeg_read_scanlines(d, rows, JDIMENSION(count)));
    if (got < 1) return false;
    if (cmyk)
      for (int k = 0; k < got; ++k) CmykToArgb(job->Bmp->Row(y + k), job->Bmp->Width, d->saw_Adobe_marker);
  }
  return true;
}

}  // namespace

namespace {

ResultCode Decode(ByteSpan data, TQBitmap& bmp, const ThumbnailBox* box) {
  if (data.size() < 4) return ResultUnsupported;
  ++workOnThisThread.Decodes;
  JpegJob job;
  job.Data = data;
  job.Bmp = &bmp;
  job.Box = box;
  struct Release {
    JpegJob& J;
    ~Release() {
      if (J.Created) jpeg_destroy_decompress(&J.Info);
    }
  } release{job};
  if (RunJpeg(&job)) return ResultOk;
  return job.Guard != ResultOk ? job.Guard : ResultCode(ResultUnsupported);
}

}  // namespace

JpegWork JpegWorkOnThisThread() { return workOnThisThread; }

ResultCode DecodeJpeg(ByteSpan data, TQBitmap& bmp) { return Decode(data, bmp, nullptr); }

ResultCode DecodeJpegForThumbnail(ByteSpan data, TQBitmap& bmp, const ThumbnailBox& box) {
  return Decode(data, bmp, &box);
}

}  // namespace lumeno
