// The MSX readers, on files built here byte by byte: a binary-save header
// and the video RAM of the screen mode, or the small size-header files, and
// the companion palette and interlace files beside them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/msx/MsxPalette.h"

namespace lumeno {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t Rgb(int r, int g, int b) { return PackARGB(r, g, b, 255); }
constexpr uint32_t Black = Rgb(0, 0, 0);
constexpr uint32_t White = Rgb(255, 255, 255);

// A binary-save file holding vramBytes of video RAM, all 0.
Bytes BinarySave(size_t vramBytes) {
  Bytes b(7 + vramBytes, 0);
  b[0] = 0xFE;
  return b;
}

void PutVram(Bytes& b, size_t address, std::initializer_list<uint8_t> values) {
  size_t at = 7 + address;
  if (b.size() < at + values.size()) b.resize(at + values.size(), 0);
  for (uint8_t v : values) b[at++] = v;
}

// 16 entries: entry i has red i & 7, green (i + 3) & 7, blue 7 - (i & 7).
Bytes PaletteBytes() {
  Bytes p;
  for (int i = 0; i < 16; ++i) {
    p.push_back(uint8_t(((i & 7) << 4) | (7 - (i & 7))));
    p.push_back(uint8_t((i + 3) & 7));
  }
  return p;
}
uint32_t PaletteColour(int i) {
  return Rgb(MsxChannel(i & 7), MsxChannel((i + 3) & 7), MsxChannel(7 - (i & 7)));
}
// The same shape, told apart: red and blue swapped.
Bytes OtherPaletteBytes() {
  Bytes p = PaletteBytes();
  for (size_t i = 0; i < p.size(); i += 2) p[i] = uint8_t(((p[i] & 7) << 4) | (p[i] >> 4));
  return p;
}
uint32_t OtherColour(int i) {
  return Rgb(MsxChannel(7 - (i & 7)), MsxChannel((i + 3) & 7), MsxChannel(i & 7));
}

void PutBytes(Bytes& b, size_t at, const Bytes& values) {
  if (b.size() < at + values.size()) b.resize(at + values.size(), 0);
  std::copy(values.begin(), values.end(), b.begin() + ptrdiff_t(at));
}

using test::CodeAs;
using test::DecodeAs;

std::unique_ptr<TQBitmap> DecodeFile(const std::string& path, ResultCode* code = nullptr) {
  std::unique_ptr<TQBitmap> bmp;
  const ResultCode c = ReadImageFile(path, "", bmp);
  if (code) *code = c;
  return bmp;
}

// ---- Identification ------------------------------------------------------

TEST(MsxFormats, HeaderChecks) {
  Bytes secondByteSet = BinarySave(54272);
  secondByteSet[1] = 0x12;
  Bytes wrongId = BinarySave(54272);
  wrongId[0] = 0xFD;
  const Bytes shortScreen8 = BinarySave(54271);
  const Bytes full = BinarySave(64160);
  Bytes gl5(4 + 8 * 3, 0);
  gl5[0] = 16, gl5[2] = 3;
  Bytes gl5Longer = gl5;
  gl5Longer.push_back(0);
  const Bytes gl6Short = {16, 0, 3, 0};

  struct Case {
    const char* Name;
    const Bytes& File;
    const char* Ext;
    ResultCode Code;
  };
  const Case cases[] = {
      // The screens checked by their first word need the start address 0 ...
      {"second byte set, SC5", secondByteSet, "SC5", ResultCantOpen},
      {"second byte set, SR5", secondByteSet, "SR5", ResultCantOpen},
      {"second byte set, SC6", secondByteSet, "SC6", ResultCantOpen},
      {"second byte set, SC7", secondByteSet, "SC7", ResultCantOpen},
      {"second byte set, SC2", secondByteSet, "SC2", ResultCantOpen},
      {"second byte set, SC3", secondByteSet, "SC3", ResultCantOpen},
      // ... the others look at the identifier byte alone.
      {"second byte set, SC8", secondByteSet, "SC8", ResultOk},
      {"second byte set, SR8", secondByteSet, "SR8", ResultOk},
      {"second byte set, GE8", secondByteSet, "GE8", ResultOk},
      {"second byte set, SCC", secondByteSet, "SCC", ResultOk},
      {"second byte set, SRS", secondByteSet, "SRS", ResultOk},
      {"second byte set, SCA", secondByteSet, "SCA", ResultOk},
      {"wrong id, SC8", wrongId, "SC8", ResultCantOpen},
      {"wrong id, SCC", wrongId, "SCC", ResultCantOpen},
      {"wrong id, SCA", wrongId, "SCA", ResultCantOpen},
      {"wrong id, SC5", wrongId, "SC5", ResultCantOpen},
      // Screen 8 needs every pixel; the others take zeros past the end.
      {"one byte short, SC8", shortScreen8, "SC8", ResultCantOpen},
      {"header only, SC5", BinarySave(0), "SC5", ResultOk},
      {"header only, SC7", BinarySave(0), "SC7", ResultOk},
      {"header only, SCC", BinarySave(0), "SCC", ResultOk},
      {"full, SC7", full, "SC7", ResultOk},
      {"exact size, GL5", gl5, "GL5", ResultOk},
      {"one byte more, GL5", gl5Longer, "GL5", ResultCantOpen},
      {"four bytes, GL6", gl6Short, "GL6", ResultCantOpen},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeAs(c.File, c.Ext), c.Code) << c.Name;
}

TEST(MsxFormats, SizeHeadersAreBoundedBeforeTheBufferIsSized) {
  // GL5: 6002 pixels wide, one row: the file holds it exactly.
  Bytes wide(4 + 3001, 0);
  wide[0] = uint8_t(6002 & 0xFF), wide[1] = uint8_t(6002 >> 8), wide[2] = 1;
  EXPECT_EQ(CodeAs(wide, "GL5"), ResultTooLarge);
  // GL6 doubles its rows: 1501 stored rows are 3002 picture rows.
  const Bytes tall = {4, 0, uint8_t(1501 & 0xFF), uint8_t(1501 >> 8), 0};
  EXPECT_EQ(CodeAs(tall, "GL6"), ResultTooLarge);
  const Bytes tallest = {4, 0, uint8_t(1500 & 0xFF), uint8_t(1500 >> 8), 0};
  ResultCode code;
  auto bmp = DecodeAs(tallest, "GL6", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->Height, 3000);
  // An odd width stores width div 2 bytes a row: the last column has no
  // nibble of its own and shows entry 0 rather than the next row's first.
  bmp = DecodeAs(Bytes{3, 0, 2, 0, 0x12, 0x34}, "GL5", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 3);
  EXPECT_EQ(bmp->GetPixel(1, 0), MsxDefaultPalette[2]);
  EXPECT_EQ(bmp->GetPixel(2, 0), MsxDefaultPalette[0]);
  EXPECT_EQ(bmp->GetPixel(0, 1), MsxDefaultPalette[3]);
  // No pixels at all is no picture.
  EXPECT_EQ(CodeAs(Bytes{0, 0, 5, 0}, "GL5"), ResultCantOpen);
  EXPECT_EQ(CodeAs(Bytes{8, 0, 0, 0, 0}, "GL6"), ResultCantOpen);
}

// ---- Palettes ------------------------------------------------------------

TEST(MsxFormats, PaletteSwatchesAndGrid) {
  Bytes pl(256, 0);
  pl[0] = 0x77, pl[1] = 0x07;                            // entry 0: white
  pl[2] = 0x10, pl[3] = 0x00;                            // entry 1: red 36
  pl[2 * 17] = 0x05, pl[2 * 17 + 1] = 0x02;              // entry 17: blue 182, green 73
  pl[2 * 127] = 0x60, pl[2 * 127 + 1] = 0x03;            // entry 127: red 219, green 109
  for (size_t size : {size_t(256), size_t(257)}) {
    Bytes file = pl;
    file.resize(size, 0x77);
    ResultCode code;
    auto bmp = DecodeAs(file, "PL5", &code);
    ASSERT_EQ(code, ResultOk) << size;
    ASSERT_EQ(bmp->Width, 321);
    ASSERT_EQ(bmp->Height, 161);
    EXPECT_EQ(bmp->GetPixel(1, 1), White);
    EXPECT_EQ(bmp->GetPixel(19, 19), White);
    EXPECT_EQ(bmp->GetPixel(21, 1), Rgb(36, 0, 0));
    EXPECT_EQ(bmp->GetPixel(30, 30), Rgb(0, 73, 182));
    EXPECT_EQ(bmp->GetPixel(319, 159), Rgb(219, 109, 0));
    // The lines cover the first row and column of each square and close the
    // grid on the right and at the bottom.
    for (int x : {0, 20, 100, 320}) EXPECT_EQ(bmp->GetPixel(x, 5), Black) << x;
    for (int y : {0, 20, 80, 160}) EXPECT_EQ(bmp->GetPixel(5, y), Black) << y;
  }
  for (const char* ext : {"PL7", "PL8"}) EXPECT_EQ(CodeAs(pl, ext), ResultOk) << ext;
  EXPECT_EQ(CodeAs(Bytes(255, 0), "PL5"), ResultCantOpen);
  EXPECT_EQ(CodeAs(Bytes(258, 0), "PL5"), ResultCantOpen);
}

TEST(MsxFormats, ChannelScale) {
  const int expected[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int v = 0; v < 8; ++v) EXPECT_EQ(MsxChannel(v), expected[v]) << v;
}

// ---- Screen 5 ------------------------------------------------------------

TEST(MsxFormats, Screen5NibblesAndItsOwnPalette) {
  Bytes f = BinarySave(30336);
  PutBytes(f, 7 + 30336, PaletteBytes());
  PutVram(f, 0, {0x12, 0x3F});              // row 0: pixels 1, 2, 3, 15
  PutVram(f, 211 * 128 + 127, {0xA5});      // last row, last two pixels
  ResultCode code;
  auto bmp = DecodeAs(f, "SC5", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 256);
  ASSERT_EQ(bmp->Height, 212);
  EXPECT_EQ(bmp->GetPixel(0, 0), PaletteColour(1));
  EXPECT_EQ(bmp->GetPixel(1, 0), PaletteColour(2));
  EXPECT_EQ(bmp->GetPixel(2, 0), PaletteColour(3));
  EXPECT_EQ(bmp->GetPixel(3, 0), PaletteColour(15));
  EXPECT_EQ(bmp->GetPixel(4, 0), PaletteColour(0));
  EXPECT_EQ(bmp->GetPixel(254, 211), PaletteColour(10));
  EXPECT_EQ(bmp->GetPixel(255, 211), PaletteColour(5));
}

TEST(MsxFormats, PaletteEntriesTheFileDoesNotHoldKeepTheDefaultColours) {
  // Saved up to the end of the pixels, and up to the palette's third entry.
  Bytes pixelsOnly = BinarySave(27136);
  PutVram(pixelsOnly, 0, {0x2F});
  Bytes threeEntries = BinarySave(30336);
  const Bytes palette = PaletteBytes();
  PutBytes(threeEntries, 7 + 30336, Bytes(palette.begin(), palette.begin() + 5));
  PutVram(threeEntries, 0, {0x12});

  auto bmp = DecodeAs(pixelsOnly, "SC5");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetPixel(0, 0), MsxDefaultPalette[2]);
  EXPECT_EQ(bmp->GetPixel(1, 0), MsxDefaultPalette[15]);
  bmp = DecodeAs(threeEntries, "SC5");
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetPixel(0, 0), PaletteColour(1));
  // Entry 2 has only its first byte in the file.
  EXPECT_EQ(bmp->GetPixel(1, 0), MsxDefaultPalette[2]);
}

TEST(MsxFormats, PaletteFilesBesideThePicture) {
  test::TempDir dir;
  Bytes sr5 = BinarySave(27136);
  PutVram(sr5, 0, {0x4C});
  Bytes gl5 = {4, 0, 2, 0, 0x4C, 0x00, 0x00, 0xC4};  // 4 x 2
  test::WriteFileBytes(dir.File("a.SR5"), sr5);
  test::WriteFileBytes(dir.File("b.sr5"), sr5);
  test::WriteFileBytes(dir.File("c.GL5"), gl5);
  // Without a palette file: the machine's colours.
  ResultCode code;
  auto bmp = DecodeFile(dir.File("a.SR5"), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), MsxDefaultPalette[4]);
  EXPECT_EQ(bmp->GetPixel(1, 0), MsxDefaultPalette[12]);

  // The palette file is found whatever the case of its extension; it may
  // hold more than one palette (the first is used) or fewer than 16 entries.
  Bytes longPalette = PaletteBytes();
  longPalette.resize(256, 0x77);
  test::WriteFileBytes(dir.File("a.PL5"), longPalette);
  test::WriteFileBytes(dir.File("b.pl5"), PaletteBytes());
  const Bytes palette = PaletteBytes();
  test::WriteFileBytes(dir.File("c.pl5"), Bytes(palette.begin(), palette.begin() + 10));
  for (const char* name : {"a.SR5", "b.sr5"}) {
    bmp = DecodeFile(dir.File(name), &code);
    ASSERT_EQ(code, ResultOk) << name;
    EXPECT_EQ(bmp->GetPixel(0, 0), PaletteColour(4)) << name;
    EXPECT_EQ(bmp->GetPixel(1, 0), PaletteColour(12)) << name;
  }
  bmp = DecodeFile(dir.File("c.GL5"), &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 4);
  ASSERT_EQ(bmp->Height, 2);
  EXPECT_EQ(bmp->GetPixel(0, 0), PaletteColour(4));
  EXPECT_EQ(bmp->GetPixel(1, 0), MsxDefaultPalette[12]);
  EXPECT_EQ(bmp->GetPixel(2, 1), MsxDefaultPalette[12]);
  EXPECT_EQ(bmp->GetPixel(3, 1), PaletteColour(4));
  // Reading never writes beside the picture.
  EXPECT_EQ(test::ReadFileBytes(dir.File("c.pl5")).size(), 10u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 6);
}

TEST(MsxFormats, Gl6TwoBitRowsTwiceWithOrWithoutItsPalette) {
  test::TempDir dir;
  // 8 x 2 stored: row 0 pixels 0 1 2 3 / 3 2 1 0, row 1 all 1.
  const Bytes gl6 = {8, 0, 2, 0, 0x1B, 0xE4, 0x55, 0x55};
  test::WriteFileBytes(dir.File("p.GL6"), gl6);
  ResultCode code;
  auto bmp = DecodeFile(dir.File("p.GL6"), &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 8);
  ASSERT_EQ(bmp->Height, 4);
  const uint32_t plain[4] = {White, Black, Black, Black};
  const int row0[8] = {0, 1, 2, 3, 3, 2, 1, 0};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(bmp->GetPixel(x, 0), plain[row0[x]]) << x;
    EXPECT_EQ(bmp->GetPixel(x, 1), plain[row0[x]]) << x;
    EXPECT_EQ(bmp->GetPixel(x, 3), Black) << x;
  }
  test::WriteFileBytes(dir.File("p.PL6"), PaletteBytes());
  bmp = DecodeFile(dir.File("p.GL6"), &code);
  ASSERT_EQ(code, ResultOk);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(bmp->GetPixel(x, 0), PaletteColour(row0[x])) << x;
    EXPECT_EQ(bmp->GetPixel(x, 1), PaletteColour(row0[x])) << x;
    EXPECT_EQ(bmp->GetPixel(x, 2), PaletteColour(1)) << x;
  }
}

// ---- Interlaced screens 6 and 7 ------------------------------------------

struct InterlaceCase {
  const char* Ext;
  const char* PageExt;
  size_t PaletteAddress, RowBytes;
  int Bits;
};

TEST(MsxFormats, InterlacedScreensDoubleRowsOrTakeTheSecondPage) {
  const InterlaceCase cases[] = {{"SC6", "S16", 30336, 128, 2}, {"SC7", "S17", 64128, 256, 4}};
  for (const InterlaceCase& c : cases) {
    SCOPED_TRACE(c.Ext);
    test::TempDir dir;
    const std::string picture = dir.File(std::string("p.") + c.Ext);
    Bytes first = BinarySave(c.PaletteAddress);
    PutBytes(first, 7 + c.PaletteAddress, PaletteBytes());
    Bytes second = first;
    PutBytes(second, 7 + c.PaletteAddress, OtherPaletteBytes());
    // First page row 5 starts 1, 2, 3; second page row 5 starts 3, 2, 1.
    // Last row: first pixel 1 on the first page.
    const Bytes firstRow = c.Bits == 2 ? Bytes{0x6C} : Bytes{0x12, 0x30};
    const Bytes secondRow = c.Bits == 2 ? Bytes{0xE4} : Bytes{0x32, 0x10};
    PutBytes(first, 7 + 5 * c.RowBytes, firstRow);
    PutBytes(second, 7 + 5 * c.RowBytes, secondRow);
    PutBytes(first, 7 + 211 * c.RowBytes, Bytes{uint8_t(c.Bits == 2 ? 0x40 : 0x10)});
    test::WriteFileBytes(picture, first);

    ResultCode code;
    auto bmp = DecodeFile(picture, &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, 512);
    ASSERT_EQ(bmp->Height, 424);
    for (int y : {10, 11}) {
      EXPECT_EQ(bmp->GetPixel(0, y), PaletteColour(1));
      EXPECT_EQ(bmp->GetPixel(1, y), PaletteColour(2));
      EXPECT_EQ(bmp->GetPixel(2, y), PaletteColour(3));
      EXPECT_EQ(bmp->GetPixel(3, y), PaletteColour(0));
    }
    EXPECT_EQ(bmp->GetPixel(0, 423), PaletteColour(1));

    // The second page is not checked for a header.
    second[0] = 0;
    test::WriteFileBytes(dir.File(std::string("p.") + c.PageExt), second);
    bmp = DecodeFile(picture, &code);
    ASSERT_EQ(code, ResultOk);
    EXPECT_EQ(bmp->GetPixel(0, 10), PaletteColour(1));
    EXPECT_EQ(bmp->GetPixel(1, 10), PaletteColour(2));
    EXPECT_EQ(bmp->GetPixel(0, 11), OtherColour(3));
    EXPECT_EQ(bmp->GetPixel(1, 11), OtherColour(2));
    EXPECT_EQ(bmp->GetPixel(2, 11), OtherColour(1));
    EXPECT_EQ(bmp->GetPixel(0, 422), PaletteColour(1));
    EXPECT_EQ(bmp->GetPixel(0, 423), OtherColour(0));
  }
}

// ---- Fixed-colour and YJK screens ----------------------------------------

TEST(MsxFormats, Screen8FixedColours) {
  Bytes f = BinarySave(54272);
  PutVram(f, 0, {0xFF, 0x03, 0xAE, 0x1C});
  PutVram(f, 256 * 212 - 1, {0x40});
  ResultCode code;
  auto bmp = DecodeAs(f, "SR8", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 256);
  ASSERT_EQ(bmp->Height, 212);
  EXPECT_EQ(bmp->GetPixel(0, 0), Rgb(252, 252, 252));
  EXPECT_EQ(bmp->GetPixel(1, 0), Rgb(0, 0, 252));
  // 101 011 10: green 5, red 3, blue level 2 of 0..3.
  EXPECT_EQ(bmp->GetPixel(2, 0), Rgb(108, 180, 144));
  // 000 111 00: red alone.
  EXPECT_EQ(bmp->GetPixel(3, 0), Rgb(252, 0, 0));
  EXPECT_EQ(bmp->GetPixel(255, 211), Rgb(0, 72, 0));
}

// Four YJK bytes: Y values (5 bits for screen 12), K and J as signed 6-bit.
Bytes YjkGroup(const int y[4], int k, int j, int yShift) {
  const int ku = k & 63, ju = j & 63;
  const int low[4] = {ku & 7, ku >> 3, ju & 7, ju >> 3};
  Bytes b(4);
  for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t((y[i] << yShift) | low[i]);
  return b;
}

TEST(MsxFormats, Screen12Yjk) {
  struct Case {
    int Y[4];
    int K, J;
    uint32_t Want[4];
  };
  const Case cases[] = {
      {{31, 31, 31, 31}, 0, 0, {Rgb(248, 248, 248), Rgb(248, 248, 248), Rgb(248, 248, 248), Rgb(248, 248, 248)}},
      // blue -15.5 rounds to -16 and clamps to 0.
      {{0, 0, 0, 0}, 0, 31, {Rgb(248, 0, 0), Rgb(248, 0, 0), Rgb(248, 0, 0), Rgb(248, 0, 0)}},
      // blue 1.25 Y: 2.5 -> 2 and 7.5 -> 8 (ties to even), 3.75 -> 4, 1.25 -> 1.
      {{2, 6, 3, 1}, 0, 0, {Rgb(16, 16, 16), Rgb(48, 48, 64), Rgb(24, 24, 32), Rgb(8, 8, 8)}},
      // Negative J and K: Y 10, J -32, K -1: red 0, green 9, blue 12.5 + 16 + 0.25 -> 29.
      {{10, 10, 10, 10}, -1, -32, {Rgb(0, 72, 232), Rgb(0, 72, 232), Rgb(0, 72, 232), Rgb(0, 72, 232)}},
  };
  Bytes f = BinarySave(0);
  for (size_t i = 0; i < std::size(cases); ++i)
    PutBytes(f, 7 + 4 * i, YjkGroup(cases[i].Y, cases[i].K, cases[i].J, 3));
  for (const char* ext : {"SCC", "SRS"}) {
    ResultCode code;
    auto bmp = DecodeAs(f, ext, &code);
    ASSERT_EQ(code, ResultOk) << ext;
    ASSERT_EQ(bmp->Width, 256);
    ASSERT_EQ(bmp->Height, 212);
    for (size_t i = 0; i < std::size(cases); ++i)
      for (int p = 0; p < 4; ++p)
        EXPECT_EQ(bmp->GetPixel(int(4 * i) + p, 0), cases[i].Want[p]) << ext << " group " << i << " pixel " << p;
    // Past the end: Y = J = K = 0.
    EXPECT_EQ(bmp->GetPixel(255, 211), Black);
  }
}

TEST(MsxFormats, Screen10MixesPaletteColoursAndYjk) {
  Bytes f = BinarySave(64128);
  PutBytes(f, 7 + 64128, PaletteBytes());
  // Bytes 0 and 2 are palette colours 9 and 4 (bit 3 set); 1 and 3 are
  // YJK with Y = 2 x 7 = 14 and Y = 2 x 15 = 30. K = 0b001'010 = 10 (from
  // the low bits of bytes 0 and 1), J = 0.
  PutVram(f, 0, {0x9A, 0x71, 0x48, 0xF0});
  // A whole YJK group with K = J = 0: Y = 2 x 5.
  PutVram(f, 4, {0x50, 0x50, 0x50, 0x50});
  ResultCode code;
  auto bmp = DecodeAs(f, "SCA", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), PaletteColour(9));
  // Y 14, K 10: red 14, green 24, blue 17.5 - 2.5 = 15.
  EXPECT_EQ(bmp->GetPixel(1, 0), Rgb(112, 192, 120));
  EXPECT_EQ(bmp->GetPixel(2, 0), PaletteColour(4));
  // Y 30, K 10: red 30, green 40 -> 31, blue 37.5 - 2.5 = 35 -> 31.
  EXPECT_EQ(bmp->GetPixel(3, 0), Rgb(240, 248, 248));
  // Y 10: blue 12.5 -> 12 (ties to even).
  EXPECT_EQ(bmp->GetPixel(4, 0), Rgb(80, 80, 96));
}

// ---- Pattern screens 2 and 3 ---------------------------------------------

TEST(MsxFormats, Screen2CellsInReadingOrder) {
  Bytes f = BinarySave(8192 + 6144);
  // Cell 33 (second row, second column), its line 2: pattern 1000 0001,
  // ink 4 and paper 15.
  PutVram(f, 33 * 8 + 2, {0x81});
  PutVram(f, 8192 + 33 * 8 + 2, {0x4F});
  // The last cell's last line: all ink of colour 13.
  PutVram(f, 767 * 8 + 7, {0xFF});
  PutVram(f, 8192 + 767 * 8 + 7, {0xD0});
  ResultCode code;
  auto bmp = DecodeAs(f, "SC2", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 256);
  ASSERT_EQ(bmp->Height, 192);
  EXPECT_EQ(bmp->GetPixel(8, 10), MsxScreen2Palette[4]);
  EXPECT_EQ(bmp->GetPixel(9, 10), MsxScreen2Palette[15]);
  EXPECT_EQ(bmp->GetPixel(15, 10), MsxScreen2Palette[4]);
  EXPECT_EQ(bmp->GetPixel(8, 9), MsxScreen2Palette[0]);
  EXPECT_EQ(bmp->GetPixel(255, 191), MsxScreen2Palette[13]);
  EXPECT_EQ(bmp->GetPixel(248, 190), MsxScreen2Palette[0]);
  EXPECT_NE(MsxScreen2Palette[4], MsxDefaultPalette[4]);
}

TEST(MsxFormats, Screen2CellsShowThePatternsTheNameTableNames) {
  Bytes f = BinarySave(8192 + 6144);
  // Patterns 0 and 1 of each third: one all set in ink 2, one clear in
  // paper 9; pattern 5 of the middle third all set in ink 6.
  for (int third = 0; third < 3; ++third)
    for (int line = 0; line < 8; ++line) {
      const size_t p = size_t(third) * 256 * 8 + size_t(line);
      PutVram(f, p, {0xFF});
      PutVram(f, 8192 + p, {0x20});
      PutVram(f, p + 8, {0x00});
      PutVram(f, 8192 + p + 8, {0x09});
      PutVram(f, (256 + 5) * 8 + size_t(line), {0xFF});
      PutVram(f, 8192 + (256 + 5) * 8 + size_t(line), {0x60});
    }
  // The name table: every cell names pattern 1 of its third, but for cell 3
  // (top third) naming 0 and cell 300 (middle third) naming 5.
  for (int cell = 0; cell < 768; ++cell) PutVram(f, 6144 + size_t(cell), {1});
  PutVram(f, 6144 + 3, {0});
  PutVram(f, 6144 + 300, {5});
  for (const char* ext : {"SC2", "GRP"}) {
    SCOPED_TRACE(ext);
    ResultCode code;
    auto bmp = DecodeAs(f, ext, &code);
    ASSERT_EQ(code, ResultOk);
    EXPECT_EQ(bmp->GetPixel(0, 0), MsxScreen2Palette[9]);
    EXPECT_EQ(bmp->GetPixel(3 * 8 + 4, 5), MsxScreen2Palette[2]);
    EXPECT_EQ(bmp->GetPixel((300 % 32) * 8, (300 / 32) * 8 + 7), MsxScreen2Palette[6]);
    EXPECT_EQ(bmp->GetPixel(255, 191), MsxScreen2Palette[9]);
  }
  // The identity table shows the cells in reading order, as a table of
  // zeros (never written) does.
  for (int cell = 0; cell < 768; ++cell) PutVram(f, 6144 + size_t(cell), {uint8_t(cell)});
  auto identity = DecodeAs(f, "SC2");
  for (int cell = 0; cell < 768; ++cell) PutVram(f, 6144 + size_t(cell), {0});
  auto unwritten = DecodeAs(f, "SC2");
  ASSERT_NE(identity, nullptr);
  ASSERT_NE(unwritten, nullptr);
  EXPECT_EQ(identity->GetPixel(0, 0), MsxScreen2Palette[2]);
  EXPECT_EQ(identity->GetPixel(8, 0), MsxScreen2Palette[9]);
  EXPECT_EQ(identity->GetPixel(3 * 8, 0), MsxScreen2Palette[0]);
  EXPECT_EQ(identity->Pixels, unwritten->Pixels);
}

TEST(MsxFormats, Screen3BlocksRunDownEachColumnOfABand) {
  Bytes f = BinarySave(1536);
  // Band 1, column 2, line 3.
  PutVram(f, (1 * 32 + 2) * 8 + 3, {0x6B});
  // Band 5, column 31, line 7: the last byte.
  PutVram(f, 1535, {0xF2});
  ResultCode code;
  auto bmp = DecodeAs(f, "SC3", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 64);
  ASSERT_EQ(bmp->Height, 48);
  EXPECT_EQ(bmp->GetPixel(4, 11), MsxDefaultPalette[6]);
  EXPECT_EQ(bmp->GetPixel(5, 11), MsxDefaultPalette[11]);
  EXPECT_EQ(bmp->GetPixel(62, 47), MsxDefaultPalette[15]);
  EXPECT_EQ(bmp->GetPixel(63, 47), MsxDefaultPalette[2]);
  EXPECT_EQ(bmp->GetPixel(4, 12), MsxDefaultPalette[0]);
}

}  // namespace
}  // namespace lumeno
