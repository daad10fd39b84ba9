// What the image-format plug-in offers to Qt, in terms of the read table:
// the extensions it reads (a file is known by its signature through the
// table's own tests, FindRowBySignature). No Qt here, so the build step that
// writes the plug-in's key list uses the same answers as the plug-in itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumeno {

// Every extension CanReadExtension (read/ReadTable.h) accepts, lower case,
// each once, in the order of the read table.
std::vector<std::string> PluginExtensions();

}  // namespace lumeno
