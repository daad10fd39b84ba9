#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "read/standard/StandardFormats.h"

namespace lumeno {

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

}  // namespace

int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_size);
}

std::string UpperExtension(const std::string& path) {
  const std::string name = BaseName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : Upper(name.substr(dot + 1));
}

ResultCode ReadNotYetSupported(const std::string&, TQFile&, TQBitmap&) { return ResultUnsupported; }

ResultCode ReadImageStream(const std::string& path, const std::string& extension, TQFile& f,
                           std::unique_ptr<TQBitmap>& out) {
  out.reset();
  const std::string ext = extension.empty() ? UpperExtension(path) : Upper(extension);
  auto bmp = std::make_unique<TQBitmap>();

  const ReadRow* row = FindReadRow(ext);
  // A reader's or a standard decoder's "unsupported variant" or "too big"
  // says more than a later fall-back's failure, so the first one survives.
  ResultCode telling = ResultOk;
  auto note = [&](ResultCode c) {
    if (telling == ResultOk && (c == ResultSubformat || c == ResultTooLarge)) telling = c;
    return c;
  };
  ResultCode code = note(row ? row->Reader(path, f, *bmp) : ResultCode(ResultUnsupported));
  if (code != ResultOk) {
    *bmp = TQBitmap();
    code = note(StandardFormatFallback(path, f, *bmp));
  }
  if (code != ResultOk) {
    *bmp = TQBitmap();
    code = JpegFallback(path, f, *bmp);
  }
  if (code == ResultOk) {
    out = std::move(bmp);
    return ResultOk;
  }
  if (telling != ResultOk) return telling;
  if (code == ResultUnsupported) return code;
  return ResultCantOpen;
}

ResultCode ReadImageFile(const std::string& path, const std::string& extension,
                         std::unique_ptr<TQBitmap>& out) {
  out.reset();
  const int64_t size = FileSizeOf(path);
  if (size < 0) return ResultMissing;
  if (size < 1) return ResultEmpty;
  if (size > MaxFileSize) return ResultFileTooBig;
  struct stat st;
  // A directory exists but holds no picture.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ResultCantOpen;
  std::optional<TQFile> f;
  try {
    f.emplace(path, "r");
  } catch (const StreamError&) {
    return ResultCantOpen;
  }
  // The file may have grown between the size test and the copy.
  if (f->Size() > MaxFileSize) return ResultFileTooBig;
  if (f->Size() < 1) return ResultEmpty;
  return ReadImageStream(path, extension, *f, out);
}

std::string ResultMessage(ResultCode code, const std::string& path) {
  const std::string name = BaseName(path);
  switch (code) {
    case ResultUnsupported: return "Image \"" + name + "\" is in unsupported format";
    case ResultCantOpen: return "Image \"" + name + "\" can't be opened";
    case ResultSubformat: return "Image \"" + name + "\" is in unsupported subformat";
    case ResultTooLarge: return "Image \"" + name + "\" is too big. Max supported is 3000x3000";
    case ResultFileTooBig: return "Image \"" + name + "\" is too big";
    case ResultEmpty: return "File \"" + name + "\" is empty";
    case ResultMissing: return "File \"" + name + "\" does not exist";
    default: return "Failed to open \"" + name + "\"";
  }
}

}  // namespace lumeno
