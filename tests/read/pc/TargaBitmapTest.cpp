// The Targa and Windows bitmap readers: hand-built files for the layout
// rules, and ImageMagick's files in many depths and packings as the oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../standard/MagickSupport.h"
#include "read/ReadTable.h"
#include "read/pc/Targa.h"
#include "read/pc/WindowsBitmap.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno::test {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void Word(Bytes& b, int v) { Append(b, {uint8_t(v), uint8_t(v >> 8)}); }
void DWord(Bytes& b, uint32_t v) { Append(b, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

struct TgaHead {
  int Type = 2, Depth = 24, Width = 2, Height = 2, Descriptor = 0;
  int IdLength = 0, MapType = 0, MapFirst = 0, MapLength = 0, MapBits = 0;
};

Bytes TargaHeader(const TgaHead& h) {
  Bytes b = {uint8_t(h.IdLength), uint8_t(h.MapType), uint8_t(h.Type)};
  Word(b, h.MapFirst);
  Word(b, h.MapLength);
  b.push_back(uint8_t(h.MapBits));
  Word(b, 0);
  Word(b, 0);
  Word(b, h.Width);
  Word(b, h.Height);
  Append(b, {uint8_t(h.Depth), uint8_t(h.Descriptor)});
  Append(b, Bytes(size_t(h.IdLength), 'I'));
  return b;
}

Bytes Targa(const TgaHead& h, const Bytes& rest) {
  Bytes b = TargaHeader(h);
  Append(b, rest);
  return b;
}

// Reads bytes as a file of the given extension through the dispatcher.
struct Decoded {
  ResultCode Code;
  std::unique_ptr<TQBitmap> Bmp;
  uint32_t At(int x, int y) const { return Bmp->GetPixel(x, y); }
};

Decoded Read(const Bytes& bytes, const std::string& ext) {
  TQFile f = TQFile::FromBytes(bytes);
  Decoded d;
  d.Code = ReadImageStream("/nonexistent/x." + ext, ext, f, d.Bmp);
  return d;
}

// What the reader itself answers, before any fall-back.
ResultCode ReaderCode(ResultCode (*reader)(const std::string&, TQFile&, TQBitmap&), const Bytes& bytes) {
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp;
  return reader("x", f, bmp);
}

constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, White = 0xFFFFFFFF,
                   Black = 0xFF000000;

// Blue, green, red bytes: red, green / blue, white in file order.
const Bytes FourPixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};

// Descriptor bit 5 puts the first stored row at the top, bit 4 the first
// stored pixel of a row at the right; both hold for run-length data too,
// whose packets here run across the row boundary.
TEST(Targa, RowsRunBottomUpUnlessDescriptorBit5AndRightToLeftWithBit4) {
  struct Case {
    int Descriptor;
    uint32_t TopLeft, TopRight, BottomLeft, BottomRight;
  };
  const Case cases[] = {
      {0x00, Blue, White, Red, Green},
      {0x20, Red, Green, Blue, White},
      {0x10, White, Blue, Green, Red},  // bit 4: pixels right to left
      {0x30, Green, Red, White, Blue},
  };
  Bytes packed = {0x02};  // a literal of three pixels, then the fourth alone
  packed.insert(packed.end(), FourPixels.begin(), FourPixels.begin() + 9);
  packed.push_back(0x00);
  packed.insert(packed.end(), FourPixels.begin() + 9, FourPixels.end());
  for (const bool rle : {false, true})
    for (const Case& c : cases) {
      TgaHead h;
      h.Descriptor = c.Descriptor;
      h.Type = rle ? 10 : 2;
      const Decoded d = Read(Targa(h, rle ? packed : FourPixels), "TGA");
      ASSERT_EQ(d.Code, ResultOk);
      EXPECT_EQ(d.At(0, 0), c.TopLeft) << c.Descriptor << " " << rle;
      EXPECT_EQ(d.At(1, 0), c.TopRight) << c.Descriptor << " " << rle;
      EXPECT_EQ(d.At(0, 1), c.BottomLeft) << c.Descriptor << " " << rle;
      EXPECT_EQ(d.At(1, 1), c.BottomRight) << c.Descriptor << " " << rle;
    }
}

// ImageMagick writes every origin when told to, storing the same rows and
// only changing the descriptor; its decoding turned upright is the oracle.
TEST(Targa, MatchesImageMagickInEveryOrigin) {
  REQUIRE_PEER_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png"), alpha = dir.File("alpha.png");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(MakeBasePicture(alpha, true));
  for (const std::string& source : {base, alpha})
    for (const char* origin : {"TopLeft", "TopRight", "BottomLeft", "BottomRight"})
      for (const char* packing : {"None", "RLE"}) {
        const std::string tga = dir.File(std::string(origin) + packing + ".tga");
        ASSERT_TRUE(Shell("convert " + Quote(source) + " -compress " + packing + " -orient " + origin + " " +
                          Quote(tga)));
        ResultCode code = 99;
        const TDisplayBitmap ours = OurPixels(tga, &code);
        ASSERT_EQ(code, ResultOk) << tga;
        EXPECT_EQ(MaxDiff(ours, MagickPixels(tga, "-auto-orient")), 0) << source << " " << origin << " " << packing;
      }
}

TEST(Targa, ImageIdIsSkippedAndEveryExtensionAndThePrefixedFormReadTheSame) {
  TgaHead plain;
  const Decoded want = Read(Targa(plain, FourPixels), "TGA");
  TgaHead withId;
  withId.IdLength = 5;
  Bytes prefixed = {'J', 'U', 'N', 'K'};
  Append(prefixed, Targa(plain, FourPixels));
  for (const auto& [bytes, ext] : {std::pair{Targa(withId, FourPixels), std::string("TGA")},
                                   {Targa(plain, FourPixels), "VST"}, {Targa(plain, FourPixels), "WIN"},
                                   {Targa(plain, FourPixels), "TPIC"}, {prefixed, "OZT"}}) {
    const Decoded d = Read(bytes, ext);
    ASSERT_EQ(d.Code, ResultOk) << ext;
    EXPECT_EQ(d.Bmp->Pixels, want.Bmp->Pixels) << ext;
  }
}

TEST(Targa, ColourMappedPicturesReadTheWholeMapThenThePixels) {
  // 16 entries of 24 bits; entry i has blue = 16 * i. Pixels 3, 15.
  TgaHead h;
  h.Type = 1, h.Depth = 8, h.Width = 2, h.Height = 1, h.MapType = 1, h.MapLength = 16, h.MapBits = 24;
  Bytes map;
  for (int i = 0; i < 16; ++i) Append(map, {uint8_t(16 * i), 1, 2});
  Bytes body = map;
  Append(body, {3, 15});
  Decoded d = Read(Targa(h, body), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), PackARGB(2, 1, 48, 255));
  EXPECT_EQ(d.At(1, 0), PackARGB(2, 1, 240, 255));

  // A map that starts at entry 10 serves pixel values 10..25; values outside
  // it show black.
  h.MapFirst = 10;
  body = map;
  Append(body, {13, 4});
  d = Read(Targa(h, body), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), PackARGB(2, 1, 48, 255));
  EXPECT_EQ(d.At(1, 0), Black);

  // 32-bit entries carry alpha; 16-bit entries are 5-5-5 colours.
  h.MapFirst = 0, h.MapLength = 2, h.MapBits = 32;
  d = Read(Targa(h, {1, 2, 3, 4, 5, 6, 7, 8, 1, 0}), "TGA");
  EXPECT_EQ(d.At(0, 0), PackARGB(7, 6, 5, 8));
  EXPECT_EQ(d.At(1, 0), PackARGB(3, 2, 1, 4));
  h.MapBits = 16;
  d = Read(Targa(h, {0x1F, 0x00, 0x00, 0x7C, 1, 0}), "TGA");
  EXPECT_EQ(d.At(0, 0), PackARGB(248, 0, 0, 255));
  EXPECT_EQ(d.At(1, 0), PackARGB(0, 0, 248, 255));
}

TEST(Targa, SixteenAndFifteenBitPixelsAndGray) {
  struct Case {
    int Type, Depth;
    Bytes Pixel;
    uint32_t Want;
  };
  const Case cases[] = {
      {2, 16, {0xFF, 0xFF}, 0xFFF8F8F8},
      {2, 15, {0xFF, 0x7F}, 0xFFF8F8F8},
      {2, 16, {0x1F, 0x80}, 0xFF0000F8},  // blue in the low bits
      {2, 16, {0xE0, 0x83}, 0xFF00F800},
      {3, 8, {128}, 0xFF808080},
      {2, 32, {1, 2, 3, 4}, 0x04030201},
  };
  for (const Case& c : cases) {
    TgaHead h;
    h.Type = c.Type, h.Depth = c.Depth, h.Width = 1, h.Height = 1;
    const Decoded d = Read(Targa(h, c.Pixel), "TGA");
    ASSERT_EQ(d.Code, ResultOk);
    EXPECT_EQ(d.At(0, 0), c.Want) << c.Type << "/" << c.Depth;
  }
}

// The attribute bit of 16-bit pixels is their alpha, unless no pixel sets
// it: then it carries nothing and the picture is opaque.
TEST(Targa, SixteenBitAttributeBitIsAlphaOnlyWhereSomePixelSetsIt) {
  TgaHead h;
  h.Type = 2, h.Depth = 16, h.Width = 2, h.Height = 1;
  Decoded d = Read(Targa(h, {0xFF, 0x7F, 0xFF, 0xFF}), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), 0x00F8F8F8u);
  EXPECT_EQ(d.At(1, 0), 0xFFF8F8F8u);
  for (const Bytes& clear : {Bytes{0xFF, 0x7F, 0x1F, 0x00}, Bytes{0xFF, 0x7F}}) {  // the second cut short
    d = Read(Targa(h, clear), "TGA");
    ASSERT_EQ(d.Code, ResultOk);
    EXPECT_EQ(d.At(0, 0), 0xFFF8F8F8u);
    EXPECT_EQ(d.At(1, 0), clear.size() == 4 ? 0xFF0000F8u : Black);
  }
  h.Type = 10;  // packed the same
  d = Read(Targa(h, {0x81, 0xE0, 0x03}), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(1, 0), 0xFF00F800u);
}

// Gray of 16 bits is a gray byte and an alpha byte, as GIMP writes it
// (descriptor: 8 attribute bits), plain and packed; not 5-5-5 colour.
TEST(Targa, SixteenBitGrayIsGrayAndAlpha) {
  for (const int type : {3, 11})
    for (const int descriptor : {0x08, 0x28}) {
      TgaHead h;
      h.Type = type, h.Depth = 16, h.Width = 3, h.Height = 1, h.Descriptor = descriptor;
      const Bytes plain = {0x10, 0xFF, 0x80, 0x40, 0xF0, 0x00};
      const Bytes packed = {0x00, 0x10, 0xFF, 0x81, 0x80, 0x40};  // one literal, then a run of two
      const Decoded d = Read(Targa(h, type == 3 ? plain : packed), "TGA");
      ASSERT_EQ(d.Code, ResultOk) << type;
      EXPECT_EQ(d.At(0, 0), 0xFF101010u) << type << " " << descriptor;
      EXPECT_EQ(d.At(1, 0), 0x40808080u) << type << " " << descriptor;
      EXPECT_EQ(d.At(2, 0), type == 3 ? 0x00F0F0F0u : 0x40808080u) << type << " " << descriptor;
    }
  // Alpha 0 throughout carries nothing: the picture is opaque.
  TgaHead h;
  h.Type = 3, h.Depth = 16, h.Width = 2, h.Height = 1;
  const Decoded d = Read(Targa(h, {0x10, 0x00, 0x20, 0x00}), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), 0xFF101010u);
  EXPECT_EQ(d.At(1, 0), 0xFF202020u);
}

// Pillow's gray-and-alpha ("LA") Targa files, plain and packed, in both
// orientations, as Pillow itself reads them.
TEST(Targa, MatchesPillowsGrayAndAlpha) {
  REQUIRE_PILLOW();
  TempDir dir;
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "im = Image.new('LA', (37, 11))\n"
      "im.putdata([((x * 7 + y * 13) % 256, (x * 29 + y * 3) % 256) for y in range(11) for x in range(37)])\n"
      "for rle in (False, True):\n"
      "  for o in (-1, 1):\n"
      "    im.save('%s/la_%d_%d.tga' % (sys.argv[1], rle, o), rle=rle, orientation=o)\n";
  const std::string scriptPath = dir.File("make.py");
  WriteFileBytes(scriptPath, Bytes(script.begin(), script.end()));
  ASSERT_TRUE(Shell(pillow + " " + Quote(scriptPath) + " " + Quote(dir.Path().string())));
  for (const char* name : {"la_0_-1.tga", "la_0_1.tga", "la_1_-1.tga", "la_1_1.tga"}) {
    const std::string tga = dir.File(name);
    ResultCode code = 99;
    const TDisplayBitmap ours = OurPixels(tga, &code);
    ASSERT_EQ(code, ResultOk) << name;
    EXPECT_EQ(MaxDiff(ours, PillowPixels(pillow, tga)), 0) << name;
  }
}

TEST(Targa, OneBitRowsEndInWholeBytes) {
  TgaHead h;
  h.Type = 3, h.Depth = 1, h.Width = 10, h.Height = 2, h.Descriptor = 0x20;
  const Decoded d = Read(Targa(h, {0xA0, 0xC0, 0x01, 0x7F}), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  const char* rows[] = {"1010000011", "0000000101"};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(d.At(x, y), rows[y][x] == '1' ? White : Black) << x << "," << y;
}

TEST(Targa, RunLengthPicturesStopAtTheEndOfThePicture) {
  // 3 x 2, 24 bits: a run of 4 red, then a literal of 2 (green, blue); then
  // a run that would belong to no pixel.
  TgaHead h;
  h.Type = 10, h.Width = 3, h.Height = 2, h.Descriptor = 0x20;
  const Bytes body = {0x83, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0, 0xFF, 9, 9, 9};
  Decoded d = Read(Targa(h, body), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  const uint32_t want[2][3] = {{Red, Red, Red}, {Red, Green, Blue}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.At(x, y), want[y][x]);

  // Colour-mapped and gray types pack single index bytes.
  TgaHead g;
  g.Type = 11, g.Depth = 8, g.Width = 4, g.Height = 1;
  d = Read(Targa(g, {0x82, 7, 0x00, 200}), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), 0xFF070707u);
  EXPECT_EQ(d.At(2, 0), 0xFF070707u);
  EXPECT_EQ(d.At(3, 0), 0xFFC8C8C8u);
}

// A file that ends inside a literal shows the rows unpacked before it; the
// missing ones read as 0.
TEST(Targa, RunLengthDataCutShortShowsTheRowsDecodedSoFar) {
  TgaHead h;
  h.Type = 10, h.Width = 3, h.Height = 3, h.Descriptor = 0x20;
  // Row 0 a run of red, row 1 a literal green, blue, white, row 2 a literal
  // of 3 pixels of which the file holds one and a half.
  const Bytes body = {0x82, 0, 0, 255, 0x02, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0x02, 0, 0, 255, 0, 0};
  const Decoded d = Read(Targa(h, body), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  const uint32_t want[3][3] = {{Red, Red, Red}, {Green, Blue, White}, {0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.At(x, y), want[y][x] | (y == 2 ? Black : 0)) << x << "," << y;
  // The same file cut inside a run's value, or right after a control byte.
  for (const size_t keep : {size_t(2), size_t(1)}) {
    const Decoded c = Read(Targa(h, Bytes(body.begin(), body.begin() + long(keep))), "TGA");
    ASSERT_EQ(c.Code, ResultOk) << keep;
    EXPECT_EQ(c.Bmp->Width, 3);
  }
}

TEST(Targa, FooterWithoutExtensionAreaIsNeverPixelData) {
  // Writers that add the footer but no extension area leave its offset 0;
  // the packed data then runs up to the footer.
  TgaHead h;
  h.Type = 10, h.Width = 2, h.Height = 1;
  Bytes file = Targa(h, {0x81, 0, 0, 255});
  DWord(file, 0);
  DWord(file, 0);
  Append(file, Bytes({'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0}));
  Decoded d = Read(file, "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Red);
  EXPECT_EQ(d.At(1, 0), Red);

  // With an extension area, the data ends where it begins.
  TgaHead raw;
  raw.Width = 2, raw.Height = 1;
  file = Targa(raw, {0, 0, 255});  // one pixel, then a 3-byte extension area
  Append(file, {9, 9, 9});
  DWord(file, 21);
  DWord(file, 0);
  Append(file, Bytes({'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0}));
  d = Read(file, "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Red);
  EXPECT_EQ(d.At(1, 0), 0xFF000000u);
}

TEST(Targa, AMapThePixelsDoNotUseIsSkipped) {
  TgaHead h;
  h.Width = 1, h.Height = 1, h.MapType = 1, h.MapLength = 2, h.MapBits = 24;
  const Decoded d = Read(Targa(h, {1, 1, 1, 2, 2, 2, 0, 0, 255}), "TGA");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Red);
}

TEST(Targa, VistaPicturesOfTheSameExtensionAreReadAsVista) {
  // 36-byte header: image type 0, "IGCH" at 20; red, green, blue per pixel,
  // bottom row first.
  Bytes file(12, 0);
  Word(file, 2);
  Word(file, 2);
  Append(file, {24, 0, 0, 0, 'I', 'G', 'C', 'H'});
  Append(file, Bytes(12, 0));
  Append(file, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  const Decoded d = Read(file, "VST");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 1), Red);
  EXPECT_EQ(d.At(1, 1), Green);
  EXPECT_EQ(d.At(0, 0), Blue);
  EXPECT_EQ(d.At(1, 0), White);
}

TEST(Targa, RefusesWhatItCannotShow) {
  struct Case {
    TgaHead Head;
    ResultCode Code;
  };
  auto head = [](int type, int depth, int w, int h) {
    TgaHead t;
    t.Type = type, t.Depth = depth, t.Width = w, t.Height = h;
    return t;
  };
  TgaHead oddMap = head(1, 8, 1, 1);
  oddMap.MapLength = 2, oddMap.MapBits = 8;
  const Case cases[] = {
      {head(32, 24, 2, 2), ResultCantOpen}, {head(4, 24, 2, 2), ResultCantOpen},
      {head(2, 7, 2, 2), ResultSubformat},  {head(2, 24, 0, 2), ResultCantOpen},
      {head(2, 24, 8192, 8193), ResultTooLarge},  // beyond the pixel budget
      {head(2, 24, 3001, 2), ResultCantOpen},     // a header the data cannot hold
      {head(10, 24, 3001, 3001), ResultCantOpen},
      {oddMap, ResultSubformat},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReaderCode(ReadTarga, Targa(c.Head, FourPixels)), c.Code) << c.Head.Type << "/" << c.Head.Depth;
}

// ImageMagick writes its Targa rows top to bottom without saying so in the
// descriptor, so Pillow, which writes and reads the format faithfully, is
// the oracle here. Its files end in a footer without an extension area.
TEST(Targa, MatchesPillowInEveryModeAndPacking) {
  REQUIRE_PEER_TOOL("convert");
  const std::string pillow = PillowPython();
  if (pillow.empty()) {
    PEER_TOOL_MISSING("python3 with Pillow");
  }
  TempDir dir;
  const std::string base = dir.File("base.png"), alpha = dir.File("alpha.png");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(MakeBasePicture(alpha, true));
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "base, alpha, out = Image.open(sys.argv[1]), Image.open(sys.argv[2]), sys.argv[3]\n"
      "pics = {'rgb': base.convert('RGB'), 'rgba': alpha.convert('RGBA'), 'l': base.convert('L'),\n"
      "        'p': base.convert('P', palette=Image.ADAPTIVE, colors=200), '1': base.convert('1')}\n"
      "for name, im in pics.items():\n"
      "  for rle in ((False,) if name == '1' else (False, True)):\n"
      "    for o in (-1, 1):\n"
      "      im.save('%s/%s_%d_%d.tga' % (out, name, rle, o), rle=rle, orientation=o)\n";
  const std::string scriptPath = dir.File("make.py");
  WriteFileBytes(scriptPath, Bytes(script.begin(), script.end()));
  ASSERT_TRUE(Shell(pillow + " " + Quote(scriptPath) + " " + Quote(base) + " " + Quote(alpha) + " " +
                    Quote(dir.Path().string())));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    if (entry.path().extension() != ".tga") continue;
    ++files;
    const std::string tga = entry.path().string();
    ResultCode code = 99;
    const TDisplayBitmap ours = OurPixels(tga, &code);
    ASSERT_EQ(code, ResultOk) << tga;
    EXPECT_EQ(MaxDiff(ours, PillowPixels(pillow, tga)), 0) << tga;
  }
  EXPECT_EQ(files, 18);  // Pillow cannot read back its own packed 1-bit files
}

// ---- Windows bitmap ----

// A 40-byte-header bitmap around the given table and pixel bytes.
Bytes Bitmap(int width, int height, int bpp, uint32_t compression, const Bytes& table, const Bytes& pixels,
             int headerSize = 40) {
  Bytes b = {'B', 'M'};
  DWord(b, uint32_t(14 + headerSize + table.size() + pixels.size()));
  DWord(b, 0);
  DWord(b, uint32_t(14 + headerSize + table.size()));
  DWord(b, uint32_t(headerSize));
  DWord(b, uint32_t(width));
  DWord(b, uint32_t(height));
  Word(b, 1);
  Word(b, bpp);
  DWord(b, compression);
  Append(b, Bytes(size_t(headerSize - 20), 0));
  Append(b, table);
  Append(b, pixels);
  return b;
}

TEST(WindowsBitmap, MatchesImageMagickInEveryDepthAndPacking) {
  REQUIRE_PEER_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png"), alpha = dir.File("alpha.png");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(MakeBasePicture(alpha, true));
  struct Case {
    const std::string* Source;
    const char* Options;
    const char* Prefix;
  };
  const Case cases[] = {
      {&base, "", "BMP3:"},
      {&base, "", "BMP:"},
      {&alpha, "", "BMP:"},
      {&alpha, "", "BMP3:"},
      {&base, "-type palette", "BMP3:"},
      {&base, "-type palette -compress RLE", "BMP3:"},
      {&base, "-colors 16 -type palette", "BMP3:"},
      {&base, "-colors 16 -type palette -compress RLE", "BMP3:"},
      {&base, "-colors 16 -type palette -compress RLE", "BMP:"},
      {&base, "-monochrome", "BMP3:"},
      {&base, "-define bmp:subtype=RGB565", "BMP:"},
      {&base, "-define bmp:subtype=RGB555", "BMP:"},
      {&base, "", "BMP2:"},
      {&base, "-type palette", "BMP2:"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string bmp = dir.File("b" + std::to_string(n++) + ".bmp");
    const std::string what = std::string(c.Prefix) + " " + c.Options;
    ASSERT_TRUE(Shell("convert " + Quote(*c.Source) + " " + c.Options + " " + c.Prefix + Quote(bmp))) << what;
    ResultCode code = 99;
    const TDisplayBitmap ours = OurPixels(bmp, &code);
    ASSERT_EQ(code, ResultOk) << what;
    EXPECT_LE(MaxDiff(ours, MagickPixels(bmp)), 0) << what;
  }
}

TEST(WindowsBitmap, HandBuiltLayouts) {
  // OS/2 1.x header: 12 bytes, 3-byte colour table, 1 bit per pixel.
  Bytes core = {'B', 'M'};
  DWord(core, 0);
  DWord(core, 0);
  DWord(core, 14 + 12 + 6);
  DWord(core, 12);
  Word(core, 3);
  Word(core, 1);
  Word(core, 1);
  Word(core, 1);
  Append(core, {0, 0, 255, 255, 0, 0, 0xA0, 0, 0, 0});
  Decoded d = Read(core, "BMP");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Blue);
  EXPECT_EQ(d.At(1, 0), Red);
  EXPECT_EQ(d.At(2, 0), Blue);

  // A negative height stores rows top to bottom; 24-bit rows pad to 4 bytes.
  d = Read(Bitmap(1, -2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0}), "BMP");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Red);
  EXPECT_EQ(d.At(0, 1), Blue);

  // Channel masks after a 40-byte header: 5-6-5.
  Bytes masks;
  DWord(masks, 0xF800);
  DWord(masks, 0x07E0);
  DWord(masks, 0x001F);
  d = Read(Bitmap(2, 1, 16, 3, masks, {0x00, 0xF8, 0xE0, 0x07}), "BMP");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Red);
  EXPECT_EQ(d.At(1, 0), Green);

  // 8-bit runs: a run of 2, a delta that skips a pixel and a row, an
  // absolute run of 3 (padded), end of bitmap. Skipped pixels are black.
  Bytes table;
  for (int i = 0; i < 4; ++i) DWord(table, 0xFF000000u | uint32_t(i * 50) << 8);
  const Bytes runs = {2, 1, 0, 2, 1, 1, 0, 3, 3, 2, 3, 0, 0, 1};
  d = Read(Bitmap(4, 3, 8, 1, table, runs), "BMP");
  ASSERT_EQ(d.Code, ResultOk);
  const uint32_t g1 = 0xFF003200, g3 = 0xFF009600;
  const uint32_t want[3][4] = {{Black, Black, Black, Black}, {Black, Black, Black, g3}, {g1, g1, Black, Black}};
  // The absolute run starts at x 3 of the middle row and is cut at its end.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.At(x, y), want[y][x]) << x << "," << y;

  // 4-bit runs alternate the two nibbles; an absolute run of 3 takes 2 bytes.
  Bytes table16;
  for (int i = 0; i < 16; ++i) DWord(table16, 0xFF000000u | uint32_t(i));
  d = Read(Bitmap(6, 1, 4, 2, table16, {3, 0x12, 0, 3, 0x34, 0x50, 0, 1}), "BMP");
  ASSERT_EQ(d.Code, ResultOk);
  const int nibbles[6] = {1, 2, 1, 3, 4, 5};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(d.At(x, 0), 0xFF000000u | uint32_t(nibbles[x])) << x;
}

// The fourth byte of a 32-bit pixel is alpha only where a mask declares it:
// BITFIELDS with the alpha mask of a 56-byte, V4 or V5 header, or
// ALPHABITFIELDS after a 40-byte one. In a plain (BI_RGB) bitmap it is
// padding, whatever it holds (the BMP suite's rgb32fakealpha.bmp), and a
// declared alpha of 0 everywhere is taken for an opaque picture.
TEST(WindowsBitmap, AlphaOnlyWhereAMaskDeclaresIt) {
  const Bytes pixels = {1, 2, 3, 0x80, 4, 5, 6, 0xC8};
  const Bytes zeroAlpha = {1, 2, 3, 0, 4, 5, 6, 0};
  // A header of the given size whose masks (from its byte 40 on) are
  // red, green, blue and alpha of the usual byte order.
  auto withMasks = [](int headerSize, uint32_t compression, const Bytes& px) {
    Bytes b = Bitmap(2, 1, 32, compression, {}, px, headerSize);
    const uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    for (int i = 0; i < 4 && 40 + 4 * i < headerSize; ++i)
      for (int k = 0; k < 4; ++k) b[size_t(14 + 40 + 4 * i + k)] = uint8_t(masks[i] >> (8 * k));
    return b;
  };
  Bytes alphaBitfields;  // masks after the 40-byte header
  for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) DWord(alphaBitfields, m);
  Bytes rgbBitfields(alphaBitfields.begin(), alphaBitfields.begin() + 12);
  struct Case {
    const char* What;
    Bytes File;
    bool Alpha;
  };
  const Case cases[] = {
      {"BI_RGB, 40-byte header", Bitmap(2, 1, 32, 0, {}, pixels), false},
      {"BI_RGB, V4 header with an alpha mask", withMasks(108, 0, pixels), false},
      {"BI_RGB, V5 header with an alpha mask", withMasks(124, 0, pixels), false},
      {"BITFIELDS after a 40-byte header: three masks", Bitmap(2, 1, 32, 3, rgbBitfields, pixels), false},
      {"ALPHABITFIELDS after a 40-byte header", Bitmap(2, 1, 32, 6, alphaBitfields, pixels), true},
      {"BITFIELDS, 56-byte header", withMasks(56, 3, pixels), true},
      {"BITFIELDS, V4 header", withMasks(108, 3, pixels), true},
      {"BITFIELDS, V5 header", withMasks(124, 3, pixels), true},
  };
  for (const Case& c : cases) {
    const Decoded d = Read(c.File, "BMP");
    ASSERT_EQ(d.Code, ResultOk) << c.What;
    EXPECT_EQ(d.At(0, 0), c.Alpha ? 0x80030201u : 0xFF030201u) << c.What;
    EXPECT_EQ(d.At(1, 0), c.Alpha ? 0xC8060504u : 0xFF060504u) << c.What;
  }
  const Decoded zero = Read(withMasks(124, 3, zeroAlpha), "BMP");
  ASSERT_EQ(zero.Code, ResultOk);
  EXPECT_EQ(zero.At(0, 0), 0xFF030201u);
  EXPECT_EQ(zero.At(1, 0), 0xFF060504u);
}

// rgb32fakealpha.bmp of the BMP suite, rebuilt: a plain 32-bit bitmap whose
// padding bytes are not 0, fading towards the bottom. Pillow shows it
// opaque, as browsers do; so do we.
TEST(WindowsBitmap, PlainThirtyTwoBitPaddingIsNotAlphaAsPillowReadsIt) {
  REQUIRE_PILLOW();
  const int w = 16, h = 8;
  Bytes pixels;
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) Append(pixels, {uint8_t(16 * x), uint8_t(30 * r), 200, uint8_t(255 - 32 * r)});
  TempDir dir;
  const std::string path = dir.File("rgb32fakealpha.bmp");
  WriteFileBytes(path, Bitmap(w, h, 32, 0, {}, pixels));
  ResultCode code = 99;
  const TDisplayBitmap ours = OurPixels(path, &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(MaxDiff(ours, PillowPixels(pillow, path)), 0);
  for (const uint32_t p : ours.Bits) EXPECT_EQ(p >> 24, 0xFFu);
}

TEST(WindowsBitmap, RefusesWhatItCannotShow) {
  Bytes notTagged = Bitmap(1, 1, 24, 0, {}, {0, 0, 0, 0});
  notTagged[0] = 'X';
  struct Case {
    Bytes File;
    ResultCode Code;
  };
  const Case cases[] = {
      {notTagged, ResultCantOpen},
      {Bytes{'B', 'M'}, ResultCantOpen},
      {Bitmap(0, 1, 24, 0, {}, {}), ResultCantOpen},
      {Bitmap(1, 0, 24, 0, {}, {}), ResultCantOpen},
      {Bitmap(65536, 1, 24, 0, {}, {}), ResultTooLarge},
      {Bitmap(1, -65536, 24, 0, {}, {}), ResultTooLarge},
      {Bitmap(8192, 8193, 24, 0, {}, {}), ResultTooLarge},  // beyond the pixel budget
      {Bitmap(3001, 3001, 24, 0, {}, {1, 2, 3}), ResultCantOpen},  // a header the file cannot hold
      {Bitmap(1, int(0x80000000u), 24, 0, {}, {}), ResultTooLarge},
      {Bitmap(1, 1, 7, 0, {}, {}), ResultSubformat},
      {Bitmap(1, 1, 0, 4, {}, {}), ResultSubformat},   // JPEG inside
      {Bitmap(1, 1, 24, 1, {}, {}), ResultSubformat},  // 8-bit runs need 8 bits
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ReaderCode(ReadWindowsBitmap, cases[i].File), cases[i].Code) << i;
}

TEST(WindowsBitmap, PrefixedAndScrambledWrappers) {
  const Bytes plain = Bitmap(1, 2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0});
  Bytes prefixed = {1, 2, 3, 4};
  Append(prefixed, plain);
  // A scrambled file shorter than the 256-byte block: all of it is XORed.
  Bytes padded = plain;
  padded.resize(100, 0);
  Bytes scrambled = padded;
  for (uint8_t& b : scrambled) b ^= 0x0D;
  // A longer one keeps the bytes after the block as they are.
  Bytes big = Bitmap(80, 1, 24, 0, {}, Bytes(240, 0x11));
  Bytes bigScrambled = big;
  for (size_t i = 0; i < 256; ++i) bigScrambled[i] ^= 0x0D;
  for (const auto& [bytes, ext, want] : {std::tuple{prefixed, std::string("OZB"), plain},
                                         {scrambled, "WZL", plain}, {bigScrambled, "WZL", big}}) {
    const Decoded d = Read(bytes, ext);
    const Decoded w = Read(want, "BMP");
    ASSERT_EQ(d.Code, ResultOk) << ext;
    EXPECT_EQ(d.Bmp->Pixels, w.Bmp->Pixels) << ext;
  }
}

// ---- Both ----

// The program saves bitmaps (its default) and Targa-type pictures of any
// size it shows; above the 15 MiB of the retro formats, and wider than their
// 3000 pixels, they open again, bounded by the pixel budget.
TEST(LargeFiles, BitmapsAndTargaPicturesAbove15MiBOpenAgain) {
  const int w = 4000, h = 1200;  // 19.2 MB of 32-bit pixels
  TDisplayBitmap picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture.SetPixel(x, y, PackARGB(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, (x + y) % 3 ? 255 : 128));
  TempDir dir;
  TQFile bmpOut(TQFile::MemoryPath, "w");
  SaveBMP(picture, bmpOut);
  const std::string bmp = dir.File("large.bmp");
  WriteFileBytes(bmp, bmpOut.Bytes());

  TgaHead head;
  head.Width = w, head.Height = h, head.Depth = 32, head.Descriptor = 0x28;  // top-down, 8 alpha bits
  Bytes tgaBytes = TargaHeader(head);
  tgaBytes.reserve(tgaBytes.size() + size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = picture.Bits[size_t(y) * size_t(w) + size_t(x)];
      Append(tgaBytes, {BlueOf(p), GreenOf(p), RedOf(p), AlphaOf(p)});
    }
  const std::string tga = dir.File("large.tga");
  WriteFileBytes(tga, tgaBytes);

  for (const std::string& path : {bmp, tga}) {
    ASSERT_GT(FileSizeOf(path), MaxFileSize) << path;
    ResultCode code = 99;
    const TDisplayBitmap back = OurPixels(path, &code);
    ASSERT_EQ(code, ResultOk) << path;
    EXPECT_EQ(back.Bits, picture.Bits) << path;
  }
  EXPECT_EQ(MaxFileSizeFor("BMP"), MaxStandardFileSize);
  EXPECT_EQ(MaxFileSizeFor("TGA"), MaxStandardFileSize);
  EXPECT_EQ(MaxFileSizeFor("KOA"), MaxFileSize);
}

}  // namespace
}  // namespace lumeno::test
