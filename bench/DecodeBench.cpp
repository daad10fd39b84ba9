// In-process decode speed per family, in Mpixel/s: one picture of each
// family is made in memory (by the program's own writers where it has one,
// by hand after the format's layout otherwise) and decoded through the read
// dispatcher, as the viewer and lumeno-cli decode a file once it is read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"

using namespace lumeno;

namespace {

// A photo-like picture: smooth gradients with some texture, so that the
// compressed formats do real work.
TDisplayBitmap Picture(int w, int h) {
  TDisplayBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int r = (x * 255) / (w > 1 ? w - 1 : 1);
      const int g = (y * 255) / (h > 1 ? h - 1 : 1);
      const int b = ((x * 7) ^ (y * 13)) & 0xFF;
      p.SetPixel(x, y, 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    }
  return p;
}

void Le16(ByteArr& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Le32(ByteArr& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
void Be16(ByteArr& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Be32(ByteArr& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}

// Uncompressed 24-bit Targa, bottom row first.
ByteArr Targa(const TDisplayBitmap& p) {
  ByteArr b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Le16(b, uint32_t(p.Width));
  Le16(b, uint32_t(p.Height));
  b.push_back(24);
  b.push_back(0);
  for (int y = p.Height - 1; y >= 0; --y)
    for (int x = 0; x < p.Width; ++x) {
      const uint32_t v = p.Pixel(x, y);
      b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
    }
  return b;
}

// Baseline TIFF: one strip of uncompressed 8-bit RGB, little-endian.
ByteArr Tiff(const TDisplayBitmap& p) {
  const uint32_t data = uint32_t(p.Width) * uint32_t(p.Height) * 3;
  ByteArr b = {'I', 'I', 42, 0};
  Le32(b, 8);
  struct Entry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
  };
  const uint32_t bitsAt = 8 + 2 + 10 * 12 + 4;
  const uint32_t pixelsAt = bitsAt + 6;
  const Entry entries[] = {{256, 4, 1, uint32_t(p.Width)}, {257, 4, 1, uint32_t(p.Height)},
                           {258, 3, 3, bitsAt},           {259, 3, 1, 1},
                           {262, 3, 1, 2},                {273, 4, 1, pixelsAt},
                           {277, 3, 1, 3},                {278, 4, 1, uint32_t(p.Height)},
                           {279, 4, 1, data},             {284, 3, 1, 1}};
  Le16(b, 10);
  for (const Entry& e : entries) {
    Le16(b, e.Tag);
    Le16(b, e.Type);
    Le32(b, e.Count);
    Le32(b, e.Value);
  }
  Le32(b, 0);
  for (int i = 0; i < 3; ++i) Le16(b, 8);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const uint32_t v = p.Pixel(x, y);
      b.insert(b.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }
  return b;
}

// Atari ST low resolution: 320 x 200, 4 interleaved bitplanes of 16-pixel
// groups, after a NEOchrome (128-byte) or Degas (34-byte) header.
ByteArr StLowScreen() {
  ByteArr s;
  for (int y = 0; y < 200; ++y)
    for (int g = 0; g < 20; ++g)
      for (int plane = 0; plane < 4; ++plane) Be16(s, uint32_t((y * 31 + g * 17) * (plane + 3)) & 0xFFFF);
  return s;
}
ByteArr Neo() {
  ByteArr b(4, 0);
  for (int i = 0; i < 16; ++i) Be16(b, uint32_t(i * 0x111) & 0x777);
  b.resize(128, 0);
  const ByteArr s = StLowScreen();
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
ByteArr Pi1() {
  ByteArr b = {0, 0};
  for (int i = 0; i < 16; ++i) Be16(b, uint32_t(i * 0x111) & 0x777);
  const ByteArr s = StLowScreen();
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// IFF ILBM, 320 x 256 in 5 bitplanes, uncompressed.
ByteArr Iff() {
  const int w = 320, h = 256, planes = 5;
  ByteArr body;
  for (int y = 0; y < h; ++y)
    for (int p = 0; p < planes; ++p)
      for (int i = 0; i < w / 8; ++i) body.push_back(uint8_t((y * 3 + i * 5) * (p + 1)));
  ByteArr b = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D'};
  Be32(b, 20);
  Be16(b, w);
  Be16(b, h);
  Be32(b, 0);
  b.insert(b.end(), {uint8_t(planes), 0, 0, 0});
  Be16(b, 0);
  b.insert(b.end(), {10, 11});
  Be16(b, w);
  Be16(b, h);
  b.insert(b.end(), {'C', 'M', 'A', 'P'});
  Be32(b, 32 * 3);
  for (int i = 0; i < 32; ++i) b.insert(b.end(), {uint8_t(i * 8), uint8_t(255 - i * 8), uint8_t(i * 5)});
  b.insert(b.end(), {'B', 'O', 'D', 'Y'});
  Be32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  const uint32_t size = uint32_t(b.size() - 8);
  b[4] = uint8_t(size >> 24), b[5] = uint8_t(size >> 16), b[6] = uint8_t(size >> 8), b[7] = uint8_t(size);
  return b;
}

// Decodes bytes as a file of extension ext, again and again.
void Decode(benchmark::State& state, const std::string& ext, const ByteArr& bytes) {
  int64_t pixels = 0;
  for (auto _ : state) {
    TQFile f = TQFile::FromBytes(bytes);
    std::unique_ptr<TQBitmap> out;
    if (ReadImageStream("bench." + ext, "", f, out) != ResultOk) {
      state.SkipWithError(("the ." + ext + " picture does not decode").c_str());
      return;
    }
    pixels += int64_t(out->Width) * out->Height;
    benchmark::DoNotOptimize(out->Pixels.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

// The common formats as large as the program's own readers take them: a
// 32-bit Windows bitmap of this size stays under their 15 MiB file cap.
constexpr int Side = 1920;

const TDisplayBitmap& Large() {
  static const TDisplayBitmap p = Picture(Side, Side);
  return p;
}

void Encoded(benchmark::State& state, const std::string& key) {
  static std::vector<std::pair<std::string, ByteArr>> made;
  for (const auto& [k, bytes] : made)
    if (k == key) return Decode(state, key, bytes);
  made.emplace_back(key, EncodeByExtension(key, Large()));
  Decode(state, key, made.back().second);
}

void Made(benchmark::State& state, const std::string& ext, const std::function<ByteArr()>& make) {
  const ByteArr bytes = make();
  Decode(state, ext, bytes);
}

}  // namespace

BENCHMARK_CAPTURE(Encoded, PNG, std::string("PNG"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encoded, JPEG, std::string("JPG"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encoded, BMP, std::string("BMP"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encoded, GIF, std::string("GIF"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encoded, PCX, std::string("PCX"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encoded, PPM, std::string("PNM"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encoded, PSD, std::string("PSD"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Made, TGA, std::string("TGA"), [] { return Targa(Large()); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Made, TIFF, std::string("TIF"), [] { return Tiff(Large()); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Made, IFF, std::string("IFF"), Iff)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Made, NEO, std::string("NEO"), Neo)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Made, PI1, std::string("PI1"), Pi1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Encoded, Koala, std::string("KOA"))->Unit(benchmark::kMicrosecond);
