// PNG through libpng: palette, gray, 16-bit, alpha and interlaced pictures are
// all expanded to 8-bit ARGB. An animated PNG shows its default image (the
// IDAT stream); the animation chunks are ancillary and skipped by libpng.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

struct PngJob {
  ByteSpan Data;
  size_t Pos = 0;
  TQBitmap* Bmp = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::vector<png_bytep> Rows;   // the picture's own rows, for an interlaced file
  bool Interlaced = false;
  bool Reading = false;           // the rows are being read
};

// What RunPng's setjmp returns when libpng gives up, or when the last row
// is complete and libpng goes on reading.
enum Jump { Failed = 1, RowsComplete = 2 };

// After the last row libpng inflates the rest of the compressed stream to
// check its end. That rest may be gigabytes of deflated zeros, a second of
// work per gigabyte: once every row is there, no more data is handed out.
bool AllRowsRead(png_structp png, const PngJob& job) {
  if (!job.Reading) return false;
  return job.Interlaced ? png_get_current_pass_number(png) >= 7
                        : png_get_current_row_number(png) >= uint32_t(job.Bmp->Height);
}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (AllRowsRead(png, *job)) png_longjmp(png, RowsComplete);
  if (count > job->Data.size() - job->Pos) png_error(png, "truncated");
  std::memcpy(out, job->Data.data() + job->Pos, count);
  job->Pos += count;
}

// libpng reports errors by longjmp back to RunPng's setjmp; nothing of C++
// with a destructor lives in the frames it jumps over.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, Failed); }
void OnWarning(png_structp, png_const_charp) {}

// libpng writes every row straight into the picture's row: asked for B, G,
// R, A bytes, it delivers on a little-endian machine the 32-bit value A R G B,
// the buffer's pixel. Nothing is converted or copied afterwards.
static_assert(std::endian::native == std::endian::little, "rows are stored as B, G, R, A bytes");

// Only trivially destructible locals here: libpng may longjmp into it.
bool RunPng(PngJob* job) {
  switch (setjmp(png_jmpbuf(job->Png))) {
    case 0: break;
    case RowsComplete: return true;
    default: return false;
  }
  png_structp png = job->Png;
  png_infop info = job->Info;
  png_set_read_fn(png, job, ReadFromMemory);
  png_set_user_limits(png, uint32_t(MaxPictureSide), uint32_t(MaxPictureSide));
  png_set_chunk_malloc_max(png, 16u << 20);
  png_read_info(png, info);

  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");

  job->Bmp->SetSize(int(width), int(height));
  job->Interlaced = passes > 1;
  if (job->Interlaced) {
    job->Rows.resize(height);
    for (uint32_t y = 0; y < height; ++y) job->Rows[y] = reinterpret_cast<png_bytep>(job->Bmp->Row(int(y)));
    job->Reading = true;
    png_read_image(png, job->Rows.data());
  } else {
    job->Reading = true;
    for (uint32_t y = 0; y < height; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(job->Bmp->Row(int(y))), nullptr);
  }
  return true;
}

uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

ResultCode DecodePng(ByteSpan data, TQBitmap& bmp) {
  // The signature, then IHDR with the size: refuse a huge picture before
  // libpng or anything else allocates for it.
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (data.size() < 33 || std::memcmp(data.data(), Signature, 8) != 0 ||
      std::memcmp(data.data() + 12, "IHDR", 4) != 0)
    return ResultUnsupported;
  const uint32_t width = BE32(data.data() + 16), height = BE32(data.data() + 20);
  if (const ResultCode code = CheckPictureSize(width, height)) return code;
  const int depth = data[24], colorType = data[25];
  const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  // Each row as stored: a filter byte and the packed samples. The rows are
  // deflated, which never gains more than 1032 to 1.
  const int64_t needBytes = (int64_t(width) * channels * depth + 7) / 8 * height + height;
  if (const ResultCode code = CheckPictureData(width, height, needBytes, int64_t(data.size()) - 33, 1032))
    return code;

  PngJob job;
  job.Data = data;
  job.Bmp = &bmp;
  job.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!job.Png) return ResultUnsupported;
  // Released on every way out, an exception from an allocation included.
  struct Release {
    PngJob& J;
    ~Release() { png_destroy_read_struct(&J.Png, J.Info ? &J.Info : nullptr, nullptr); }
  } release{job};
  job.Info = png_create_info_struct(job.Png);
  if (!job.Info) return ResultUnsupported;
  return RunPng(&job) ? ResultOk : ResultUnsupported;
}

}  // namespace lumeno
