// Files written by the writers, read back by the program's own readers and,
// where they read the format, by netpbm's tools.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "write/C64Writers.h"
#include "write/GrayDither.h"
#include "write/SaveImage.h"
#include "write/ScaleToBuffer.h"
#include "core/DisplayConversion.h"

namespace lumeno::test {
namespace {

bool HasReader(const std::string& key) {
  const ReadRow* row = FindReadRow(key);
  return row && row->Reader != ReadNotYetSupported;
}

// The picture a one-bit writer means: the picture at the reader's size,
// copied or stretched as the writer does, dithered to black and white.
TQBitmap MonoMeaning(const TDisplayBitmap& picture, int w, int h) {
  TQBitmap b;
  if (w == picture.Width && h == picture.Height) BitmapToBuffer(picture, b);
  else ScaleToBuffer(picture, b, w, h);
  DitherToMono(b);
  return b;
}

constexpr uint32_t C64Cyan = PackARGB(122, 191, 199, 255), C64LightBlue = PackARGB(124, 112, 218, 255),
                   C64Purple = PackARGB(138, 70, 174, 255);

// The picture a C64 writer means, from the bitmap it makes and its fixed
// colours: in hires a set bit is black ink on white paper; in multicolour the
// bit pairs 0 to 3 are white (background), cyan and light blue (screen) and
// purple (colour RAM). ISM has room for only 999 screen bytes: the last cell
// takes its screen colours from the background byte 1, black and white.
TQBitmap C64Meaning(const std::string& key, const TDisplayBitmap& picture) {
  const std::set<std::string> hires = {"ISH", "MON", "DD", "FGS", "GCD", "GIH", "HBM", "HIR", "HED", "IPH"};
  const bool multicolor = !hires.count(key);
  TQBitmap scratch, out(320, 200);
  TQFile bits(TQFile::MemoryPath, "w");
  if (multicolor) EncodeC64Multicolor(picture, scratch, bits);
  else EncodeC64Hires(picture, scratch, bits);
  const ByteArr bitmap = bits.Bytes();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t b = bitmap[size_t((y / 8) * 320 + (x / 8) * 8 + y % 8)];
      uint32_t colour;
      if (!multicolor) {
        colour = (b >> (7 - x % 8)) & 1 ? Black : White;
      } else {
        const int pair = (b >> (6 - 2 * ((x % 8) / 2))) & 3;
        const bool lastCell = x >= 312 && y >= 192;
        const uint32_t colours[4] = {White, C64Cyan, C64LightBlue, C64Purple};
        const uint32_t ismLast[4] = {White, Black, White, C64Purple};
        colour = key == "ISM" && lastCell ? ismLast[pair] : colours[pair];
      }
      out.SetPixel(x, y, colour);
    }
  return out;
}

// Every key with a reader reads back the picture its writer meant, pixel for
// pixel: a writer and its reader that disagree on a piece's place, a
// colour or the meaning of a bit show other pixels.
TEST(ReadBack, EveryWrittenFileShowsThePixelsItsWriterMeant) {
  // Monochrome writers whose readers show their pixels in black and white.
  // The others (phone logos in green, Pagefox's gray level, the two-bit and
  // double-height layouts) are checked with their readers' own colours in
  // MonoReadBackTest.cpp.
  const struct { const char* Key; int W, H; } mono[] = {
      {"PBM", 90, 64},   {"DRG", 320, 160}, {"CUT", 96, 99}, {"PI3", 640, 400},
      {"MBG", 512, 256}, {"GP", 320, 192},
  };
  // Bands of the four multicolour levels from white down to black at the
  // top, noise below: every bit pair and both hires colours occur, and the
  // top-left cell is white paper.
  TDisplayBitmap picture = Noise(90, 64, 5);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 90; ++x) picture.SetPixel(x, y, Gray(255 - 85 * (x * 4 / 90)));

  TempDir dir;
  int checked = 0;
  auto readBack = [&](const std::string& key) {
    const std::string path = dir.File("p." + key);
    SaveByExtension(picture, path);
    std::unique_ptr<TQBitmap> back;
    EXPECT_EQ(ReadImageFile(path, "", back), ResultOk) << key;
    ++checked;
    return back;
  };
  auto expectSame = [](const TQBitmap& back, const TQBitmap& meant, const std::string& key) {
    ASSERT_EQ(back.Width, meant.Width) << key;
    ASSERT_EQ(back.Height, meant.Height) << key;
    int wrong = 0, firstX = -1, firstY = -1;
    for (int x = 0; x < meant.Width; ++x)
      for (int y = 0; y < meant.Height; ++y)
        if (back.GetPixel(x, y) != meant.GetPixel(x, y) && wrong++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(wrong, 0) << key << ": first at " << firstX << "," << firstY << " read "
                        << std::hex << back.GetPixel(firstX, firstY) << " meant "
                        << meant.GetPixel(firstX, firstY);
  };

  for (const auto& c : mono) {
    ASSERT_TRUE(CanSaveExtension(c.Key)) << c.Key;
    if (!HasReader(c.Key)) continue;
    const auto back = readBack(c.Key);
    if (!back) continue;
    TQBitmap meant = MonoMeaning(picture, c.W, c.H);
    for (uint32_t& p : meant.Pixels) p = RedOf(p) ? White : Black;
    expectSame(*back, meant, c.Key);
  }
  for (std::string_view key : C64Keys()) {
    if (!HasReader(std::string(key))) continue;
    const auto back = readBack(std::string(key));
    if (back) expectSame(*back, C64Meaning(std::string(key), picture), std::string(key));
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
  if (pbmtopgm.empty() || pi3topbm.empty()) {
    PEER_TOOL_MISSING("netpbm");
  }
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
