/*
 * Decodes 2-byte MSX palette entries into opaque ARGB colours and opens the files kept beside a
 * picture. ReadMsxPalette starts from the caller's fallback and replaces entries through MsxColor,
 * leaving the stream position changed. OpenMsxCompanion builds each candidate name, checks its
 * type and size, and only then opens it. The functions share no mutable state.
 */
#include "read/msx/MsxPalette.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "read/ReadImage.h"

namespace lumeno {

const MsxPalette MsxDefaultPalette = {
    0xFF000000u, 0xFF000000u, 0xFF3EB849u, 0xFF74D07Du, 0xFF5955E0u, 0xFF8076F1u,
    0xFFB95E51u, 0xFF65DBEFu, 0xFFDB6559u, 0xFFFF897Du, 0xFFCCC35Eu, 0xFFDED087u,
    0xFF3AA241u, 0xFFB766B5u, 0xFFCCCCCCu, 0xFFFFFFFFu};

const MsxPalette MsxScreen2Palette = {
    0xFF000800u, 0xFF000400u, 0xFF3ABB43u, 0xFF70D377u, 0xFF5459D7u, 0xFF7B7BE8u,
    0xFFB3634Bu, 0xFF61DFE7u, 0xFFD46A53u, 0xFFF88E77u, 0xFFC7C759u, 0xFFD9D481u,
    0xFF36A53Bu, 0xFFB06BAEu, 0xFFC7D0C5u, 0xFFFAFFF8u};

uint32_t MsxColor(uint8_t first, uint8_t second) {
  // Bytes 0x47 and 0x02 hold red 4, blue 7 and green 2, which widen to 146, 255 and 73:
  // 0xFF9249FF.
  return 0xFF000000u | (uint32_t(MsxChannel((first >> 4) & 7)) << 16) |
         (uint32_t(MsxChannel(second & 7)) << 8) | uint32_t(MsxChannel(first & 7));
}

MsxPalette ReadMsxPalette(TQFile& f, int64_t offset, const MsxPalette& fallback) {
  MsxPalette palette = fallback;
  f.Seek(offset);
  for (size_t i = 0; i < palette.size(); ++i) {
    // Both bytes must fit: with offset 100 and size 105, entries 0 and 1 are read and entry 2,
    // ending at 106, stops the loop.
    if (offset + 2 * int64_t(i) + 2 > f.Size()) break;
    const uint8_t first = f.ReadByte();
    const uint8_t second = f.ReadByte();
    palette[i] = MsxColor(first, second);
  }
  return palette;
}

namespace {

std::string WithExtension(const std::string& path, const std::string& extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/disk.1/pic" gains an extension instead
  // of being cut to "/disk".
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

std::optional<TQFile> OpenMsxCompanion(const std::string& picturePath, const std::string& extension) {
  std::string upper = extension, lower = extension;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::vector<std::string> tried;
  for (const std::string& ext : {extension, upper, lower}) {
    // "pl5" equals its lower-cased form, so that name is not tried twice.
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
