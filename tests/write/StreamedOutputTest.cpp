// Output that is written to the file as it goes. The heap this test program
// uses is counted (operator new below), so a test can see how much memory a
// save held at its peak beside the picture: the text and raw writers must
// not build their whole file in memory first.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"

namespace {
std::atomic<long long> liveBytes{0}, peakBytes{0};

void* Counted(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const long long now = liveBytes += (long long)malloc_usable_size(p);
  for (long long peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  liveBytes -= (long long)malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Counted(n); }
void* operator new[](size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

namespace lumeno::test {
namespace {

// The most heap held at once while f runs, beyond what was held before.
template <typename F>
long long PeakDuring(F f) {
  const long long before = liveBytes;
  peakBytes = before;
  f();
  return peakBytes - before;
}

// A 2048 x 2048 picture is 16 MiB of pixels (a block of its own, not on
// the counted heap); as text it is 16 to 38 MB, as raw samples 4 to 16 MB.
// Written as it goes, a save holds no more than a few of the stream's
// chunks at once, and the file is the one a save through memory makes.
TEST(StreamedOutput, SavesHoldLittleMoreThanAChunkBesideThePicture) {
  TDisplayBitmap picture(2048, 2048);
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) picture.SetPixel(x, y, PackARGB(x * 7, y * 3, x ^ y, 255));
  TempDir dir;
  for (const char* key : {"WRL", "HTM", "CSV", "TXT", "XBM", "BMP", "VST", "PNM", "PGM", "AAI", "PSD", "PCX", "DIS"}) {
    const std::string path = dir.File(std::string("p.") + key);
    const long long peak = PeakDuring([&] { SaveByExtension(path, key, picture); });
    EXPECT_LT(peak, 4ll << 20) << key;
    EXPECT_TRUE(ReadFileBytes(path) == EncodeByExtension(key, picture)) << key;
  }
}

}  // namespace
}  // namespace lumeno::test
