// The ART, PIC, ICN and PIX readers: each variant from a hand-built file,
// checked at pixels where a wrong offset, plane order or bit order shows,
// and the way a file that fits no variant is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/atari8/Atari8Formats.h"
#include "read/atarist/AtariStColor.h"
#include "read/atarist/FalconFormats.h"
#include "read/atarist/MultiVariantFormats.h"
#include "read/atarist/NetpbmPictures.h"
#include "read/c64/C64Picture.h"

namespace lumeno {
namespace {

using test::Be16;
using test::Bytes;
using test::Le16;
using test::Le32;
using test::Pad;

constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t White = 0xFFFFFFFFu;

// Decodes through the dispatcher, as a file of that extension would be.
std::unique_ptr<TQBitmap> Decode(const Bytes& bytes, const std::string& ext, ResultCode& code) {
  TQFile f = TQFile::FromBytes(bytes);
  std::unique_ptr<TQBitmap> bmp;
  code = ReadImageStream("picture." + ext, "", f, bmp);
  return bmp;
}

// Runs one reader on its own, so that the code is the reader's and not the
// fall-backs'.
ResultCode CodeOf(ReaderFn reader, const Bytes& bytes, TQBitmap* out = nullptr) {
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp;
  const ResultCode code = RunReader(reader, "", f, bmp);
  if (out) *out = bmp;
  return code;
}

void ExpectSize(const TQBitmap& bmp, int width, int height) {
  EXPECT_EQ(bmp.Width, width);
  EXPECT_EQ(bmp.Height, height);
}

// ---- ART ----------------------------------------------------------------

TEST(ArtPicture, C64HiresOf9009Bytes) {
  Bytes b(9009, 0);
  b[0] = 0x00, b[1] = 0x20;  // load address, not picture data
  // Cell 0: top row 1000 0000, screen byte 0x12: a set bit is colour 1,
  // a clear one colour 2.
  b[2 + C64BitmapIndex(0, 0)] = 0x80;
  b[2 + C64BitmapSize + C64CellIndex(0, 0)] = 0x12;
  // The last cell: bottom row 0000 0001, screen byte 0x7E.
  b[2 + C64BitmapIndex(199, 39)] = 0x01;
  b[2 + C64BitmapSize + C64CellIndex(199, 39)] = 0x7E;
  ResultCode code;
  auto bmp = Decode(b, "art", code);
  ASSERT_EQ(code, ResultOk);
  ExpectSize(*bmp, 320, 200);
  EXPECT_EQ(bmp->GetPixel(0, 0), C64Color(1));
  EXPECT_EQ(bmp->GetPixel(1, 0), C64Color(2));
  EXPECT_EQ(bmp->GetPixel(0, 1), C64Color(2));
  EXPECT_EQ(bmp->GetPixel(319, 199), C64Color(7));
  EXPECT_EQ(bmp->GetPixel(318, 199), C64Color(14));
}

TEST(ArtPicture, StLowScreenWithSteColoursBehindIt) {
  Bytes b(32000, 0);
  // Pixel 17 of row 1 (group 1, bit 14) has index 0b1010: planes 1 and 3.
  const size_t group = 160 + 8;
  b[group + 2] = 0x40;  // plane 1, high byte
  b[group + 6] = 0x40;  // plane 3
  // Pixel 0 of row 0: index 1 (plane 0 only).
  b[0] = 0x80;
  for (int i = 0; i < 16; ++i) Be16(b, 0);
  b[32000 + 2 * 10] = 0x0F, b[32000 + 2 * 10 + 1] = 0x8A;  // red 0xF, green 0x8, blue 0xA
  b[32000 + 2 * 1] = 0x08, b[32000 + 2 * 1 + 1] = 0x00;    // STE bit of red only
  Pad(b, 32512);
  ResultCode code;
  auto bmp = Decode(b, "art", code);
  ASSERT_EQ(code, ResultOk);
  ExpectSize(*bmp, 320, 200);
  EXPECT_EQ(bmp->GetPixel(17, 1), StColor(0x0F8A, StColorRule::Ste17));
  EXPECT_EQ(bmp->GetPixel(0, 0), StColor(0x0800, StColorRule::Ste17));
  EXPECT_EQ(bmp->GetPixel(0, 0), PackARGB(17, 0, 0, 255));
  EXPECT_EQ(bmp->GetPixel(16, 1), Black);
}

TEST(ArtPicture, FourColourAtari8PictureOf3206Bytes) {
  Bytes b = {7, 0x0F, 0x36, 0x94, 0, 0};
  Pad(b, 3206);
  b[6] = 0x1B;                    // row 0: values 0, 1, 2, 3
  b[6 + 79 * 40 + 39] = 0x02;     // last pixel of the last row: value 2
  ResultCode code;
  auto bmp = Decode(b, "art", code);
  ASSERT_EQ(code, ResultOk);
  ExpectSize(*bmp, 160, 80);
  EXPECT_EQ(bmp->GetPixel(0, 0), AtariColor(0));
  EXPECT_EQ(bmp->GetPixel(1, 0), AtariColor(0x0F));
  EXPECT_EQ(bmp->GetPixel(2, 0), AtariColor(0x36));
  EXPECT_EQ(bmp->GetPixel(3, 0), AtariColor(0x94));
  EXPECT_EQ(bmp->GetPixel(159, 79), AtariColor(0x36));

  b[0] = 6;  // not the mode byte
  EXPECT_EQ(CodeOf(ReadArtPicture, b), ResultCantOpen);
}

// Header: ignored word, width, ignored word, height (little-endian).
Bytes ArtMono(int width, int height) {
  Bytes b;
  Le16(b, 0x1234), Le16(b, width), Le16(b, 0x5678), Le16(b, height);
  return b;
}

TEST(ArtPicture, MonochromeRowsPaddedToEvenLength) {
  // 24 pixels: 3 bytes a row and one byte of padding.
  Bytes b = ArtMono(24, 2);
  for (uint8_t v : {0x80, 0x00, 0x01, 0xFF}) b.push_back(v);
  for (uint8_t v : {0x00, 0x40, 0x00, 0xFF}) b.push_back(v);
  ResultCode code;
  auto bmp = Decode(b, "art", code);
  ASSERT_EQ(code, ResultOk);
  ExpectSize(*bmp, 24, 2);
  EXPECT_EQ(bmp->GetPixel(0, 0), White);
  EXPECT_EQ(bmp->GetPixel(1, 0), Black);
  EXPECT_EQ(bmp->GetPixel(23, 0), White);
  EXPECT_EQ(bmp->GetPixel(0, 1), Black);  // the padding byte is not row 1
  EXPECT_EQ(bmp->GetPixel(9, 1), White);

  // 16 pixels: two bytes a row, no padding.
  Bytes even = ArtMono(16, 1);
  for (uint8_t v : {0x00, 0x01}) even.push_back(v);
  bmp = Decode(even, "art", code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(15, 0), White);
  EXPECT_EQ(bmp->GetPixel(14, 0), Black);
}

TEST(ArtPicture, MonochromeRefusals) {
  Bytes wrongSize = ArtMono(24, 2);
  Pad(wrongSize, 8 + 2 * 4 + 1);
  // Less than a byte a row stores nothing: any height would match 8 bytes.
  Bytes narrow = ArtMono(7, 500);
  Bytes noRows = ArtMono(64, 0);
  for (const Bytes& b : {wrongSize, narrow, noRows})
    EXPECT_EQ(CodeOf(ReadArtPicture, b), ResultCantOpen);
  // The size matches, but the picture is beyond the memory guard.
  // 8191 bytes a row, padded to 8192.
  Bytes huge = ArtMono(65528, 1500);
  Pad(huge, 8 + size_t(8192) * 1500);
  EXPECT_EQ(CodeOf(ReadArtPicture, huge), ResultTooLarge);
}

// ---- PIC and ICN --------------------------------------------------------

TEST(PicPicture, A32000ByteFileIsAlwaysTheMonochromeScreen) {
  // Starts with "FORM" and would otherwise go to the IFF reader.
  Bytes b = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'};
  Pad(b, 32000);
  b[80 * 399 + 79] = 0x01;
  ResultCode code;
  auto bmp = Decode(b, "pic", code);
  ASSERT_EQ(code, ResultOk);
  ExpectSize(*bmp, 640, 400);
  EXPECT_EQ(bmp->GetPixel(639, 399), Black);
  EXPECT_EQ(bmp->GetPixel(638, 399), White);
  EXPECT_EQ(bmp->GetPixel(1, 0), Black);  // 'F' = 0100 0110
  EXPECT_EQ(bmp->GetPixel(0, 0), White);
}

// The tagged monochrome picture: the tag, two ignored words, width, height,
// an ignored word, the offset of the pixels from byte 20.
Bytes Tagged(int width, int height, uint32_t gap) {
  Bytes b = {'P', 'I', 'C', 0xDC, '0', '0'};
  Le16(b, 1), Le16(b, 2), Le16(b, width), Le16(b, height), Le16(b, 3), Le32(b, gap);
  Pad(b, 20 + gap);
  return b;
}

TEST(PicPicture, TaggedMonochromeLeastSignificantBitLeftmost) {
  // 20 pixels: two words a row; the gap of 4 bytes before the pixels.
  Bytes b = Tagged(20, 2, 4);
  for (int i = 0; i < 4; ++i) b[20 + size_t(i)] = 0xFF;  // the gap: not pixels
  for (uint8_t v : {0x01, 0x00, 0x08, 0x00}) b.push_back(v);
  for (uint8_t v : {0x00, 0x80, 0x00, 0x00}) b.push_back(v);
  for (const char* ext : {"pic", "icn"}) {
    ResultCode code;
    auto bmp = Decode(b, ext, code);
    ASSERT_EQ(code, ResultOk) << ext;
    ExpectSize(*bmp, 20, 2);
    EXPECT_EQ(bmp->GetPixel(0, 0), Black);
    EXPECT_EQ(bmp->GetPixel(1, 0), White);
    EXPECT_EQ(bmp->GetPixel(7, 0), White);
    EXPECT_EQ(bmp->GetPixel(19, 0), Black);
    EXPECT_EQ(bmp->GetPixel(15, 1), Black);
    EXPECT_EQ(bmp->GetPixel(8, 1), White);
  }
  EXPECT_EQ(CodeOf(ReadTaggedMonoIcon, Tagged(3001, 2, 0)), ResultTooLarge);
  EXPECT_EQ(CodeOf(ReadPicPicture, Tagged(16, 3001, 0)), ResultTooLarge);
  // A picture that could not come from what the file holds.
  EXPECT_EQ(CodeOf(ReadPicPicture, Tagged(3000, 3000, 0)), ResultCantOpen);
  // Cut short, but holding most of its rows: shown, the rest white.
  Bytes cut = Tagged(16, 4, 0);
  cut.push_back(0x01), cut.push_back(0x00);
  TQBitmap bmp;
  ASSERT_EQ(CodeOf(ReadPicPicture, cut, &bmp), ResultOk);
  EXPECT_EQ(bmp.GetPixel(0, 0), Black);
  EXPECT_EQ(bmp.GetPixel(0, 3), White);
}

// The gray picture: width, height, then the check word at offset 54 of a
// 76-byte header.
Bytes Gray(int width, int height, int check) {
  Bytes b;
  Le16(b, width), Le16(b, height);
  Pad(b, 54);
  Le16(b, check);
  Pad(b, 76);
  return b;
}

TEST(PicPicture, GrayVariantWhereIcnSeesNoTag) {
  Bytes b = Gray(3, 2, 12345);
  for (uint8_t v : {0x00, 0x10, 0x20, 0x80, 0xC0, 0xFF}) b.push_back(v);
  ResultCode code;
  auto bmp = Decode(b, "pic", code);
  ASSERT_EQ(code, ResultOk);
  ExpectSize(*bmp, 3, 2);
  EXPECT_EQ(bmp->GetPixel(1, 0), PackARGB(0x10, 0x10, 0x10, 255));
  EXPECT_EQ(bmp->GetPixel(0, 1), PackARGB(0x80, 0x80, 0x80, 255));
  EXPECT_EQ(bmp->GetPixel(2, 1), White);
  EXPECT_EQ(CodeOf(ReadTaggedMonoIcon, b), ResultCantOpen);

  Bytes unchecked = Gray(3, 2, 12346);
  Pad(unchecked, 76 + 6);
  EXPECT_EQ(CodeOf(ReadPicPicture, unchecked), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadPicPicture, Gray(0, 5, 12345)), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadPicPicture, Gray(60000, 60000, 12345)), ResultTooLarge);
}

TEST(PicPicture, FormGoesToTheIffReaderFromOffsetZero) {
  // An IFF FORM of a type no picture reader knows: the IFF reader's answer.
  Bytes other = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'};
  Pad(other, 100);
  EXPECT_EQ(CodeOf(ReadPicPicture, other), ResultSubformat);

  // A picture netpbm wrote as ILBM, named PIC.
  REQUIRE_PEER_TOOL("ppmtoilbm");
  test::TRgbPicture pic = test::MakePicture(37, 9, 255);
  for (int y = 0; y < pic.Height; ++y)
    for (int x = 0; x < pic.Width; ++x) {
      uint8_t* p = pic.At(x, y);
      p[0] = uint8_t((x * 7) % 4 * 80), p[1] = uint8_t(y % 3 * 100), p[2] = uint8_t((x + y) % 2 * 255);
    }
  test::TempDir dir;
  test::WriteFileBytes(dir.File("a.ppm"), test::PpmBytes(pic));
  const auto ilbm = test::RunTool(test::FindTool("ppmtoilbm"), "", dir.File("a.ppm"));
  ASSERT_TRUE(ilbm);
  ResultCode code;
  auto bmp = Decode(*ilbm, "pic", code);
  ASSERT_EQ(code, ResultOk);
  ExpectSize(*bmp, pic.Width, pic.Height);
  int bad = 0;
  for (int y = 0; y < pic.Height; ++y)
    for (int x = 0; x < pic.Width; ++x) {
      const uint8_t* p = pic.At(x, y);
      bad += bmp->GetPixel(x, y) != PackARGB(p[0], p[1], p[2], 255);
    }
  EXPECT_EQ(bad, 0);
}

// PIC and ART are the names of many unrelated formats: a file that no
// variant takes still reaches the dispatcher's fall-backs.
TEST(PicPicture, RefusedFilesReachTheFallBacks) {
  REQUIRE_PEER_TOOL("pnmtopng");
  test::TRgbPicture pic = test::MakePicture(5, 3, 255);
  pic.At(4, 2)[0] = 200;
  test::TempDir dir;
  test::WriteFileBytes(dir.File("a.ppm"), test::PpmBytes(pic));
  const auto png = test::RunTool(test::FindTool("pnmtopng"), "", dir.File("a.ppm"));
  ASSERT_TRUE(png);
  EXPECT_NE(CodeOf(ReadPicPicture, *png), ResultOk);
  EXPECT_NE(CodeOf(ReadArtPicture, *png), ResultOk);
  for (const char* ext : {"pic", "art"}) {
    ResultCode code;
    auto bmp = Decode(*png, ext, code);
    ASSERT_EQ(code, ResultOk) << ext;
    ExpectSize(*bmp, 5, 3);
    EXPECT_EQ(bmp->GetPixel(4, 2), PackARGB(200, 0, 0, 255));
  }
}

// ---- PIXT ---------------------------------------------------------------

Bytes Pixt(int version, int planes, int width, int height) {
  Bytes b = {'P', 'I', 'X', 'T', 0xEE, uint8_t(version), 0xEE, uint8_t(planes)};
  Be16(b, width), Be16(b, height);
  const int extra = version == 1 ? 2 : version == 2 ? 4 : 0;
  for (int i = 0; i < extra; ++i) b.push_back(0xEE);
  return b;
}

void AppendRgb(Bytes& b, int r, int g, int bl) {
  b.push_back(uint8_t(r)), b.push_back(uint8_t(g)), b.push_back(uint8_t(bl));
}

struct PixtCase {
  const char* Name;
  Bytes File;
  int Width, Height;
  std::vector<std::tuple<int, int, uint32_t>> Pixels;
};

std::vector<PixtCase> PixtCases() {
  std::vector<PixtCase> cases;
  {  // 1 plane, 16 x 2, version 1: MSB first, a set bit black.
    Bytes b = Pixt(1, 1, 16, 2);
    for (uint8_t v : {0x80, 0x01, 0x00, 0x40}) b.push_back(v);
    cases.push_back({"planes1", b, 16, 2, {{0, 0, Black}, {1, 0, White}, {15, 0, Black}, {9, 1, Black}, {8, 1, White}}});
  }
  {  // 2 planes, 32 x 1, version 2: groups of two interleaved words.
    Bytes b = Pixt(2, 2, 32, 1);
    AppendRgb(b, 1, 2, 3), AppendRgb(b, 10, 20, 30), AppendRgb(b, 40, 50, 60), AppendRgb(b, 70, 80, 90);
    Be16(b, 0x8000), Be16(b, 0x0000);  // pixel 0: index 1 (plane 0)
    Be16(b, 0x0001), Be16(b, 0x4000);  // pixel 17: index 2 (plane 1), pixel 31: index 1
    cases.push_back({"planes2", b, 32, 1, {{0, 0, PackARGB(10, 20, 30, 255)}, {17, 0, PackARGB(40, 50, 60, 255)},
                                           {31, 0, PackARGB(10, 20, 30, 255)}, {1, 0, PackARGB(1, 2, 3, 255)}}});
  }
  {  // 4 planes, 16 x 2, version 0.
    Bytes b = Pixt(0, 4, 16, 2);
    for (int i = 0; i < 16; ++i) AppendRgb(b, i * 16, 255 - i, i);
    Be16(b, 0x0000), Be16(b, 0x8000), Be16(b, 0x0000), Be16(b, 0x8001);  // pixel 0: 1010, pixel 15: 1000
    Be16(b, 0xFFFF), Be16(b, 0xFFFF), Be16(b, 0x0000), Be16(b, 0x0001);   // row 1: 0011, pixel 15: 1011
    cases.push_back({"planes4", b, 16, 2, {{0, 0, PackARGB(160, 245, 10, 255)}, {15, 0, PackARGB(128, 247, 8, 255)},
                                           {3, 1, PackARGB(48, 252, 3, 255)}, {15, 1, PackARGB(176, 244, 11, 255)}}});
  }
  {  // 8 planes, 3 x 2: one index byte a pixel.
    Bytes b = Pixt(0, 8, 3, 2);
    for (int i = 0; i < 256; ++i) AppendRgb(b, i, i / 2, 255 - i);
    for (uint8_t v : {0, 1, 2, 200, 254, 255}) b.push_back(v);
    cases.push_back({"planes8", b, 3, 2, {{1, 0, PackARGB(1, 0, 254, 255)}, {0, 1, PackARGB(200, 100, 55, 255)},
                                          {2, 1, PackARGB(255, 127, 0, 255)}}});
  }
  {  // 16 planes, 2 x 1: Falcon words, big-endian.
    Bytes b = Pixt(0, 16, 2, 1);
    Be16(b, 0xF800 | 0x0020 | 0x0001), Be16(b, 0x07E0);
    cases.push_back({"planes16", b, 2, 1, {{0, 0, PackARGB(248, 4, 8, 255)}, {1, 0, PackARGB(0, 252, 0, 255)}}});
  }
  {  // 24 planes, 2 x 2.
    Bytes b = Pixt(0, 24, 2, 2);
    AppendRgb(b, 1, 2, 3), AppendRgb(b, 4, 5, 6), AppendRgb(b, 7, 8, 9), AppendRgb(b, 250, 251, 252);
    cases.push_back({"planes24", b, 2, 2, {{1, 0, PackARGB(4, 5, 6, 255)}, {1, 1, PackARGB(250, 251, 252, 255)}}});
  }
  {  // 32 planes, 2 x 1: a byte once, then red, green, blue and a spare.
    Bytes b = Pixt(0, 32, 2, 1);
    b.push_back(0x99);
    AppendRgb(b, 1, 2, 3), b.push_back(0x77);
    AppendRgb(b, 4, 5, 6), b.push_back(0x77);
    cases.push_back({"planes32", b, 2, 1, {{0, 0, PackARGB(1, 2, 3, 255)}, {1, 0, PackARGB(4, 5, 6, 255)}}});
  }
  return cases;
}

TEST(PixtContainer, EveryPlaneCountAtChosenPixels) {
  for (const PixtCase& c : PixtCases()) {
    SCOPED_TRACE(c.Name);
    ResultCode code;
    auto bmp = Decode(c.File, "pix", code);
    ASSERT_EQ(code, ResultOk);
    ExpectSize(*bmp, c.Width, c.Height);
    for (const auto& [x, y, want] : c.Pixels)
      EXPECT_EQ(bmp->GetPixel(x, y), want) << "(" << x << "," << y << ")";
  }
}

TEST(PixtContainer, UndefinedPlaneCountIsTransparentAndBadTagRefused) {
  TQBitmap bmp;
  ASSERT_EQ(CodeOf(ReadPixtContainer, Pixt(0, 3, 5, 4), &bmp), ResultOk);
  ExpectSize(bmp, 5, 4);
  for (uint32_t p : bmp.Pixels) EXPECT_EQ(p, 0u);

  Bytes wrongTag = Pixt(0, 8, 1, 1);
  wrongTag[3] = 'X';
  Pad(wrongTag, 12 + 768 + 1);
  EXPECT_EQ(CodeOf(ReadPixtContainer, wrongTag), ResultCantOpen);
  // A header whose picture the file could not hold.
  EXPECT_EQ(CodeOf(ReadPixtContainer, Pixt(0, 24, 4000, 4000)), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadPixtContainer, Pixt(0, 3, 65535, 65535)), ResultTooLarge);
}

// ---- Falcon -------------------------------------------------------------

TEST(FalconColor, FiveSixFiveShiftedUp) {
  EXPECT_EQ(FalconColor(0xF800), PackARGB(248, 0, 0, 255));
  EXPECT_EQ(FalconColor(0x07E0), PackARGB(0, 252, 0, 255));
  EXPECT_EQ(FalconColor(0x001F), PackARGB(0, 0, 248, 255));
  EXPECT_EQ(FalconColor(0x0821), PackARGB(8, 4, 8, 255));
}

void PutFalcon(Bytes& b, size_t at, uint16_t word) {
  b[at] = uint8_t(word >> 8);
  b[at + 1] = uint8_t(word);
}

TEST(FalconFormats, ScreenDumpsKnownBySize) {
  struct Dump {
    const char* Ext;
    size_t Size;
    int Width, Height;
  };
  for (const Dump& d : {Dump{"xga", 153600, 320, 240}, Dump{"xga", 368640, 384, 480}, Dump{"ftc", 184320, 384, 240}}) {
    SCOPED_TRACE(std::string(d.Ext) + " " + std::to_string(d.Size));
    Bytes b(d.Size, 0);
    PutFalcon(b, 2 * 1, 0xF800);                                    // (1, 0)
    PutFalcon(b, 2 * size_t(d.Width), 0x07E0);                      // (0, 1)
    PutFalcon(b, d.Size - 2, 0x001F);                               // last pixel
    ResultCode code;
    auto bmp = Decode(b, d.Ext, code);
    ASSERT_EQ(code, ResultOk);
    ExpectSize(*bmp, d.Width, d.Height);
    EXPECT_EQ(bmp->GetPixel(1, 0), PackARGB(248, 0, 0, 255));
    EXPECT_EQ(bmp->GetPixel(0, 1), PackARGB(0, 252, 0, 255));
    EXPECT_EQ(bmp->GetPixel(d.Width - 1, d.Height - 1), PackARGB(0, 0, 248, 255));
    EXPECT_EQ(bmp->GetPixel(0, 0), Black);
  }
  for (size_t size : {size_t(0), size_t(153599), size_t(153602), size_t(184320), size_t(368641)})
    EXPECT_EQ(CodeOf(ReadFalconScreen, Bytes(size, 0)), ResultCantOpen) << size;
  for (size_t size : {size_t(153600), size_t(184321)})
    EXPECT_EQ(CodeOf(ReadFalconFtc, Bytes(size, 0)), ResultCantOpen) << size;
}

TEST(FalconFormats, GodHeaderGivesTheSize) {
  Bytes b;
  Be16(b, 1024), Be16(b, 3), Be16(b, 2);
  for (uint16_t w : {0x0000, 0xF800, 0x0000, 0x0000, 0x0000, 0xFFFF}) Be16(b, w);
  ResultCode code;
  auto bmp = Decode(b, "god", code);
  ASSERT_EQ(code, ResultOk);
  ExpectSize(*bmp, 3, 2);
  EXPECT_EQ(bmp->GetPixel(1, 0), PackARGB(248, 0, 0, 255));
  EXPECT_EQ(bmp->GetPixel(2, 1), PackARGB(248, 252, 248, 255));
  EXPECT_EQ(bmp->GetPixel(0, 1), Black);

  Bytes wrongTag = b;
  wrongTag[0] = 0x03;
  EXPECT_EQ(CodeOf(ReadFalconGod, wrongTag), ResultCantOpen);
  Bytes big;
  Be16(big, 1024), Be16(big, 5000), Be16(big, 5000);
  EXPECT_EQ(CodeOf(ReadFalconGod, big), ResultCantOpen);
}

}  // namespace
}  // namespace lumeno
