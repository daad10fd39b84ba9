// BBC Micro screen dumps: the memory of the display in modes 0, 1, 2, 4 and
// 5, saved as it stands. Every mode stores 32 character rows of 8 lines;
// within a row the byte columns follow one another, 8 bytes each (one a
// line). The modes differ in the row's length and in how many pixels a byte
// holds.
#pragma once

#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

enum class BbcMode : uint8_t { Mode0, Mode1, Mode2, Mode4, Mode5, Count };

// Decodes the mode's screen; 2 for any size but the mode's.
ResultCode ReadBbcScreenMode(BbcMode mode, TQFile& f, TQBitmap& bmp);

template <BbcMode Mode>
ResultCode ReadBbcScreen(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadBbcScreenMode(Mode, f, bmp);
}

}  // namespace lumeno
