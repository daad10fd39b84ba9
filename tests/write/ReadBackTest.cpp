// Files written by the writers, read back by the program's own readers and,
// where they read the format, by netpbm's tools.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "write/SaveImage.h"

namespace lumeno::test {
namespace {

bool HasReader(const std::string& key) {
  const ReadRow* row = FindReadRow(key);
  return row && row->Reader != ReadNotYetSupported;
}

// Every key with a reader opens with code 0 at the size its reader gives.
TEST(ReadBack, EveryWrittenFileOpens) {
  const struct { const char* Key; int W, H; } cases[] = {
      {"PBM", 16, 8},    {"VBM", 16, 8},    {"DA4", 640, 800}, {"PG", 640, 400},
      {"OTB", 248, 248}, {"NLM", 248, 248}, {"DRG", 320, 160}, {"DOO", 640, 400},
      {"CUT", 96, 99},   {"PI3", 640, 400}, {"SKP", 320, 192}, {"KFX", 56, 60},
      {"GFB", 640, 400}, {"MAX", 256, 192}, {"P41", 256, 192}, {"PSC", 640, 400},
      {"GHG", 320, 200}, {"MBG", 512, 256}, {"PSA", 88, 52},   {"PSB", 48, 45},
      {"BB4", 320, 256}, {"HGB", 512, 512}, {"NGG", 648, 480}, {"NOL", 648, 480},
      {"BRU", 8, 8},     {"GP", 320, 192},
      {"ISH", 320, 200}, {"MON", 320, 200}, {"DD", 320, 200},  {"FGS", 320, 200},
      {"GCD", 320, 200}, {"GIH", 320, 200}, {"HBM", 320, 200}, {"HIR", 320, 200},
      {"HED", 320, 200}, {"IPH", 320, 200}, {"KOA", 320, 200}, {"A64", 320, 200},
      {"CDU", 320, 200}, {"CHE", 320, 200}, {"CWG", 320, 200}, {"DOL", 320, 200},
      {"DRZ", 320, 200}, {"FPT", 320, 200}, {"GIG", 320, 200}, {"IPT", 320, 200},
      {"ISM", 320, 200}, {"MIL", 320, 200}, {"OCP", 320, 200}, {"P64", 320, 200},
      {"PI", 320, 200},  {"PMG", 320, 200}, {"RP", 320, 200},  {"RPM", 320, 200},
      {"SAR", 320, 200},
  };
  TempDir dir;
  const TDisplayBitmap picture = Noise(16, 8, 5);
  int checked = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(CanSaveExtension(c.Key)) << c.Key;
    if (!HasReader(c.Key)) continue;
    const std::string path = dir.File(std::string("p.") + c.Key);
    SaveByExtension(picture, path);
    std::unique_ptr<TQBitmap> back;
    ASSERT_EQ(ReadImageFile(path, "", back), ResultOk) << c.Key;
    EXPECT_EQ(back->Width, c.W) << c.Key;
    EXPECT_EQ(back->Height, c.H) << c.Key;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no reader of these formats is built yet";
}

// Light to dark: white, cyan, light blue, purple.
TEST(ReadBack, KoalaShowsBrightnessInItsFourColours) {
  if (!HasReader("KOA")) GTEST_SKIP() << "the Koala reader is not built yet";
  TDisplayBitmap p(160, 200);
  const int band[4] = {192, 128, 64, 0};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 160; ++x) p.SetPixel(x, y, Gray(band[x / 40]));
  TempDir dir;
  SaveByExtension(p, dir.File("bands.koa"));
  std::unique_ptr<TQBitmap> back;
  ASSERT_EQ(ReadImageFile(dir.File("bands.koa"), "", back), ResultOk);
  const uint32_t colours[4] = {PackARGB(255, 255, 255, 255), PackARGB(122, 191, 199, 255),
                               PackARGB(124, 112, 218, 255), PackARGB(138, 70, 174, 255)};
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; ++y) ASSERT_EQ(back->GetPixel(x, y), colours[x / 80]) << x << "," << y;
}

// A64 keeps its background colour in the last byte of the filler after the
// colour RAM; a white picture must come back white, not black.
TEST(ReadBack, Artist64KeepsItsBackground) {
  if (!HasReader("A64")) GTEST_SKIP() << "the A64 reader is not built yet";
  TempDir dir;
  SaveByExtension(Solid(10, 10, White), dir.File("w.a64"));
  std::unique_ptr<TQBitmap> back;
  ASSERT_EQ(ReadImageFile(dir.File("w.a64"), "", back), ResultOk);
  for (uint32_t p : back->Pixels) ASSERT_EQ(p, White);
}

// A picture of black and white squares that no scaling or dithering changes
// at the given size.
TDisplayBitmap Checks(int w, int h) {
  TDisplayBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetPixel(x, y, ((x / 3 + y / 5) % 2 || x == y) ? Black : White);
  return p;
}

// Reads a binary netpbm file (pbmtopgm with a 1 x 1 window gives maxval 1):
// the size, then one value per pixel, 1 for white.
struct Netpbm {
  int W = 0, H = 0;
  std::vector<int> White;
};

Netpbm ParseNetpbm(const std::string& data) {
  Netpbm n;
  std::istringstream in(data);
  std::string magic;
  int maxval = 1;
  in >> magic >> n.W >> n.H;
  if (magic == "P5") in >> maxval;
  in.get();
  const std::string rest((std::istreambuf_iterator<char>(in)), {});
  for (int y = 0; y < n.H; ++y)
    for (int x = 0; x < n.W; ++x) {
      if (magic == "P4") {
        const uint8_t b = uint8_t(rest[size_t(y * ((n.W + 7) / 8) + x / 8)]);
        n.White.push_back(((b >> (7 - x % 8)) & 1) == 0);
      } else {
        n.White.push_back(uint8_t(rest[size_t(y * n.W + x)]) == maxval);
      }
    }
  return n;
}

void ExpectSamePixels(const Netpbm& n, const TDisplayBitmap& p, const std::string& what) {
  ASSERT_EQ(n.W, p.Width) << what;
  ASSERT_EQ(n.H, p.Height) << what;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      ASSERT_EQ(n.White[size_t(y * p.Width + x)], p.Pixel(x, y) == White) << what << " " << x << "," << y;
}

TEST(ReadBack, NetpbmReadsPbmAndPi3) {
  const std::string pbmtopgm = FindTool("pbmtopgm"), pi3topbm = FindTool("pi3topbm");
  if (pbmtopgm.empty() || pi3topbm.empty()) GTEST_SKIP() << "netpbm is not installed";
  TempDir dir;
  for (const auto& size : {std::pair{13, 7}, std::pair{16, 2}, std::pair{1, 1}}) {
    const TDisplayBitmap p = Checks(size.first, size.second);
    SaveByExtension(p, dir.File("c.pbm"));
    const CommandResult r = RunCommand(Quote(pbmtopgm) + " 1 1 " + Quote(dir.File("c.pbm")));
    ASSERT_EQ(r.Status, 0) << r.Err;
    ExpectSamePixels(ParseNetpbm(r.Out), p, "pbm");
  }
  const TDisplayBitmap p = Checks(640, 400);
  SaveByExtension(p, dir.File("c.pi3"));
  const CommandResult r = RunCommand(Quote(pi3topbm) + " " + Quote(dir.File("c.pi3")));
  ASSERT_EQ(r.Status, 0) << r.Err;
  ExpectSamePixels(ParseNetpbm(r.Out), p, "pi3");
}

// The project's own reader agrees with netpbm on the pixels of a PBM file.
TEST(ReadBack, PbmPixels) {
  if (!HasReader("PBM")) GTEST_SKIP() << "the PBM reader is not built yet";
  TempDir dir;
  const TDisplayBitmap p = Checks(13, 7);
  SaveByExtension(p, dir.File("c.pbm"));
  std::unique_ptr<TQBitmap> back;
  ASSERT_EQ(ReadImageFile(dir.File("c.pbm"), "", back), ResultOk);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) EXPECT_EQ(RedOf(back->GetPixel(x, y)), RedOf(p.Pixel(x, y)));
}

}  // namespace
}  // namespace lumeno::test
