#include "write/Writable.h"

namespace lumeno {

// No encoder is built yet.
std::vector<WritableFormat> WritableFormats() { return {}; }

}  // namespace lumeno
