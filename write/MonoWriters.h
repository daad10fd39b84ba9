// The one-bit writers: screen dumps and paint-program files of 8-bit and
// 16-bit home computers, print-shop graphics, phone logos and the portable
// bitmap. All of them scale (or copy) the picture, dither it to black and
// white and pack it behind a short fixed header; they differ in size, header,
// trailer, byte order and the meaning of a set bit, which one table holds.
#pragma once

#include <string_view>
#include <vector>

#include "write/WriterContract.h"

namespace lumeno {

// Writes the format of key, one of MonoKeys(); another key is a programming
// error (std::logic_error).
void WriteMonoFormat(std::string_view key, const TDisplayBitmap& picture, TQBitmap& buffer,
                     TQFile& out);

// The writer of one key, with the writer contract.
template <WriterKey Key>
void WriteMono(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  WriteMonoFormat(Key.View(), picture, buffer, out);
}

// The keys of the family, in table order.
std::vector<std::string_view> MonoKeys();

}  // namespace lumeno
