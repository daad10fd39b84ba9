// Screen-saver files: the player program followed by the picture it shows
// and the picture's length. The player finds the picture by the last four
// bytes of its own file.
//
//   player    the downloaded program, unchanged
//   picture   L bytes: a Windows bitmap, 14-byte file header and 40-byte
//             information header, the height stored negative, the rows from
//             the top down, 32 bits per pixel (blue, green, red, alpha), no
//             compression; L = 54 + 4 x width x height
//   trailer   L as an unsigned 32-bit little-endian number
#pragma once

#include <QByteArray>
#include <QString>

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"

namespace lumeno {

// The picture part: a top-down 32-bit Windows bitmap of the picture.
ByteArr TopDownBitmap(const TDisplayBitmap& picture);

// The whole screen-saver file for a player and a picture.
ByteArr ScreenSaverFile(const QByteArray& player, const TDisplayBitmap& picture);

// True when the player's SHA-256 digest is the expected one (hex, either
// case). An empty expectation matches nothing: a player is only used when
// its digest has been set.
bool PlayerDigestMatches(const QByteArray& player, const QString& expectedHex);

}  // namespace lumeno
