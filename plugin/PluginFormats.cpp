#include "plugin/PluginFormats.h"

#include <algorithm>
#include <cstring>

#include "core/FileNames.h"
#include "read/ReadTable.h"

namespace lumeno {

bool PluginReads(std::string_view extension) {
  const std::string upper = UpperAscii(std::string(extension));
  if (upper.empty()) return false;
  const ReadRow* row = FindReadRow(upper);
  return (row && row->Reads()) || FindStandardDecoder(upper) != nullptr;
}

std::vector<std::string> PluginExtensions() {
  std::vector<std::string> list;
  for (const ReadRow& row : ReadTable())
    ForEachExtension(row.Extensions, [&](std::string_view ext) {
      if (!PluginReads(ext)) return;
      std::string lower(ext);
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
      if (std::find(list.begin(), list.end(), lower) == list.end()) list.push_back(lower);
    });
  return list;
}

namespace {

struct Signature {
  size_t Offset;
  std::string_view Bytes;
  std::string_view Extension;
};

using namespace std::string_view_literals;

// Magic numbers at fixed places. IFF is a container: only the FORM types the
// IFF reader decodes count. The single "BM" of a Windows bitmap is too weak
// alone and is checked with its header size below.
constexpr Signature Signatures[] = {
    {0, "\x89PNG\r\n\x1a\n"sv, "PNG"},
    {0, "GIF87a"sv, "GIF"},
    {0, "GIF89a"sv, "GIF"},
    {0, "\xFF\xD8\xFF"sv, "JPG"},
    {0, "II*\0"sv, "TIF"},
    {0, "MM\0*"sv, "TIF"},
    {0, "DDS \x7C\0\0\0"sv, "DDS"},
    {0, "SIMPLE  ="sv, "FITS"},
    {0, "P7\n"sv, "PAM"},
};

constexpr std::string_view IffTypes[] = {"ILBM", "PBM ", "ACBM"};

bool At(const uint8_t* bytes, size_t size, size_t offset, std::string_view what) {
  return size >= offset + what.size() && std::memcmp(bytes + offset, what.data(), what.size()) == 0;
}

}  // namespace

std::string_view ExtensionBySignature(const uint8_t* bytes, size_t size) {
  for (const Signature& s : Signatures)
    if (At(bytes, size, s.Offset, s.Bytes)) return s.Extension;
  if (At(bytes, size, 0, "FORM"))
    for (std::string_view type : IffTypes)
      if (At(bytes, size, 8, type)) return "IFF";
  // A Windows bitmap: "BM", then the info header's own size at offset 14,
  // one of the sizes its versions define.
  if (At(bytes, size, 0, "BM") && size >= 18) {
    const uint32_t info = uint32_t(bytes[14]) | uint32_t(bytes[15]) << 8 |
                          uint32_t(bytes[16]) << 16 | uint32_t(bytes[17]) << 24;
    for (uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
      if (info == known) return "BMP";
  }
  return {};
}

}  // namespace lumeno
