// The gray and colour raster writers: plain samples (8-bit gray, 4-bit gray,
// 16-bit or 24/32-bit colour) behind a short header of bytes or text, never
// compressed. They differ in size, preparation, header and the layout of the
// samples, which one table holds; Photoshop's image resource, the PCX header
// and the row numbers of DKB files are small pieces beside it.
#pragma once

#include <string_view>
#include <vector>

#include "write/WriterContract.h"

namespace lumeno {

// Writes the format of key, one of RasterKeys(); another key is a programming
// error (std::logic_error). Raises SaveError for a picture the format's
// header cannot describe.
void WriteRasterFormat(std::string_view key, const TDisplayBitmap& picture, TQBitmap& buffer,
                       TQFile& out);

// The writer of one key, with the writer contract.
template <WriterKey Key>
void WriteRaster(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  WriteRasterFormat(Key.View(), picture, buffer, out);
}

// The keys of the family, in table order.
std::vector<std::string_view> RasterKeys();

}  // namespace lumeno
