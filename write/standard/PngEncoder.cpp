#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ImageBuffer.h"
#include "write/standard/StandardEncoders.h"

static_assert(std::endian::native == std::endian::little, "rows are handed over as B, G, R, A bytes");

namespace lumeno {

namespace {

struct PngJob {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const TDisplayBitmap* Picture = nullptr;
  PngOptions Options;
  ByteArr Bytes;
  std::vector<uint8_t> Row;  // packed indices of one row (indexed output)
  bool Opaque = true;
  // Indexed output: the colours in palette order, the index of each, and
  // the bits per index (1, 2, 4 or 8). Empty Palette: true colour.
  std::vector<uint32_t> Palette;
  std::unordered_map<uint32_t, uint8_t> IndexOf;
  int IndexBits = 8;
  png_color Colours[256];
  png_byte Alpha[256];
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

// The row filters libpng may choose from. Choosing among all five for
// every row costs about as much as the deflate itself at the middle levels:
// on photographs and on flat-colour art converted at level 6, Up alone took
// 30 to 45 % less time than all five for files 10 to 15 % larger, and Sub
// with Up sat in between. So the faster levels use Up, the highest levels
// (the viewer's 9, where size matters more than time) try every filter,
// and level 0, which stores without compressing, filters nothing.
int FiltersForLevel(int level) {
  if (level == 0) return PNG_FILTER_NONE;
  return level >= 7 ? PNG_ALL_FILTERS : PNG_FILTER_UP;
}

// The row y as indices, packed from the high bit down as PNG stores them.
void PackIndexedRow(PngJob* job, const uint32_t* src, int width) {
  std::fill(job->Row.begin(), job->Row.end(), uint8_t(0));
  const int bits = job->IndexBits;
  const int perByte = 8 / bits;
  uint32_t last = 0;
  uint8_t lastIndex = 0;
  bool haveLast = false;
  for (int x = 0; x < width; ++x) {
    if (!haveLast || src[x] != last) {
      last = src[x];
      lastIndex = job->IndexOf.find(last)->second;
      haveLast = true;
    }
    const int shift = 8 - bits * (x % perByte + 1);
    job->Row[size_t(x / perByte)] |= uint8_t(lastIndex << shift);
  }
}

// Only trivially destructible locals here: libpng may longjmp into it.
bool RunPng(PngJob* job) {
  if (setjmp(png_jmpbuf(job->Png))) return false;
  png_structp png = job->Png;
  const TDisplayBitmap& p = *job->Picture;
  const bool indexed = !job->Palette.empty();
  png_set_write_fn(png, job, WriteToMemory, Flush);
  png_set_compression_level(png, job->Options.Level);
  if (!indexed) png_set_filter(png, PNG_FILTER_TYPE_BASE, FiltersForLevel(job->Options.Level));
  if (indexed) {
    png_set_IHDR(png, job->Info, png_uint_32(p.Width), png_uint_32(p.Height), job->IndexBits,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int count = int(job->Palette.size());
    int alphaCount = 0;  // the tRNS chunk ends at the last entry that is not opaque
    for (int i = 0; i < count; ++i) {
      const uint32_t c = job->Palette[size_t(i)];
      job->Colours[i] = png_color{RedOf(c), GreenOf(c), BlueOf(c)};
      job->Alpha[i] = AlphaOf(c);
      if (AlphaOf(c) != 0xFF) alphaCount = i + 1;
    }
    png_set_PLTE(png, job->Info, job->Colours, count);
    if (alphaCount) png_set_tRNS(png, job->Info, job->Alpha, alphaCount, nullptr);
  } else {
    png_set_IHDR(png, job->Info, png_uint_32(p.Width), png_uint_32(p.Height), 8,
                 job->Opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, job->Info);
  if (indexed) {
    job->Row.resize((size_t(p.Width) * size_t(job->IndexBits) + 7) / 8);
    for (int y = 0; y < p.Height; ++y) {
      PackIndexedRow(job, p.Scanline(y), p.Width);
      png_write_row(png, job->Row.data());
    }
  } else {
    // The picture's rows go to libpng as they are: B, G, R, A bytes in
    // memory (little-endian ARGB), which libpng reorders (and for an opaque
    // picture strips of the alpha byte) in its own copy of each row.
    png_set_bgr(png);
    if (job->Opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < p.Height; ++y)
      png_write_row(png, reinterpret_cast<png_const_bytep>(p.Scanline(y)));
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<uint32_t> PictureColours(const TDisplayBitmap& picture, size_t limit) {
  std::vector<uint32_t> colours;
  std::unordered_set<uint32_t> seen;
  uint32_t last = 0;
  bool haveLast = false;
  for (uint32_t v : picture.Bits) {
    if (haveLast && v == last) continue;  // runs of one colour are the common case
    last = v;
    haveLast = true;
    if (seen.insert(v).second) {
      if (colours.size() == limit) return {};
      colours.push_back(v);
    }
  }
  return colours;
}

void SavePNG(const TDisplayBitmap& picture, TQFile& out) { SavePNG(picture, out, PngOptions{}); }

void SavePNG(const TDisplayBitmap& picture, TQFile& out, const PngOptions& options) {
  if (options.Level < 0 || options.Level > 9) throw StreamError("PNG compression level must be 0 to 9");
  TDisplayBitmap one(1, 1);
  const TDisplayBitmap& p = picture.Empty() ? one : picture;
  PngJob job;
  job.Picture = &p;
  job.Options = options;
  for (uint32_t v : p.Bits)
    if ((v >> 24) != 0xFF) {
      job.Opaque = false;
      break;
    }
  if (options.Indexed) {
    job.Palette = PictureColours(p, 256);
    for (size_t i = 0; i < job.Palette.size(); ++i) job.IndexOf.emplace(job.Palette[i], uint8_t(i));
    const size_t n = job.Palette.size();
    job.IndexBits = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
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
