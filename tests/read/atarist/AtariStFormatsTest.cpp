// The Atari ST picture readers, checked against netpbm where it reads or
// writes the format and against hand-built files elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/atarist/AtariStColor.h"
#include "read/atarist/AtariStFormats.h"
#include "read/atarist/NetpbmPictures.h"

namespace lumeno {
namespace {

using test::MakePicture;
using test::TRgbPicture;

using Bytes = std::vector<uint8_t>;

void PutWordBE(Bytes& b, size_t at, uint16_t w) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = uint8_t(w >> 8);
  b[at + 1] = uint8_t(w);
}
void AppendWordBE(Bytes& b, uint16_t w) { PutWordBE(b, b.size(), w); }

// Decodes through the dispatcher, as a file of that extension would be.
std::unique_ptr<TQBitmap> Decode(const Bytes& bytes, const std::string& ext, ResultCode* code = nullptr) {
  TQFile f = TQFile::FromBytes(bytes);
  std::unique_ptr<TQBitmap> bmp;
  const ResultCode c = ReadImageStream("picture." + ext, "", f, bmp);
  if (code) *code = c;
  return bmp;
}

ResultCode CodeOf(ReaderFn reader, const Bytes& bytes) {
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp;
  return reader("", f, bmp);
}

// A busy picture of 3-bit colours: 16 distinct colours in diagonal bands
// and noise, so that plane order, bit order and row order all matter.
TRgbPicture StPicture(int width, int height, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::array<uint8_t, 3>> palette;
  for (int i = 0; i < colours; ++i)
    palette.push_back({uint8_t(i & 7), uint8_t((i * 3 + 1) & 7), uint8_t((i * 5 + (i >> 3)) & 7)});
  TRgbPicture p = MakePicture(width, height, 7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int i = (rng() % 4 == 0) ? int(rng() % unsigned(colours)) : ((x / 5 + y / 3) % colours);
      std::copy(palette[size_t(i)].begin(), palette[size_t(i)].end(), p.At(x, y));
    }
  return p;
}

// Expects the decoding to be the picture's 3-bit colours through the rule.
void ExpectMatches(const TQBitmap& bmp, const TRgbPicture& pic, StColorRule rule) {
  ASSERT_EQ(bmp.Width, pic.Width);
  ASSERT_EQ(bmp.Height, pic.Height);
  int bad = 0;
  for (int y = 0; y < pic.Height; ++y)
    for (int x = 0; x < pic.Width; ++x) {
      const uint8_t* s = pic.At(x, y);
      const uint32_t want = PackARGB(StChannel(s[0], rule), StChannel(s[1], rule), StChannel(s[2], rule), 255);
      if (bmp.GetPixel(x, y) != want && bad++ < 5)
        ADD_FAILURE() << "pixel (" << x << "," << y << ") " << std::hex << bmp.GetPixel(x, y) << " want " << want;
    }
  EXPECT_EQ(bad, 0);
}

#define REQUIRE_TOOL(var, name)                 \
  const std::string var = test::FindTool(name); \
  if (var.empty()) {                            \
    PEER_TOOL_MISSING(name);                    \
  }

TEST(AtariStNetpbm, DegasLowAndNeoMatchPicturesNetpbmWrote) {
  REQUIRE_TOOL(ppmtopi1, "ppmtopi1");
  REQUIRE_TOOL(ppmtoneo, "ppmtoneo");
  test::TempDir dir;
  const TRgbPicture pic = StPicture(320, 200, 16, 7);
  test::WriteFileBytes(dir.File("a.ppm"), test::PpmBytes(pic));

  const auto pi1 = test::RunTool(ppmtopi1, "", dir.File("a.ppm"));
  ASSERT_TRUE(pi1);
  ASSERT_EQ(pi1->size(), 32034u);
  ResultCode code;
  auto bmp = Decode(*pi1, "pi1", &code);
  ASSERT_EQ(code, ResultOk);
  ExpectMatches(*bmp, pic, StColorRule::St36_25);
  // The 32066-byte form carries animation settings after the screen.
  Bytes longer = *pi1;
  longer.resize(32066, 0xAB);
  bmp = Decode(longer, "PI1", &code);
  ASSERT_EQ(code, ResultOk);
  ExpectMatches(*bmp, pic, StColorRule::St36_25);

  const auto neo = test::RunTool(ppmtoneo, "", dir.File("a.ppm"));
  ASSERT_TRUE(neo);
  bmp = Decode(*neo, "neo", &code);
  ASSERT_EQ(code, ResultOk);
  ExpectMatches(*bmp, pic, StColorRule::St36_25);
}

TEST(AtariStNetpbm, DegasHighMatchesPbmtopi3AndIgnoresItsPalette) {
  REQUIRE_TOOL(pbmtopi3, "pbmtopi3");
  test::TempDir dir;
  std::vector<bool> black(640 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) black[size_t(y) * 640 + size_t(x)] = ((x ^ y) % 7 == 0) || (x > 600 && y < 20);
  test::WriteFileBytes(dir.File("a.pbm"), test::PbmBytes(640, 400, black));
  const auto pi3 = test::RunTool(pbmtopi3, "", dir.File("a.pbm"));
  ASSERT_TRUE(pi3);
  ASSERT_EQ(pi3->size(), 32034u);
  Bytes swapped = *pi3;
  PutWordBE(swapped, 2, 0x0000);  // a palette showing 0 as black, 1 as white
  PutWordBE(swapped, 4, 0x0777);
  for (const Bytes& file : {*pi3, swapped}) {
    ResultCode code;
    auto bmp = Decode(file, "pi3", &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, 640);
    ASSERT_EQ(bmp->Height, 400);
    int bad = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x)
        bad += bmp->GetPixel(x, y) != (black[size_t(y) * 640 + size_t(x)] ? 0xFF000000u : 0xFFFFFFFFu);
    EXPECT_EQ(bad, 0);
  }
}

// PackBits as compressed Degas writes it: each plane row on its own.
Bytes PackBits(const uint8_t* data, size_t n) {
  Bytes out;
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && data[i + run] == data[i]) ++run;
    if (run >= 3) {
      out.push_back(uint8_t(257 - run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    while (i + lit < n && lit < 128) {
      if (i + lit + 2 < n && data[i + lit] == data[i + lit + 1] && data[i + lit] == data[i + lit + 2]) break;
      ++lit;
    }
    out.push_back(uint8_t(lit - 1));
    out.insert(out.end(), data + i, data + i + lit);
    i += lit;
  }
  return out;
}

struct PackedScreen {
  int Width, Height, Planes;
};

// A compressed Degas file of the index map, with or without the 32-byte
// animation block at the end.
Bytes MakePackedDegas(const PackedScreen& s, uint16_t resolution, const std::vector<uint16_t>& palette,
                      const std::function<int(int, int)>& index, bool animationBlock) {
  Bytes file;
  AppendWordBE(file, resolution);
  for (int i = 0; i < 16; ++i) AppendWordBE(file, i < int(palette.size()) ? palette[size_t(i)] : 0);
  const int planeBytes = s.Width / 8;
  for (int y = 0; y < s.Height; ++y)
    for (int p = 0; p < s.Planes; ++p) {
      Bytes row(size_t(planeBytes), 0);
      for (int x = 0; x < s.Width; ++x)
        if ((index(x, y) >> p) & 1) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      const Bytes packed = PackBits(row.data(), row.size());
      file.insert(file.end(), packed.begin(), packed.end());
    }
  if (animationBlock)
    for (int i = 0; i < 32; ++i) file.push_back(uint8_t(0x7F));  // "copy 128 bytes" if ever unpacked
  return file;
}

std::vector<uint16_t> SomeStPalette() {
  std::vector<uint16_t> p;
  for (int i = 0; i < 16; ++i) p.push_back(uint16_t(((i * 3) & 7) << 8 | ((i * 5 + 2) & 7) << 4 | (7 - (i & 7))));
  return p;
}

TEST(AtariStNetpbm, CompressedDegasLowMatchesPc1toppm) {
  REQUIRE_TOOL(pc1toppm, "pc1toppm");
  test::TempDir dir;
  // The last rows are many short runs of 3 bytes, 2 packed bytes each, so a
  // reader that stops unpacking a few bytes short of the end loses some.
  auto index = [](int x, int y) { return y > 190 ? ((x / 24) * 5 + y) % 16 : (x * 7 + y / 4) % 16; };
  for (bool animationBlock : {true, false}) {
    SCOPED_TRACE(animationBlock ? "with animation block" : "without animation block");
    const Bytes pc1 = MakePackedDegas({320, 200, 4}, 0x8000, SomeStPalette(), index, animationBlock);
    test::WriteFileBytes(dir.File("a.pc1"), pc1);
    const auto want = test::ToolToPpm(pc1toppm, dir.File("a.pc1"));
    ASSERT_TRUE(want);
    ASSERT_EQ(want->Maxval, 7);
    ResultCode code;
    auto bmp = Decode(pc1, "pc1", &code);
    ASSERT_EQ(code, ResultOk);
    ExpectMatches(*bmp, *want, StColorRule::St36);
  }
}

TEST(AtariStFormats, CompressedDegasResolutionsAndRules) {
  struct Case {
    const char* Ext;
    PackedScreen Screen;
    StColorRule Rule;
  };
  const Case cases[] = {
      {"pc1", {320, 200, 4}, StColorRule::St36},
      {"pc2", {640, 200, 2}, StColorRule::St36},
      {"pc3", {640, 400, 1}, StColorRule::St36_25},
  };
  const std::vector<uint16_t> palette = SomeStPalette();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ext);
    const int colours = 1 << c.Screen.Planes;
    // Busy rows packed as literals, and short runs at the bottom.
    auto index = [&](int x, int y) {
      return (y < c.Screen.Height - 4 ? (x / 3) ^ (y * 5) ^ (x * y / 97) : (x / 24) * 3 + y) % colours;
    };
    const Bytes file = MakePackedDegas(c.Screen, 0x8000, palette, index, false);
    ResultCode code;
    auto bmp = Decode(file, c.Ext, &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, c.Screen.Width);
    ASSERT_EQ(bmp->Height, c.Screen.Height);
    int bad = 0;
    for (int y = 0; y < c.Screen.Height; ++y)
      for (int x = 0; x < c.Screen.Width; ++x)
        bad += bmp->GetPixel(x, y) != StColor(palette[size_t(index(x, y))], c.Rule);
    EXPECT_EQ(bad, 0);
  }
}

TEST(AtariStFormats, CompressedDegasEdgeFiles) {
  auto index = [](int x, int y) { return (x + y) % 16; };
  Bytes pc1 = MakePackedDegas({320, 200, 4}, 0x8000, SomeStPalette(), index, false);
  // Only the low resolution reader checks its tag (0x80, 0x00).
  Bytes other = pc1;
  other[0] = 0x00;
  other[1] = 0x80;
  EXPECT_EQ(CodeOf(ReadDegasPackedLow, other), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadDegasPackedMedium, other), ResultOk);
  EXPECT_EQ(CodeOf(ReadDegasPackedHigh, other), ResultOk);
  // A file cut inside a literal run still gives the rows before it.
  Bytes cut(pc1.begin(), pc1.begin() + long(pc1.size() / 2));
  cut.push_back(0x7F);  // a literal of 128 bytes, with 2 left
  cut.push_back(0x01);
  cut.push_back(0x02);
  ResultCode code;
  auto bmp = Decode(cut, "pc1", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(5, 3), StColor(SomeStPalette()[8], StColorRule::St36));
  EXPECT_EQ(bmp->GetPixel(5, 199), StColor(SomeStPalette()[0], StColorRule::St36));
  // Nothing but the header.
  EXPECT_EQ(CodeOf(ReadDegasPackedLow, Bytes{0x80, 0x00}), ResultOk);
}

TEST(AtariStFormats, DegasSizesAndMediumResolution) {
  Bytes pi2(32034, 0);
  PutWordBE(pi2, 0, 1);
  PutWordBE(pi2, 2, 0x0000);
  PutWordBE(pi2, 4, 0x0700);
  PutWordBE(pi2, 6, 0x0070);
  PutWordBE(pi2, 8, 0x0007);
  PutWordBE(pi2, 34, 0x8001);  // plane 0 of group 0: pixels 0 and 15
  PutWordBE(pi2, 36, 0x8000);  // plane 1: pixel 0
  PutWordBE(pi2, 34 + 160 + 2, 0x0001);  // row 1, plane 1 of group 0: pixel 15
  PutWordBE(pi2, 34 + 159 * 160 + 156, 0x0001);  // last group of row 159, plane 0
  ResultCode code;
  auto bmp = Decode(pi2, "pi2", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 640);
  ASSERT_EQ(bmp->Height, 200);
  EXPECT_EQ(bmp->GetPixel(0, 0), StColor(0x0007, StColorRule::St36_25));
  EXPECT_EQ(bmp->GetPixel(15, 0), StColor(0x0700, StColorRule::St36_25));
  EXPECT_EQ(bmp->GetPixel(16, 0), StColor(0x0000, StColorRule::St36_25));
  EXPECT_EQ(bmp->GetPixel(15, 1), StColor(0x0070, StColorRule::St36_25));
  EXPECT_EQ(bmp->GetPixel(639, 159), StColor(0x0700, StColorRule::St36_25));

  for (size_t size : {32033u, 32035u, 32062u, 32065u, 32067u}) {
    Bytes wrong(size, 0);
    EXPECT_EQ(CodeOf(ReadDegasLow, wrong), ResultCantOpen) << size;
    EXPECT_EQ(CodeOf(ReadDegasMedium, wrong), ResultCantOpen) << size;
    EXPECT_EQ(CodeOf(ReadDegasHigh, wrong), ResultCantOpen) << size;
  }
}

TEST(AtariStFormats, NeoHeaderChecks) {
  Bytes neo(32128, 0);
  PutWordBE(neo, 4, 0x0777);
  PutWordBE(neo, 128, 0xFFFF);
  EXPECT_EQ(CodeOf(ReadNeo, neo), ResultOk);
  struct Case {
    uint16_t Flag, Resolution;
    size_t Size;
    ResultCode Code;
  };
  const Case cases[] = {
      {0, 1, 32128, ResultSubformat},  // medium resolution: known, not decoded
      {0, 2, 32128, ResultSubformat},
      {0, 3, 32128, ResultCantOpen},  // no such resolution
      {1, 0, 32128, ResultCantOpen},
      {0, 0, 32127, ResultCantOpen},
      {0, 0, 32129, ResultCantOpen},
  };
  for (const Case& c : cases) {
    Bytes f = neo;
    f.resize(c.Size, 0);
    PutWordBE(f, 0, c.Flag);
    PutWordBE(f, 2, c.Resolution);
    EXPECT_EQ(CodeOf(ReadNeo, f), c.Code) << c.Flag << " " << c.Resolution << " " << c.Size;
  }
  // Through the dispatcher the reader's "unsupported subformat" survives.
  PutWordBE(neo, 2, 1);
  ResultCode code;
  Decode(neo, "neo", &code);
  EXPECT_EQ(code, ResultSubformat);
}

Bytes Ps1(const std::vector<uint16_t>& indexWords) {
  Bytes f;
  f.push_back(uint8_t(indexWords.size()));
  f.push_back(uint8_t(indexWords.size() >> 8));
  for (uint16_t w : indexWords) {
    f.push_back(uint8_t(w));
    f.push_back(uint8_t(w >> 8));
  }
  const size_t base = f.size();
  f.resize(base + 32032 * (indexWords.empty() ? 1 : indexWords.size()), 0);
  PutWordBE(f, base + 2, 0x0777);  // colour 1
  PutWordBE(f, base + 32, 0x8000);  // pixel 0: colour 1
  PutWordBE(f, base + 32 + 32000 - 8, 0x0001);  // last pixel of the picture
  return f;
}

TEST(AtariStFormats, Ps1IndexWords) {
  for (const std::vector<uint16_t>& words : {std::vector<uint16_t>{}, {0}, {0, 1}, {0, 1, 2}}) {
    ResultCode code;
    auto bmp = Decode(Ps1(words), "ps1", &code);
    ASSERT_EQ(code, ResultOk) << words.size();
    EXPECT_EQ(bmp->GetPixel(0, 0), 0xFFFCFCFCu);  // rule ST-36
    EXPECT_EQ(bmp->GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(bmp->GetPixel(319, 199), 0xFFFCFCFCu);
  }
  EXPECT_EQ(CodeOf(ReadPs1, Ps1({0, 2})), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadPs1, Ps1({1})), ResultCantOpen);
  // A count far beyond the file: the words past the end read 0 and fail.
  EXPECT_EQ(CodeOf(ReadPs1, Bytes{0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}), ResultCantOpen);
}

TEST(AtariStFormats, BlendScreensAreAveraged) {
  // DU1: 16 STE colours, two 416 x 273 screens of 4 planes.
  Bytes du1(56816 + 56784, 0);
  PutWordBE(du1, 2, 0x0F00);   // colour 1: red 240
  PutWordBE(du1, 4, 0x00F0);   // colour 2: green 240
  PutWordBE(du1, 32, 0xFFFF);  // screen 1, row 0, group 0, plane 0: colour 1
  PutWordBE(du1, 56816 + 2, 0xFFFF);  // screen 2, row 0, plane 1: colour 2
  PutWordBE(du1, 56816 + 208 + 2, 0x8000);  // screen 2, row 1, pixel 0: colour 2
  ResultCode code;
  auto bmp = Decode(du1, "duo", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 416);
  ASSERT_EQ(bmp->Height, 273);
  EXPECT_EQ(bmp->GetPixel(0, 0), PackARGB(120, 120, 0, 255));
  EXPECT_EQ(bmp->GetPixel(0, 1), PackARGB(0, 120, 0, 255));
  EXPECT_EQ(bmp->GetPixel(1, 1), 0xFF000000u);
  // No size check: a scrap of a file is the palette and a black picture.
  bmp = Decode(Bytes{0x0F, 0xFF, 0x00}, "du1", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(415, 272), PackARGB(240, 240, 240, 255));

  // DU2: 4 colours, 832 x 273 screens of 2 planes, each row doubled.
  Bytes du2(113576, 0);
  PutWordBE(du2, 2, 0x0F00);
  PutWordBE(du2, 4, 0x000F);
  PutWordBE(du2, 8 + 5 * 208, 0x8000);  // screen 1, row 5, pixel 0: colour 1
  PutWordBE(du2, 56792 + 5 * 208 + 2, 0x8000);  // screen 2, row 5, pixel 0: colour 2
  for (size_t size : {113576u, 113600u}) {
    du2.resize(size, 0);
    bmp = Decode(du2, "du2", &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, 832);
    ASSERT_EQ(bmp->Height, 546);
    EXPECT_EQ(bmp->GetPixel(0, 10), PackARGB(120, 0, 120, 255));
    EXPECT_EQ(bmp->GetPixel(0, 11), PackARGB(120, 0, 120, 255));
    EXPECT_EQ(bmp->GetPixel(0, 12), 0xFF000000u);
  }
  du2.resize(113577);
  EXPECT_EQ(CodeOf(ReadBlendMedium, du2), ResultCantOpen);
}

}  // namespace
}  // namespace lumeno
