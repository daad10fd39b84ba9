// Writes the metadata of the image-format plug-in: the format keys Qt
// offers it, one for each extension of the read table that is read, and
// beside them the MIME type of each key, the name the installed MIME package
// and the shared MIME database give to files of that extension. Qt pairs the
// two lists by position (QImageReader::supportedMimeTypes,
// imageFormatsForMimeType).
//   lumeno-plugin-keys OUT.json
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/FileTypes.h"
#include "plugin/PluginFormats.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumeno-plugin-keys OUT.json\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const std::vector<std::string> keys = lumeno::PluginExtensions();
  // Extensions are letters, digits, '_' and '&', MIME types letters, digits
  // and "/.+-_": nothing to escape in JSON.
  auto list = [&](const char* name, auto&& value) {
    std::fprintf(out, "  \"%s\": [", name);
    const char* separator = "\n    ";
    for (const std::string& ext : keys) {
      std::fprintf(out, "%s\"%s\"", separator, value(ext).c_str());
      separator = ",\n    ";
    }
    std::fputs("\n  ]", out);
  };
  std::fputs("{\n", out);
  list("Keys", [](const std::string& ext) { return ext; });
  std::fputs(",\n", out);
  list("MimeTypes", [](const std::string& ext) { return lumeno::FileTypeOf(ext).MimeType; });
  std::fputs("\n}\n", out);
  return std::fclose(out) == 0 ? 0 : 1;
}
