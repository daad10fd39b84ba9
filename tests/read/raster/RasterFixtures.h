// Helpers of the raster reader tests: building fixtures at fixed offsets and
// reading them through the read dispatcher or a row's own reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "TestSupport.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"

namespace lumeno::test {

// Writes bytes at an offset, growing the fixture with zeros as needed.
inline void Put(Bytes& b, size_t at, const Bytes& v) {
  Pad(b, at + v.size());
  std::copy(v.begin(), v.end(), b.begin() + ptrdiff_t(at));
}
inline void PutText(Bytes& b, size_t at, std::string_view text) { Put(b, at, Bytes(text.begin(), text.end())); }
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

struct Decoded {
  ResultCode Code = ResultUnsupported;
  std::unique_ptr<TQBitmap> Bmp;
  uint32_t At(int x, int y) const { return Bmp->GetPixel(x, y); }
  int Width() const { return Bmp ? Bmp->Width : -1; }
  int Height() const { return Bmp ? Bmp->Height : -1; }
};

// Through the dispatcher, fall-backs included; no companion file exists.
inline Decoded ReadAs(const Bytes& bytes, const std::string& ext) {
  TQFile f = TQFile::FromBytes(bytes);
  Decoded d;
  d.Code = ReadImageStream("/nonexistent/x." + ext, ext, f, d.Bmp);
  return d;
}

// A file on disk through the dispatcher (companion files beside it count).
inline Decoded ReadPath(const std::string& path) {
  Decoded d;
  d.Code = ReadImageFile(path, "", d.Bmp);
  return d;
}

// What the row's own reader answers, before any fall-back.
inline ResultCode OwnReaderCode(const Bytes& bytes, const std::string& ext) {
  const ReadRow* row = FindReadRow(ext);
  if (!row || !row->HasOwnReader()) return 255;
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp;
  return RunReader(row->Reader, "/nonexistent/x." + ext, f, bmp);
}

constexpr uint32_t Opaque(int r, int g, int b) { return PackARGB(r, g, b, 255); }
constexpr uint32_t Red = Opaque(255, 0, 0), Green = Opaque(0, 255, 0), Blue = Opaque(0, 0, 255),
                   White = Opaque(255, 255, 255), Black = Opaque(0, 0, 0), Transparent = 0;

}  // namespace lumeno::test
