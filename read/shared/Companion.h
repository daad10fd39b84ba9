// The companion files that some formats keep beside the picture (an MSX
// palette or interlace page, a Dr. Halo palette, ...): found by the picture's
// name with another extension.
#pragma once

#include <optional>
#include <string>

#include "core/ByteStream.h"

namespace lumeno {

// The file that has the picture's name with its extension replaced by
// extension, opened read-only, when such a regular file exists. The name is
// tried with the extension as given, then upper-cased and lower-cased, since
// many of these files come from machines that did not tell case apart.
std::optional<TQFile> OpenCompanion(const std::string& picturePath, const std::string& extension);

}  // namespace lumeno
