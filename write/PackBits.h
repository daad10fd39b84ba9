// PackBits (ByteRun1 in IFF files) packing of one row of bytes: a control
// byte n from 0 to 127 is followed by n + 1 bytes taken as they are, a
// control byte from -1 to -127 by one byte repeated 1 - n times. Runs never
// cross the end of the row, as the readers of these formats expect.
#pragma once

#include <cstdint>
#include <span>

#include "core/ByteStream.h"

namespace lumeno {

void PackBitsRow(std::span<const uint8_t> row, TQFile& out);

}  // namespace lumeno
