// Fuzz target over the read dispatcher and every reader behind it.
//
// Input: an extension, a newline, then the file's bytes ("KOA\n" + data).
// An input that does not start that way picks a known extension by its first
// byte and gives the rest as the file. The bytes go through the same path as
// a file from disk, without touching the disk.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"

using namespace lumeno;

namespace {

std::vector<std::string> KnownExtensions() {
  std::vector<std::string> all;
  for (const ReadRow& row : ReadTable())
    ForEachExtension(row.Extensions, [&](std::string_view e) { all.emplace_back(e); });
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> extensions = KnownExtensions();
  if (size < 1) return 0;
  std::string ext;
  size_t skip = 0;
  for (size_t i = 0; i < size && i <= 8; ++i) {
    if (data[i] == '\n') {
      ext.assign(reinterpret_cast<const char*>(data), i);
      skip = i + 1;
      break;
    }
  }
  if (skip == 0) {
    ext = extensions[data[0] % extensions.size()];
    skip = 1;
  }
  if (size - skip < 1 || size - skip > size_t(MaxFileSize)) return 0;
  TQFile f = TQFile::FromBytes(data + skip, size - skip);
  std::unique_ptr<TQBitmap> bmp;
  // The path names a file that does not exist: companion files are not
  // found. Nothing may escape the dispatcher: an exception here aborts the
  // fuzzer, which is the finding.
  const ResultCode code = ReadImageStream("/nonexistent/fuzz." + ext, "", f, bmp);
  if (code == ResultOk && (!bmp || bmp->Width < 0 || bmp->Height < 0 ||
                           bmp->Pixels.size() != size_t(bmp->Width) * size_t(bmp->Height)))
    __builtin_trap();
  if (code != ResultOk && bmp) __builtin_trap();
  return 0;
}
