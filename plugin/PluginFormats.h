// What the image-format plug-in offers to Qt, in terms of the read table:
// the extensions it reads and the signatures it knows a file by. No Qt here,
// so the build step that writes the plug-in's key list uses the same answers
// as the plug-in itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno {

// True when the read dispatcher decodes files of this extension (any case,
// without the dot): a row of the read table with a reader of the program's
// own or a standard decoder. Rows that read nothing yet are not offered.
bool PluginReads(std::string_view extension);

// Every extension PluginReads accepts, lower case, each once, in the order
// of the read table.
std::vector<std::string> PluginExtensions();

// The upper-case extension whose reader takes a file starting with these
// bytes, for the formats with a reliable signature: PNG, GIF, JPEG, TIFF,
// BMP, IFF (ILBM, PBM, ACBM), DDS, FITS and PAM. Empty when none matches.
// SignatureBytes bytes are enough to tell.
constexpr size_t SignatureBytes = 32;
std::string_view ExtensionBySignature(const uint8_t* bytes, size_t size);

}  // namespace lumeno
