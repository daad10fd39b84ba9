// The Commodore 64 writers: files of C64 paint programs in the two-colour
// hires mode (320 x 200) and the four-colour multicolour mode (160 x 200
// double-wide pixels). They all build the pieces of the machine's video
// memory (a TC64Picture) and store some of them, in a program's own order
// with filler between; one table holds the layouts. With fixed colours the
// pictures are gray renditions in one set of colours for the whole screen;
// with fitted colours (the write options) every format that stores a screen
// gets the colours that render the picture best under the machine's rules.
#pragma once

#include <string_view>
#include <vector>

#include "write/WriterContract.h"

namespace lumeno {

// The 8000 bitmap bytes of a multicolour picture: the picture at 160 x 200
// in four gray levels, lightest as bit pair 0 (background) and black as 3
// (colour RAM), cells in reading order.
void EncodeC64Multicolor(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);

// The 8000 bitmap bytes of a hires picture: the picture at 320 x 200 dithered
// to black and white; a set bit is a black pixel.
void EncodeC64Hires(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);

// Writes the format of key, one of C64Keys(); another key is a programming
// error (std::logic_error).
void WriteC64Format(std::string_view key, const TDisplayBitmap& picture, TQBitmap& buffer,
                    TQFile& out);

template <WriterKey Key>
void WriteC64(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out) {
  WriteC64Format(Key.View(), picture, buffer, out);
}

// The keys of the family, in table order.
std::vector<std::string_view> C64Keys();

}  // namespace lumeno
