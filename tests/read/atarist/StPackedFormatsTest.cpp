// The Atari ST readers of packed screens and per-row palettes, and GEM
// Bit Image: hand-built files whose fields all differ, and Spectrum 512 and
// GEM files compared with netpbm's decoders.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/atarist/NetpbmPictures.h"

namespace lumeno {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Be16;
using test::Be32;

constexpr uint8_t St7[8] = {0, 36, 73, 109, 146, 182, 219, 255};

uint32_t St7Colour(uint16_t w) { return PackARGB(St7[(w >> 8) & 7], St7[(w >> 4) & 7], St7[w & 7], 255); }

void PutBe16(Bytes& b, size_t at, uint16_t w) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = uint8_t(w >> 8);
  b[at + 1] = uint8_t(w);
}

std::unique_ptr<TQBitmap> Decode(const Bytes& bytes, const std::string& ext, ResultCode* code = nullptr) {
  ResultCode c = 0;
  auto bmp = test::DecodeAs(bytes, ext, &c);
  if (code) *code = c;
  return bmp;
}

// Sets the colour index of pixel (x, y) in an interleaved screen of the
// given planes and width.
void SetIndex(Bytes& screen, size_t base, int width, int planes, int x, int y, unsigned c) {
  const size_t group = base + (size_t(y) * size_t(width / 16) + size_t(x / 16)) * size_t(planes) * 2;
  const int bit = 15 - x % 16;
  for (int p = 0; p < planes; ++p) {
    const size_t at = group + 2 * size_t(p) + (bit >= 8 ? 0 : 1);
    const uint8_t mask = uint8_t(1u << (bit % 8));
    if ((c >> p) & 1) screen[at] |= mask;
    else screen[at] &= uint8_t(~mask);
  }
}

unsigned GetIndex(const Bytes& screen, size_t base, int width, int planes, int x, int y) {
  const size_t group = base + (size_t(y) * size_t(width / 16) + size_t(x / 16)) * size_t(planes) * 2;
  const int bit = 15 - x % 16;
  unsigned c = 0;
  for (int p = 0; p < planes; ++p) {
    const size_t at = group + 2 * size_t(p) + (bit >= 8 ? 0 : 1);
    c |= unsigned((screen[at] >> (bit % 8)) & 1) << p;
  }
  return c;
}

// ---- Spectrum 512 ---------------------------------------------------------

// A distinct colour word for entry p of screen row y (1..199).
uint16_t SpectrumWord(int y, int p) { return uint16_t((y % 8) << 8 | (p / 8) << 4 | (p % 8)); }

Bytes SpuWith(const std::function<uint16_t(int y, int p)>& word) {
  Bytes spu(51104, 0);
  for (int y = 1; y < 200; ++y)
    for (int p = 0; p < 48; ++p) PutBe16(spu, 32000 + 96 * size_t(y - 1) + 2 * size_t(p), word(y, p));
  return spu;
}

TEST(Spectrum512, EachBankTakesOverAtItsColumn) {
  Bytes spu = SpuWith(SpectrumWord);
  // Row 1 (the first shown): index 0 at x 0, 1 and 161; index 1 at 4, 5,
  // 165; index 15 at 144, 145, 305; index 14 at 140, 141, 301.
  const struct { int X; unsigned C; int Entry; } cases[] = {
      {0, 0, 0},   {1, 0, 16},   {160, 0, 16},  {161, 0, 32},  {4, 1, 1},     {5, 1, 17},
      {164, 1, 17}, {165, 1, 33}, {144, 15, 15}, {145, 15, 31}, {305, 15, 47}, {140, 14, 14},
      {141, 14, 30}, {301, 14, 46},
  };
  for (const auto& c : cases) SetIndex(spu, 160, 320, 4, c.X, 0, c.C);
  // Row 2 uses the second row's palette; row 0 of the screen is not shown.
  SetIndex(spu, 0, 320, 4, 7, 0, 9);
  SetIndex(spu, 160, 320, 4, 3, 1, 2);
  ResultCode code;
  auto bmp = Decode(spu, "spu", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 320);
  ASSERT_EQ(bmp->Height, 199);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.X << " index " << c.C);
    EXPECT_EQ(bmp->GetPixel(c.X, 0), St7Colour(SpectrumWord(1, c.Entry)));
  }
  EXPECT_EQ(bmp->GetPixel(3, 1), St7Colour(SpectrumWord(2, 2)));
  EXPECT_EQ(bmp->GetPixel(7, 198), St7Colour(SpectrumWord(199, 16)));
  // Any other size is not Spectrum 512.
  spu.pop_back();
  EXPECT_EQ(test::CodeAs(spu, "spu"), ResultCantOpen);
}

// A random Spectrum screen whose entries 0 and 15 of each bank are black
// (the compressed form cannot store entry 15) and a few others too.
Bytes RandomSpu(unsigned seed) {
  std::mt19937 rng(seed);
  Bytes spu = SpuWith([&](int, int p) -> uint16_t {
    if (p % 16 == 15 || rng() % 9 == 0) return 0;
    return uint16_t(rng() & 0x0777);
  });
  for (size_t i = 160; i < 32000; ++i) {
    // Runs of equal bytes beside noise, so that both packings get used.
    spu[i] = (i / 37) % 3 == 0 ? uint8_t(i / 111) : uint8_t(rng());
  }
  return spu;
}

// Packs a Spectrum screen the way the compressed form stores it: plane by
// plane, literal runs and repeats of 3..130 bytes.
Bytes MakeSpc(const Bytes& spu) {
  Bytes planes;
  for (int p = 0; p < 4; ++p)
    for (int y = 1; y < 200; ++y)
      for (int j = 0; j < 40; ++j) planes.push_back(spu[160 * size_t(y) + 8 * size_t(j / 2) + 2 * size_t(p) + size_t(j % 2)]);
  Bytes bitmap;
  for (size_t i = 0; i < planes.size();) {
    size_t run = 1;
    while (i + run < planes.size() && run < 130 && planes[i + run] == planes[i]) ++run;
    if (run >= 3) {
      bitmap.push_back(uint8_t(int8_t(2 - int(run))));
      bitmap.push_back(planes[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    while (i + lit < planes.size() && lit < 128) {
      if (i + lit + 2 < planes.size() && planes[i + lit] == planes[i + lit + 1] && planes[i + lit] == planes[i + lit + 2])
        break;
      ++lit;
    }
    bitmap.push_back(uint8_t(lit - 1));
    bitmap.insert(bitmap.end(), planes.begin() + long(i), planes.begin() + long(i + lit));
    i += lit;
  }
  Bytes palettes;
  for (int rec = 0; rec < 597; ++rec) {
    uint16_t mask = 0;
    std::vector<uint16_t> words;
    for (int k = 0; k < 15; ++k) {
      const uint16_t w = uint16_t(spu[32000 + 32 * size_t(rec) + 2 * size_t(k)] << 8 | spu[32000 + 32 * size_t(rec) + 2 * size_t(k) + 1]);
      if (w) mask |= uint16_t(1u << k), words.push_back(w);
    }
    Be16(palettes, mask);
    for (uint16_t w : words) Be16(palettes, w);
  }
  Bytes spc = {'S', 'P', 0, 0};
  Be32(spc, uint32_t(bitmap.size()));
  Be32(spc, uint32_t(palettes.size()));
  spc.insert(spc.end(), bitmap.begin(), bitmap.end());
  spc.insert(spc.end(), palettes.begin(), palettes.end());
  return spc;
}

// netpbm writes the whole 200-row screen at maxval 7; the picture is its
// rows 1..199 with the levels scaled to 255.
void ExpectNetpbmRows(const TQBitmap& bmp, const test::TRgbPicture& want) {
  ASSERT_EQ(want.Maxval, 7);
  ASSERT_EQ(want.Width, 320);
  ASSERT_EQ(want.Height, 200);
  ASSERT_EQ(bmp.Width, 320);
  ASSERT_EQ(bmp.Height, 199);
  int wrong = 0;
  for (int y = 0; y < 199; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t* w = want.At(x, y + 1);
      if (bmp.GetPixel(x, y) != PackARGB(St7[w[0]], St7[w[1]], St7[w[2]], 255) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Spectrum512Netpbm, UncompressedAndCompressedMatchNetpbm) {
  const std::string sputoppm = test::FindTool("sputoppm"), spctoppm = test::FindTool("spctoppm");
  if (sputoppm.empty() || spctoppm.empty()) {
    PEER_TOOL_MISSING("sputoppm and spctoppm");
  }
  test::TempDir dir;
  const Bytes spu = RandomSpu(5);
  const Bytes spc = MakeSpc(spu);
  test::WriteFileBytes(dir.File("a.spu"), spu);
  test::WriteFileBytes(dir.File("a.spc"), spc);
  const auto fromSpu = test::ToolToPpm(sputoppm, dir.File("a.spu"));
  const auto fromSpc = test::ToolToPpm(spctoppm, dir.File("a.spc"));
  ASSERT_TRUE(fromSpu && fromSpc);
  ResultCode code;
  auto a = Decode(spu, "spu", &code);
  ASSERT_EQ(code, ResultOk);
  ExpectNetpbmRows(*a, *fromSpu);
  auto b = Decode(spc, "spc", &code);
  ASSERT_EQ(code, ResultOk);
  ExpectNetpbmRows(*b, *fromSpc);
}

TEST(Spectrum512, CompressedPalettesAndShortStreams) {
  // Row 1: pixel 0 index 0, pixels 1..319 index 1 (a literal 0x7F, then
  // 0xFF 39 times, in plane 0); then zeros in runs of 130, the last of
  // which crosses the end of the bitmap and is cut.
  Bytes bitmap = {0x00, 0x7F, 0xDB, 0xFF};
  for (int k = 0; k < 245; ++k) bitmap.insert(bitmap.end(), {0x80, 0x00});
  Bytes palettes;
  // Row 1 bank 0: mask 0x8001 gives entry 0 from the file; bit 15 is
  // ignored, so no word is read for entry 15.
  Be16(palettes, 0x8001);
  Be16(palettes, 0x0123);
  Be16(palettes, 0x0002);  // bank 1: entry 1 only
  Be16(palettes, 0x0456);
  Bytes spc = {'S', 'P', 0, 0};
  Be32(spc, uint32_t(bitmap.size()));
  Be32(spc, uint32_t(palettes.size()));
  spc.insert(spc.end(), bitmap.begin(), bitmap.end());
  spc.insert(spc.end(), palettes.begin(), palettes.end());
  ResultCode code;
  auto bmp = Decode(spc, "spc", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Height, 199);
  EXPECT_EQ(bmp->GetPixel(0, 0), St7Colour(0x0123));  // index 0, entry 0
  EXPECT_EQ(bmp->GetPixel(1, 0), 0xFF000000u);       // index 0, entry 16: not stored
  EXPECT_EQ(bmp->GetPixel(4, 0), 0xFF000000u);       // index 1, entry 1: not stored
  EXPECT_EQ(bmp->GetPixel(5, 0), St7Colour(0x0456));  // index 1, entry 17
  EXPECT_EQ(bmp->GetPixel(164, 0), St7Colour(0x0456));
  EXPECT_EQ(bmp->GetPixel(165, 0), 0xFF000000u);
  // The lengths may point past the end: clamped.
  Bytes lying = spc;
  lying[4] = 0x7F;
  EXPECT_EQ(test::CodeAs(lying, "spc"), ResultOk);
  Bytes notSpc = spc;
  notSpc[1] = 'Q';
  EXPECT_EQ(test::CodeAs(notSpc, "spc"), ResultCantOpen);
}

// The smooshed form: runs b <= 127 repeat b + 3 times, b >= 128 copy
// b - 127 bytes; bit-packed palettes; both byte orders.
Bytes MakeSps(const Bytes& spu, bool strips) {
  Bytes stream(31840, 0);
  for (size_t a = 0; a < 31840; ++a) {
    size_t at;
    if (strips) {
      at = 160 + 160 * (a % 199) + 8 * ((a % 7960) / 398) + 2 * (a / 7960) + (a % 398) / 199;
    } else {
      const size_t p = a / 7960, r = a % 7960, y = 1 + r / 40, j = r % 40;
      at = 160 * y + 8 * (j / 2) + 2 * p + j % 2;
    }
    stream[a] = spu[at];
  }
  Bytes bitmap;
  for (size_t i = 0; i < stream.size();) {
    size_t run = 1;
    while (i + run < stream.size() && run < 130 && stream[i + run] == stream[i]) ++run;
    if (run >= 3) {
      bitmap.push_back(uint8_t(run - 3));
      bitmap.push_back(stream[i]);
      i += run;
    } else {
      const size_t n = std::min<size_t>(run, stream.size() - i);
      bitmap.push_back(uint8_t(127 + n));
      bitmap.insert(bitmap.end(), stream.begin() + long(i), stream.begin() + long(i + n));
      i += n;
    }
  }
  std::vector<bool> bits;
  auto put = [&](unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  };
  for (int rec = 0; rec < 597; ++rec) {
    unsigned mask = 0;
    std::vector<uint16_t> words;
    for (int k = 1; k <= 14; ++k) {
      const size_t at = 32000 + 32 * size_t(rec) + 2 * size_t(k);
      const uint16_t w = uint16_t(spu[at] << 8 | spu[at + 1]);
      if (w) mask |= 1u << (14 - k), words.push_back(w);
    }
    put(mask, 14);
    for (uint16_t w : words) put(unsigned((w >> 8 & 7) << 6 | (w >> 4 & 7) << 3 | (w & 7)), 9);
  }
  Bytes palettes((bits.size() + 7) / 8 + 1, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) palettes[i / 8] |= uint8_t(0x80 >> (i % 8));
  palettes.back() = strips ? 0 : 1;
  Bytes sps = {'S', 'P', 0, 0};
  Be32(sps, uint32_t(bitmap.size()));
  Be32(sps, uint32_t(palettes.size()));
  sps.insert(sps.end(), bitmap.begin(), bitmap.end());
  sps.insert(sps.end(), palettes.begin(), palettes.end());
  return sps;
}

TEST(Spectrum512, SmooshedFormInBothByteOrdersEqualsTheScreen) {
  Bytes spu = RandomSpu(11);
  // Entry 0 of every bank is black too: the smooshed form does not store it.
  for (int rec = 0; rec < 597; ++rec) PutBe16(spu, 32000 + 32 * size_t(rec), 0);
  ResultCode code;
  auto want = Decode(spu, "spu", &code);
  ASSERT_EQ(code, ResultOk);
  for (bool strips : {false, true}) {
    SCOPED_TRACE(strips ? "vertical strips" : "plane order");
    auto got = Decode(MakeSps(spu, strips), "sps", &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(got->Height, 199);
    int wrong = 0;
    for (int y = 0; y < 199; ++y)
      for (int x = 0; x < 320; ++x) wrong += got->GetPixel(x, y) != want->GetPixel(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

// ---- Tiny -------------------------------------------------------------------

std::vector<uint16_t> DistinctPalette() {
  std::vector<uint16_t> p;
  for (int i = 0; i < 16; ++i) p.push_back(uint16_t((i & 7) << 8 | ((i >> 1) & 7) << 4 | (7 - (i & 7))));
  return p;
}

Bytes MakeTiny(int res, const Bytes& controls, const std::vector<uint16_t>& data) {
  Bytes t = {uint8_t(res)};
  if (res >= 3) t.insert(t.end(), {0x12, 0x34, 0x00, 0x05});
  for (uint16_t w : DistinctPalette()) Be16(t, w);
  Be16(t, int(controls.size()));
  Be16(t, int(data.size()));
  t.insert(t.end(), controls.begin(), controls.end());
  for (uint16_t w : data) Be16(t, w);
  return t;
}

TEST(Tiny, ControlBytesAndColumnOrder) {
  // -1: one literal word (word 0); 3: the next word 3 times (words 1..3);
  // 0 with count 196: one word repeated (words 4..199); 1 with count 2: two
  // literal words (words 200, 201). Words 0..199 fill word column 0 (plane
  // 0 of group 0) top to bottom, words 200.. column 4 (plane 0 of group 1).
  const Bytes controls = {0xFF, 3, 0, 0, 196, 1, 0, 2};
  const std::vector<uint16_t> data = {0x8000, 0x4000, 0x0000, 0x0001, 0x2000};
  const std::vector<uint16_t> pal = DistinctPalette();
  for (int res : {0, 3}) {
    SCOPED_TRACE(res);
    ResultCode code;
    auto bmp = Decode(MakeTiny(res, controls, data), "tn1", &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, 320);
    ASSERT_EQ(bmp->Height, 200);
    const struct { int X, Y; unsigned C; } cases[] = {
        {0, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 3, 1}, {1, 4, 0}, {31, 0, 1}, {18, 1, 1}, {18, 0, 0}, {31, 2, 0}};
    for (const auto& c : cases) EXPECT_EQ(bmp->GetPixel(c.X, c.Y), St7Colour(pal[c.C])) << c.X << "," << c.Y;
  }
}

TEST(Tiny, WordPlacementAndModes) {
  // 16000 literal words, each its own number, placed column by column.
  Bytes controls;
  std::vector<uint16_t> data;
  for (int k = 0; k < 16000; ++k) data.push_back(uint16_t(k * 7919));
  for (int k = 0; k < 125; ++k) controls.push_back(0x80);  // -128: 128 literal words
  auto wordAt = [](int k) { return uint16_t(k * 7919); };
  // The screen word at row y, word column col came from k with
  // y = k mod 200 and col = 4 ((k div 200) mod 20) + k div 4000.
  Bytes screen(32000, 0);
  for (int k = 0; k < 16000; ++k) {
    const int y = k % 200, col = 4 * ((k / 200) % 20) + k / 4000;
    PutBe16(screen, size_t(y) * 160 + size_t(col) * 2, wordAt(k));
  }
  const std::vector<uint16_t> pal = DistinctPalette();
  const struct { int Res, Width, Height, Planes, AspectY; } modes[] = {
      {0, 320, 200, 4, 1}, {1, 640, 200, 2, 2}, {2, 640, 400, 1, 1}, {5, 640, 400, 1, 1}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.Res);
    ResultCode code;
    auto bmp = Decode(MakeTiny(m.Res, controls, data), m.Res == 1 ? "tn2" : "tny", &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, m.Width);
    ASSERT_EQ(bmp->Height, m.Height);
    EXPECT_EQ(bmp->AspectY, m.AspectY);
    int wrong = 0;
    for (int y = 0; y < m.Height; ++y)
      for (int x = 0; x < m.Width; ++x) {
        const unsigned c = GetIndex(screen, 0, m.Width, m.Planes, x, y);
        const uint32_t want = m.Planes == 1 ? (c ? 0xFF000000u : 0xFFFFFFFFu) : St7Colour(pal[c]);
        wrong += bmp->GetPixel(x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
  // Control bytes past the end of the file; a resolution byte above 5.
  Bytes lying = MakeTiny(0, controls, data);
  lying[33] = 0xFF;
  EXPECT_EQ(test::CodeAs(lying, "tny"), ResultCantOpen);
  Bytes badRes = MakeTiny(0, controls, data);
  badRes[0] = 6;
  EXPECT_EQ(test::CodeAs(badRes, "tny"), ResultCantOpen);
  // Data cut short: what is there is shown.
  Bytes cut = MakeTiny(0, controls, data);
  cut.resize(cut.size() / 2);
  EXPECT_EQ(test::CodeAs(cut, "tny"), ResultOk);
}

// ---- CrackArt -----------------------------------------------------------------

TEST(CrackArt, EscapeCommandsAndSteps) {
  auto make = [](uint16_t step, const Bytes& commands) {
    Bytes ca = {'C', 'A', 1, 0};
    for (uint16_t w : DistinctPalette()) Be16(ca, w);
    ca.insert(ca.end(), {0xAA, 0x00});  // escape 0xAA, fill 0
    Be16(ca, step);
    ca.insert(ca.end(), commands.begin(), commands.end());
    return ca;
  };
  // Step 1: 0xF0, escape escape (a literal 0xAA), escape 5 v (six copies
  // of 0x0F), escape 0 n v (n + 1 copies), escape 1 word v, a skip of
  // 256 n + m + 1 positions that keep the fill, then the end mark.
  const Bytes commands = {0xF0, 0xAA, 0xAA, 0xAA, 5, 0x0F, 0xAA, 0, 2, 0x33, 0xAA, 1, 0, 1, 0x44,
                          0xAA, 2, 1, 3, 0x55, 0xAA, 2, 0, 0x66};
  ResultCode code;
  auto bmp = Decode(make(1, commands), "ca1", &code);
  ASSERT_EQ(code, ResultOk);
  Bytes want(32000, 0);
  size_t at = 0;
  for (uint8_t v : {0xF0, 0xAA, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x33, 0x33, 0x33, 0x44, 0x44}) want[at++] = v;
  at += 256 + 3 + 1;
  want[at++] = 0x55;
  const std::vector<uint16_t> pal = DistinctPalette();
  auto expectScreen = [&](const TQBitmap& b, const Bytes& screen) {
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) wrong += b.GetPixel(x, y) != St7Colour(pal[GetIndex(screen, 0, 320, 4, x, y)]);
    EXPECT_EQ(wrong, 0);
  };
  expectScreen(*bmp, want);
  // Step 8: positions 0, 8, ... 31992, then 1, 9, ...; 4001 bytes wrap to
  // position 1.
  const Bytes column = {0xAA, 1, 0x0F, 0xA0, 0x77, 0x12};  // 4001 x 0x77, then 0x12
  bmp = Decode(make(8, column), "ca1", &code);
  ASSERT_EQ(code, ResultOk);
  Bytes want8(32000, 0);
  for (size_t i = 0; i < 4000; ++i) want8[8 * i] = 0x77;
  want8[1] = 0x77;
  want8[9] = 0x12;
  expectScreen(*bmp, want8);
  // Step 0: the whole screen is the fill byte; a stream that ends early
  // leaves the rest filled.
  auto filled = [&](uint16_t step, const Bytes& commands, uint8_t fill) {
    Bytes ca = make(step, commands);
    ca[4 + 32 + 1] = fill;
    return ca;
  };
  bmp = Decode(filled(0, {0x11, 0x22}, 0x5A), "ca1", &code);
  ASSERT_EQ(code, ResultOk);
  expectScreen(*bmp, Bytes(32000, 0x5A));
  bmp = Decode(filled(160, {0x11, 0xAA, 0x00, 0xFF, 0x22}, 0x5A), "ca1", &code);
  ASSERT_EQ(code, ResultOk);
  Bytes want160(32000, 0x5A);
  want160[0] = 0x11;
  for (size_t i = 1; i <= 199; ++i) want160[160 * i] = 0x22;  // rows 1..199 of column 0
  for (size_t i = 0; i < 57; ++i) want160[1 + 160 * i] = 0x22;  // 256 copies in all
  expectScreen(*bmp, want160);
}

TEST(CrackArt, PlainScreensAndResolutions) {
  Bytes ca = {'C', 'A', 0, 1};
  const std::vector<uint16_t> pal = DistinctPalette();
  for (int i = 0; i < 4; ++i) Be16(ca, pal[size_t(i)]);
  Bytes screen(32000, 0);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 13 + i / 160);
  ca.insert(ca.end(), screen.begin(), screen.end());
  ResultCode code;
  auto bmp = Decode(ca, "ca2", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 640);
  EXPECT_EQ(bmp->AspectY, 2);
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x) wrong += bmp->GetPixel(x, y) != St7Colour(pal[GetIndex(screen, 0, 640, 2, x, y)]);
  EXPECT_EQ(wrong, 0);
  Bytes bad = ca;
  bad[3] = 3;
  EXPECT_EQ(test::CodeAs(bad, "ca1"), ResultCantOpen);
}

// ---- PhotoChrome ------------------------------------------------------------

TEST(PhotoChrome, RunsAndThePaletteOfEachColumn) {
  auto make = [](uint8_t mode, const std::vector<std::pair<Bytes, Bytes>>& screens) {
    Bytes pcs = {0x01, 0x40, 0x00, 0xC8, mode, 0};
    for (const auto& [bitmap, palette] : screens) {
      pcs.insert(pcs.end(), bitmap.begin(), bitmap.end());
      pcs.insert(pcs.end(), palette.begin(), palette.end());
    }
    return pcs;
  };
  // Bitmap: plane 0 of row 0 and row 1 all set (80 bytes: control 0, count
  // 80, 0xFF), then plane 0 of row 2 byte 0: literal 0x80 (-1), then a
  // repeat of 2 bytes (x = 2) of 0x01, then control 1 count 2 literal.
  Bytes bitmap;
  Be16(bitmap, 4);
  bitmap.insert(bitmap.end(), {0x00, 0x00, 80, 0xFF, 0xFF, 0x80, 0x02, 0x01, 0x01, 0x00, 0x02, 0x03, 0x04});
  // Palette: 200 x 48 + 16 words, each its own number (control 1 with
  // count 9616 and the literal words).
  Bytes palette;
  Be16(palette, 1);
  palette.push_back(0x01);
  Be16(palette, 9616);
  auto word = [](int i) { return uint16_t(((i / 64) % 8) << 8 | ((i / 8) % 8) << 4 | (i % 8)); };
  for (int i = 0; i < 9616; ++i) Be16(palette, word(i));
  ResultCode code;
  auto bmp = Decode(make(0, {{bitmap, palette}}), "pcs", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 320);
  ASSERT_EQ(bmp->Height, 199);
  // Shown row 0 is screen row 1: index 1 everywhere; base 48 x (1 - 1).
  // Index 1: +16 from x 4, +16 from 80, +16 from 176 + 10 - 6 = 180.
  const struct { int X; int Entry; } row1[] = {{3, 1}, {4, 17}, {79, 17}, {80, 33}, {179, 33}, {180, 49}};
  for (const auto& c : row1) EXPECT_EQ(bmp->GetPixel(c.X, 0), St7Colour(word(c.Entry))) << c.X;
  // Screen row 2: byte 0 = 0x80 (pixel 0 index 1), bytes 1-2 = 0x01 (pixels
  // 15 and 23 index 1), bytes 3-4 = 0x03, 0x04; index 0 elsewhere, which
  // moves on at 0, 76 and 176.
  EXPECT_EQ(bmp->GetPixel(0, 1), St7Colour(word(48 + 1)));
  EXPECT_EQ(bmp->GetPixel(1, 1), St7Colour(word(48 + 16)));
  EXPECT_EQ(bmp->GetPixel(15, 1), St7Colour(word(48 + 17)));
  EXPECT_EQ(bmp->GetPixel(100, 1), St7Colour(word(48 + 32)));
  EXPECT_EQ(bmp->GetPixel(200, 1), St7Colour(word(48 + 48)));
  // Two screens: the second's bitmap XORed with the first (mode bit 0
  // clear) and its palette given whole (bit 1 set); the picture is the
  // average. An all-zero second bitmap XORs to the first.
  Bytes zeros;
  Be16(zeros, 0);
  Bytes black;
  Be16(black, 1);
  black.push_back(0x00);
  Be16(black, 9616);
  Be16(black, 0);
  bmp = Decode(make(2, {{bitmap, palette}, {zeros, black}}), "pcs", &code);
  ASSERT_EQ(code, ResultOk);
  const uint32_t c = St7Colour(word(17));
  EXPECT_EQ(bmp->GetPixel(4, 0), PackARGB(RedOf(c) / 2, GreenOf(c) / 2, BlueOf(c) / 2, 255));
  EXPECT_EQ(test::CodeAs(Bytes{0x01, 0x41, 0x00, 0xC8, 0, 0}, "pcs"), ResultCantOpen);
}

// ---- Imagic, ComputerEyes, MPP, Paintworks ------------------------------------

Bytes ImagicHeader(int res, uint8_t compressed) {
  Bytes ic = {'I', 'M', 'D', 'C'};
  Be16(ic, res);
  for (uint16_t w : DistinctPalette()) Be16(ic, w);
  test::Pad(ic, 64);
  ic.push_back(compressed);
  return ic;
}

TEST(Imagic, PlainAndPackedScreens) {
  const std::vector<uint16_t> pal = DistinctPalette();
  Bytes plain = ImagicHeader(0, 0);
  Bytes screen(32000, 0);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 7 + i / 321);
  plain.insert(plain.end(), screen.begin(), screen.end());
  ResultCode code;
  auto bmp = Decode(plain, "ic1", &code);
  ASSERT_EQ(code, ResultOk);
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) wrong += bmp->GetPixel(x, y) != St7Colour(pal[GetIndex(screen, 0, 320, 4, x, y)]);
  EXPECT_EQ(wrong, 0);
  // Packed: 0x80 0x00 (word 0: row 0, plane 0 of group 0), escape 3 0xFF
  // (bytes 2-4), escape 1 1 0 ... gives 256 x 1 + 2 copies.
  Bytes packed = ImagicHeader(0, 1);
  packed.insert(packed.end(), {0xFF, 0x00, 0xEE, 0x80, 0x00, 0xEE, 3, 0xFF, 0x01, 0xEE, 0x00});
  bmp = Decode(packed, "ic1", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), St7Colour(pal[1]));
  EXPECT_EQ(bmp->GetPixel(1, 0), St7Colour(pal[0]));
  // Word 1 (bytes 2, 3) is row 1 of plane 0; byte 4 row 2's high byte.
  EXPECT_EQ(bmp->GetPixel(0, 1), St7Colour(pal[1]));
  EXPECT_EQ(bmp->GetPixel(15, 1), St7Colour(pal[1]));
  EXPECT_EQ(bmp->GetPixel(7, 2), St7Colour(pal[1]));
  EXPECT_EQ(bmp->GetPixel(8, 2), St7Colour(pal[0]));
  // A delta frame needs its base picture.
  Bytes delta = ImagicHeader(0, 1);
  delta.insert(delta.end(), {0x00, 0x00, 0xEE});
  EXPECT_EQ(test::CodeAs(delta, "ic1"), ResultSubformat);
}

TEST(ComputerEyes, ThreeResolutions) {
  auto header = [](int res) {
    Bytes ce = {'E', 'Y', 'E', 'S'};
    Be16(ce, res);
    test::Pad(ce, 22);
    return ce;
  };
  Bytes ce1 = header(0);
  for (int plane = 0; plane < 3; ++plane)
    for (int i = 0; i < 64000; ++i) ce1.push_back(uint8_t((i * (plane + 3) + plane * 17) & 0xFF));
  ResultCode code;
  auto bmp = Decode(ce1, "ce1", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 320);
  auto six = [](int v) { return uint8_t(((v & 63) * 255 + 31) / 63); };
  // Byte i of a plane is pixel (i div 200, i mod 200).
  const int i = 201 * 5 + 3;  // x 25, y 8
  const int x = i / 200, y = i % 200;
  EXPECT_EQ(bmp->GetPixel(x, y), PackARGB(six(i * 3), six(i * 4 + 17), six(i * 5 + 34), 255));

  Bytes ce2 = header(1);
  for (int k = 0; k < 128000; ++k) Be16(ce2, (k * 31) & 0x7FFF);
  bmp = Decode(ce2, "ce2", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 640);
  const int k = 200 * 17 + 9;
  const unsigned w = unsigned(k * 31) & 0x7FFF;
  auto five = [](unsigned v) { return uint8_t(((v & 31) * 255 + 15) / 31); };
  EXPECT_EQ(bmp->GetPixel(17, 9), PackARGB(five(w >> 10), five(w >> 5), five(w), 255));

  Bytes ce3 = header(2);
  for (int j = 0; j < 256000; ++j) ce3.push_back(uint8_t(j % 192));
  bmp = Decode(ce3, "ce3", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Height, 400);
  // Column 2: its bytes 800..1199; byte 800 + 3 is row 6, 800 + 203 row 7.
  auto grey = [](int v) { const uint8_t g = uint8_t((std::min(v, 189) * 255 + 94) / 189); return PackARGB(g, g, g, 255); };
  EXPECT_EQ(bmp->GetPixel(2, 6), grey(803 % 192));
  EXPECT_EQ(bmp->GetPixel(2, 7), grey(1003 % 192));
  ce3.pop_back();
  EXPECT_EQ(test::CodeAs(ce3, "ce3"), ResultCantOpen);
}

TEST(MultiPalette, RegistersChangeAlongTheRow) {
  // Mode 1, 9-bit colours: 48 entries a row, 46 stored (positions 0 and 32
  // are black). Every pixel index 2; register 2 is loaded from position 2,
  // then changed by change k = 2 and 18 (positions 18 and 34).
  Bytes mpp = {'M', 'P', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<bool> bits;
  auto colourAt = [](int y, int pos) { return unsigned((y % 8) << 6 | (pos % 8) << 3 | (pos / 8)); };
  for (int y = 0; y < 199; ++y)
    for (int pos = 0; pos < 48; ++pos) {
      if (pos == 0 || pos == 32) continue;
      for (int b = 8; b >= 0; --b) bits.push_back((colourAt(y, pos) >> b) & 1);
    }
  Bytes palette((bits.size() + 15) / 16 * 2, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) palette[i / 8] |= uint8_t(0x80 >> (i % 8));
  mpp.insert(mpp.end(), palette.begin(), palette.end());
  Bytes screen(31840, 0);
  for (int y = 0; y < 199; ++y)
    for (int x = 0; x < 320; ++x) SetIndex(screen, 0, 320, 4, x, y, 2);
  mpp.insert(mpp.end(), screen.begin(), screen.end());
  ResultCode code;
  auto bmp = Decode(mpp, "mpp", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Height, 199);
  auto st = [](unsigned v) { return St7Colour(uint16_t((v >> 6) << 8 | ((v >> 3) & 7) << 4 | (v & 7))); };
  // Changes at x 9, 13, 29, 33, 49, ...: change 2 at 29, change 18 at 189.
  EXPECT_EQ(bmp->GetPixel(28, 5), st(colourAt(5, 2)));
  EXPECT_EQ(bmp->GetPixel(29, 5), st(colourAt(5, 18)));
  EXPECT_EQ(bmp->GetPixel(188, 5), st(colourAt(5, 18)));
  EXPECT_EQ(bmp->GetPixel(189, 5), st(colourAt(5, 34)));
  EXPECT_EQ(test::CodeAs(Bytes{'M', 'P', 'P', 4, 0, 0, 0, 0, 0, 0, 0, 0}, "mpp"), ResultCantOpen);
}

Bytes PaintworksHeader(uint8_t flags) {
  Bytes pw(128, 0);
  for (int i = 0; i < 16; ++i) PutBe16(pw, 4 + 2 * size_t(i), DistinctPalette()[size_t(i)]);
  const std::string sig = "ANvisionA";
  std::copy(sig.begin(), sig.end(), pw.begin() + 54);
  pw[63] = flags;
  return pw;
}

TEST(Paintworks, SignatureResolutionAndPackedPlanes) {
  const std::vector<uint16_t> pal = DistinctPalette();
  // Packed low-resolution screen: plane 0 all set (repeat 100 x 80 bytes
  // of 0xFF), the other planes 0 (runs of 0), plane 3's first byte 0x81 by
  // a literal.
  Bytes pw = PaintworksHeader(0x81);
  for (int k = 0; k < 100; ++k) pw.insert(pw.end(), {80, 0xFF});
  for (int k = 0; k < 300; ++k) pw.insert(pw.end(), {80, 0x00});
  pw.insert(pw.end(), {0x81, 0x81});
  ResultCode code;
  auto bmp = Decode(pw, "cl0", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 320);
  ASSERT_EQ(bmp->Height, 200);
  EXPECT_EQ(bmp->GetPixel(0, 0), St7Colour(pal[1]));
  EXPECT_EQ(bmp->GetPixel(319, 199), St7Colour(pal[1]));
  // Plane 3 byte 0 of row 0 (0x81 literal after 24000 bytes): pixels 0 and 7.
  Bytes withPlane3 = PaintworksHeader(0x81);
  for (int k = 0; k < 100; ++k) withPlane3.insert(withPlane3.end(), {80, 0xFF});
  for (int k = 0; k < 200; ++k) withPlane3.insert(withPlane3.end(), {80, 0x00});
  withPlane3.insert(withPlane3.end(), {0x81, 0x81});
  bmp = Decode(withPlane3, "sc0", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), St7Colour(pal[9]));
  EXPECT_EQ(bmp->GetPixel(7, 0), St7Colour(pal[9]));
  EXPECT_EQ(bmp->GetPixel(1, 0), St7Colour(pal[1]));
  // A page is twice as tall; a plain one is the interleaved screen.
  Bytes page = PaintworksHeader(0x20);  // high resolution, page, plain
  page.resize(128 + 64000, 0);
  page[128] = 0x80;
  page[128 + 80 * 799] = 0x01;
  bmp = Decode(page, "pg2", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Height, 800);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(bmp->GetPixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(bmp->GetPixel(7, 799), 0xFF000000u);
  // Without the signature: not Paintworks; SC2 stays MSX screen 2.
  Bytes unsigned_ = pw;
  unsigned_[54] = 'X';
  EXPECT_EQ(test::CodeAs(unsigned_, "cl0"), ResultCantOpen);
  EXPECT_EQ(test::CodeAs(pw, "sc2"), ResultOk);
  bmp = Decode(pw, "sc2", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->Width, 320);
  EXPECT_EQ(bmp->GetPixel(0, 0), St7Colour(pal[1]));
}

// ---- GEM Bit Image --------------------------------------------------------------

Bytes GemHeader(int planes, int patternBytes, int width, int height, int headerWords = 8) {
  Bytes g;
  for (int w : {1, headerWords, planes, patternBytes, 85, 85, width, height}) Be16(g, w);
  test::Pad(g, size_t(headerWords) * 2);
  return g;
}

// A mono picture using every opcode: a scan-line repeat, pattern runs of
// the pattern length, solid runs of both kinds, bit strings, and a width
// that is not a multiple of 8.
Bytes GemEveryOpcode(int patternBytes) {
  const int width = 75, height = 9, rowBytes = 10;
  Bytes g = GemHeader(1, patternBytes, width, height);
  std::mt19937 rng(3);
  for (int y = 0; y < height;) {
    if (y == 2) {
      g.insert(g.end(), {0, 0, 0xFF, 3});
      y += 2;  // this row and the two after it
    }
    int done = 0;
    while (done < rowBytes) {
      const int room = rowBytes - done;
      int kind = (y + done) % 4;
      if (kind == 0 && room < 2 * patternBytes) kind = 1;
      if (kind == 0) {
        g.insert(g.end(), {0, 2});
        for (int i = 0; i < patternBytes; ++i) g.push_back(uint8_t(rng()));
        done += 2 * patternBytes;
      } else if (kind == 1) {
        const int n = std::min(3, room);
        g.insert(g.end(), {0x80, uint8_t(n)});
        for (int i = 0; i < n; ++i) g.push_back(uint8_t(rng()));
        done += n;
      } else if (kind == 2) {
        g.push_back(uint8_t(0x80 | std::min(2, room)));
        done += std::min(2, room);
      } else {
        g.push_back(1);
        done += 1;
      }
    }
    ++y;
  }
  return g;
}

TEST(GemImageNetpbm, MonoPicturesMatchGemtopnm) {
  REQUIRE_PEER_TOOL("gemtopnm");
  const std::string gemtopnm = test::FindTool("gemtopnm");
  test::TempDir dir;
  for (int pattern : {1, 2}) {
    SCOPED_TRACE(pattern);
    const Bytes img = GemEveryOpcode(pattern);
    test::WriteFileBytes(dir.File("a.img"), img);
    const test::CommandResult r = test::RunCommand(test::Quote(gemtopnm) + " " + test::Quote(dir.File("a.img")) +
                                                   " | pnmtoplainpnm");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // A plain PBM: "P1", width, height, then 0/1 digits (1 black).
    std::istringstream in(r.Out);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    ASSERT_EQ(magic, "P1");
    ResultCode code;
    auto bmp = Decode(img, "img", &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, w);
    ASSERT_EQ(bmp->Height, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        char c;
        in >> c;
        wrong += bmp->GetPixel(x, y) != (c == '1' ? 0xFF000000u : 0xFFFFFFFFu);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GemImage, PlanesAndPalettes) {
  // Two planes, 16 pixels: plane 0 = 0xF0 0x0F, plane 1 = 0xCC 0xCC; one
  // row. With XIMG: values 0..3 take the file's colours (0..1000).
  auto body = [](Bytes g) {
    g.insert(g.end(), {0x80, 2, 0xF0, 0x0F, 0x80, 2, 0xCC, 0xCC});
    return g;
  };
  Bytes ximg = GemHeader(2, 1, 16, 1, 11 + 12);
  const std::string tag = "XIMG";
  std::copy(tag.begin(), tag.end(), ximg.begin() + 16);
  const uint16_t rgb[4][3] = {{1000, 0, 0}, {0, 500, 0}, {0, 0, 250}, {100, 200, 300}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) PutBe16(ximg, 22 + 6 * size_t(i) + 2 * size_t(c), rgb[i][c]);
  ResultCode code;
  auto bmp = Decode(body(ximg), "img", &code);
  ASSERT_EQ(code, ResultOk);
  auto level = [](int v) { return uint8_t((v * 255 + 500) / 1000); };
  auto colour = [&](int i) { return PackARGB(level(rgb[i][0]), level(rgb[i][1]), level(rgb[i][2]), 255); };
  // Pixel 0: plane 0 bit 1, plane 1 bit 1 -> 3; pixel 2: 1 + 0 -> 1;
  // pixel 4: 0 + 2 -> 2; pixel 6: 0.
  EXPECT_EQ(bmp->GetPixel(0, 0), colour(3));
  EXPECT_EQ(bmp->GetPixel(2, 0), colour(1));
  EXPECT_EQ(bmp->GetPixel(4, 0), colour(2));
  EXPECT_EQ(bmp->GetPixel(6, 0), colour(0));
  // Four planes without XIMG: the ST's desktop colours (value 1 red, 15
  // black); a header longer than 8 words without XIMG is skipped.
  Bytes four = GemHeader(4, 1, 8, 1, 10);
  four.insert(four.end(), {0x80, 1, 0x81, 0x80, 1, 0x01, 0x80, 1, 0x01, 0x80, 1, 0x01});
  bmp = Decode(four, "img", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), PackARGB(255, 0, 0, 255));
  EXPECT_EQ(bmp->GetPixel(7, 0), PackARGB(0, 0, 0, 255));
  EXPECT_EQ(bmp->GetPixel(3, 0), PackARGB(255, 255, 255, 255));
}

TEST(GemImage, RefusedHeaders) {
  const Bytes ok = GemEveryOpcode(1);
  EXPECT_EQ(test::CodeAs(ok, "img"), ResultOk);
  auto with = [&](size_t word, uint16_t v) {
    Bytes b = ok;
    PutBe16(b, 2 * word, v);
    return b;
  };
  EXPECT_EQ(test::CodeAs(with(0, 3), "img"), ResultCantOpen);   // version
  EXPECT_EQ(test::CodeAs(with(1, 7), "img"), ResultCantOpen);   // header too short
  EXPECT_EQ(test::CodeAs(with(1, 9000), "img"), ResultCantOpen);  // header past the end
  EXPECT_EQ(test::CodeAs(with(2, 9), "img"), ResultCantOpen);   // planes
  EXPECT_EQ(test::CodeAs(with(2, 24), "img"), ResultSubformat);  // true colour
  EXPECT_EQ(test::CodeAs(with(3, 0), "img"), ResultCantOpen);   // pattern length
  EXPECT_EQ(test::CodeAs(with(6, 0), "img"), ResultCantOpen);   // width
  EXPECT_EQ(test::CodeAs(with(6, 20000), "img"), ResultTooLarge);
  // A headerless file of two ZX Spectrum screens is a gigascreen: the GEM
  // reader hands it to the ZX family's, another size without a header is
  // refused.
  EXPECT_EQ(test::CodeAs(Bytes(13824, 0x11), "img"), ResultOk);
  EXPECT_EQ(test::CodeAs(Bytes(13825, 0x11), "img"), ResultCantOpen);
  // A short file claiming a large picture is refused before it is made.
  Bytes lying = GemHeader(8, 1, 3000, 3000);
  lying.push_back(0x80);
  EXPECT_EQ(test::CodeAs(lying, "img"), ResultCantOpen);
}

// ---- ART size variants ----------------------------------------------------------

TEST(ArtVariants, GfaArtistAndPaletteMaster) {
  const std::vector<uint16_t> pal = DistinctPalette();
  Bytes screen(32000, 0);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 29 + i / 160);
  auto expect = [&](const TQBitmap& b, const std::function<uint32_t(int y, unsigned c)>& colour) {
    ASSERT_EQ(b.Width, 320);
    ASSERT_EQ(b.Height, 200);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) wrong += b.GetPixel(x, y) != colour(y, GetIndex(screen, 0, 320, 4, x, y));
    EXPECT_EQ(wrong, 0);
  };
  Bytes plain;
  for (uint16_t w : pal) Be16(plain, w);
  plain.insert(plain.end(), screen.begin(), screen.end());
  ASSERT_EQ(plain.size(), 32032u);
  ResultCode code;
  auto bmp = Decode(plain, "art", &code);
  ASSERT_EQ(code, ResultOk);
  expect(*bmp, [&](int, unsigned c) { return St7Colour(pal[c]); });

  Bytes cycling;
  Be16(cycling, 4);
  Be16(cycling, 0);
  cycling.insert(cycling.end(), screen.begin(), screen.end());
  for (uint16_t w : pal) Be16(cycling, w);
  test::Pad(cycling, 34360);
  bmp = Decode(cycling, "art", &code);
  ASSERT_EQ(code, ResultOk);
  expect(*bmp, [&](int, unsigned c) { return St7Colour(pal[c]); });

  // Palette Master: colours 1-15 change from row 50 and again from row 120.
  Bytes pm(screen);
  test::Pad(pm, 32768);
  for (uint16_t w : pal) Be16(pm, w);
  auto later = [&](int from, unsigned c) { return uint16_t((pal[c] + 0x111 * unsigned(from / 50)) & 0x777); };
  for (int from : {50, 120}) {
    Be16(pm, from);
    for (unsigned c = 1; c < 16; ++c) Be16(pm, later(from, c));
  }
  Be16(pm, 0xFFFF);
  test::Pad(pm, 36864);
  bmp = Decode(pm, "art", &code);
  ASSERT_EQ(code, ResultOk);
  expect(*bmp, [&](int y, unsigned c) {
    if (c == 0 || y < 50) return St7Colour(pal[c]);
    return St7Colour(later(y < 120 ? 50 : 120, c));
  });
}

}  // namespace
}  // namespace lumeno

namespace lumeno {
namespace {

TEST(StSignatures, MisnamedFilesOpenByTheirSignature) {
  // Under the name of a Koala picture (whose reader refuses their sizes),
  // the formats with a signature are known by it.
  Bytes imagic = ImagicHeader(0, 0);
  imagic.resize(65 + 32000, 0x0F);
  Bytes paintworks = PaintworksHeader(0x11);  // a medium-resolution screen, plain
  paintworks.resize(128 + 32000, 0x33);
  const struct { const char* Name; Bytes File; int Width, Height; } cases[] = {
      {"GEM", GemEveryOpcode(2), 75, 9},
      {"Imagic", imagic, 320, 200},
      {"Paintworks", paintworks, 640, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResultCode code;
    auto bmp = Decode(c.File, "koa", &code);
    ASSERT_EQ(code, ResultOk);
    EXPECT_EQ(bmp->Width, c.Width);
    EXPECT_EQ(bmp->Height, c.Height);
  }
  // A Tiny file has no signature to speak of: under another name it is not
  // taken for a picture.
  Bytes tiny = MakeTiny(0, {0xFF}, {0x8000});
  EXPECT_NE(test::CodeAs(tiny, "koa"), ResultOk);
}

}  // namespace
}  // namespace lumeno
