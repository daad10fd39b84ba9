// Hostile files built by hand, shared by the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lumeno::test {

// A progressive JPEG of width x height (YCbCr 4:2:0, as cameras write it,
// with a JFIF header) holding scans scans of no use: each is the header of a
// DC scan of all three components followed by four zero bytes. libjpeg
// visits every block of the picture for each one; 8192 x 8192 with 50,000
// scans is a 0.9 MB file.
inline std::vector<uint8_t> ManyScanJpeg(int width, int height, int scans) {
  std::vector<uint8_t> b = {0xFF, 0xD8};
  auto segment = [&](uint8_t marker, std::initializer_list<uint8_t> payload) {
    const size_t length = payload.size() + 2;
    b.insert(b.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    b.insert(b.end(), payload);
  };
  segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  // One quantisation table of ones.
  std::vector<uint8_t> dqt = {0xFF, 0xDB, 0, 67, 0};
  dqt.resize(dqt.size() + 64, 1);
  b.insert(b.end(), dqt.begin(), dqt.end());
  const auto w = uint8_t(width >> 8), wl = uint8_t(width), h = uint8_t(height >> 8), hl = uint8_t(height);
  segment(0xC2, {8, h, hl, w, wl, 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
  // A DC table of one code ("0": no difference): zero bits decode to it.
  segment(0xC4, {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (int s = 0; s < scans; ++s) {
    segment(0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0});
    b.insert(b.end(), {0, 0, 0, 0});
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

}  // namespace lumeno::test
