/*
 * Turns the colour data of MSX pictures into opaque 32-bit ARGB pixels by three routes: 2-byte
 * palette entries, fixed 8-bit colours and groups of four YJK bytes. Palette reading starts from a
 * caller's fallback table and overwrites what the file supplies, while a separate check judges
 * whether a stored block is plausible. Both seek for themselves and leave the stream position
 * moved. The colour conversions keep no state.
 */
#include "read/msx/MsxPalette.h"

#include <algorithm>

#include "core/ImageBuffer.h"

namespace lumeno {

const MsxPalette MsxDefaultPalette = {
    0xFF000000u, 0xFF000000u, 0xFF3EB849u, 0xFF74D07Du, 0xFF5955E0u, 0xFF8076F1u,
    0xFFB95E51u, 0xFF65DBEFu, 0xFFDB6559u, 0xFFFF897Du, 0xFFCCC35Eu, 0xFFDED087u,
    0xFF3AA241u, 0xFFB766B5u, 0xFFCCCCCCu, 0xFFFFFFFFu};

const MsxPalette MsxScreen2Palette = {
    0xFF000800u, 0xFF000400u, 0xFF3ABB43u, 0xFF70D377u, 0xFF5459D7u, 0xFF7B7BE8u,
    0xFFB3634Bu, 0xFF61DFE7u, 0xFFD46A53u, 0xFFF88E77u, 0xFFC7C759u, 0xFFD9D481u,
    0xFF36A53Bu, 0xFFB06BAEu, 0xFFC7D0C5u, 0xFFFAFFF8u};

namespace {

// Reads a 6-bit value as two's complement: 31 stays 31, 32 becomes -32 and 63 becomes -1.
int SignedSix(int v) { return v >= 32 ? v - 64 : v; }

// n / 4 rounded to nearest, ties to even.
int QuarterRoundedEven(int n) {
  // Division truncates towards zero, so negatives need their own branch to keep rest in 0..3: n =
  // -6 gives q = -2, rest 2, and the even q stays.
  int q = n >= 0 ? n / 4 : -((-n + 3) / 4);  // floor
  const int rest = n - 4 * q;                // 0..3
  if (rest > 2 || (rest == 2 && (q & 1) != 0)) ++q;
  return q;
}

// Clamping comes first because sums with J and K can leave 0..31; the brightest result is 248.
int FiveBitsTo8(int v) { return std::clamp(v, 0, 31) * 8; }

uint32_t YjkColor(int y, int j, int k) {
  // blue = 1.25 Y - J / 2 - K / 4
  return PackARGB(FiveBitsTo8(y + j), FiveBitsTo8(y + k), FiveBitsTo8(QuarterRoundedEven(5 * y - 2 * j - k)), 255);
}

}  // namespace

// The start-up register values, (red << 4 | blue, green): (0x00, 0), (0x00,
// 0), (0x11, 6), (0x33, 7), (0x17, 1), (0x27, 3), (0x51, 1), (0x27, 6), (0x71,
// 1), (0x73, 3), (0x61, 6), (0x64, 6), (0x11, 4), (0x65, 2), (0x55, 5), (0x77,
// 7), through MsxColor.
const MsxPalette MsxRegisterPalette = {
    0xFF000000u, 0xFF000000u, 0xFF24DB24u, 0xFF6DFF6Du, 0xFF2424FFu, 0xFF496DFFu,
    0xFFB62424u, 0xFF49DBFFu, 0xFFFF2424u, 0xFFFF6D6Du, 0xFFDBDB24u, 0xFFDBDB92u,
    0xFF249224u, 0xFFDB49B6u, 0xFFB6B6B6u, 0xFFFFFFFFu};

uint32_t MsxColor(uint8_t first, uint8_t second) {
  // The masks drop unused bits, so any two bytes give a colour: (0x27, 3) becomes 0xFF496DFF.
  return 0xFF000000u | (uint32_t(MsxChannel((first >> 4) & 7)) << 16) |
         (uint32_t(MsxChannel(second & 7)) << 8) | uint32_t(MsxChannel(first & 7));
}

MsxPalette ReadMsxPalette(TQFile& f, int64_t offset, const MsxPalette& fallback) {
  MsxPalette palette = fallback;
  f.Seek(offset);
  for (size_t i = 0; i < palette.size(); ++i) {
    // Tested before reading, so a half-present entry is not used: with 5 bytes left, only entries
    // 0 and 1 are replaced.
    if (offset + 2 * int64_t(i) + 2 > f.Size()) break;
    const uint8_t first = f.ReadByte();
    const uint8_t second = f.ReadByte();
    palette[i] = MsxColor(first, second);
  }
  return palette;
}

bool IsMsxPaletteBlock(TQFile& f, int64_t offset) {
  if (offset + 32 > f.Size()) return false;
  f.Seek(offset);
  const ByteArr block = f.ReadBytes(32);
  bool any = false;
  for (size_t i = 0; i < block.size(); i += 2) {
    if ((block[i] & 0x88) != 0 || (block[i + 1] & 0xF8) != 0) return false;
    any = any || block[i] != 0 || block[i + 1] != 0;
  }
  return any;
}

uint32_t MsxScreen8Color(uint8_t b) {
  static constexpr int BlueLevel[4] = {0, 2, 4, 7};
  return PackARGB(((b >> 2) & 7) * 36, (b >> 5) * 36, BlueLevel[b & 3] * 36, 255);
}

void MsxYjkGroup(const uint8_t b[4], const MsxPalette* palette, uint32_t out[4]) {
  // Both differences are needed before any pixel, and palette pixels contribute their low bits
  // too. Without a palette, bytes 0x80, 0, 0, 0 give the first pixel Y = 16, hence red 128, green
  // 128, blue 160.
  const int k = SignedSix((b[0] & 7) + 8 * (b[1] & 7));
  const int j = SignedSix((b[2] & 7) + 8 * (b[3] & 7));
  for (int i = 0; i < 4; ++i) {
    if (!palette)
      out[i] = YjkColor(b[i] >> 3, j, k);
    else if (b[i] & 8)
      out[i] = (*palette)[b[i] >> 4];
    else
      out[i] = YjkColor(2 * (b[i] >> 4), j, k);
  }
}

}  // namespace lumeno
