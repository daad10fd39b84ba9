// Writes the metadata of the image-format plug-in: the format keys Qt
// offers it, one for each extension of the read table that is read.
//   lumeno-plugin-keys OUT.json
#include <cstdio>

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
  std::fputs("{\n  \"Keys\": [", out);
  const char* separator = "\n    ";
  for (const std::string& ext : lumeno::PluginExtensions()) {
    // Extensions are letters, digits, '_' and '&': nothing to escape in JSON.
    std::fprintf(out, "%s\"%s\"", separator, ext.c_str());
    separator = ",\n    ";
  }
  std::fputs("\n  ]\n}\n", out);
  return std::fclose(out) == 0 ? 0 : 1;
}
