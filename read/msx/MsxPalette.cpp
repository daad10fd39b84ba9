#include "read/msx/MsxPalette.h"

namespace lumeno {

const MsxPalette MsxDefaultPalette = {
    0xFF000000u, 0xFF000000u, 0xFF3EB849u, 0xFF74D07Du, 0xFF5955E0u, 0xFF8076F1u,
    0xFFB95E51u, 0xFF65DBEFu, 0xFFDB6559u, 0xFFFF897Du, 0xFFCCC35Eu, 0xFFDED087u,
    0xFF3AA241u, 0xFFB766B5u, 0xFFCCCCCCu, 0xFFFFFFFFu};

const MsxPalette MsxScreen2Palette = {
    0xFF000800u, 0xFF000400u, 0xFF3ABB43u, 0xFF70D377u, 0xFF5459D7u, 0xFF7B7BE8u,
    0xFFB3634Bu, 0xFF61DFE7u, 0xFFD46A53u, 0xFFF88E77u, 0xFFC7C759u, 0xFFD9D481u,
    0xFF36A53Bu, 0xFFB06BAEu, 0xFFC7D0C5u, 0xFFFAFFF8u};

uint32_t MsxColor(uint8_t first, uint8_t second) {
  return 0xFF000000u | (uint32_t(MsxChannel((first >> 4) & 7)) << 16) |
         (uint32_t(MsxChannel(second & 7)) << 8) | uint32_t(MsxChannel(first & 7));
}

MsxPalette ReadMsxPalette(TQFile& f, int64_t offset, const MsxPalette& fallback) {
  MsxPalette palette = fallback;
  f.Seek(offset);
  for (size_t i = 0; i < palette.size(); ++i) {
    if (offset + 2 * int64_t(i) + 2 > f.Size()) break;
    const uint8_t first = f.ReadByte();
    const uint8_t second = f.ReadByte();
    palette[i] = MsxColor(first, second);
  }
  return palette;
}

}  // namespace lumeno
