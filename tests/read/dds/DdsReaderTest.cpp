// The DDS reader: hand-built DXT1, DXT3 and DXT5 blocks for the colour and
// alpha tables and the block layout, hand-built uncompressed pixels for the
// bit masks, and textures ImageMagick and Pillow write or read, compared
// with their own decoding.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../standard/MagickSupport.h"
#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/dds/DdsReader.h"

namespace lumeno {
namespace {

using Bytes = std::vector<uint8_t>;

void PutLE(Bytes& b, size_t at, uint64_t v, int bytes) {
  if (b.size() < at + size_t(bytes)) b.resize(at + size_t(bytes), 0);
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void AppendLE(Bytes& b, uint64_t v, int bytes) { PutLE(b, b.size(), v, bytes); }

// A 128-byte header with the fields a writer fills, then the blocks.
Bytes DdsFile(uint32_t width, uint32_t height, const std::string& fourCc, const Bytes& blocks = {}) {
  Bytes b(128, 0);
  b[0] = 'D', b[1] = 'D', b[2] = 'S', b[3] = ' ';
  PutLE(b, 4, 124, 4);
  PutLE(b, 8, 0x81007, 4);
  PutLE(b, 12, height, 4);
  PutLE(b, 16, width, 4);
  PutLE(b, 76, 32, 4);
  PutLE(b, 80, 4, 4);  // FourCC present
  for (size_t i = 0; i < 4 && i < fourCc.size(); ++i) b[84 + i] = uint8_t(fourCc[i]);
  PutLE(b, 108, 0x1000, 4);
  b.insert(b.end(), blocks.begin(), blocks.end());
  return b;
}

// Colour block: two 5:6:5 end points and the 2-bit index of each pixel.
Bytes ColorBlock(uint16_t c0, uint16_t c1, const std::array<int, 16>& index) {
  Bytes b;
  AppendLE(b, c0, 2);
  AppendLE(b, c1, 2);
  uint32_t bits = 0;
  for (int k = 0; k < 16; ++k) bits |= uint32_t(index[size_t(k)] & 3) << (2 * k);
  AppendLE(b, bits, 4);
  return b;
}
Bytes SolidDxt1(uint16_t color) { return ColorBlock(color, 0, {}); }

Bytes Dxt3Block(const std::array<int, 16>& alpha4, const Bytes& colors) {
  Bytes b;
  for (int m = 0; m < 4; ++m) {
    uint16_t w = 0;
    for (int n = 0; n < 4; ++n) w = uint16_t(w | (alpha4[size_t(4 * m + n)] & 15) << (4 * n));
    AppendLE(b, w, 2);
  }
  b.insert(b.end(), colors.begin(), colors.end());
  return b;
}

Bytes Dxt5Block(int a0, int a1, const std::array<int, 16>& index, const Bytes& colors) {
  Bytes b = {uint8_t(a0), uint8_t(a1)};
  for (int group = 0; group < 2; ++group) {
    uint32_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= uint32_t(index[size_t(8 * group + k)] & 7) << (3 * k);
    AppendLE(b, bits, 3);
  }
  b.insert(b.end(), colors.begin(), colors.end());
  return b;
}

// An uncompressed surface: pixel-format flags, bits a pixel and the red (or
// luminance), green, blue and alpha masks.
struct Layout {
  uint32_t Flags, Bits, Red, Green, Blue, Alpha;
};
constexpr uint32_t AlphaPixels = 0x1, AlphaOnly = 0x2, Rgb = 0x40, Yuv = 0x200, Luminance = 0x20000;

Bytes MaskedFile(uint32_t width, uint32_t height, const Layout& l, const Bytes& pixels) {
  Bytes b = DdsFile(width, height, std::string(4, '\0'), pixels);
  PutLE(b, 80, l.Flags, 4);
  PutLE(b, 88, l.Bits, 4);
  PutLE(b, 92, l.Red, 4);
  PutLE(b, 96, l.Green, 4);
  PutLE(b, 100, l.Blue, 4);
  PutLE(b, 104, l.Alpha, 4);
  return b;
}

// The extended header: DXGI format, a 2D texture, no flags, one surface.
Bytes Dx10File(uint32_t width, uint32_t height, uint32_t dxgi, const Bytes& blocks) {
  Bytes b = DdsFile(width, height, "DX10");
  for (const uint32_t v : {dxgi, 3u, 0u, 1u, 0u}) AppendLE(b, v, 4);
  b.insert(b.end(), blocks.begin(), blocks.end());
  return b;
}

// A file written as DXT1, DXT3 or DXT5 moved behind the extended header.
Bytes AsDx10(const Bytes& dxt, uint32_t dxgi) {
  const Bytes header(dxt.begin(), dxt.begin() + 128);
  Bytes b = Dx10File(0, 0, dxgi, Bytes(dxt.begin() + 128, dxt.end()));
  std::copy(header.begin(), header.begin() + 84, b.begin());
  return b;
}

struct Decoded {
  ResultCode Code;
  TQBitmap Bmp;
};
Decoded Read(const Bytes& bytes) {
  TQFile f = TQFile::FromBytes(bytes);
  Decoded d{0, TQBitmap()};
  d.Code = ReadDds("", f, d.Bmp);
  return d;
}

// Pixel k of a block at column k mod 4, row k div 4; each row shifted by two
// so that swapped rows and columns (or a transposed block) show.
std::array<int, 16> Staggered(int modulo) {
  std::array<int, 16> a{};
  for (int k = 0; k < 16; ++k) a[size_t(k)] = (k + 2 * (k / 4)) % modulo;
  return a;
}

TEST(DdsReader, Dxt1FourColourTableAndPixelOrder) {
  const Decoded d = Read(DdsFile(4, 4, "DXT1", ColorBlock(0xFFFF, 0x0000, Staggered(4))));
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Bmp.Width, 4);
  ASSERT_EQ(d.Bmp.Height, 4);
  const uint32_t table[4] = {PackARGB(248, 252, 248, 255), PackARGB(0, 0, 0, 255),
                             PackARGB(165, 168, 165, 255), PackARGB(83, 84, 83, 255)};
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(d.Bmp.GetPixel(k % 4, k / 4), table[Staggered(4)[size_t(k)]]) << "pixel " << k;
}

// Entry 3 rounds its two thirds separately: red 32 against 16 gives
// round(10.67) + round(10.67) = 22, where rounding the sum 21.33 would give 21.
TEST(DdsReader, Dxt1LastEntryRoundsEachTermAlone) {
  const Decoded d = Read(DdsFile(4, 4, "DXT1", ColorBlock(4 << 11, 2 << 11, {3, 2})));
  EXPECT_EQ(d.Bmp.GetPixel(0, 0), PackARGB(22, 0, 0, 255));
  EXPECT_EQ(d.Bmp.GetPixel(1, 0), PackARGB(27, 0, 0, 255));  // round(26.67)
}

// A DXT1 block whose first end point is not above the second is the
// three-colour mode: entry 2 the midpoint, entry 3 transparent black.
TEST(DdsReader, Dxt1ThreeColourModeWhenFirstEndPointIsNotAbove) {
  const uint16_t dark = (4 << 11) | (8 << 5) | 2, light = (20 << 11) | (40 << 5) | 30;
  const Decoded d = Read(DdsFile(4, 4, "DXT1", ColorBlock(dark, light, Staggered(4))));
  ASSERT_EQ(d.Code, ResultOk);
  const uint32_t table[4] = {PackARGB(32, 32, 16, 255), PackARGB(160, 160, 240, 255),
                             PackARGB(96, 96, 128, 255), 0};
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(d.Bmp.GetPixel(k % 4, k / 4), table[Staggered(4)[size_t(k)]]) << "pixel " << k;
  // Equal end points are the three-colour mode too.
  const Decoded e = Read(DdsFile(4, 4, "DXT1", ColorBlock(light, light, {2, 3})));
  EXPECT_EQ(e.Bmp.GetPixel(0, 0), PackARGB(160, 160, 240, 255));
  EXPECT_EQ(e.Bmp.GetPixel(1, 0), 0u);
}

TEST(DdsReader, Dxt3ExplicitAlphaAndAlwaysFourColours) {
  std::array<int, 16> alpha{};
  for (int k = 0; k < 16; ++k) alpha[size_t(k)] = 15 - k;
  // The end points in the order that means three colours in DXT1.
  const Decoded d = Read(DdsFile(4, 4, "DXT3", Dxt3Block(alpha, ColorBlock(0x0000, 0xFFFF, {2, 2, 3, 3}))));
  ASSERT_EQ(d.Code, ResultOk);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(AlphaOf(d.Bmp.GetPixel(k % 4, k / 4)), (15 - k) * 17) << k;
  EXPECT_EQ(d.Bmp.GetPixel(0, 0) & 0xFFFFFF, PackARGB(83, 84, 83, 0));
  EXPECT_EQ(d.Bmp.GetPixel(2, 0) & 0xFFFFFF, PackARGB(165, 168, 165, 0));
}

TEST(DdsReader, Dxt5AlphaTables) {
  struct Case {
    int A0, A1;
    std::array<int, 8> Table;
  };
  const Case cases[] = {
      {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
      {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
      {100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
      {101, 100, {101, 100, 101, 101, 101, 100, 100, 100}},
  };
  for (const Case& c : cases) {
    const Decoded d = Read(DdsFile(4, 4, "DXT5", Dxt5Block(c.A0, c.A1, Staggered(8), ColorBlock(0, 0xFFFF, {}))));
    ASSERT_EQ(d.Code, ResultOk);
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(AlphaOf(d.Bmp.GetPixel(k % 4, k / 4)), c.Table[size_t(Staggered(8)[size_t(k)])])
          << "a0 " << c.A0 << " a1 " << c.A1 << " pixel " << k;
    // Colour comes from the colour block, in four-colour mode.
    EXPECT_EQ(d.Bmp.GetPixel(0, 0) & 0xFFFFFF, 0u);
  }
}

// 6 x 6 needs 2 x 2 blocks, read row of blocks by row of blocks; the pixels
// of the partial blocks beyond the picture are dropped, and what follows the
// first surface (a mipmap) is not read.
TEST(DdsReader, PartialEdgeBlocksInAllThreeForms) {
  const uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  const uint32_t expected[4] = {PackARGB(248, 0, 0, 0), PackARGB(0, 252, 0, 0), PackARGB(0, 0, 248, 0),
                                PackARGB(248, 252, 248, 0)};
  for (const std::string form : {"DXT1", "DXT3", "DXT5"}) {
    Bytes blocks;
    for (uint16_t c : colors) {
      const Bytes cb = SolidDxt1(c);
      const Bytes b = form == "DXT1" ? cb
                      : form == "DXT3" ? Dxt3Block({}, cb)
                                       : Dxt5Block(0, 0, {}, cb);
      blocks.insert(blocks.end(), b.begin(), b.end());
    }
    const Bytes mip = form == "DXT1" ? SolidDxt1(0x1234) : Dxt5Block(9, 9, {}, SolidDxt1(0x1234));
    blocks.insert(blocks.end(), mip.begin(), mip.end());
    const Decoded d = Read(DdsFile(6, 6, form, blocks));
    ASSERT_EQ(d.Code, ResultOk) << form;
    ASSERT_EQ(d.Bmp.Width, 6);
    ASSERT_EQ(d.Bmp.Height, 6);
    const uint32_t alpha = form == "DXT1" ? 0xFF000000u : 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(d.Bmp.GetPixel(x, y), expected[(y / 4) * 2 + x / 4] | alpha) << form << " " << x << "," << y;
  }
}

TEST(DdsReader, HeaderCodes) {
  struct Case {
    const char* What;
    Bytes File;
    ResultCode Code;
  };
  Bytes badMagic = DdsFile(4, 4, "DXT1", SolidDxt1(0xFFFF));
  badMagic[3] = 'X';
  const Case cases[] = {
      {"wrong magic", badMagic, ResultCantOpen},
      {"magic only", Bytes{'D', 'D', 'S', ' '}, ResultCantOpen},  // no size: nothing to show
      {"width 0", DdsFile(0, 4, "DXT1"), ResultCantOpen},
      {"height 0", DdsFile(4, 0, "DXT5"), ResultCantOpen},
      {"width 3001", DdsFile(3001, 4, "DXT1"), ResultTooLarge},
      {"height 2^32 - 1", DdsFile(4, 0xFFFFFFFFu, "DXT1"), ResultTooLarge},
      {"width 2^31", DdsFile(0x80000000u, 4, "XYZW"), ResultTooLarge},
      {"3000 wide, no blocks", DdsFile(3000, 1, "DXT1"), ResultOk},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.File).Code, c.Code) << c.What;
}

// Pixel formats this reader does not show are an unsupported variant, not
// a blank picture.
TEST(DdsReader, OtherFormatsAreUnsupportedVariants) {
  const Bytes pixels(200, 0xAB);
  struct Case {
    const char* What;
    Bytes File;
  };
  const Case cases[] = {
      {"FourCC flag, no FourCC", DdsFile(7, 5, std::string(4, '\0'), pixels)},
      {"premultiplied DXT2", DdsFile(7, 5, "DXT2", pixels)},
      {"lower-case dxt1", DdsFile(7, 5, "dxt1", pixels)},
      {"BC4", DdsFile(7, 5, "BC4U", pixels)},
      {"DX10 BC7", Dx10File(7, 5, 98, pixels)},
      {"DX10 R8G8B8A8", Dx10File(7, 5, 28, pixels)},
      {"DX10 cut short", DdsFile(7, 5, "DX10")},
      {"no flags", MaskedFile(7, 5, {0, 32, 0xFF0000, 0xFF00, 0xFF, 0}, pixels)},
      {"YUV", MaskedFile(7, 5, {Yuv, 32, 0xFF0000, 0xFF00, 0xFF, 0}, pixels)},
      {"12 bits", MaskedFile(7, 5, {Rgb, 12, 0xF00, 0xF0, 0xF, 0}, pixels)},
      {"RGB without masks", MaskedFile(7, 5, {Rgb, 32, 0, 0, 0, 0xFF000000}, pixels)},
      {"RGB masks beyond the pixel", MaskedFile(7, 5, {Rgb, 16, 0xFF0000, 0x10000, 0x20000, 0}, pixels)},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.File).Code, ResultSubformat) << c.What;
}

// Uncompressed pixels: little-endian values of the declared width, each
// channel under its mask, widened by repeating its bits (so that all ones is
// 255); alpha only where the flags say so.
TEST(DdsReader, UncompressedLayoutsThroughTheirMasks) {
  struct Case {
    const char* What;
    Layout L;
    Bytes Pixels;  // two pixels
    uint32_t First, Second;
  };
  const Case cases[] = {
      {"BGR 24", {Rgb, 24, 0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3, 4, 5, 6}, 0xFF030201, 0xFF060504},
      {"RGBA 32", {Rgb | AlphaPixels, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {1, 2, 3, 4, 5, 6, 7, 8},
       0x04010203, 0x08050607},
      {"BGRX 32: alpha mask without the flag", {Rgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
       {1, 2, 3, 0, 5, 6, 7, 0}, 0xFF030201, 0xFF070605},
      {"5:6:5", {Rgb, 16, 0xF800, 0x07E0, 0x001F, 0}, {0x00, 0xF8, 0x10, 0x84}, 0xFFFF0000, 0xFF848284},
      {"5:6:5 green and blue", {Rgb, 16, 0xF800, 0x07E0, 0x001F, 0}, {0xE0, 0x07, 0x1F, 0x00}, 0xFF00FF00,
       0xFF0000FF},
      {"5:5:5:1", {Rgb | AlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}, {0x00, 0x80, 0xFF, 0x7F},
       0xFF000000, 0x00FFFFFF},
      {"4:4:4:4", {Rgb | AlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}, {0x21, 0x43, 0xFF, 0x0F},
       0x44332211, 0x00FFFFFF},
      {"luminance 8", {Luminance, 8, 0xFF, 0, 0, 0}, {0x00, 0x80}, 0xFF000000, 0xFF808080},
      {"luminance 8, mask beyond the pixel", {Luminance, 8, 0xFF000000, 0, 0, 0}, {0x40, 0xFF}, 0xFF404040,
       0xFFFFFFFF},
      {"luminance and alpha", {Luminance | AlphaPixels, 16, 0xFF, 0, 0, 0xFF00}, {0x40, 0x80, 0xFF, 0x00},
       0x80404040, 0x00FFFFFF},
      {"luminance 16", {Luminance, 16, 0xFFFF, 0, 0, 0}, {0xFF, 0x12, 0x00, 0xFF}, 0xFF121212, 0xFFFFFFFF},
      // Gray textures from NVIDIA's tools set the RGB flag and a red mask
      // beside the luminance flag: still gray, not shades of red.
      {"luminance 8 with the RGB flag", {Luminance | Rgb, 8, 0xFF, 0, 0, 0}, {0x00, 0x80}, 0xFF000000,
       0xFF808080},
      {"luminance and alpha with the RGB flag", {Luminance | Rgb | AlphaPixels, 16, 0xFF, 0, 0, 0xFF00},
       {0x40, 0x80, 0xFF, 0x00}, 0x80404040, 0x00FFFFFF},
      {"alpha 8", {AlphaOnly, 8, 0, 0, 0, 0xFF}, {0x00, 0x99}, 0x00000000, 0x99000000},
  };
  for (const Case& c : cases) {
    const Decoded d = Read(MaskedFile(2, 1, c.L, c.Pixels));
    ASSERT_EQ(d.Code, ResultOk) << c.What;
    EXPECT_EQ(d.Bmp.GetPixel(0, 0), c.First) << c.What;
    EXPECT_EQ(d.Bmp.GetPixel(1, 0), c.Second) << c.What;
  }
}

// Rows follow each other without padding; a file cut short reads as 0 (for
// uncompressed colour without alpha: opaque black).
TEST(DdsReader, UncompressedRowsArePackedAndShortFilesReadAsZero) {
  const Bytes pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, /**/ 255, 255, 255, 9, 9, 9};
  const Decoded d = Read(MaskedFile(3, 2, {Rgb, 24, 0xFF0000, 0xFF00, 0xFF, 0}, pixels));
  ASSERT_EQ(d.Code, ResultOk);
  const uint32_t want[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0xFFFFFFFF, 0xFF090909, 0xFF000000}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.Bmp.GetPixel(x, y), want[y][x]) << x << "," << y;

  const Decoded b = Read(DdsFile(8, 8, "DXT1", SolidDxt1(0xFFFF)));
  ASSERT_EQ(b.Code, ResultOk);
  EXPECT_EQ(b.Bmp.GetPixel(3, 3), PackARGB(248, 252, 248, 255));
  EXPECT_EQ(b.Bmp.GetPixel(4, 0), PackARGB(0, 0, 0, 255));
  EXPECT_EQ(b.Bmp.GetPixel(7, 7), PackARGB(0, 0, 0, 255));
}

// The extended header names the same three block forms BC1, BC2 and BC3,
// each as typeless, linear and sRGB; the blocks follow its 20 bytes.
TEST(DdsReader, Dx10BlockFormsDecodeAsTheirDxtTwins) {
  std::array<int, 16> alpha{};
  for (int k = 0; k < 16; ++k) alpha[size_t(k)] = k;
  const Bytes colors = ColorBlock(0x1234, 0xFEDC, Staggered(4));
  const Bytes dxt1 = DdsFile(4, 4, "DXT1", colors);
  const Bytes dxt3 = DdsFile(4, 4, "DXT3", Dxt3Block(alpha, colors));
  const Bytes dxt5 = DdsFile(4, 4, "DXT5", Dxt5Block(200, 10, Staggered(8), colors));
  struct Case {
    uint32_t Dxgi;
    const Bytes* Twin;
  };
  const Case cases[] = {{70, &dxt1}, {71, &dxt1}, {72, &dxt1}, {73, &dxt3}, {74, &dxt3},
                        {75, &dxt3}, {76, &dxt5}, {77, &dxt5}, {78, &dxt5}};
  for (const Case& c : cases) {
    const Decoded twin = Read(*c.Twin);
    const Decoded d = Read(AsDx10(*c.Twin, c.Dxgi));
    ASSERT_EQ(d.Code, ResultOk) << c.Dxgi;
    EXPECT_EQ(d.Bmp.Pixels, twin.Bmp.Pixels) << c.Dxgi;
  }
}

TEST(DdsReader, DispatcherOpensDdsByExtension) {
  TQFile f = TQFile::FromBytes(DdsFile(4, 4, "DXT1", SolidDxt1(0x07E0)));
  std::unique_ptr<TQBitmap> bmp;
  ASSERT_EQ(ReadImageStream("texture.dds", "", f, bmp), ResultOk);
  EXPECT_EQ(bmp->GetPixel(2, 2), PackARGB(0, 252, 0, 255));
}

// ImageMagick compresses a picture with partial edge blocks and busy colours
// (for DXT5 with an alpha ramp; its DXT1 keeps no alpha); our decoding must
// match its own within 8 per channel (it widens 5:6:5 by repeating the top
// bits, we by shifting), also with the blocks moved behind the extended
// header, which it cannot read. (Asked for DXT3 it writes DXT5.) Its
// uncompressed textures match exactly.
TEST(DdsReader, MatchesImageMagick) {
  REQUIRE_PEER_TOOL("convert");
  test::TempDir tmp;
  const std::string colors = "-size 37x29 -seed 7 plasma:fractal";
  const std::string ramp = "\\( -size 29x37 gradient: -rotate 90 \\) -alpha off -compose copy_opacity -composite";
  struct Case {
    const char* Compression;
    std::string Alpha;
    bool Transparent;  // some pixels have alpha 0
    uint32_t Dxgi;     // the same blocks behind the extended header
  };
  const Case cases[] = {
      {"dxt1", "", false, 71},
      {"dxt5", ramp, true, 77},
  };
  for (const Case& c : cases) {
    const std::string dds = tmp.File(std::string(c.Compression) + ".dds");
    ASSERT_TRUE(test::Shell("convert " + colors + " " + c.Alpha + " -define dds:compression=" +
                            c.Compression + " " + test::Quote(dds)))
        << c.Compression;
    const TDisplayBitmap want = test::MagickPixels(dds);
    ASSERT_FALSE(want.Empty());
    const Bytes file = test::ReadFileBytes(dds);
    ASSERT_GT(file.size(), 128u);
    ASSERT_EQ(std::string(file.begin() + 84, file.begin() + 88), "DXT" + std::string(1, c.Compression[3]));
    for (const Bytes& bytes : {file, AsDx10(file, c.Dxgi)}) {
      const Decoded d = Read(bytes);
      ASSERT_EQ(d.Code, ResultOk);
      ASSERT_EQ(d.Bmp.Width, want.Width);
      ASSERT_EQ(d.Bmp.Height, want.Height);
      int transparent = 0, off = 0;
      for (int y = 0; y < want.Height; ++y)
        for (int x = 0; x < want.Width; ++x) {
          const uint32_t got = d.Bmp.GetPixel(x, y), exp = want.Pixel(x, y);
          if (std::abs(AlphaOf(got) - AlphaOf(exp)) > 1) ++off;
          if (AlphaOf(exp) == 0) {
            ++transparent;
            continue;  // the colour of a hole does not matter
          }
          if (std::abs(RedOf(got) - RedOf(exp)) > 8 || std::abs(GreenOf(got) - GreenOf(exp)) > 8 ||
              std::abs(BlueOf(got) - BlueOf(exp)) > 8)
            ++off;
        }
      EXPECT_EQ(off, 0) << c.Compression << (&bytes == &file ? "" : " as DX10");
      EXPECT_EQ(transparent > 0, c.Transparent) << c.Compression;
    }
  }

  for (const std::string alpha : {"", "-alpha set -channel A -fx 'i/w' +channel"}) {
    const std::string plain = tmp.File("none.dds");
    ASSERT_TRUE(test::Shell("convert " + colors + " " + alpha + " -define dds:compression=none " + test::Quote(plain)));
    const Decoded d = Read(test::ReadFileBytes(plain));
    ASSERT_EQ(d.Code, ResultOk) << alpha;
    EXPECT_EQ(test::MaxDiff(BufferToBitmap(d.Bmp), test::MagickPixels(plain)), 0) << alpha;
  }
}

// Uncompressed layouts of random pixels, built here: Pillow reads BGR, RGBA
// (masks in the other order), luminance and luminance with alpha as we do;
// ImageMagick reads the 16-bit layouts, widening by multiplication where we
// repeat bits (at most 1 apart).
TEST(DdsReader, UncompressedMatchesPillowAndImageMagick) {
  REQUIRE_PEER_TOOL("convert");
  const std::string pillow = test::PillowPython();
  if (pillow.empty()) {
    PEER_TOOL_MISSING("python3 with Pillow");
  }
  test::TempDir tmp;
  std::mt19937 rng(3);
  const uint32_t w = 13, h = 7;
  struct Case {
    const char* Name;
    Layout L;
    bool ByPillow;
    int Tolerance;
  };
  const Case cases[] = {
      {"bgr24", {Rgb, 24, 0xFF0000, 0xFF00, 0xFF, 0}, true, 0},
      {"rgba32", {Rgb | AlphaPixels, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, true, 0},
      {"l8", {Luminance, 8, 0xFF, 0, 0, 0}, true, 0},
      {"la16", {Luminance | AlphaPixels, 16, 0xFF, 0, 0, 0xFF00}, true, 0},
      {"rgb565", {Rgb, 16, 0xF800, 0x07E0, 0x001F, 0}, false, 1},
      {"argb1555", {Rgb | AlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}, false, 1},
      {"argb4444", {Rgb | AlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}, false, 0},
  };
  for (const Case& c : cases) {
    Bytes pixels(size_t(w * h * c.L.Bits / 8));
    for (uint8_t& b : pixels) b = uint8_t(rng());
    const std::string path = tmp.File(std::string(c.Name) + ".dds");
    test::WriteFileBytes(path, MaskedFile(w, h, c.L, pixels));
    const TDisplayBitmap theirs = c.ByPillow ? test::PillowPixels(pillow, path) : test::MagickPixels(path);
    ASSERT_FALSE(theirs.Empty()) << c.Name;
    const Decoded d = Read(test::ReadFileBytes(path));
    ASSERT_EQ(d.Code, ResultOk) << c.Name;
    EXPECT_LE(test::MaxDiff(BufferToBitmap(d.Bmp), theirs), c.Tolerance) << c.Name;
  }
}

}  // namespace
}  // namespace lumeno
