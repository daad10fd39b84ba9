// Speed of the paths every picture takes: filling and reading a 3000 x 3000
// buffer, and reading a 15 MiB file through the dispatcher.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

using namespace lumeno;

static void BM_BitmapFillAndRead(benchmark::State& state) {
  const int side = 3000;
  TQBitmap bmp;
  bmp.SetSize(side, side);
  for (auto _ : state) {
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) bmp.SetPixel(x, y, PackARGB(x, y, x ^ y, 255));
    uint64_t sum = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) sum += bmp.GetPixel(x, y);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_BitmapFillAndRead)->Unit(benchmark::kMillisecond);

// A 15 MiB file with an extension no reader accepts: the cost of the copy into
// memory, the table lookup and the two fall-backs.
static void BM_ReadImageFileMaxSize(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "lumeno-bench-15mib.2bp";
  {
    std::vector<char> bytes(MaxFileSize, 0x55);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  for (auto _ : state) {
    std::unique_ptr<TQBitmap> bmp;
    benchmark::DoNotOptimize(ReadImageFile(path.string(), "", bmp));
  }
  state.SetBytesProcessed(state.iterations() * MaxFileSize);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadImageFileMaxSize)->Unit(benchmark::kMillisecond);
