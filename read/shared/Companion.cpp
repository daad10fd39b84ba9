#include "read/shared/Companion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "read/ReadImage.h"

namespace lumeno {

namespace {

std::string WithExtension(const std::string& path, const std::string& extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasDot ? path.substr(0, dot) : path) + "." + extension;
}

bool IsReadableSizedFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Nothing of this kind is larger than a picture file may be; a huge file
  // of that name is not one, and is not copied into memory.
  return int64_t(st.st_size) <= MaxFileSize;
}

}  // namespace

std::optional<TQFile> OpenCompanion(const std::string& picturePath, const std::string& extension) {
  std::string upper = extension, lower = extension;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::vector<std::string> tried;
  for (const std::string& ext : {extension, upper, lower}) {
    if (std::find(tried.begin(), tried.end(), ext) != tried.end()) continue;
    tried.push_back(ext);
    const std::string candidate = WithExtension(picturePath, ext);
    if (!IsReadableSizedFile(candidate)) continue;
    try {
      return TQFile(candidate, "r");
    } catch (const StreamError&) {
      // Unreadable: as good as absent.
    }
  }
  return std::nullopt;
}

}  // namespace lumeno
