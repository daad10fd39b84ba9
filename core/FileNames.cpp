/*
 * Cuts names out of paths by text search alone, without touching the file system.
 */
#include "core/FileNames.h"

namespace lumeno {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

std::string UpperExtension(const std::string& path) {
  // The folder goes first so that its dots don't count: "a.b/c" gives an empty extension.
  const std::string name = BaseName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : UpperAscii(name.substr(dot + 1));
}

}  // namespace lumeno
