// PNG output. The file is written here chunk by chunk (signature, IHDR,
// PLTE and tRNS for a palette, IDAT, IEND); libdeflate does the deflating.
//
// Nearly all the time of a PNG save is deflate, and deflate is sequential by
// nature. The filtered rows of a picture of a megapixel or more are
// therefore cut into pieces of a fixed size that are deflated independently
// on several threads, the way parallel gzip tools do. libdeflate compresses
// a whole buffer at a time, about three times as fast as zlib at the same
// level, but it cannot be primed with the data before a piece and always
// marks its last block final. So each piece is its own raw deflate stream;
// a walk over its blocks (DeflateBlocks.h) finds the last one, whose final
// flag is cleared, and an empty stored block after it brings the piece to a
// byte boundary (the marker a zlib sync flush writes), so the next piece
// simply follows. The last piece keeps its final block. Put behind one
// zlib header and followed by the Adler-32 of the whole filtered data, the
// pieces are one ordinary zlib stream. The cuts depend only on the amount
// of data, never on the number of threads, so the same picture gives the
// same bytes on any machine.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Common.h"
#include "core/ImageBuffer.h"
#include "write/standard/DeflateBlocks.h"
#include "write/standard/StandardEncoders.h"

static_assert(std::endian::native == std::endian::little, "pixels are read as B, G, R, A bytes");

namespace lumeno {

namespace {

// Filtered bytes per independently deflated piece. Each cut costs the
// matches that would have reached back across it (a piece starts with an
// empty window), a flush marker and a fresh Huffman block. On a 4000 x 3000
// photograph at level 6 the cuts cost 0.32 % of the file at 256 KiB, 0.08 %
// at 1 MiB, 0.05 % at 2 MiB and 0.025 % at 4 MiB. libdeflate's own files
// are up to about 1 % larger than zlib's on photographs at that level, so
// the pieces are large enough to add next to nothing: 4 MiB, which still
// gives such a picture 9 pieces to share among the threads and a 3 Mpx one
// three.
constexpr size_t PieceBytes = 4 * 1024 * 1024;
// Most data bytes in one IDAT chunk; decoders take the chunks as one stream.
constexpr size_t IdatBytes = 256 * 1024;
// Below about a megapixel starting threads costs more than it gains.
constexpr int64_t ThreadedPixels = 1000 * 1000;

// The row filters that are tried. Choosing among all five for every row
// costs as much as a good part of the deflate at the middle levels: on
// photographs and on flat-colour art at level 6, Up alone took 30 to 45 %
// less time than all five for files 10 to 15 % larger. So the faster levels
// use Up, the highest levels (the viewer's 9, where size matters more than
// time) try every filter, and level 0, which stores without compressing,
// and palette pictures, whose indices are no quantities to take
// differences of, filter nothing.
enum class Filters { None, Up, All };

enum FilterType : uint8_t { FilterNone = 0, FilterSub = 1, FilterUp = 2, FilterAverage = 3, FilterPaeth = 4 };

enum class Kind { Rgb, Rgba, Indexed };

// How the picture's rows become PNG rows.
struct RowMaker {
  const TDisplayBitmap* Picture = nullptr;
  Kind Type = Kind::Rgb;
  Filters Choice = Filters::Up;
  const std::unordered_map<uint32_t, uint8_t>* IndexOf = nullptr;
  int IndexBits = 8;
  size_t RowBytes = 0;  // one row without its filter byte
  size_t Bpp = 1;       // bytes of a whole pixel, at least 1: how far Sub, Average and Paeth look left

  size_t Stride() const { return RowBytes + 1; }

  // Row y as PNG stores it before filtering: R, G, B (and A) bytes, or
  // indices packed from the high bit down.
  void Pack(int y, uint8_t* raw) const {
    const uint32_t* src = Picture->Scanline(y);
    const int width = Picture->Width;
    if (Type == Kind::Rgb) {
      for (int x = 0; x < width; ++x, raw += 3) {
        const uint32_t v = src[x];
        raw[0] = uint8_t(v >> 16), raw[1] = uint8_t(v >> 8), raw[2] = uint8_t(v);
      }
    } else if (Type == Kind::Rgba) {
      for (int x = 0; x < width; ++x, raw += 4) {
        const uint32_t v = src[x];
        raw[0] = uint8_t(v >> 16), raw[1] = uint8_t(v >> 8), raw[2] = uint8_t(v), raw[3] = uint8_t(v >> 24);
      }
    } else {
      std::memset(raw, 0, RowBytes);
      const int bits = IndexBits, perByte = 8 / bits;
      uint32_t last = 0;
      uint8_t lastIndex = 0;
      bool haveLast = false;
      for (int x = 0; x < width; ++x) {
        if (!haveLast || src[x] != last) {  // runs of one colour are the common case
          last = src[x];
          lastIndex = IndexOf->find(last)->second;
          haveLast = true;
        }
        raw[x / perByte] |= uint8_t(lastIndex << (8 - bits * (x % perByte + 1)));
      }
    }
  }
};

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// The filtered row in out[1 ..] under type, from the raw row cur and the
// raw row above it, prev (zeros above the first row).
void ApplyFilter(uint8_t type, const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out) {
  out[0] = type;
  uint8_t* d = out + 1;
  const size_t left = std::min(bpp, n);
  switch (type) {
    case FilterNone:
      std::memcpy(d, cur, n);
      break;
    case FilterSub:
      for (size_t i = 0; i < left; ++i) d[i] = cur[i];
      for (size_t i = left; i < n; ++i) d[i] = uint8_t(cur[i] - cur[i - bpp]);
      break;
    case FilterUp:
      for (size_t i = 0; i < n; ++i) d[i] = uint8_t(cur[i] - prev[i]);
      break;
    case FilterAverage:
      for (size_t i = 0; i < left; ++i) d[i] = uint8_t(cur[i] - (prev[i] >> 1));
      for (size_t i = left; i < n; ++i) d[i] = uint8_t(cur[i] - ((cur[i - bpp] + prev[i]) >> 1));
      break;
    default:
      for (size_t i = 0; i < left; ++i) d[i] = uint8_t(cur[i] - prev[i]);  // Paeth of (0, up, 0) is up
      for (size_t i = left; i < n; ++i) d[i] = uint8_t(cur[i] - Paeth(cur[i - bpp], prev[i], prev[i - bpp]));
      break;
  }
}

// How far the filtered bytes are from zero, taken as signed: the smaller,
// the more alike they are and the better deflate does with them. The usual
// heuristic for choosing a filter per row.
uint64_t Spread(const uint8_t* d, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += uint8_t(std::abs(int(int8_t(d[i]))));
  return sum;
}

// One thread's tools, kept from piece to piece.
struct Worker {
  libdeflate_compressor* Compressor = nullptr;
  std::vector<uint8_t> Prev, Cur, Filtered, Trial;
  // Room for libdeflate's worst case of a piece, left uninitialised: the
  // pages it never writes to (most of them, as pieces compress) are never
  // given memory.
  std::unique_ptr<uint8_t[]> Out;
  size_t OutSize = 0;
  std::vector<DeflateBlock> Blocks;
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    if (Compressor) libdeflate_free_compressor(Compressor);
  }
};

struct Piece {
  std::vector<uint8_t> Bytes;  // raw deflate
  uLong Adler = 1;             // of the piece's filtered bytes
  size_t Length = 0;
};

struct Encoding {
  RowMaker Rows;
  int Level = 6;
  size_t Total = 0;  // filtered bytes of the whole picture
};

// Filters rows first .. last (inclusive) into w.Filtered.
void FilterRows(const RowMaker& rows, Worker& w, int first, int last) {
  const size_t n = rows.RowBytes, stride = rows.Stride();
  w.Prev.assign(n, 0);
  w.Cur.resize(n);
  w.Filtered.resize(size_t(last - first + 1) * stride);
  if (rows.Choice == Filters::All) w.Trial.resize(4 * stride);
  if (first > 0 && rows.Choice != Filters::None) rows.Pack(first - 1, w.Prev.data());
  for (int y = first; y <= last; ++y) {
    rows.Pack(y, w.Cur.data());
    uint8_t* out = w.Filtered.data() + size_t(y - first) * stride;
    if (rows.Choice == Filters::None) {
      ApplyFilter(FilterNone, w.Cur.data(), w.Prev.data(), n, rows.Bpp, out);
    } else if (rows.Choice == Filters::Up) {
      ApplyFilter(FilterUp, w.Cur.data(), w.Prev.data(), n, rows.Bpp, out);
    } else {
      // Every filter, keeping the first of the least spread (None wins ties).
      uint64_t best = Spread(w.Cur.data(), n);
      uint8_t bestType = FilterNone;
      for (uint8_t type = FilterSub; type <= FilterPaeth; ++type) {
        uint8_t* trial = w.Trial.data() + size_t(type - 1) * stride;
        ApplyFilter(type, w.Cur.data(), w.Prev.data(), n, rows.Bpp, trial);
        const uint64_t spread = Spread(trial + 1, n);
        if (spread < best) best = spread, bestType = type;
      }
      if (bestType == FilterNone)
        ApplyFilter(FilterNone, w.Cur.data(), w.Prev.data(), n, rows.Bpp, out);
      else
        std::memcpy(out, w.Trial.data() + size_t(bestType - 1) * stride, stride);
    }
    std::swap(w.Prev, w.Cur);
  }
}

// libdeflate's level for a level on zlib's scale. Up to 7 its files are
// within 1 % of zlib's and mostly smaller; at 8 and 9 its searches fall
// behind zlib's on photographs (1.2 and 1.3 % larger files), so those take
// its next level: 9 is then its first near-optimal parse, smaller than
// zlib's 9 by some 5 %, and on photographs still faster.
int LibdeflateLevel(int level) { return level >= 8 ? level + 1 : level; }

// Ends the raw deflate stream in bytes so that another can follow it: the
// final flag of its last block is cleared, and an empty stored block (three
// header bits, zeros to the byte boundary, then length 0 and its
// complement) ends it on a byte boundary, as a zlib sync flush does.
void MakeJoinable(std::vector<uint8_t>& bytes, std::vector<DeflateBlock>& blocks) {
  if (!ScanDeflateBlocks(bytes.data(), bytes.size(), blocks) || blocks.empty() || !blocks.back().Final)
    throw StreamError("PNG encoding failed");
  const DeflateBlock& last = blocks.back();
  bytes[size_t(last.Start >> 3)] &= uint8_t(~(1u << (last.Start & 7)));
  const size_t at = size_t(last.End >> 3);
  const unsigned used = unsigned(last.End & 7);
  bytes.resize(size_t((last.End + 3 + 7) >> 3), 0);  // the stored block's header bits, padded
  if (used) bytes[at] &= uint8_t((1u << used) - 1);
  std::fill(bytes.begin() + std::ptrdiff_t(at + (used ? 1 : 0)), bytes.end(), uint8_t(0));
  const uint8_t empty[4] = {0x00, 0x00, 0xFF, 0xFF};
  bytes.insert(bytes.end(), empty, empty + 4);
}

// Filters and deflates piece i of count: filtered bytes
// [i x size, + size) of the whole picture. The rows are filtered here, so no
// thread waits for another and no copy of the whole filtered picture is
// ever kept.
void MakePiece(const Encoding& e, Worker& w, size_t i, size_t count, size_t size, Piece& piece) {
  const size_t stride = e.Rows.Stride();
  const size_t start = i * size, end = std::min(e.Total, start + size);
  const int first = int(start / stride), last = int((end - 1) / stride);
  FilterRows(e.Rows, w, first, last);
  const uint8_t* data = w.Filtered.data() + (start - size_t(first) * stride);
  const size_t length = end - start;

  if (!w.Compressor && !(w.Compressor = libdeflate_alloc_compressor(LibdeflateLevel(e.Level)))) throw std::bad_alloc();
  const size_t bound = libdeflate_deflate_compress_bound(w.Compressor, length);
  if (w.OutSize < bound) w.Out.reset(new uint8_t[w.OutSize = bound]);
  const size_t produced = libdeflate_deflate_compress(w.Compressor, data, length, w.Out.get(), w.OutSize);
  if (produced == 0) throw StreamError("PNG encoding failed");
  piece.Bytes.reserve(produced + 6);  // and the joining's end, at most 6 bytes
  piece.Bytes.assign(w.Out.get(), w.Out.get() + produced);
  if (i + 1 < count) MakeJoinable(piece.Bytes, w.Blocks);
  piece.Adler = libdeflate_adler32(1, data, length);  // vectorised, unlike zlib's
  piece.Length = length;
}

// Runs task(worker, i) once for every i below count on up to threads
// threads, the calling one (worker 0) among them. The first exception of any
// task stops the others from starting new ones and is raised here.
template <class Task>
void ForEachPiece(size_t count, int threads, Task&& task) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex lock;
  const auto run = [&](int worker) {
    try {
      for (size_t i; !failed.load() && (i = next.fetch_add(1)) < count;) task(worker, i);
    } catch (...) {
      std::lock_guard<std::mutex> held(lock);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(size_t(threads));
  for (int t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(run, t);
    } catch (...) {
      break;  // no more threads to be had: those started do the work
    }
  }
  run(0);
  for (std::thread& t : helpers) t.join();
  if (failure) std::rethrow_exception(failure);
}

void Be32(ByteArr& b, uint32_t v) {
  const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  b.insert(b.end(), bytes, bytes + 4);
}

// Appends a whole chunk: length, type, data, CRC-32 of type and data.
void PutChunk(ByteArr& file, const char* type, const uint8_t* data, size_t size) {
  Be32(file, uint32_t(size));
  const size_t from = file.size();
  file.insert(file.end(), type, type + 4);
  if (size) file.insert(file.end(), data, data + size);
  Be32(file, uint32_t(crc32(crc32(0, nullptr, 0), file.data() + from, uInt(file.size() - from))));
}

// Spreads the zlib stream over IDAT chunks of at most IdatBytes data bytes,
// written straight into the file.
class IdatWriter {
 public:
  explicit IdatWriter(ByteArr& file) : File(file) {}
  void Put(const uint8_t* data, size_t size) {
    while (size) {
      if (!Open) Begin();
      const size_t take = std::min(size, IdatBytes - Filled);
      File.insert(File.end(), data, data + take);
      data += take, size -= take, Filled += take;
      if (Filled == IdatBytes) End();
    }
  }
  void Close() {
    if (Open) End();
  }

 private:
  void Begin() {
    Start = File.size();
    Be32(File, 0);  // the length, known at the end
    const char type[4] = {'I', 'D', 'A', 'T'};
    File.insert(File.end(), type, type + 4);
    Filled = 0;
    Open = true;
  }
  void End() {
    const uint32_t n = uint32_t(Filled);
    const uint8_t length[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    std::copy(length, length + 4, File.begin() + std::ptrdiff_t(Start));
    Be32(File, uint32_t(crc32(crc32(0, nullptr, 0), File.data() + Start + 4, uInt(Filled + 4))));
    Open = false;
  }
  ByteArr& File;
  size_t Start = 0, Filled = 0;
  bool Open = false;
};

int ThreadsFor(const PngOptions& options, const TDisplayBitmap& p, size_t pieces) {
  if (int64_t(p.Width) * p.Height < ThreadedPixels) return 1;
  const int wanted = options.Threads > 0 ? options.Threads : UsableCores();
  return int(std::min<size_t>(size_t(wanted), pieces));
}

void Encode(const TDisplayBitmap& p, const PngOptions& options, TQFile& out) {
  bool opaque = true;
  for (uint32_t v : p.Bits)
    if ((v >> 24) != 0xFF) {
      opaque = false;
      break;
    }
  std::vector<uint32_t> palette;
  std::unordered_map<uint32_t, uint8_t> indexOf;
  if (options.Indexed) {
    palette = PictureColours(p, 256);
    for (size_t i = 0; i < palette.size(); ++i) indexOf.emplace(palette[i], uint8_t(i));
  }

  Encoding e;
  e.Level = options.Level;
  RowMaker& rows = e.Rows;
  rows.Picture = &p;
  rows.IndexOf = &indexOf;
  uint8_t depth = 8, colourType;
  if (!palette.empty()) {
    const size_t n = palette.size();
    rows.Type = Kind::Indexed;
    rows.IndexBits = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    depth = uint8_t(rows.IndexBits);
    colourType = 3;
    rows.RowBytes = (size_t(p.Width) * size_t(rows.IndexBits) + 7) / 8;
    rows.Bpp = 1;
    rows.Choice = Filters::None;
  } else {
    rows.Type = opaque ? Kind::Rgb : Kind::Rgba;
    colourType = opaque ? 2 : 6;
    rows.Bpp = opaque ? 3 : 4;
    rows.RowBytes = size_t(p.Width) * rows.Bpp;
    rows.Choice = options.Level == 0 ? Filters::None : options.Level >= 7 ? Filters::All : Filters::Up;
    // A picture of few colours (retro art, drawings) is mostly runs and
    // repeated patterns of whole pixels, which deflate finds more easily in
    // the plain bytes than in differences to the row above: at level 6 on
    // converted 16-colour screens the unfiltered rows came out about a
    // third smaller and deflated about a fifth faster. A photograph has
    // more than 256 colours within its first rows, so the count stops early.
    // With Indexed the colours were counted already: more than 256.
    if (rows.Choice == Filters::Up && !options.Indexed && !PictureColours(p, 256).empty())
      rows.Choice = Filters::None;
  }
  e.Total = rows.Stride() * size_t(p.Height);

  // A picture below the threaded size is one piece: the cuts would only
  // cost bytes. The choice follows the picture's size alone, never the
  // threads, so a picture gives the same bytes however it is converted.
  const bool whole = int64_t(p.Width) * p.Height < ThreadedPixels;
  const size_t size = whole ? e.Total : PieceBytes;
  const size_t count = (e.Total + size - 1) / size;
  const int threads = whole ? 1 : ThreadsFor(options, p, count);
  std::vector<Piece> pieces(count);
  std::vector<Worker> workers(static_cast<size_t>(threads));
  ForEachPiece(count, threads, [&](int w, size_t i) { MakePiece(e, workers[size_t(w)], i, count, size, pieces[i]); });

  size_t compressed = 6;
  for (const Piece& piece : pieces) compressed += piece.Bytes.size();
  ByteArr file;
  file.reserve(compressed + compressed / IdatBytes * 12 + 1024 + 8);
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.insert(file.end(), signature, signature + 8);
  ByteArr header;
  Be32(header, uint32_t(p.Width));
  Be32(header, uint32_t(p.Height));
  const uint8_t rest[5] = {depth, colourType, 0, 0, 0};  // deflate, adaptive filtering, not interlaced
  header.insert(header.end(), rest, rest + 5);
  PutChunk(file, "IHDR", header.data(), header.size());
  if (!palette.empty()) {
    ByteArr colours, alpha;
    size_t alphaCount = 0;  // tRNS ends at the last entry that is not opaque
    for (size_t i = 0; i < palette.size(); ++i) {
      const uint32_t c = palette[i];
      const uint8_t rgb[3] = {RedOf(c), GreenOf(c), BlueOf(c)};
      colours.insert(colours.end(), rgb, rgb + 3);
      alpha.push_back(AlphaOf(c));
      if (AlphaOf(c) != 0xFF) alphaCount = i + 1;
    }
    PutChunk(file, "PLTE", colours.data(), colours.size());
    if (alphaCount) PutChunk(file, "tRNS", alpha.data(), alphaCount);
  }

  // The zlib header: deflate with a 32 KiB window, no dictionary, and the
  // level class zlib itself would name; the check makes it a multiple of 31.
  const int levelClass = e.Level < 2 ? 0 : e.Level < 6 ? 1 : e.Level == 6 ? 2 : 3;
  unsigned zhead = (0x78u << 8) | unsigned(levelClass << 6);
  zhead += 31 - zhead % 31;
  const uint8_t zlibHeader[2] = {uint8_t(zhead >> 8), uint8_t(zhead)};
  IdatWriter idat(file);
  idat.Put(zlibHeader, 2);
  uLong adler = adler32(0, nullptr, 0);
  for (Piece& piece : pieces) {
    idat.Put(piece.Bytes.data(), piece.Bytes.size());
    adler = adler32_combine(adler, piece.Adler, z_off_t(piece.Length));
    ByteArr().swap(piece.Bytes);
  }
  const uint8_t check[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
  idat.Put(check, 4);
  idat.Close();
  PutChunk(file, "IEND", nullptr, 0);
  out.WriteBlock(file);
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
  if (options.Threads < 0) throw StreamError("PNG thread count must not be negative");
  TDisplayBitmap one(1, 1);
  const TDisplayBitmap& p = picture.Empty() ? one : picture;
  try {
    Encode(p, options, out);
  } catch (const std::bad_alloc&) {
    throw StreamError("PNG encoding failed: out of memory");
  }
}

}  // namespace lumeno
