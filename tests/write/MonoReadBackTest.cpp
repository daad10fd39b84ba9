// Every one-bit writer's file, read back by the program's own reader of the
// format, shows the pixels the writer stored: the picture scaled to the
// format's size (or kept at its own) and dithered, pixel for pixel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WriteTestSupport.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "write/GrayDither.h"
#include "write/SaveImage.h"
#include "write/ScaleToBuffer.h"

namespace lumeno::test {
namespace {

constexpr uint32_t PhoneGreen = 0xFF66CC66, LightGray = 0xFFCCCCCC;

struct Member {
  const char* Key;
  int W, H;             // the size the writer scales to; 0 x 0 keeps the picture's
  int ScaleX, ScaleY;   // the reader shows a stored pixel this many times across and down
  uint32_t Light;       // the reader's colour for a white pixel
};

// clang-format off
const Member Members[] = {
    {"DA4", 640, 800, 1, 1, White},  {"PG", 640, 400, 1, 1, White},   {"DOO", 640, 400, 1, 1, White},
    {"SKP", 160, 192, 2, 1, White},  {"KFX", 56, 60, 1, 1, White},    {"GFB", 640, 400, 1, 1, White},
    {"MAX", 256, 192, 1, 1, White},  {"P41", 256, 192, 1, 1, White},  {"PSC", 640, 400, 1, 1, White},
    {"VBM", 0, 0, 1, 1, White},      {"GHG", 320, 200, 1, 1, LightGray},
    {"PSA", 88, 52, 1, 1, White},    {"PSB", 48, 45, 1, 1, White},    {"BB4", 320, 256, 1, 1, White},
    {"HGB", 512, 256, 1, 2, White},  {"NLM", 248, 248, 1, 1, PhoneGreen},
    {"OTB", 248, 248, 1, 1, PhoneGreen},
    {"NGG", 648, 480, 1, 1, White},  {"NOL", 648, 480, 1, 1, White},  {"BRU", 8, 8, 1, 1, White},
};
// clang-format on

// What the writer stores: the picture at the format's size, dithered; the
// lowest bit of red says white.
TQBitmap Stored(const Member& m, const TDisplayBitmap& picture) {
  TQBitmap buffer;
  if (m.W > 0) ScaleToBuffer(picture, buffer, m.W, m.H);
  else BitmapToBuffer(picture, buffer);
  DitherToMono(buffer);
  return buffer;
}

bool StoredWhite(const Member& m, const TQBitmap& stored, int x, int y) {
  // Every pixel comes back, Pagefox's bytes of ink 10011011 (its run
  // marker, 155) included.
  (void)m;
  return RedOf(stored.GetPixel(x, y)) & 1;
}

TEST(MonoReadBack, EveryWriterAgreesWithItsReader) {
  for (const auto& size : {std::pair{1, 1}, std::pair{7, 3}, std::pair{37, 23}}) {
    const TDisplayBitmap picture = Noise(size.first, size.second, 11);
    for (const Member& m : Members) {
      const std::string what = std::string(m.Key) + " " + std::to_string(size.first) + "x" + std::to_string(size.second);
      const TQBitmap stored = Stored(m, picture);
      TQFile f = TQFile::FromBytes(EncodeByExtension(m.Key, picture));
      std::unique_ptr<TQBitmap> back;
      ASSERT_EQ(ReadImageStream("/nonexistent/p." + std::string(m.Key), m.Key, f, back), ResultOk) << what;
      ASSERT_EQ(back->Width, stored.Width * m.ScaleX) << what;
      ASSERT_EQ(back->Height, stored.Height * m.ScaleY) << what;
      for (int y = 0; y < back->Height; ++y)
        for (int x = 0; x < back->Width; ++x) {
          const uint32_t expected = StoredWhite(m, stored, x / m.ScaleX, y / m.ScaleY) ? m.Light : Black;
          ASSERT_EQ(back->GetPixel(x, y), expected) << what << " at " << x << "," << y;
        }
    }
  }
}

}  // namespace
}  // namespace lumeno::test
