// GEM Bit Image (IMG) and its XIMG form with a palette: the picture format of
// GEM on the Atari ST and the PC. A header of big-endian words (version,
// header length in words, planes, pattern length, pixel size in micrometres,
// width, height), then rows packed plane by plane with pattern runs, solid
// runs, bit strings and scan-line repeats.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// IMG: a GEM picture when its header says so. Other IMG files are not read.
ResultCode ReadGemImage(const std::string& path, TQFile& f, TQBitmap& bmp);

// A GEM header at the file's start (head: up to its first 4 KiB).
bool SniffGemImage(std::span<const uint8_t> head);

}  // namespace lumeno
