// Writes the installed desktop files from the read table: the
// shared-mime-info package (lumeno.xml), the desktop entry (lumeno.desktop)
// and the thumbnailer entry (lumeno.thumbnailer) into the folder given.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/FileTypes.h"
#include "core/FileNames.h"
#include "plugin/PluginFormats.h"
#include "desktop/RegisteredExtensions.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  using namespace lumeno;
  const std::string folder = argv[1];
  std::vector<std::string> all, byDefault;
  for (std::string_view ext : RegisteredExtensions()) {
    all.emplace_back(ext);
    if (RegisteredByDefault(ext)) byDefault.emplace_back(ext);
  }
  // The extensions the program reads that the registration list does not
  // offer (ACBM, PDD, PAL, ...) have their types too: the image-format
  // plug-ins name one for every extension they read.
  for (const std::string& ext : PluginExtensions()) all.push_back(UpperAscii(ext));
  const std::vector<TFileType> types = FileTypesOf(all);
  // The thumbnailer previews what the program registers by default: the
  // common formats keep the thumbnailers the desktop already has.
  const std::vector<TFileType> previewed = FileTypesOf(byDefault);
  const bool ok =
      WriteText(folder + "/" + MimePackageName, MimePackageXml(types)) &&
      WriteText(folder + "/" + DesktopId, DesktopEntryText("lumeno", "lumeno", MimeTypesOf(types))) &&
      WriteText(folder + "/lumeno.thumbnailer", ThumbnailerText("lumeno-cli", MimeTypesOf(previewed)));
  return ok ? 0 : 1;
}
