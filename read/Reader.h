// The reader contract that every format reader keeps, the tests a family
// gives its read-table rows (signature, sizes, variants), and the one
// failure path that runs a reader: whatever it throws becomes a result code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "core/ResultCode.h"

namespace lumeno {

// The reader contract: the file's path (for companion files and the standard
// decoders), the whole file as a stream positioned at 0, and a 1 x 1 buffer.
// On 0 the buffer is sized and filled; on any other code its content does not
// matter. A reader may leave the stream anywhere.
using ReaderFn = ResultCode (*)(const std::string& path, TQFile& f, TQBitmap& bmp);

// A format's signature test: true when the file's first bytes (head, up to
// SniffBytes of them, fewer for a shorter file) carry its magic word or a
// header that checks out. Written beside the format's reader, which uses it
// too.
using SniffFn = bool (*)(std::span<const uint8_t> head);
constexpr size_t SniffBytes = 4096;

// How a file's size fits a format known by its size alone: not at all, one
// of its exact sizes, or inside a range of sizes it accepts (Min to Max; for
// an exact size both are the size).
enum class SizeFit : uint8_t { No, Exact, Range };
struct SizeMatch {
  SizeFit Fit = SizeFit::No;
  int64_t Min = 0, Max = 0;
};
using SizeFitFn = SizeMatch (*)(int64_t fileSize);

// One of the layouts that share an extension (PIC, ART, ...): its name, the
// test by which the row's reader picks it, and its reader. The row's reader
// takes the first variant whose test holds; "Try another format" may show
// the file through any of them.
struct ReadVariant {
  std::string_view Name;
  bool (*Picks)(TQFile& f);
  ReaderFn Reader;
};
using VariantsFn = std::span<const ReadVariant> (*)();

// The reader of rows whose family is not built yet.
ResultCode ReadNotYetSupported(const std::string& path, TQFile& f, TQBitmap& bmp);

// The one failure path of reading: runs a reader (or a decoder with the
// reader contract) and turns whatever it throws into its result code. A
// stream error or a number that does not parse is a malformed file (2); a
// size beyond the memory guard, or memory that could not be had, is too large
// (4). Readers whose format allows short files catch the stream error of a
// cut run themselves and return the picture decoded so far.
ResultCode RunReader(ReaderFn reader, const std::string& path, TQFile& f, TQBitmap& bmp);
// The same for a decoder called with choices of its own (a reduced size, an
// offset into the file).
ResultCode RunDecoder(const std::function<ResultCode()>& decode);

}  // namespace lumeno
