// The extensions the program can write, for the format list.
#pragma once

#include <string_view>
#include <vector>

namespace lumeno {

struct WritableFormat {
  std::string_view Extension;  // upper case, no dot
  std::string_view Description;
};

std::vector<WritableFormat> WritableFormats();

}  // namespace lumeno
