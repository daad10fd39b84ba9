// The ST colour rules and the two bitplane layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ByteStream.h"
#include "read/atarist/AtariStColor.h"
#include "read/atarist/Bitplanes.h"

namespace lumeno {
namespace {

TEST(AtariStColor, RulesTurnColourWordsIntoPixels) {
  struct Case {
    uint16_t Word;
    StColorRule Rule;
    uint32_t Pixel;
  };
  const Case cases[] = {
      // 7 * 36.25 = 253.75: the brightest 3-bit level is 254, not 255.
      {0x0777, StColorRule::St36_25, 0xFFFEFEFE},
      {0x0777, StColorRule::St36, 0xFFFCFCFC},
      // 72.5 and 217.5 both round to the even neighbour.
      {0x0246, StColorRule::St36_25, PackARGB(72, 145, 218, 255)},
      {0x0135, StColorRule::St36_25, PackARGB(36, 109, 181, 255)},
      // The STE bit (bit 3 of a nibble) means nothing to the 3-bit rules...
      {0x0888, StColorRule::St36, 0xFF000000},
      {0x0F8F, StColorRule::St36_25, PackARGB(254, 0, 254, 255)},
      // ...and is the least significant level bit to the STE rules.
      {0x0F8F, StColorRule::Ste16, PackARGB(240, 16, 240, 255)},
      {0x0F8F, StColorRule::Ste17, PackARGB(255, 17, 255, 255)},
      {0x0421, StColorRule::Ste16, PackARGB(128, 64, 32, 255)},
      {0x0421, StColorRule::Ste17, PackARGB(136, 68, 34, 255)},
      // Bits above 11 are not colour.
      {0xF000, StColorRule::Ste17, 0xFF000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StColor(c.Word, c.Rule), c.Pixel) << std::hex << c.Word << " rule " << int(c.Rule);
}

TEST(AtariStColor, PaletteReadsBigEndianWords) {
  const std::vector<uint8_t> bytes = {0x07, 0x00, 0x00, 0x70, 0x00, 0x07};
  TQFile f = TQFile::FromBytes(bytes);
  const std::vector<uint32_t> palette = ReadStPalette(f, 4, StColorRule::St36);
  ASSERT_EQ(palette.size(), 4u);
  EXPECT_EQ(palette[0], PackARGB(252, 0, 0, 255));
  EXPECT_EQ(palette[1], PackARGB(0, 252, 0, 255));
  EXPECT_EQ(palette[2], PackARGB(0, 0, 252, 255));
  EXPECT_EQ(palette[3], 0xFF000000u);  // past the end: word 0
}

// A palette whose entry i is recognisable: blue = i.
std::vector<uint32_t> IndexPalette(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(PackARGB(0, 0, i, 255));
  return p;
}

TEST(Bitplanes, InterleavedGroupsPutPlaneZeroInTheLowBit) {
  // Two rows of one group of 4 planes each (and a narrower picture: 12 of 16).
  const std::vector<uint8_t> bytes = {
      0x80, 0x01, 0x40, 0x00, 0x20, 0x00, 0xF0, 0x00,  // row 0: planes 0..3
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,  // row 1: plane 3 bit 4
  };
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp(12, 2);
  const std::vector<uint32_t> palette = IndexPalette(16);
  DecodeInterleaved(f, bmp, 12, 2, 4, palette);
  const int row0[12] = {9, 10, 12, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(BlueOf(bmp.GetPixel(x, 0)), row0[x]) << x;
  // Bit 0 of plane 0 belongs to pixel 15, outside this narrower picture.
  EXPECT_EQ(BlueOf(bmp.GetPixel(11, 1)), 8);
  EXPECT_EQ(BlueOf(bmp.GetPixel(3, 1)), 0);
  EXPECT_EQ(f.Position(), 16);
}

TEST(Bitplanes, LinePlanarRowsHoldWholePlanes) {
  // Width 16, two planes: plane 0's 2 bytes, then plane 1's 2 bytes.
  const std::vector<uint8_t> bytes = {0x80, 0x01, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x80};
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp(16, 2);
  const std::vector<uint32_t> palette = IndexPalette(4);
  DecodeLinePlanar(f, bmp, 16, 2, 2, palette);
  EXPECT_EQ(BlueOf(bmp.GetPixel(0, 0)), 3);
  EXPECT_EQ(BlueOf(bmp.GetPixel(1, 0)), 2);
  EXPECT_EQ(BlueOf(bmp.GetPixel(15, 0)), 1);
  EXPECT_EQ(BlueOf(bmp.GetPixel(8, 1)), 2);
  EXPECT_EQ(BlueOf(bmp.GetPixel(0, 1)), 0);
}

TEST(Bitplanes, ShortPalettesAndShortDataStaySafe) {
  // Index 3 with a 2-entry palette is opaque black; missing bytes read as 0.
  const std::vector<uint8_t> bytes = {0xFF, 0xFF};
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp(32, 3);
  const std::vector<uint32_t> palette = {PackARGB(1, 2, 3, 255), PackARGB(4, 5, 6, 255)};
  DecodeInterleaved(f, bmp, 32, 3, 2, palette);
  EXPECT_EQ(bmp.GetPixel(0, 0), PackARGB(4, 5, 6, 255));  // plane 0 only
  EXPECT_EQ(bmp.GetPixel(20, 0), PackARGB(1, 2, 3, 255));
  EXPECT_EQ(bmp.GetPixel(31, 2), PackARGB(1, 2, 3, 255));
  const std::vector<uint8_t> both = {0xFF, 0xFF, 0xFF, 0xFF};
  TQFile g = TQFile::FromBytes(both);
  DecodeInterleaved(g, bmp, 16, 1, 2, palette);
  EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF000000u);
}

}  // namespace
}  // namespace lumeno
