// Hostile files, the time each takes to be decoded or refused: a file below
// 15 MiB should cost at most half a second, the time of a large photo. The
// files are those the tests build (tests/HostileFiles.h).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "HostileFiles.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"

using namespace lumeno;

namespace {

// 0.9 MB: a progressive JPEG of 8192 x 8192 with 50,000 scans of no data,
// each a pass over the picture's 1.5 million blocks.
const ByteArr& ManyScansOnAPhoto() {
  static const ByteArr b = test::ManyScanJpeg(8192, 8192, 50000);
  return b;
}

// 14.4 MB: 800,000 such scans over a 16 x 16 picture, each costing its
// header's reading and little else.
const ByteArr& ManyScansOnAnIcon() {
  static const ByteArr b = test::ManyScanJpeg(16, 16, 800000);
  return b;
}

// One open of the bytes as name, as the converter and the viewer open a file.
void Open(benchmark::State& state, const ByteArr& (*bytes)(), const char* name) {
  const ByteArr& b = bytes();
  for (auto _ : state) {
    TQFile f = TQFile::FromBytes(b);
    std::unique_ptr<TQBitmap> out;
    benchmark::DoNotOptimize(ReadImageStream(name, "", f, out));
  }
  state.counters["MB"] = double(b.size()) / 1e6;
}

// A thumbnail of the file on disk, as the thumbnail grid makes one.
void Thumbnail(benchmark::State& state, const ByteArr& (*bytes)()) {
  const std::string path = "/tmp/lumeno-hostile-bench-" + std::to_string(::getpid()) + ".jpg";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes().data()), std::streamsize(bytes().size()));
  }
  for (auto _ : state) {
    std::unique_ptr<TQBitmap> out;
    benchmark::DoNotOptimize(ReadImageForThumbnail(path, "", {256, 256, true}, out));
  }
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK_CAPTURE(Open, JpegScansOnAPhoto, ManyScansOnAPhoto, "hostile.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, JpegScansOnAPhotoMisnamed, ManyScansOnAPhoto, "hostile.png")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnail, JpegScansOnAPhoto, ManyScansOnAPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, JpegScansOnAnIcon, ManyScansOnAnIcon, "hostile.jpg")->Unit(benchmark::kMillisecond);
