// The DDS reader: hand-built DXT1, DXT3 and DXT5 blocks for the colour and
// alpha tables and the block layout, and textures ImageMagick compresses,
// compared with ImageMagick's own decoding.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

// Pixel formats other than the three block forms give a transparent picture
// of the declared size; so does a block form missing its blocks, read as
// zero bytes (black, and for DXT1 opaque).
TEST(DdsReader, OtherFormatsAndShortFilesGiveBlankPictures) {
  for (const std::string& fourCc : {std::string(4, '\0'), std::string("DX10"), std::string("DXT2"),
                                   std::string("dxt1")}) {
    const Decoded d = Read(DdsFile(7, 5, fourCc, Bytes(200, 0xAB)));
    ASSERT_EQ(d.Code, ResultOk);
    ASSERT_EQ(d.Bmp.Width, 7);
    ASSERT_EQ(d.Bmp.Height, 5);
    for (uint32_t p : d.Bmp.Pixels) ASSERT_EQ(p, 0u);
  }
  const Decoded d = Read(DdsFile(8, 8, "DXT1", SolidDxt1(0xFFFF)));
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.Bmp.GetPixel(3, 3), PackARGB(248, 252, 248, 255));
  EXPECT_EQ(d.Bmp.GetPixel(4, 0), PackARGB(0, 0, 0, 255));
  EXPECT_EQ(d.Bmp.GetPixel(7, 7), PackARGB(0, 0, 0, 255));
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
// bits, we by shifting). An uncompressed texture opens blank.
TEST(DdsReader, MatchesImageMagick) {
  REQUIRE_TOOL("convert");
  test::TempDir tmp;
  const std::string colors = "-size 37x29 -seed 7 plasma:fractal";
  struct Case {
    const char* Compression;
    const char* Alpha;
    bool Transparent;  // some pixels have alpha 0
  };
  const Case cases[] = {
      {"dxt1", "", false},
      {"dxt5", "\\( -size 29x37 gradient: -rotate 90 \\) -alpha off -compose copy_opacity -composite", true},
  };
  for (const Case& c : cases) {
    const std::string dds = tmp.File(std::string(c.Compression) + ".dds");
    ASSERT_TRUE(test::Shell("convert " + colors + " " + c.Alpha + " -define dds:compression=" +
                            c.Compression + " " + test::Quote(dds)))
        << c.Compression;
    const TDisplayBitmap want = test::MagickPixels(dds);
    ASSERT_FALSE(want.Empty());
    const Decoded d = Read(test::ReadFileBytes(dds));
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
    EXPECT_EQ(off, 0) << c.Compression;
    EXPECT_EQ(transparent > 0, c.Transparent) << c.Compression;
  }

  const std::string plain = tmp.File("none.dds");
  ASSERT_TRUE(test::Shell("convert " + colors + " -define dds:compression=none " + test::Quote(plain)));
  const Decoded d = Read(test::ReadFileBytes(plain));
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.Bmp.Width, 37);
  EXPECT_EQ(d.Bmp.Height, 29);
  for (uint32_t p : d.Bmp.Pixels) ASSERT_EQ(p, 0u);
}

}  // namespace
}  // namespace lumeno
