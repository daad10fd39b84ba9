#include "read/atarist/Bitplanes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/Common.h"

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

// The colours of every number a row can hold; numbers the palette does not
// hold show opaque black.
std::array<uint32_t, 256> AllColours(std::span<const uint32_t> palette) {
  std::array<uint32_t, 256> colours;
  for (unsigned i = 0; i < 256; ++i) colours[i] = PaletteEntry(palette, i);
  return colours;
}

// The first width pixels of row y from their colour numbers; what lies
// outside the picture is dropped.
void StoreIndexedRow(TQBitmap& bmp, int y, int width, const std::array<uint32_t, 256>& colours,
                     const uint8_t* indices) {
  if (unsigned(y) >= unsigned(bmp.Height)) return;
  uint32_t* out = bmp.Row(y);
  const int n = std::min(width, bmp.Width);
  for (int x = 0; x < n; ++x) out[x] = colours[indices[x]];
}

}  // namespace

void ReadInterleavedRow(TQFile& f, int planes, int groups, int width, uint8_t* indices) {
  planes = ClampPlanes(planes);
  groups = std::max(groups, 0);
  width = std::max(width, 0);
  const std::vector<uint8_t> row = ReadRowBytes(f, size_t(groups) * size_t(planes) * 2);
  std::fill(indices, indices + width, uint8_t(0));
  const int covered = std::min(width, groups * 16);
  // A group is one big-endian word per plane for 16 pixels: the high byte
  // of each word holds pixels 0-7, the low byte pixels 8-15.
  for (int x0 = 0; x0 < covered; x0 += 16) {
    const uint8_t* group = row.data() + size_t(x0 / 16) * size_t(planes) * 2;
    const uint64_t left = EightPlanePixels(group, 2, planes), right = EightPlanePixels(group + 1, 2, planes);
    uint8_t sixteen[16];
    std::memcpy(sixteen, &left, 8);
    std::memcpy(sixteen + 8, &right, 8);
    std::memcpy(indices + x0, sixteen, size_t(std::min(16, covered - x0)));
  }
}

void ReadLinePlanarRow(TQFile& f, int planes, int planeBytes, int width, uint8_t* indices) {
  planes = ClampPlanes(planes);
  planeBytes = std::max(planeBytes, 0);
  width = std::max(width, 0);
  const std::vector<uint8_t> row = ReadRowBytes(f, size_t(planes) * size_t(planeBytes));
  std::fill(indices, indices + width, uint8_t(0));
  const int covered = std::min(width, planeBytes * 8);
  // Plane k's byte at column x0 / 8 holds bit k of pixels x0 to x0 + 7.
  for (int x0 = 0; x0 < covered; x0 += 8) {
    const uint64_t eight = EightPlanePixels(row.data() + x0 / 8, size_t(planeBytes), planes);
    uint8_t bytes[8];
    std::memcpy(bytes, &eight, 8);
    std::memcpy(indices + x0, bytes, size_t(std::min(8, covered - x0)));
  }
}

void DecodeInterleaved(TQFile& f, TQBitmap& bmp, int width, int height, int planes,
                       std::span<const uint32_t> palette, int groups) {
  if (width <= 0 || height <= 0) return;
  if (groups < 0) groups = GroupsFor(width);
  std::vector<uint8_t> indices(size_t(width), 0);
  const std::array<uint32_t, 256> colours = AllColours(palette);
  for (int y = 0; y < height; ++y) {
    ReadInterleavedRow(f, planes, groups, width, indices.data());
    StoreIndexedRow(bmp, y, width, colours, indices.data());
  }
}

void DecodeLinePlanar(TQFile& f, TQBitmap& bmp, int width, int height, int planes,
                      std::span<const uint32_t> palette, int planeBytes) {
  if (width <= 0 || height <= 0) return;
  if (planeBytes < 0) planeBytes = PlaneBytesFor(width);
  std::vector<uint8_t> indices(size_t(width), 0);
  const std::array<uint32_t, 256> colours = AllColours(palette);
  for (int y = 0; y < height; ++y) {
    ReadLinePlanarRow(f, planes, planeBytes, width, indices.data());
    StoreIndexedRow(bmp, y, width, colours, indices.data());
  }
}

}  // namespace lumeno
