// Pictures of the Apple IIe and IIgs.
//
// The IIe's double high-resolution screen (two 8 KiB pages, auxiliary and
// main memory, 560 dots a line) is read as 140 x 192 pixels of 16 colours;
// its 560 x 192 monochrome reading is a second interpretation of the same
// bytes (ReadDoubleHiresMono), for a caller that offers the user another
// reading of a file.
//
// The IIgs's super high-resolution screen (200 rows of 160 bytes, a control
// byte a row choosing 320 or 640 mode, fill mode and one of 16 palettes of
// 16 colours) is the picture of every IIgs format here: the plain screen
// dump, the 3200-colour screens that give every row a palette of its own,
// the files packed with PackBytes, Paintworks pictures and Apple Preferred
// Format files. They are rows of one container table, each unpacked to a
// screen and drawn by one decoder.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

enum class AppleScreen : uint8_t {
  SuperHires,     // SHR: the 32768-byte screen
  Brooks,         // 3200: 200 rows, a reversed palette each (38400 bytes)
  Packed3201,     // 3201: "APP" in high ASCII, palettes, PackBytes pixels
  PackedScreen,   // PNT $C0/0001: the whole screen packed with PackBytes
  Paintworks,     // PNT $C0/0000: one palette, patterns, packed 320-mode rows
  Preferred,      // APF: blocks, MAIN holding the packed lines
};

template <AppleScreen S>
ResultCode ReadAppleScreen(const std::string& path, TQFile& f, TQBitmap& bmp);

ResultCode ReadDoubleHires(const std::string& path, TQFile& f, TQBitmap& bmp);      // DHR DHGR A2FC
ResultCode ReadDoubleHiresMono(const std::string& path, TQFile& f, TQBitmap& bmp);  // the 560 x 192 reading

// PIC files of 32768 (screen) or 38400 bytes (3200 colours) that no other PIC
// variant takes; 2 for any other size.
ResultCode ReadAppleGsPic(const std::string& path, TQFile& f, TQBitmap& bmp);
// PNT: the 8-bit indexed picture with its size header first, then the
// IIgs's Apple Preferred, packed screen and Paintworks files.
ResultCode ReadPntPicture(const std::string& path, TQFile& f, TQBitmap& bmp);

// The signatures that can be checked in the first bytes of a file: "APP"
// in high ASCII; blocks up to one named MAIN.
bool SniffPacked3201(std::span<const uint8_t> head);
bool SniffPreferred(std::span<const uint8_t> head);

// PackBytes (the IIgs's run-length packing): a flag byte f, n = (f & 63) + 1;
// f >> 6 is 0: n literal bytes, 1: one byte n times, 2: four bytes n times,
// 3: one byte 4 n times. Runs to the end of the input or until maxOutput
// bytes are out (the run that crosses it is cut). consumed, when given,
// receives the input bytes read.
ByteArr UnpackPackBytes(std::span<const uint8_t> in, size_t maxOutput, size_t* consumed = nullptr);

}  // namespace lumeno
