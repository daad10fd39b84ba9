// The result codes of reading a picture: what every reader, standard decoder
// and the read dispatcher return, and what the viewer and lumeno-cli turn
// into a message.
#pragma once

#include <cstdint>

namespace lumeno {

using ResultCode = uint8_t;

enum : ResultCode {
  ResultOk = 0,
  ResultUnsupported = 1,  // unsupported format
  ResultCantOpen = 2,     // cannot be opened, or malformed
  ResultSubformat = 3,    // unsupported variant of a known format
  ResultTooLarge = 4,     // larger than the reader (or the memory guard) accepts
  ResultFileTooBig = 20,  // file larger than the size cap
  ResultEmpty = 21,       // empty file
  ResultMissing = 22,     // no such file
};

}  // namespace lumeno
