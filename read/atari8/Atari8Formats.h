// Readers of Atari 8-bit picture files. Most are plain dumps of screen memory
// in one of the machine's graphics modes (one, two or four bits a pixel),
// sometimes with the colour registers appended; they differ only in numbers
// and are rows of one table walked by one decoder. The formats with a twist
// of their own sit beside the table: the multi-mode AGP (its first byte picks
// a row), the window with its size in a header, the player and missile
// shapes, and the two character-mode pictures.
#pragma once

#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// Atari palette entry n (0..255) as a TQBitmap pixel with alpha 255.
uint32_t AtariColor(int n);

// The screen dumps, one per table row.
enum class Atari8Screen : uint8_t {
  GR8,    // 320 x 192, 1 bit
  DRG,    // 320 x 160, 1 bit
  MBG,    // 512 x 256, 1 bit
  GR9,    // 80 sixteen-level gray pixels a row, four wide
  BKG,    // 160 x 96, 2 bits, fixed colours
  FNT,    // a font of 128 characters
  GR7,    // 2 bits, registers at the end, height from the size
  MIC,    // 2 bits doubled, registers by the size
  MGP,    // 2 bits, registers in a header, one register ramps down the rows
  G10,    // 9 registers, 4 bits, halves of a row interleaved
  INP,    // two 2-bit frames blended
  LUM,    // sixteen-level gray, doubled, with a leading byte
  CPR,    // packed 1-bit screen
  AGP8,   // AGP mode 8: 1 bit
  AGP9,   // AGP mode 9: sixteen palette grays, four wide
  AGP10,  // AGP mode 10: as G10, registers in front
  AGP15,  // AGP mode 15: four grays, doubled
  SHC,    // two bit planes, four grays
  SHP,    // 2 bits with colour registers
  Count
};

ResultCode ReadAtari8ScreenFormat(Atari8Screen screen, TQFile& f, TQBitmap& bmp);

template <Atari8Screen Screen>
ResultCode ReadAtari8Screen(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadAtari8ScreenFormat(Screen, f, bmp);
}

// AGP: byte 0 names the graphics mode (8, 9, 10 or 15).
ResultCode ReadAtari8Agp(const std::string& path, TQFile& f, TQBitmap& bmp);
// WND: a window of up to 258 x 255 pixels, its size in the first two bytes.
ResultCode ReadAtari8Window(const std::string& path, TQFile& f, TQBitmap& bmp);

// Player and missile shapes: 240 rows of narrow objects, each in the colour
// of its register, drawn over palette entry 0.
enum class Atari8Shape : uint8_t {
  Players4,   // 4PL: four players, 8 pixels wide
  Missiles4,  // 4MI: four missiles, 2 pixels wide
  Missile,    // MIS: one missile, four rows to a byte
  Player,     // PLA: one player
  Count
};

ResultCode ReadAtari8ShapeFormat(Atari8Shape shape, TQFile& f, TQBitmap& bmp);

template <Atari8Shape Shape>
ResultCode ReadAtari8Shape(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadAtari8ShapeFormat(Shape, f, bmp);
}

// ALL: a 40 x 24 character screen with its own fonts, one font per
// character row.
ResultCode ReadAtari8CharacterScreen(const std::string& path, TQFile& f, TQBitmap& bmp);
// MCH: 40 x 30 character cells with a colour table per pixel row.
ResultCode ReadAtari8CharacterRows(const std::string& path, TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
