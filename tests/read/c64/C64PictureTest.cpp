// The C64 picture record and its two renderers, checked against colours
// worked out by hand from the VIC-II's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "read/c64/C64Picture.h"

using namespace lumeno;

namespace {

// The palette as red-green-blue hex, written out independently of the code's
// table.
constexpr uint32_t PaletteHex[16] = {0x000000, 0xFFFFFF, 0x894040, 0x7ABFC7, 0x8A46AE, 0x68A941,
                                     0x3E31A2, 0xD0DC71, 0x905F25, 0x5C4700, 0xBB766D, 0x555555,
                                     0x808080, 0xACEA88, 0x7C70DA, 0xABABAB};

uint32_t Opaque(int index) { return 0xFF000000u | PaletteHex[index]; }

// Pixel row 13 of cell column 7: cell row 1, line 5 of the cell.
constexpr int ByteOfRow13Column7 = 1 * 320 + 7 * 8 + 5;  // 381
constexpr int CellOfRow13Column7 = 1 * 40 + 7;            // 47

}  // namespace

TEST(C64Render, HiresTakesSetBitsFromTheHighNibbleAndClearBitsFromTheLow) {
  auto pic = std::make_unique<TC64Picture>();
  pic->Bitmap[ByteOfRow13Column7] = 0xA0;  // 1010 0000
  pic->Screen[CellOfRow13Column7] = 0x5E;
  pic->Screen[0] = 0x01;
  pic->Bitmap[0] = 0x80;
  // Multicolour-only fields must not leak into hires.
  pic->Background = 0x07;
  pic->ColorRam.fill(0x0A);

  TQBitmap out;
  RenderC64Hires(*pic, out);
  ASSERT_EQ(out.Width, 320);
  ASSERT_EQ(out.Height, 200);
  EXPECT_EQ(out.GetPixel(56, 13), Opaque(5));
  EXPECT_EQ(out.GetPixel(57, 13), Opaque(14));
  EXPECT_EQ(out.GetPixel(58, 13), Opaque(5));
  EXPECT_EQ(out.GetPixel(63, 13), Opaque(14));
  EXPECT_EQ(out.GetPixel(56, 12), Opaque(14)) << "the row above has an empty bitmap byte";
  EXPECT_EQ(out.GetPixel(55, 13), Opaque(0)) << "the cell to the left has screen byte 0";
  // Screen byte 0x01: set bits black, clear bits white.
  EXPECT_EQ(out.GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(out.GetPixel(1, 0), 0xFFFFFFFFu);
}

TEST(C64Render, MulticolorPairsPickBackgroundScreenNibblesAndColorRam) {
  auto pic = std::make_unique<TC64Picture>();
  pic->Bitmap[ByteOfRow13Column7] = 0x1B;  // pairs 00 01 10 11
  pic->Screen[CellOfRow13Column7] = 0x5E;
  pic->ColorRam[CellOfRow13Column7] = 0xA7;  // high nibble ignored
  pic->Background = 0xF3;                    // high nibble ignored

  TQBitmap out;
  RenderC64Multicolor(*pic, *pic, false, out);
  ASSERT_EQ(out.Width, 320);
  ASSERT_EQ(out.Height, 200);
  const int expected[8] = {3, 3, 5, 5, 14, 14, 7, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out.GetPixel(56 + i, 13), Opaque(expected[i])) << i;
  // An empty bitmap shows the background everywhere.
  EXPECT_EQ(out.GetPixel(0, 0), Opaque(3));
  EXPECT_EQ(out.GetPixel(319, 199), Opaque(3));
}

TEST(C64Render, EveryPaletteEntryHasTheMachinesColour) {
  auto pic = std::make_unique<TC64Picture>();
  // Cell i shows colour i through its set bits and 15 - i through clear bits.
  for (int i = 0; i < 16; ++i) {
    pic->Screen[i] = uint8_t(i << 4 | (15 - i));
    pic->Bitmap[i * 8] = 0xF0;
  }
  TQBitmap out;
  RenderC64Hires(*pic, out);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(out.GetPixel(i * 8, 0), Opaque(i)) << i;
    EXPECT_EQ(out.GetPixel(i * 8 + 7, 0), Opaque(15 - i)) << i;
  }
}

TEST(C64Render, InterlaceAlternatesColumnsBetweenThePictures) {
  auto first = std::make_unique<TC64Picture>();
  auto second = std::make_unique<TC64Picture>();
  for (int i = 0; i < C64BitmapSize; ++i) first->Bitmap[i] = uint8_t(i * 37 + 11);
  for (int i = 0; i < C64CellCount; ++i) {
    first->Screen[i] = uint8_t(i * 13);
    first->ColorRam[i] = uint8_t(i * 7 + 3);
  }
  first->Background = 6;
  *second = *first;

  TQBitmap single, twice;
  RenderC64Multicolor(*first, *first, false, single);
  RenderC64Multicolor(*first, *second, true, twice);
  EXPECT_EQ(single.Pixels, twice.Pixels) << "two identical pictures interlace to the one picture";

  // Second picture: an all-zero bitmap on its own background. Left halves
  // keep the first picture, right halves all show the second's background.
  second->Bitmap.fill(0);
  second->Background = 2;
  RenderC64Multicolor(*first, *second, true, twice);
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; y += 7) {
      if (x % 2 == 0)
        ASSERT_EQ(twice.GetPixel(x, y), single.GetPixel(x, y)) << x << "," << y;
      else
        ASSERT_EQ(twice.GetPixel(x, y), Opaque(2)) << x << "," << y;
    }
}

TEST(C64Render, TargetBecomes320By200WhateverItWas) {
  auto pic = std::make_unique<TC64Picture>();
  pic->Screen.fill(0x10);
  for (auto [w, h] : {std::pair{1, 1}, {500, 3}, {0, 0}}) {
    TQBitmap out(w, h);
    out.Fill(0x12345678);
    RenderC64Hires(*pic, out);
    ASSERT_EQ(out.Width, 320);
    ASSERT_EQ(out.Height, 200);
    EXPECT_TRUE(std::all_of(out.Pixels.begin(), out.Pixels.end(),
                            [](uint32_t p) { return p == Opaque(0); }))
        << "every pixel is written";
    TQBitmap multi(w, h);
    multi.Fill(0x12345678);
    RenderC64Multicolor(*pic, *pic, false, multi);
    ASSERT_EQ(multi.Width, 320);
    ASSERT_EQ(multi.Height, 200);
    EXPECT_TRUE(std::all_of(multi.Pixels.begin(), multi.Pixels.end(),
                            [](uint32_t p) { return p == Opaque(0); }));
  }
}
