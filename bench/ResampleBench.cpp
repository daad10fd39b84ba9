// The resampler at the sizes the program meets: the viewer shrinking a large
// picture with the box kernel, drawing a visible window at zoom with nearest
// neighbour, thumbnails and fixed-size writers with the Mitchell kernel.
#include <benchmark/benchmark.h>

#include <random>

#include "core/Resample.h"

namespace {

using lumeno::ResampleKernel;
using lumeno::TDisplayBitmap;

const TDisplayBitmap& Large() {
  static const TDisplayBitmap picture = [] {
    TDisplayBitmap p(3000, 3000);
    std::mt19937 rng(1);
    for (uint32_t& v : p.Bits) v = rng() | 0xFF000000u;
    return p;
  }();
  return picture;
}

void BoxToViewSize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lumeno::Resample(Large(), 1000, 1000, ResampleKernel::Box));
}
BENCHMARK(BoxToViewSize)->Unit(benchmark::kMillisecond);

void MitchellThumbnail(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lumeno::Resample(Large(), 100, 80, ResampleKernel::Mitchell));
}
BENCHMARK(MitchellThumbnail)->Unit(benchmark::kMillisecond);

void NearestVisibleWindowAt8x(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        lumeno::ResampleRegion(Large(), 24000, 24000, ResampleKernel::Nearest, 8000, 8000, 1920, 1080));
}
BENCHMARK(NearestVisibleWindowAt8x)->Unit(benchmark::kMillisecond);

void MitchellEnlargeWindow(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        lumeno::ResampleRegion(Large(), 6000, 6000, ResampleKernel::Mitchell, 1000, 1000, 1920, 1080));
}
BENCHMARK(MitchellEnlargeWindow)->Unit(benchmark::kMillisecond);

}  // namespace
