/*
 * Turns planar rows into one colour index per pixel and then into palette pixels. The two Decode
 * functions reuse one index buffer and call their row reader once per picture row. Only the stream
 * position carries over between rows, so the caller must seek to the first row beforehand.
 */
#include "read/atarist/Bitplanes.h"

#include <algorithm>
#include <vector>

namespace lumeno {

namespace {

// Eight planes at most, so that an index fits the uint8_t it is stored in.
int ClampPlanes(int planes) { return std::clamp(planes, 0, 8); }

// Reads n bytes from the stream; missing bytes are 0.
std::vector<uint8_t> ReadRowBytes(TQFile& f, size_t n) {
  std::vector<uint8_t> bytes(n, 0);
  const int64_t available = std::min<int64_t>(int64_t(n), f.Remaining());
  if (available > 0) f.ReadBlock(bytes.data(), int(available));
  return bytes;
}

}  // namespace

void ReadInterleavedRow(TQFile& f, int planes, int groups, int width, uint8_t* indices) {
  planes = ClampPlanes(planes);
  groups = std::max(groups, 0);
  width = std::max(width, 0);
  // The whole stored row is consumed even when width is smaller, which keeps the next call aligned
  // on its row.
  const std::vector<uint8_t> row = ReadRowBytes(f, size_t(groups) * size_t(planes) * 2);
  std::fill(indices, indices + width, uint8_t(0));
  // With width 20 and one group, pixels 16 to 19 have no data and keep index 0.
  const int covered = std::min(width, groups * 16);
  for (int x = 0; x < covered; ++x) {
    // With 4 planes, x = 18 gives group = 8 and bit = 13; plane 2's word is then bytes 12 and 13.
    const size_t group = size_t(x / 16) * size_t(planes) * 2;
    const int bit = 15 - x % 16;
    unsigned value = 0;
    for (int k = 0; k < planes; ++k) {
      const unsigned word = unsigned(row[group + 2 * k]) << 8 | row[group + 2 * k + 1];
      value |= ((word >> bit) & 1u) << k;
    }
    indices[x] = uint8_t(value);
  }
}

void ReadLinePlanarRow(TQFile& f, int planes, int planeBytes, int width, uint8_t* indices) {
  planes = ClampPlanes(planes);
  planeBytes = std::max(planeBytes, 0);
  width = std::max(width, 0);
  const std::vector<uint8_t> row = ReadRowBytes(f, size_t(planes) * size_t(planeBytes));
  std::fill(indices, indices + width, uint8_t(0));
  const int covered = std::min(width, planeBytes * 8);
  for (int x = 0; x < covered; ++x) {
    const int bit = 7 - x % 8;
    unsigned value = 0;
    // With planeBytes 40, x = 10 in plane 1 is bit 5 of byte 41.
    for (int k = 0; k < planes; ++k)
      value |= ((row[size_t(k) * size_t(planeBytes) + size_t(x / 8)] >> bit) & 1u) << k;
    indices[x] = uint8_t(value);
  }
}

void DecodeInterleaved(TQFile& f, TQBitmap& bmp, int width, int height, int planes,
                       std::span<const uint32_t> palette, int groups) {
  if (width <= 0 || height <= 0) return;
  if (groups < 0) groups = GroupsFor(width);
  std::vector<uint8_t> indices(size_t(width), 0);
  for (int y = 0; y < height; ++y) {
    ReadInterleavedRow(f, planes, groups, width, indices.data());
    for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, PaletteEntry(palette, indices[size_t(x)]));
  }
}

void DecodeLinePlanar(TQFile& f, TQBitmap& bmp, int width, int height, int planes,
                      std::span<const uint32_t> palette, int planeBytes) {
  if (width <= 0 || height <= 0) return;
  // Only a negative value selects the default; 0 stays 0, reads nothing and paints palette entry
  // 0.
  if (planeBytes < 0) planeBytes = PlaneBytesFor(width);
  std::vector<uint8_t> indices(size_t(width), 0);
  for (int y = 0; y < height; ++y) {
    ReadLinePlanarRow(f, planes, planeBytes, width, indices.data());
    for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, PaletteEntry(palette, indices[size_t(x)]));
  }
}

}  // namespace lumeno
