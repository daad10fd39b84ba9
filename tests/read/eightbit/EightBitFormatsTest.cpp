// The SAM Coupé screen, the SGX sprite sheet, the SXG picture and the PAL
// swatches, on files built here byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "read/ReadImage.h"

using namespace lumeno;
using lumeno::test::Bytes;
using lumeno::test::Le16;

namespace {

constexpr uint32_t Rgb(int r, int g, int b) { return PackARGB(r, g, b, 255); }
constexpr uint32_t Black = Rgb(0, 0, 0);

using test::CodeAs;
using test::DecodeAs;

// ---- SAM Coupé mode 4 ----------------------------------------------------------

TEST(SamMode4, PixelsAndPaletteRegisters) {
  Bytes file(24617, 0);
  // Registers 0 to 15.
  const uint8_t registers[16] = {0x7F, 0x11, 0x08, 0x88, 0x22, 0x44, 0x01, 0x02,
                                 0x04, 0x10, 0x20, 0x40, 0x0F, 0x70, 0x00, 0xFF};
  for (int i = 0; i < 16; ++i) file[size_t(24576 + i)] = registers[i];
  // Row 0: values 0, 1, ..., 15 from the left; row 191 ends with 15, 14.
  for (int i = 0; i < 8; ++i) file[size_t(i)] = uint8_t((2 * i) << 4 | (2 * i + 1));
  file[size_t(191 * 128 + 127)] = 0xFE;
  const auto bmp = DecodeAs(file, "SS4");
  ASSERT_TRUE(bmp);
  ASSERT_EQ(bmp->Width, 256);
  ASSERT_EQ(bmp->Height, 192);
  const uint32_t expected[16] = {
      Rgb(255, 255, 255), Rgb(0, 0, 219),   Rgb(36, 36, 36), Rgb(36, 36, 36),  // 0x88: bit 7 ignored
      Rgb(219, 0, 0),     Rgb(0, 219, 0),   Rgb(0, 0, 73),   Rgb(73, 0, 0),   Rgb(0, 73, 0),
      Rgb(0, 0, 146),     Rgb(146, 0, 0),   Rgb(0, 146, 0),  Rgb(109, 109, 109), Rgb(146, 146, 146),
      Rgb(0, 0, 0),       Rgb(255, 255, 255)};
  for (int x = 0; x < 16; ++x) EXPECT_EQ(bmp->GetPixel(x, 0), expected[x]) << x;
  EXPECT_EQ(bmp->GetPixel(254, 191), expected[15]);
  EXPECT_EQ(bmp->GetPixel(255, 191), expected[14]);
  EXPECT_EQ(bmp->GetPixel(16, 0), expected[0]);

  EXPECT_EQ(CodeAs(file, "SCS4"), ResultOk);
  EXPECT_EQ(CodeAs(Bytes(24616, 0), "SS4"), ResultCantOpen);
  EXPECT_EQ(CodeAs(Bytes(24618, 0), "SS4"), ResultCantOpen);
}

// ---- SGX sprite sheets ---------------------------------------------------------

constexpr uint32_t C4[4] = {0xFFFFFFFF, 0xFF000000, 0xFFAAAAAA, 0xFF555555};
constexpr uint32_t C16[16] = {0xFFF0F080, 0xFF000000, 0xFFF08000, 0xFF800000, 0xFF00F0F0, 0xFF000080,
                              0xFF8080F0, 0xFF0000F0, 0xFFF0F0F0, 0xFF008000, 0xFF00F000, 0xFFF000F0,
                              0xFFF0F000, 0xFF808080, 0xFFF08080, 0xFFF00000};

// A compact block: width, height and rows of (width + 3) / 4 bytes, each row
// filled with its fill byte.
void Compact(Bytes& b, int w, int h, uint8_t fill) {
  b.insert(b.end(), {1, uint8_t(w), uint8_t(h)});
  b.insert(b.end(), size_t((w + 3) / 4 * h), fill);
}
void Marker(Bytes& b) { b.insert(b.end(), {255, 0, 0}); }

// The colour of pixel x of a compact block whose bytes are all fill.
uint32_t CompactColor(uint8_t fill, int x) {
  const int i = x % 4;
  return C4[((fill >> (7 - i)) & 1) | (((fill >> (3 - i)) & 1) << 1)];
}

TEST(SpriteSheet, CompactBlocksSideBySide) {
  Bytes file;
  Compact(file, 8, 8, 0x88);  // pixel 0 of each nibble pair: value 3
  Compact(file, 8, 8, 0x41);  // pixel 1 value 1, pixel 3 value 2
  Compact(file, 8, 8, 0x00);
  const auto bmp = DecodeAs(file, "SGX");
  ASSERT_TRUE(bmp);
  ASSERT_EQ(bmp->Width, 24);
  ASSERT_EQ(bmp->Height, 8);
  EXPECT_EQ(bmp->GetPixel(0, 0), C4[3]);
  for (int x = 1; x < 4; ++x) EXPECT_EQ(bmp->GetPixel(x, 7), C4[0]) << x;
  EXPECT_EQ(bmp->GetPixel(4, 3), C4[3]);
  EXPECT_EQ(bmp->GetPixel(8, 0), C4[0]);
  EXPECT_EQ(bmp->GetPixel(9, 0), C4[1]);
  EXPECT_EQ(bmp->GetPixel(11, 0), C4[2]);
  EXPECT_EQ(bmp->GetPixel(16 + 5, 5), C4[0]);
}

TEST(SpriteSheet, ExtendedBlocks) {
  Bytes file = {64, 5, 0, 0};
  Le16(file, 5), Le16(file, 2);  // 5 x 2, 4 bits: 3 bytes a row
  file.insert(file.end(), {0x01, 0x23, 0x4F, 0x56, 0x78, 0x9A});
  file.insert(file.end(), {64, 0, 0, 0});
  Le16(file, 6), Le16(file, 1);  // 6 x 1, 2 bits: 2 bytes a row
  file.insert(file.end(), {0x1B, 0xE0});
  file.insert(file.end(), {0, 0, 0});  // the end
  Compact(file, 4, 4, 0xFF);           // not part of the sheet
  const auto bmp = DecodeAs(file, "SGX");
  ASSERT_TRUE(bmp);
  ASSERT_EQ(bmp->Width, 11);
  ASSERT_EQ(bmp->Height, 2);
  const int first[2][5] = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(bmp->GetPixel(x, y), C16[first[y][x]]) << x << "," << y;
  const int second[6] = {0, 1, 2, 3, 3, 2};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(bmp->GetPixel(5 + x, 0), C4[second[x]]) << x;
  // Below the shorter block: no block, transparent.
  EXPECT_EQ(bmp->GetPixel(7, 1), 0u);
}

// A row marker starts a new row at the left edge, below the tallest block
// of the row before; the sheet is as wide as its widest row.
TEST(SpriteSheet, RowMarkersStartNewRows) {
  struct Case {
    const char* Name;
    std::vector<std::vector<int>> Rows;  // w, h, fill byte per block
    bool LeadingMarker;
    int Width, Height;
  };
  const Case cases[] = {
      {"A, marker, B", {{8, 4, 0x88}, {8, 4, 0x41}}, false, 8, 8},
      {"rows of different widths", {{8, 2, 0x88, 4, 3, 0x41}, {16, 1, 0x22}}, false, 16, 4},
      {"a marker before the first block", {{4, 2, 0x88}, {4, 2, 0x41}}, true, 4, 4},
      {"a taller block later in the row", {{4, 1, 0x88, 4, 5, 0x41}}, false, 8, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes file;
    if (c.LeadingMarker) Marker(file);
    for (size_t r = 0; r < c.Rows.size(); ++r) {
      if (r > 0) {
        Marker(file);
        Marker(file);  // two markers still make one new row
      }
      for (size_t i = 0; i < c.Rows[r].size(); i += 3)
        Compact(file, c.Rows[r][i], c.Rows[r][i + 1], uint8_t(c.Rows[r][i + 2]));
    }
    const auto bmp = DecodeAs(file, "SGX");
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->Width, c.Width);
    ASSERT_EQ(bmp->Height, c.Height);
    // Every block's pixels are where the rows put them.
    int top = 0;
    for (const auto& row : c.Rows) {
      int left = 0, tallest = 0;
      for (size_t i = 0; i < row.size(); i += 3) {
        for (int y = 0; y < row[i + 1]; ++y)
          for (int x = 0; x < row[i]; ++x)
            ASSERT_EQ(bmp->GetPixel(left + x, top + y), CompactColor(uint8_t(row[i + 2]), x))
                << left + x << "," << top + y;
        left += row[i];
        tallest = std::max(tallest, row[i + 1]);
      }
      top += tallest;
    }
  }
}

TEST(SpriteSheet, Refusals) {
  Bytes mode3 = {};
  Compact(mode3, 4, 4, 0);
  mode3.insert(mode3.end(), {64, 3, 0, 0, 4, 0, 4, 0});
  mode3.insert(mode3.end(), 8, 0);
  Bytes shortData;
  Compact(shortData, 8, 8, 0);
  shortData.pop_back();
  Bytes huge = {64, 5, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  Bytes endOnly = {0, 0, 0};
  EXPECT_EQ(CodeAs(mode3, "SGX"), ResultCantOpen);
  EXPECT_EQ(CodeAs(shortData, "SGX"), ResultCantOpen);
  EXPECT_EQ(CodeAs(huge, "SGX"), ResultTooLarge);
  EXPECT_EQ(CodeAs(endOnly, "SGX"), ResultCantOpen);
}

// ---- SXG -------------------------------------------------------------------------

Bytes SxgHeader(int mode, int width, int height, int paletteEntries) {
  Bytes b = {0x7F, 'S', 'X', 'G', 0, 0, 0, uint8_t(mode)};
  Le16(b, width), Le16(b, height);
  Le16(b, 2);                            // palette at 16
  Le16(b, 2 + 2 * paletteEntries - 2);  // pixels at 16 + 2 x entries
  b.resize(16, 0);
  return b;
}

TEST(SxgPicture, PaletteWordsAndPixels) {
  // Entries 0 to 4, then pixels of 4 bits (mode 1) or 8 bits (mode 0).
  const uint16_t words[5] = {0xFFFF, 0x7FFF, 0x8000 | (1 << 10) | (2 << 5) | 3, (12 << 10) | (24 << 5) | 1, 0};
  const uint32_t colors[5] = {Rgb(248, 248, 248), Rgb(255, 255, 255), Rgb(8, 16, 24), Rgb(127, 255, 10),
                              Rgb(0, 0, 0)};
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    Bytes file = SxgHeader(mode, 3, 2, 5);
    for (uint16_t w : words) Le16(file, w);
    if (mode == 1)
      file.insert(file.end(), {0x01, 0x20, 0x34, 0x10});
    else
      file.insert(file.end(), {0, 1, 2, 3, 4, 1});
    const auto bmp = DecodeAs(file, "SXG");
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->Width, 3);
    ASSERT_EQ(bmp->Height, 2);
    const int expected[2][3] = {{0, 1, 2}, {3, 4, 1}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp->GetPixel(x, y), colors[expected[y][x]]) << x << "," << y;
  }
}

TEST(SxgPicture, PaletteSizes) {
  // 300 entries: the first 256 are the palette; entry i is a gray of i mod 32.
  Bytes file = SxgHeader(0, 4, 1, 300);
  for (int i = 0; i < 300; ++i) Le16(file, 0x8000 | ((i % 32) * 0x421));
  file.insert(file.end(), {255, 31, 7, 0});
  auto bmp = DecodeAs(file, "SXG");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetPixel(0, 0), Rgb(248, 248, 248));  // entry 255: 31
  EXPECT_EQ(bmp->GetPixel(1, 0), Rgb(248, 248, 248));
  EXPECT_EQ(bmp->GetPixel(2, 0), Rgb(56, 56, 56));

  // Two entries: indices beyond them show black.
  file = SxgHeader(0, 2, 1, 2);
  Le16(file, 0xFFFF), Le16(file, 0xFFFF);
  file.insert(file.end(), {1, 2});
  bmp = DecodeAs(file, "SXG");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetPixel(0, 0), Rgb(248, 248, 248));
  EXPECT_EQ(bmp->GetPixel(1, 0), Black);
}

TEST(SxgPicture, Refusals) {
  Bytes good = SxgHeader(0, 2, 2, 1);
  good.insert(good.end(), 2 + 4, 0);
  Bytes badId = good;
  badId[3] = 'X';
  Bytes badFirst = good;
  badFirst[0] = 0x7E;
  Bytes shortPixels(good.begin(), good.end() - 1);
  Bytes noWidth = SxgHeader(0, 0, 2, 1);
  noWidth.insert(noWidth.end(), 2, 0);
  Bytes huge = SxgHeader(0, 65535, 65535, 1);
  EXPECT_EQ(CodeAs(good, "SXG"), ResultOk);
  EXPECT_EQ(CodeAs(badId, "SXG"), ResultCantOpen);
  EXPECT_EQ(CodeAs(badFirst, "SXG"), ResultCantOpen);
  EXPECT_EQ(CodeAs(shortPixels, "SXG"), ResultCantOpen);
  EXPECT_EQ(CodeAs(noWidth, "SXG"), ResultCantOpen);
  EXPECT_EQ(CodeAs(huge, "SXG"), ResultTooLarge);
}

// ---- PAL swatches ----------------------------------------------------------------

Bytes PalHeader(int lastEntry) {
  Bytes b(40, 0);
  b[0] = 'A', b[1] = 'H', b[6] = 10;
  b[12] = uint8_t(lastEntry), b[13] = uint8_t(lastEntry >> 8);
  return b;
}

// Entry e: red e, green 255 - e, blue e x 7 (the high bytes of 16-bit values).
void PalEntry(Bytes& b, int e) {
  b.insert(b.end(), {uint8_t(e), 0x11, uint8_t(255 - e), 0x22, uint8_t(e * 7), 0x33});
}
uint32_t EntryColor(int e) { return Rgb(e & 255, (255 - e) & 255, (e * 7) & 255); }

// The entries from 0 in 512-byte records: an entry that would cross the end
// of a record starts the next one.
Bytes PalFile(int lastEntry, int entries) {
  Bytes b = PalHeader(lastEntry);
  for (int e = 0; e < entries; ++e) {
    if (b.size() % 512 > 506) b.resize((b.size() / 512 + 1) * 512, 0xEE);
    PalEntry(b, e);
  }
  return b;
}

TEST(PaletteSwatches, SixteenEntriesFillTheFirstRow) {
  const auto bmp = DecodeAs(PalFile(15, 16), "PAL");
  ASSERT_TRUE(bmp);
  ASSERT_EQ(bmp->Width, 321);
  ASSERT_EQ(bmp->Height, 321);
  for (int l = 0; l < 16; ++l) {
    EXPECT_EQ(bmp->GetPixel(20 * l + 1, 1), EntryColor(l)) << l;
    EXPECT_EQ(bmp->GetPixel(20 * l + 19, 19), EntryColor(l)) << l;
  }
  EXPECT_EQ(bmp->GetPixel(25, 25), 0u);    // no entry: transparent
  EXPECT_EQ(bmp->GetPixel(319, 319), 0u);
  for (int i : {0, 20, 160, 320}) {
    EXPECT_EQ(bmp->GetPixel(i, 7), Black) << i;
    EXPECT_EQ(bmp->GetPixel(7, i), Black) << i;
    EXPECT_EQ(bmp->GetPixel(i, 300), Black) << i;
  }
}

TEST(PaletteSwatches, RecordsAndEntriesBeyondTheSquares) {
  // 300 entries over several records; the 256 squares show entries 0 to 255.
  const auto bmp = DecodeAs(PalFile(299, 300), "PAL");
  ASSERT_TRUE(bmp);
  for (int e : {0, 76, 77, 78, 79, 162, 163, 164, 255})
    EXPECT_EQ(bmp->GetPixel(20 * (e % 16) + 10, 20 * (e / 16) + 10), EntryColor(e)) << e;

  Bytes wrongTag = PalFile(0, 1);
  wrongTag[1] = 'X';
  Bytes wrongVersion = PalFile(0, 1);
  wrongVersion[6] = 9;
  EXPECT_EQ(CodeAs(wrongTag, "PAL"), ResultCantOpen);
  EXPECT_EQ(CodeAs(wrongVersion, "PAL"), ResultCantOpen);
  // A header alone: one entry of zeros, read past the end.
  const auto headerOnly = DecodeAs(PalHeader(0), "PAL");
  ASSERT_TRUE(headerOnly);
  EXPECT_EQ(headerOnly->GetPixel(10, 10), Black);
}

}  // namespace
