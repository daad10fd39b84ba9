// What every writer of the save table is, and what it may rely on. The
// writer families include this header only; the table (write/SaveTable.h)
// and the save dispatcher (write/SaveImage.h) sit above them.
//
// A writer reads the picture the viewer shows, may use a scratch buffer,
// and appends one complete file to a stream. The choices of the encode under
// way (colour fitting, dither, C64 palette, the PNG level and palette) are
// part of the contract: the dispatcher makes them current for the thread
// while the writer runs, and the writer reads them with CurrentWriteOptions().
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"
#include "core/SaveError.h"
#include "write/WriteOptions.h"

namespace lumeno {

// The writer contract: the picture the viewer shows (read-only), a 1 x 1
// scratch buffer the writer sizes and changes freely, and an empty stream to
// which the writer appends one complete file from offset 0 (it may go to its
// file as it is written). A picture the format cannot hold raises SaveError
// (or PictureTooLarge, or StreamError from a standard encoder, which the
// dispatcher turns into SaveError); otherwise the writer produces its bytes.
using WriterFn = void (*)(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);

// A key usable as a template argument, so that a family with a table of
// layouts can hand out one writer function per key: WriteMono<"PBM">.
template <size_t N>
struct WriterKey {
  char Text[N]{};
  constexpr WriterKey(const char (&s)[N]) { std::copy_n(s, N, Text); }
  constexpr std::string_view View() const { return {Text, N - 1}; }
};

}  // namespace lumeno
