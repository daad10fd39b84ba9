// What an output name means: the save key of its extension, the encoder
// behind the key, and "-" as standard output.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/Commands.h"
#include "core/FileNames.h"
#include "write/SaveImage.h"

namespace lumeno::cli {

namespace {

// The binary portable anymaps, colour (P6: red, green, blue per pixel) and
// gray (P5: (red + green + blue) div 3 per pixel), both with maxval 255 and
// the header's fields ended by CR, as the PNM and PGM writers of the save
// table lay them out. They stand in for those writers while the save table
// has none for the key, so that netpbm pipelines work either way.
ByteArr EncodeAnymap(const TDisplayBitmap& picture, bool gray) {
  if (picture.Empty()) throw SaveError("there is no picture to save");
  const std::string header = std::string(gray ? "P5" : "P6") + "\r" + std::to_string(picture.Width) +
                             " " + std::to_string(picture.Height) + "\r255\r";
  ByteArr bytes(header.begin(), header.end());
  bytes.reserve(header.size() + picture.Bits.size() * (gray ? 1 : 3));
  for (const uint32_t p : picture.Bits) {
    const uint8_t r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
    if (gray) {
      bytes.push_back(uint8_t((r + g + b) / 3));
    } else {
      bytes.push_back(r);
      bytes.push_back(g);
      bytes.push_back(b);
    }
  }
  return bytes;
}

bool IsAnymapKey(const std::string& key) { return key == "PNM" || key == "PGM"; }

}  // namespace

std::string OutputKey(const std::string& ext) {
  const std::string key = UpperAscii(ext);
  // .ppm is what netpbm calls the colour anymap; the save table knows it as
  // PNM.
  return key == "PPM" ? "PNM" : key;
}

bool CanWriteKey(const std::string& key) { return CanSaveExtension(key) || IsAnymapKey(key); }

ByteArr EncodeForKey(const std::string& key, const TDisplayBitmap& picture) {
  if (!CanSaveExtension(key) && IsAnymapKey(key)) return EncodeAnymap(picture, key == "PGM");
  return EncodeByExtension(key, picture);
}

bool WriteStandardOutput(const ByteArr& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace lumeno::cli
