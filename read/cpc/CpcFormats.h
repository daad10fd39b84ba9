// Amstrad CPC pictures: dumps of the 16 KiB screen bank, with or without the
// 128-byte header that AMSDOS writes before a file, plain or packed in the
// "MJH" blocks of OCP Advanced Art Studio, and that program's windows (a
// rectangle of screen bytes with its size at the end). Neither kind stores
// the screen mode or the inks: those come from Art Studio's palette file
// beside the picture (same name, extension PAL); without one the picture is
// shown as the machine starts, in mode 1 with the firmware's default inks.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// A screen: 16384 bytes, or 16336 without the 48 bytes the display never
// reaches, or either behind an AMSDOS header, or "MJH" blocks that unpack to
// 16384 bytes (after a header or not).
ResultCode ReadCpcScreen(const std::string& path, TQFile& f, TQBitmap& bmp);  // SCR (CPC sizes)

// An Art Studio window, after an AMSDOS header or not: rows of whole bytes,
// then five bytes holding the width in mode-2 pixels (a word at 1) and the
// height (at 3); plain or "MJH"-packed. Up to 768 x 272 mode-2 pixels.
ResultCode ReadCpcWindow(const std::string& path, TQFile& f, TQBitmap& bmp);  // WIN

// True when the file's size or head makes it a CPC screen rather than some
// other machine's: the test ReadCpcScreen makes before it unpacks or
// decodes anything. For a dispatcher of an extension that several machines
// share.
bool IsCpcScreen(TQFile& f);

// Signatures, head = up to the first 4 KiB of the file (all of it when it is
// shorter). A screen: "MJH" packing at 0, or an AMSDOS header (the sum of its
// first 67 bytes at 67, the length at 24 repeated at 64) for 16384 or 16336
// bytes or for packed data. A window: "MJH" packing, any AMSDOS header, or a
// file within the head whose trailer gives its size.
bool SniffCpcScreen(std::span<const uint8_t> head);
bool SniffCpcWindow(std::span<const uint8_t> head);

}  // namespace lumeno
