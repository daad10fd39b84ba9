#include "pixbuf/PixbufTypes.h"

#include <algorithm>

#include "desktop/FileTypes.h"
#include "plugin/PluginFormats.h"
#include "desktop/RegisteredExtensions.h"
#include "read/ReadTable.h"

namespace lumeno {

bool ReadByOtherLoaders(std::string_view mimeType) {
  constexpr std::string_view theirs[] = {
      "image/png", "image/jpeg", "image/gif", "image/tiff", "image/bmp", "image/x-bmp",
      "image/x-MS-bmp", "image/x-icon", "image/vnd.microsoft.icon", "image/x-ico",
      "image/x-win-bitmap", "image/x-portable-anymap", "image/x-portable-bitmap",
      "image/x-portable-graymap", "image/x-portable-pixmap", "image/x-tga", "image/x-xbitmap",
      "image/x-xpixmap", "image/x-quicktime", "image/qtif", "image/x-icns",
      "application/x-navi-animation", "image/svg+xml", "image/webp", "image/avif", "image/heif",
      "image/jxl"};
  return std::find(std::begin(theirs), std::end(theirs), mimeType) != std::end(theirs);
}

namespace {

// Shared types that the MIME database gives to another format than the one
// the program reads under that extension: GIMP brush pipes (.gih, here
// Gigapaint Hires of the C64), RealPix (.rp, here Rainbow Painter), Panasonic
// camera raw (.raw, here headerless raw by size). Claiming them would send
// those files to readers that cannot open them.
bool NamesAnotherFormat(std::string_view mimeType) {
  constexpr std::string_view others[] = {"image/x-gimp-gih", "image/vnd.rn-realpix", "image/x-panasonic-rw"};
  return std::find(std::begin(others), std::end(others), mimeType) != std::end(others);
}

}  // namespace

const std::vector<TPixbufType>& PixbufTypes() {
  static const std::vector<TPixbufType> types = [] {
    std::vector<TPixbufType> list;
    for (std::string_view ext : RegisteredExtensions()) {
      if (!CanReadExtension(ext)) continue;
      const TFileType type = FileTypeOf(ext);
      if (type.MimeType.empty() || ReadByOtherLoaders(type.MimeType) || NamesAnotherFormat(type.MimeType))
        continue;
      auto same = std::find_if(list.begin(), list.end(),
                               [&](const TPixbufType& t) { return t.MimeType == type.MimeType; });
      if (same == list.end()) {
        std::string name = type.Extension;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        list.push_back({name, type.MimeType, {type.Extension}});
      } else if (std::find(same->Extensions.begin(), same->Extensions.end(), type.Extension) ==
                 same->Extensions.end()) {
        same->Extensions.push_back(type.Extension);
      }
    }
    return list;
  }();
  return types;
}

const TPixbufType* FindPixbufType(std::string_view name) {
  for (const TPixbufType& t : PixbufTypes())
    if (t.Name == name) return &t;
  return nullptr;
}

}  // namespace lumeno
