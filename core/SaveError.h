// The one error of saving, shared by the writers and the file replacement.
#pragma once

#include <stdexcept>

namespace lumeno {

// Raised when a picture cannot be saved: a key no writer handles, an empty
// picture, a picture a format cannot hold, or a file that cannot be written.
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lumeno
