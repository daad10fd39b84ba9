// Names of files as the format code sees them: the name without its folder
// and the extension that picks a reader or a writer.
#pragma once

#include <string>

namespace lumeno {

// The part of path after its last slash.
std::string BaseName(const std::string& path);

// The upper-cased text after the last dot of the file name; empty without one.
std::string UpperExtension(const std::string& path);

// ASCII upper case (extensions and format keys are ASCII).
std::string UpperAscii(std::string text);

}  // namespace lumeno
