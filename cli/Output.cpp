// What an output name means: the save key of its extension, the encoder
// behind the key, and "-" as standard output.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/Commands.h"
#include "core/FileNames.h"
#include "write/SaveImage.h"

namespace lumeno::cli {

std::string OutputKey(const std::string& ext) {
  const std::string key = UpperAscii(ext);
  // .ppm is what netpbm calls the colour anymap; the save table knows it as
  // PNM.
  return key == "PPM" ? "PNM" : key;
}

bool CanWriteKey(const std::string& key) { return CanSaveExtension(key); }

void EncodeForKey(const std::string& key, const TDisplayBitmap& picture, const EncodeOptions& options,
                  TQFile& out) {
  EncodeByExtension(key, picture, options, out);
}

ByteArr EncodeForKey(const std::string& key, const TDisplayBitmap& picture, const EncodeOptions& options) {
  return EncodeByExtension(key, picture, options);
}

}  // namespace lumeno::cli
