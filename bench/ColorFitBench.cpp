// Speed of the writers that fit a picture to a machine's colour rules: a
// 320 x 200 picture with smooth colours and detail, encoded as Koala
// (multicolour), Interpaint hires and the fixed colours for comparison.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"
#include "write/SaveImage.h"
#include "write/WriteOptions.h"

using namespace lumeno;

namespace {

TDisplayBitmap PhotoLike() {
  TDisplayBitmap b(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int r = int(127 + 120 * std::sin(x / 17.0) * std::cos(y / 23.0));
      const int g = (x * 3 + y * 5) % 256;
      const int bl = int(127 + 127 * std::sin((x + y) / 41.0));
      b.SetPixel(x, y, PackARGB(r, g, bl, 255));
    }
  return b;
}

void Encode(benchmark::State& state, const char* key, ColorChoice colors, DitherChoice dither) {
  const TDisplayBitmap picture = PhotoLike();
  EncodeOptions options;
  options.Colors = colors;
  options.Dither = dither;
  for (auto _ : state) benchmark::DoNotOptimize(EncodeByExtension(key, picture, options));
}

}  // namespace

BENCHMARK_CAPTURE(Encode, KoalaFitted, "KOA", ColorChoice::Fit, DitherChoice::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, KoalaFittedDiffused, "KOA", ColorChoice::Fit, DitherChoice::Diffuse)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, KoalaFixed, "KOA", ColorChoice::Fixed, DitherChoice::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, HiresFitted, "IPH", ColorChoice::Fit, DitherChoice::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, PaintMagicFitted, "PMG", ColorChoice::Fit, DitherChoice::None)
    ->Unit(benchmark::kMillisecond);
