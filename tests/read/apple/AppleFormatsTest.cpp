// Apple IIe double hi-res and IIgs super hi-res pictures: hand-built screens
// whose bytes all differ, so that a wrong offset, bit order, colour order or
// palette rule shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "read/apple/AppleFormats.h"

namespace lumeno {
namespace {

using test::Bytes;

uint32_t Argb(uint32_t rgb) { return 0xFF000000u | rgb; }

// A IIgs colour word $0RGB stored little-endian.
void GsColour(Bytes& b, size_t at, int r, int g, int b4) {
  b[at] = uint8_t(g << 4 | b4);
  b[at + 1] = uint8_t(r);
}
uint32_t GsArgb(int r, int g, int b) { return Argb(uint32_t(r * 17) << 16 | uint32_t(g * 17) << 8 | uint32_t(b * 17)); }

size_t HiresLine(int y) { return size_t((y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40); }

std::unique_ptr<TQBitmap> Read(ResultCode (*reader)(const std::string&, TQFile&, TQBitmap&), const Bytes& bytes,
                               ResultCode* code) {
  TQFile f = TQFile::FromBytes(bytes);
  auto bmp = std::make_unique<TQBitmap>();
  *code = reader("", f, *bmp);
  return bmp;
}

// ---- double hi-res ----------------------------------------------------------

TEST(DoubleHires, AuxAndMainBytesGiveDotsInTurnFirstDotMostSignificant) {
  Bytes b(16384, 0);
  // Line 0: aux byte 0x01 sets dot 0 (pixel 0 = 8, dark blue); main 0x01 sets
  // dot 7 (pixel 1 = 0001, deep red); bit 7 is never a dot.
  b[HiresLine(0)] = 0x81;
  b[8192 + HiresLine(0)] = 0x01;
  // Line 1 (at 1024), pixels 2 and 3 from dots 8-15: main byte 0 bit 1 =
  // dot 8, bit 4 = dot 11 -> pixel 2 = 1001 (purple); aux byte 1 bit 0 = dot
  // 14 -> pixel 3 = 0010 (brown).
  b[8192 + HiresLine(1)] = 0x12;
  b[HiresLine(1) + 1] = 0x01;
  // Lines 8 (at 128) and 64 (at 40): the interleaved addresses; four dots
  // 1 1 1 1 -> white, 0 1 1 0 -> light green.
  b[HiresLine(8)] = 0x0F;
  b[HiresLine(64)] = 0x06;
  b[HiresLine(191) + 39] = 0x7F;  // aux byte 39: dots 546-552
  ResultCode code;
  auto bmp = test::DecodeAs(b, "dhr", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 140);
  ASSERT_EQ(bmp->Height, 192);
  EXPECT_EQ(bmp->AspectX, 2);
  EXPECT_EQ(bmp->AspectY, 1);
  EXPECT_EQ(bmp->GetPixel(0, 0), Argb(0x000099));
  EXPECT_EQ(bmp->GetPixel(1, 0), Argb(0xDD0033));
  EXPECT_EQ(bmp->GetPixel(2, 0), Argb(0x000000));
  EXPECT_EQ(bmp->GetPixel(2, 1), Argb(0xDD22DD));
  EXPECT_EQ(bmp->GetPixel(3, 1), Argb(0x885500));
  EXPECT_EQ(bmp->GetPixel(0, 8), Argb(0xFFFFFF));
  EXPECT_EQ(bmp->GetPixel(0, 64), Argb(0x11DD00));
  EXPECT_EQ(bmp->GetPixel(136, 191), Argb(0xFF6600));  // dots 544-547: 0 0 1 1
  EXPECT_EQ(bmp->GetPixel(137, 191), Argb(0xFFFFFF));
  EXPECT_EQ(bmp->GetPixel(138, 191), Argb(0x000099));  // dot 552 alone
}

TEST(DoubleHires, MonochromeReadingIsTheDotsThemselves) {
  Bytes b(16384, 0);
  b[HiresLine(0)] = 0x81;          // dot 0
  b[8192 + HiresLine(0)] = 0x40;   // dot 13
  b[HiresLine(2) + 39] = 0x40;     // dot 552 of line 2
  ResultCode code;
  auto bmp = Read(ReadDoubleHiresMono, b, &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 560);
  EXPECT_EQ(bmp->AspectY, 2);
  for (int x : {0, 13}) EXPECT_EQ(bmp->GetPixel(x, 0), Argb(0xFFFFFF)) << x;
  for (int x : {1, 7, 12, 14}) EXPECT_EQ(bmp->GetPixel(x, 0), Argb(0)) << x;
  EXPECT_EQ(bmp->GetPixel(552, 2), Argb(0xFFFFFF));
}

TEST(DoubleHires, OnlyTheExactSizeIsDoubleHires) {
  for (size_t size : {16383u, 16385u, 8192u}) EXPECT_NE(test::CodeAs(Bytes(size, 0), "dhr"), ResultOk) << size;
}

// ---- super hi-res -----------------------------------------------------------

Bytes Screen() { return Bytes(32768, 0); }
size_t Entry(int palette, int e) { return 32256 + 32 * size_t(palette) + 2 * size_t(e); }

TEST(SuperHires, RowsChooseTheirPaletteAndNibblesGoHighFirst) {
  Bytes b = Screen();
  GsColour(b, Entry(0, 1), 1, 2, 3);
  GsColour(b, Entry(0, 2), 4, 5, 6);
  GsColour(b, Entry(3, 1), 7, 8, 9);
  GsColour(b, Entry(3, 15), 10, 11, 12);
  b[0] = 0x12;            // row 0: pixels 1, 2 of palette 0
  b[160 + 159] = 0x1F;    // row 1: pixels 318, 319 of palette 3
  b[32000 + 1] = 0x03;
  ResultCode code;
  auto bmp = test::DecodeAs(b, "shr", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 320);
  ASSERT_EQ(bmp->Height, 200);
  EXPECT_EQ(bmp->AspectY, 1);
  EXPECT_EQ(bmp->GetPixel(0, 0), GsArgb(1, 2, 3));
  EXPECT_EQ(bmp->GetPixel(1, 0), GsArgb(4, 5, 6));
  EXPECT_EQ(bmp->GetPixel(318, 1), GsArgb(7, 8, 9));
  EXPECT_EQ(bmp->GetPixel(319, 1), GsArgb(10, 11, 12));
}

TEST(SuperHires, A640RowUsesItsPixelsPlaceInTheByteAndDoublesThe320Rows) {
  Bytes b = Screen();
  for (int e = 0; e < 16; ++e) GsColour(b, Entry(15, e), e, 15 - e, e / 2);
  GsColour(b, Entry(0, 1), 3, 3, 3);
  b[0] = 0x1B;             // 00 01 10 11 -> entries 8, 13, 2, 7
  b[32000] = 0x8F;         // row 0: 640 mode, palette 15
  b[160] = 0x10;           // row 1, 320 mode, palette 0: pixel 0 = entry 1
  ResultCode code;
  auto bmp = test::DecodeAs(b, "a2gs", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 640);
  EXPECT_EQ(bmp->AspectY, 2);
  const int entries[4] = {8, 13, 2, 7};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp->GetPixel(x, 0), GsArgb(entries[x], 15 - entries[x], entries[x] / 2)) << x;
  EXPECT_EQ(bmp->GetPixel(0, 1), GsArgb(3, 3, 3));
  EXPECT_EQ(bmp->GetPixel(1, 1), GsArgb(3, 3, 3));
  EXPECT_EQ(bmp->GetPixel(2, 1), GsArgb(0, 0, 0));
}

TEST(SuperHires, FillModeRepeatsTheColourOnTheLeft) {
  Bytes b = Screen();
  GsColour(b, Entry(2, 0), 1, 1, 1);
  GsColour(b, Entry(2, 5), 5, 0, 9);
  b[32000] = 0x22;  // fill mode, palette 2
  b[0] = 0x05;      // 0 at the left edge: entry 0; then 5
  b[1] = 0x00;      // both repeat 5
  ResultCode code;
  auto bmp = test::DecodeAs(b, "shr", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), GsArgb(1, 1, 1));
  for (int x = 1; x < 4; ++x) EXPECT_EQ(bmp->GetPixel(x, 0), GsArgb(5, 0, 9)) << x;
  EXPECT_EQ(bmp->GetPixel(0, 1), Argb(0));  // row 1 without fill mode, palette 0
}

TEST(SuperHires, PicFilesOfScreenSizesAreIigsScreensOthersKeepTheirReaders) {
  Bytes b = Screen();
  GsColour(b, Entry(0, 3), 9, 8, 7);
  b[0] = 0x33;
  ResultCode code;
  auto bmp = test::DecodeAs(b, "pic", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), GsArgb(9, 8, 7));
  bmp = test::DecodeAs(Bytes(32000, 0), "pic", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->Width, 640);  // the ST's monochrome screen
}

// 200 palettes, one a row, colour 15 stored first.
TEST(Brooks, EveryRowHasItsOwnReversedPalette) {
  Bytes b(38400, 0);
  GsColour(b, 32000 + 30, 1, 2, 3);        // row 0, colour 0 (the last word)
  GsColour(b, 32000 + 0, 4, 5, 6);         // row 0, colour 15
  GsColour(b, 32000 + 32 * 199 + 28, 7, 8, 9);  // row 199, colour 1
  b[0] = 0x0F;
  b[160 * 199] = 0x10;
  for (const char* ext : {"3200", "sh3", "pic"}) {
    SCOPED_TRACE(ext);
    ResultCode code;
    auto bmp = test::DecodeAs(b, ext, &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, 320);
    EXPECT_EQ(bmp->GetPixel(0, 0), GsArgb(1, 2, 3));
    EXPECT_EQ(bmp->GetPixel(1, 0), GsArgb(4, 5, 6));
    EXPECT_EQ(bmp->GetPixel(0, 199), GsArgb(7, 8, 9));
  }
}

// ---- PackBytes and the packed files -------------------------------------------

TEST(PackBytes, TheFourKindsOfRun) {
  const Bytes in = {0x02, 1, 2, 3,  // three literal bytes
                    0x41, 9,        // 9 twice
                    0x80, 4, 5, 6, 7,  // one group of four
                    0xC0, 8};       // 8 four times
  EXPECT_EQ(UnpackPackBytes(in, 100), (Bytes{1, 2, 3, 9, 9, 4, 5, 6, 7, 8, 8, 8, 8}));
  EXPECT_EQ(UnpackPackBytes(in, 4), (Bytes{1, 2, 3, 9}));
  // A literal that passes the end gives what is there.
  size_t used = 0;
  EXPECT_EQ(UnpackPackBytes(Bytes{0x3F, 1, 2}, 100, &used), (Bytes{1, 2}));
  EXPECT_EQ(used, 3u);
}

// Packs bytes as literals of up to 64.
Bytes PackLiterals(const Bytes& plain) {
  Bytes out;
  for (size_t at = 0; at < plain.size(); at += 64) {
    const size_t n = std::min<size_t>(64, plain.size() - at);
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), plain.begin() + ptrdiff_t(at), plain.begin() + ptrdiff_t(at + n));
  }
  return out;
}

TEST(Packed3201, ReversedPalettesThenPackedPixels) {
  Bytes b = {0xC1, 0xD0, 0xD0, 0x00};
  b.resize(4 + 6400, 0);
  GsColour(b, 4 + 32 * 5 + 2 * 13, 3, 6, 9);  // row 5, colour 2
  Bytes pixels(32000, 0);
  pixels[160 * 5 + 2] = 0x20;
  const Bytes packed = PackLiterals(pixels);
  b.insert(b.end(), packed.begin(), packed.end());
  ResultCode code;
  auto bmp = test::DecodeAs(b, "3201", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(4, 5), GsArgb(3, 6, 9));
  EXPECT_EQ(bmp->GetPixel(5, 5), Argb(0));
  b[1] = 0xD1;
  EXPECT_NE(test::CodeAs(b, "3201"), ResultOk);
  // "NRL" files pack their pixels another way.
  b[0] = 0xCE, b[1] = 0xD2, b[2] = 0xCC;
  Read(ReadAppleScreen<AppleScreen::Packed3201>, b, &code);
  EXPECT_EQ(code, ResultSubformat);
}

TEST(PntPictures, PackedScreenAndPaintworksBesideTheIndexedPicture) {
  // The whole screen packed.
  Bytes screen = Screen();
  GsColour(screen, Entry(1, 4), 2, 4, 6);
  screen[32000 + 7] = 0x01;
  screen[160 * 7] = 0x04;
  ResultCode code;
  auto bmp = test::DecodeAs(PackLiterals(screen), "pnt", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(1, 7), GsArgb(2, 4, 6));

  // Paintworks: one palette, a background word, patterns, then packed rows:
  // 396 rows here, the last row's last pixel set.
  Bytes pw(546, 0);
  GsColour(pw, 2 * 9, 11, 12, 13);
  Bytes rows(160 * 396, 0);
  rows.back() = 0x09;
  const Bytes packed = PackLiterals(rows);
  pw.insert(pw.end(), packed.begin(), packed.end());
  bmp = test::DecodeAs(pw, "pnt", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Height, 396);
  EXPECT_EQ(bmp->GetPixel(319, 395), GsArgb(11, 12, 13));

  // The indexed picture of its size header still reads as before.
  Bytes indexed(20, 0);
  indexed[4] = 3;
  indexed[8] = 2;
  indexed.resize(20 + 6, 1);
  bmp = test::DecodeAs(indexed, "pnt", &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->Width, 3);
  EXPECT_EQ(bmp->Height, 2);
}

// ---- Apple Preferred Format ---------------------------------------------------

void Block(Bytes& file, const std::string& name, const Bytes& data) {
  test::Le32(file, uint32_t(4 + 1 + name.size() + data.size()));
  file.push_back(uint8_t(name.size()));
  file.insert(file.end(), name.begin(), name.end());
  file.insert(file.end(), data.begin(), data.end());
}

Bytes Preferred(int width, const std::vector<int>& modes, bool multipal) {
  Bytes main;
  test::Le16(main, 0);      // master mode
  test::Le16(main, width);
  test::Le16(main, 2);      // two colour tables
  main.resize(main.size() + 64, 0);
  GsColour(main, 6 + 2 * 1, 1, 2, 3);       // table 0, entry 1
  GsColour(main, 6 + 32 + 2 * 1, 4, 5, 6);  // table 1, entry 1
  GsColour(main, 6 + 32 + 2 * 8, 7, 7, 7);  // table 1, entry 8
  test::Le16(main, int(modes.size()));
  std::vector<Bytes> lines;
  for (int mode : modes) {
    const int bytes = (mode & 0x80) ? (width + 3) / 4 : (width + 1) / 2;
    Bytes line(size_t(bytes), 0x11);
    if (mode & 0x80) line[0] = 0x00;  // 640 mode: value 0 at place 0 is entry 8
    lines.push_back(PackLiterals(line));
    test::Le16(main, int(lines.back().size()));
    test::Le16(main, mode);
  }
  for (const Bytes& l : lines) main.insert(main.end(), l.begin(), l.end());
  Bytes file;
  Block(file, "NOTE", {'h', 'i'});
  Block(file, "MAIN", main);
  if (multipal) {
    Bytes mp;
    test::Le16(mp, 1);
    mp.resize(2 + 32, 0);
    GsColour(mp, 2 + 2 * 1, 9, 9, 0);
    Block(file, "MULTIPAL", mp);
  }
  return file;
}

TEST(Preferred, LinesOfTheirOwnModeAndTableAndAPalettePerLine) {
  ResultCode code;
  auto bmp = test::DecodeAs(Preferred(7, {0x00, 0x01}, false), "apf", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 7);
  ASSERT_EQ(bmp->Height, 2);
  EXPECT_EQ(bmp->GetPixel(6, 0), GsArgb(1, 2, 3));
  EXPECT_EQ(bmp->GetPixel(6, 1), GsArgb(4, 5, 6));

  bmp = test::DecodeAs(Preferred(7, {0x00, 0x81}, true), "iigs", &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 14);               // the 320-mode line doubled beside the 640-mode one
  EXPECT_EQ(bmp->GetPixel(13, 0), GsArgb(9, 9, 0));  // MULTIPAL over table 0
  EXPECT_EQ(bmp->GetPixel(0, 1), GsArgb(7, 7, 7));   // table 1
}

TEST(Preferred, RefusesLiesCheaply) {
  Bytes noMain;
  Block(noMain, "NOTE", {'x'});
  EXPECT_EQ(test::CodeAs(noMain, "apf"), ResultCantOpen);
  ResultCode code;
  Read(ReadAppleScreen<AppleScreen::Preferred>, Preferred(1281, {0}, false), &code);
  EXPECT_EQ(code, ResultTooLarge);
  Bytes cut = Preferred(7, {0, 0, 0}, false);
  cut.resize(cut.size() - 3);
  auto bmp = test::DecodeAs(cut, "gs", &code);
  EXPECT_EQ(code, ResultOk);  // the lines the file holds; the rest black
}

TEST(AppleSignatures, HighAsciiAppAndAPreferredBlock) {
  EXPECT_TRUE(SniffPacked3201(Bytes{0xC1, 0xD0, 0xD0, 0x00, 1}));
  EXPECT_FALSE(SniffPacked3201(Bytes{'A', 'P', 'P', 0x00}));
  EXPECT_TRUE(SniffPreferred(Preferred(8, {0}, false)));
  EXPECT_FALSE(SniffPreferred(Bytes{4, 0, 0, 0, 4, 'M', 'A', 'I', 'N'}));  // a length shorter than its name
  EXPECT_FALSE(SniffPreferred(Bytes{20, 0, 0, 0, 4, 'M', 0x01, 'I', 'N'}));
  Bytes note;
  Block(note, "NOTE", {'x'});
  EXPECT_FALSE(SniffPreferred(note));  // blocks, but no MAIN among them
  // A misnamed Apple Preferred file opens by its signature.
  ResultCode code;
  auto bmp = test::DecodeAs(Preferred(8, {0}, false), "bin", &code);
  EXPECT_EQ(code, ResultOk);
}

}  // namespace
}  // namespace lumeno
