// Lists the gdk-pixbuf loader's modules, one name a line: the build copies
// the module for each as lumeno-<name>.so.
//   lumeno-pixbuf-modules OUT.txt
#include <cstdio>

#include "pixbuf/PixbufTypes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumeno-pixbuf-modules OUT.txt\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  for (const lumeno::TPixbufType& t : lumeno::PixbufTypes()) std::fprintf(out, "%s\n", t.Name.c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}
