// The one-bit readers: hand-built files for the layout of every member, and
// files that netpbm, ImageMagick and Pillow make at test time, compared pixel
// by pixel with those tools' own decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../standard/MagickSupport.h"
#include "TestSupport.h"
#include "read/ReadImage.h"

namespace lumeno::test {
namespace {

constexpr uint32_t White = 0xFFFFFFFF, Black = 0xFF000000, Green = 0xFF66CC66, LightGray = 0xFFCCCCCC,
                   Transparent = 0;

// A peer tool that is missing skips the test, except under CI, where every
// tool must be there.
#define REQUIRE_PEER(available, name)                                  \
  if (!(available)) {                                                  \
    if (std::getenv("CI")) FAIL() << name << " is missing under CI";   \
    GTEST_SKIP() << name << " is not installed";                       \
  }

struct Decoded {
  ResultCode Code = ResultOk;
  std::unique_ptr<TQBitmap> Bmp;
  uint32_t At(int x, int y) const { return Bmp->GetPixel(x, y); }
  bool Sized(int w, int h) const { return Code == ResultOk && Bmp->Width == w && Bmp->Height == h; }
};

// Bytes through the read dispatcher as a file of the extension.
Decoded Read(const Bytes& bytes, const std::string& ext) {
  TQFile f = TQFile::FromBytes(bytes);
  Decoded d;
  d.Code = ReadImageStream("/nonexistent/x." + ext, ext, f, d.Bmp);
  return d;
}

void AppendText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The pixels of a decoded picture as rows of '#' (ink: black) and '.'.
std::string Row(const Decoded& d, int y, int x0, int count) {
  std::string s;
  for (int x = x0; x < x0 + count; ++x) s += d.At(x, y) == Black ? '#' : '.';
  return s;
}

// --- Calculators -------------------------------------------------------

// The picture is the last part of the file: a tag, a header of any length,
// the rows, then a trailer (name, checksum) that the offset counts back over.
TEST(Calculators, PictureCountedBackFromTheEnd) {
  const struct {
    const char* Ext;
    const char* Tag;
    int Back, W, H, RowBytes;
  } cases[] = {
      {"73I", "**TI73**", 758, 96, 63, 12},  {"82I", "**TI82**", 758, 96, 63, 12},
      {"83I", "**TI83**", 758, 96, 63, 12},  {"83I", "**TI83F*", 758, 96, 63, 12},
      {"8XI", "**TI83F*", 758, 96, 63, 12},  {"8XI", "**TI83**", 758, 96, 63, 12},
      {"85I", "**TI85**", 1010, 128, 63, 16}, {"86I", "**TI86**", 1010, 128, 63, 16},
      {"V2I", "**TI92P*", 3093, 240, 103, 30},
  };
  for (const auto& c : cases) {
    Bytes file = Text(c.Tag);
    file.resize(77, 0xAA);  // header bytes that are not part of the picture
    Bytes rows(size_t(c.RowBytes * c.H), 0);
    rows[0] = 0x80;
    rows[size_t(c.RowBytes)] = 0x40;
    rows.back() = 0x01;
    Append(file, rows);
    file.resize(77 + size_t(c.Back), 0xFF);
    const Decoded d = Read(file, c.Ext);
    ASSERT_TRUE(d.Sized(c.W, c.H)) << c.Ext << " " << c.Tag << " code " << int(d.Code);
    EXPECT_EQ(Row(d, 0, 0, 3), "#..") << c.Ext;
    EXPECT_EQ(Row(d, 1, 0, 3), ".#.") << c.Ext;
    EXPECT_EQ(Row(d, c.H - 1, c.W - 2, 2), ".#") << c.Ext;
    EXPECT_EQ(d.At(1, 0), White) << c.Ext;
  }
}

TEST(Calculators, WrongTagCannotBeOpened) {
  const struct { const char* Ext; const char* Tag; } cases[] = {
      {"83I", "**TI82**"}, {"8XI", "**TI73**"}, {"73I", "**TI83**"}, {"85I", "**TI86**"},
      {"9XI", "**TI83**"}, {"92I", "**TI92P*"}, {"V2I", "**TI92**"},
  };
  for (const auto& c : cases) {
    Bytes file = Text(c.Tag);
    file.resize(4000, 0);
    EXPECT_EQ(Read(file, c.Ext).Code, ResultCantOpen) << c.Ext << " " << c.Tag;
  }
}

// 92I carries its size (height, then width, big-endian at 88) and stores
// width div 8 bytes a row: a width of 100 reads 12 bytes and leaves the last
// 4 columns undrawn. 9XI is the fixed 240 x 102 screen at the same offset.
TEST(Calculators, Ti92SizesAndRows) {
  Bytes file = Text("**TI92**");
  file.resize(88, 0);
  Be16(file, 2);
  Be16(file, 100);
  Append(file, Bytes(12, 0xFF));
  Append(file, {0x80, 0x01});
  Pad(file, 92 + 24);
  const Decoded d = Read(file, "92I");
  ASSERT_TRUE(d.Sized(100, 2));
  EXPECT_EQ(Row(d, 0, 0, 96), std::string(96, '#'));
  for (int x = 96; x < 100; ++x) EXPECT_EQ(d.At(x, 0), Transparent) << x;
  EXPECT_EQ(Row(d, 1, 0, 16), "#..............#");

  Bytes screen = Text("**TI92**");
  Pad(screen, 92);
  Append(screen, {0xC0});
  const Decoded s = Read(screen, "9XI");
  ASSERT_TRUE(s.Sized(240, 102));
  EXPECT_EQ(Row(s, 0, 0, 3), "##.");
  EXPECT_EQ(s.At(239, 101), White);  // past the end of the file
}

// --- Plain rows at an exact size or behind a tag ------------------------

struct PlainCase {
  const char* Ext;
  std::string Tag;
  int Size;  // the file size the format wants
  int Start, W, H, RowBytes;
  uint32_t Clear, Set;
  bool SizeTested;
};

const std::vector<PlainCase>& PlainCases() {
  static const std::vector<PlainCase> cases = {
      {"DOO", "", 32000, 0, 640, 400, 80, White, Black, true},
      {"DA4", "", 64000, 0, 640, 800, 80, White, Black, true},
      {"SUH", "", 32034, 34, 640, 400, 80, White, Black, true},
      {"SD2", "", 32128, 48, 640, 400, 80, White, Black, true},
      {"HS2", "", 94815, 0, 840, 903, 105, Black, White, true},
      {"PSA", "", 272, 2, 48, 45, 6, White, Black, true},
      {"PSB", "", 272, 2, 48, 45, 6, White, Black, true},
      {"PSA", "", 574, 2, 88, 52, 11, White, Black, true},
      {"PSB", "", 574, 2, 88, 52, 11, White, Black, true},
      {"MAX", "", 6154, 5, 256, 192, 32, Black, White, true},
      {"P41", "", 6155, 5, 256, 192, 32, Black, White, true},
      {"KFX", "", 420, 0, 56, 60, 7, Black, White, true},
      {"PGF", "", 1920, 0, 240, 64, 30, White, Black, true},
      {"PSC", "tm89PS", 32016, 15, 640, 400, 80, White, Black, false},
      {"PA3", "PABLO PACKED PICTURE", 32079, 79, 640, 400, 80, White, Black, false},
      {"GFB", "GF25", 32024, 24, 640, 400, 80, White, Black, false},
  };
  return cases;
}

Bytes PlainFile(const PlainCase& c, int size) {
  Bytes file = Text(c.Tag);
  file.resize(size_t(size), 0);
  if (c.Start + c.RowBytes < size) {
    file[size_t(c.Start)] = 0x80;
    file[size_t(c.Start + c.RowBytes)] = 0x41;
  }
  return file;
}

TEST(PlainRows, OffsetsSizesAndBitSense) {
  for (const PlainCase& c : PlainCases()) {
    const Decoded d = Read(PlainFile(c, c.Size), c.Ext);
    ASSERT_TRUE(d.Sized(c.W, c.H)) << c.Ext << " " << c.Size << " code " << int(d.Code);
    EXPECT_EQ(d.At(0, 0), c.Set) << c.Ext;
    EXPECT_EQ(d.At(1, 0), c.Clear) << c.Ext;
    EXPECT_EQ(d.At(1, 1), c.Set) << c.Ext;
    EXPECT_EQ(d.At(7, 1), c.Set) << c.Ext;
    EXPECT_EQ(d.At(c.W - 1, c.H - 1), c.Clear) << c.Ext;
  }
}

// A size one byte off is another format; a tagged format takes any size,
// its missing rows clear.
TEST(PlainRows, SizeOffByOne) {
  for (const PlainCase& c : PlainCases()) {
    for (int delta : {-1, 1}) {
      const Decoded d = Read(PlainFile(c, c.Size + delta), c.Ext);
      if (c.SizeTested) EXPECT_EQ(d.Code, ResultCantOpen) << c.Ext << " " << c.Size + delta;
      else EXPECT_TRUE(d.Sized(c.W, c.H)) << c.Ext << " " << c.Size + delta;
    }
  }
  Bytes wrongTag = PlainFile(PlainCases().back(), 32024);
  wrongTag[3] = '6';
  EXPECT_EQ(Read(wrongTag, "GFB").Code, ResultCantOpen);
}

// --- Sizes from the header ----------------------------------------------

// Formats with their size in the header and rows of whole bytes, the last
// one holding the leftover pixels: a 12-pixel row is 2 bytes.
TEST(HeaderSizes, TwelvePixelRowsAreTwoBytes) {
  Bytes vbm = {'B', 'M', 0xCB, 1};
  Be16(vbm, 12);
  Be16(vbm, 2);
  Append(vbm, {0xFF, 0xF0, 0x80, 0x10});
  Bytes msp = Text("DanM");
  Le16(msp, 12);
  Le16(msp, 2);
  Pad(msp, 32);
  Append(msp, {0x00, 0x0F, 0x7F, 0xEF});
  Bytes nlm = Text("NLM ");
  Append(nlm, {1, 3, 0, 12, 2, 1, 0xFF, 0xF0, 0x80, 0x10});
  Bytes nsr(23, 0);
  nsr[4] = 10, nsr[5] = 11, nsr[6] = 0, nsr[7] = 11;  // lines 10..11, columns 0..11
  AppendText(nsr, "NEWSROOM");
  Pad(nsr, 39);
  Append(nsr, {0x00, 0x0F, 0x7F, 0xEF});
  const struct { const char* Ext; Bytes File; uint32_t Ink, Paper; } cases[] = {
      {"VBM", vbm, Black, White}, {"BM", vbm, Black, White}, {"MSP", msp, Black, White},
      {"NLM", nlm, Black, Green}, {"NSR", nsr, Black, White},
  };
  for (const auto& c : cases) {
    const Decoded d = Read(c.File, c.Ext);
    ASSERT_TRUE(d.Sized(12, 2)) << c.Ext << " code " << int(d.Code);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(d.At(x, 0), c.Ink) << c.Ext << " " << x;
    for (int x = 0; x < 12; ++x) EXPECT_EQ(d.At(x, 1), x == 0 || x == 11 ? c.Ink : c.Paper) << c.Ext << " " << x;
  }
}

TEST(HeaderSizes, DamagedHeaders) {
  auto vbm = [](int w, int h, size_t dataBytes) {
    Bytes b = {'B', 'M', 0xCB, 1};
    Be16(b, w);
    Be16(b, h);
    Pad(b, 8 + dataBytes);
    return b;
  };
  // No pixels at all.
  EXPECT_EQ(Read(vbm(0, 5, 10), "VBM").Code, ResultCantOpen);
  EXPECT_EQ(Read(vbm(5, 0, 10), "VBM").Code, ResultCantOpen);
  // Far more rows than the file could hold: damaged, not cut short.
  EXPECT_EQ(Read(vbm(4000, 4000, 20), "VBM").Code, ResultCantOpen);
  // Beyond the memory guard.
  EXPECT_EQ(Read(vbm(65535, 65535, 20), "VBM").Code, ResultTooLarge);
  // Cut short: the rows that are there, the rest clear.
  Bytes cut = vbm(16, 4, 0);
  Append(cut, {0xFF, 0xFF, 0xFF});
  const Decoded d = Read(cut, "VBM");
  ASSERT_TRUE(d.Sized(16, 4));
  EXPECT_EQ(Row(d, 1, 0, 16), "########........");
  EXPECT_EQ(Row(d, 3, 0, 16), std::string(16, '.'));

  // The Newsroom's corners in the wrong order.
  for (const auto& corners : {std::vector<int>{11, 10, 0, 11}, std::vector<int>{10, 11, 11, 0}}) {
    Bytes nsr(23, 0);
    for (size_t i = 0; i < 4; ++i) nsr[4 + i] = uint8_t(corners[i]);
    AppendText(nsr, "NEWSROOM");
    Pad(nsr, 100);
    EXPECT_EQ(Read(nsr, "NSR").Code, ResultCantOpen);
  }
}

// --- Phones -------------------------------------------------------------

Bytes PictureMessage(int width, int height) {
  Bytes b = Text("NPM");
  Append(b, {0, 5});
  AppendText(b, "Hello");
  Append(b, {0, uint8_t(width), uint8_t(height), 1, 2, 3, 0x80});
  Pad(b, 11 + 5 + 9 * 28);
  b[11 + 5 + 9] = 0x40;
  return b;
}

TEST(Phones, PictureMessageIs72By28Only) {
  const Decoded d = Read(PictureMessage(72, 28), "NPM");
  ASSERT_TRUE(d.Sized(72, 28));
  EXPECT_EQ(Row(d, 0, 0, 2), "#.");
  EXPECT_EQ(Row(d, 1, 0, 2), ".#");
  EXPECT_EQ(d.At(1, 0), White);
  for (const auto& size : {std::pair{72, 14}, std::pair{84, 28}, std::pair{28, 72}})
    EXPECT_EQ(Read(PictureMessage(size.first, size.second), "NPM").Code, ResultCantOpen);
  Bytes wrongTag = PictureMessage(72, 28);
  wrongTag[2] = 'L';
  EXPECT_EQ(Read(wrongTag, "NPM").Code, ResultCantOpen);
}

// An operator logo of 72 x 28 with a pattern in its rows.
Bytes OtbBytes(int info = 0, int depth = 1) {
  Bytes b = {uint8_t(info), 72, 28, uint8_t(depth)};
  for (int i = 0; i < 9 * 28; ++i) b.push_back(uint8_t(i * 37 + i / 9));
  return b;
}

std::string HexText(const Bytes& bytes, const std::string& between) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) s += between;
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

TEST(Phones, OtbAsHexTextEqualsOtbAsBytes) {
  const Decoded bytes = Read(OtbBytes(), "OTB");
  ASSERT_TRUE(bytes.Sized(72, 28));
  EXPECT_EQ(bytes.At(0, 0), Green);  // byte 0 of the data is 0
  const std::string texts[] = {HexText(OtbBytes(), " "), HexText(OtbBytes(), ""),
                               HexText(OtbBytes(), " ") + "\r\n", HexText(OtbBytes(), "\n") + " 0"};
  for (const std::string& text : texts) {
    const Decoded hex = Read(Text(text), "OTB");
    ASSERT_TRUE(hex.Sized(72, 28)) << text.substr(0, 20);
    EXPECT_EQ(hex.Bmp->Pixels, bytes.Bmp->Pixels);
  }
  EXPECT_EQ(Read(Text("00 48 1C 01 ZZ"), "OTB").Code, ResultCantOpen);
}

// Only the info byte 0 and the depth 1 describe a one-bit picture; a depth-2
// picture with info 0 is refused rather than drawn as one-bit noise.
TEST(Phones, OtbInfoAndDepth) {
  const struct { int Info, Depth; ResultCode Code; } cases[] = {
      {0, 1, ResultOk}, {0, 2, ResultCantOpen}, {1, 1, ResultCantOpen}, {1, 2, ResultCantOpen},
      {0, 0, ResultCantOpen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(OtbBytes(c.Info, c.Depth), "OTB").Code, c.Code) << c.Info << " " << c.Depth;
    EXPECT_EQ(Read(Text(HexText(OtbBytes(c.Info, c.Depth), " ")), "OTB").Code, c.Code)
        << "as text " << c.Info << " " << c.Depth;
  }
}

// The digit formats: one character a pixel, "1" black in NGG and white in
// NOL. Anything else is not a picture of theirs; a file cut short reads "0".
TEST(Phones, DigitFormats) {
  auto ngg = [](const std::string& digits) {
    Bytes b = {'N', 'G', 'G', 0};
    for (int w : {1, 3, 2, 1, 1, 0}) Le16(b, w);
    AppendText(b, digits);
    return b;
  };
  auto nol = [](const std::string& digits) {
    Bytes b = {'N', 'O', 'L', 0};
    for (int w : {1, 0xE6, 1, 3, 2, 1, 1, 0x56}) Le16(b, w);
    AppendText(b, digits);
    return b;
  };
  const Decoded g = Read(ngg("010110"), "NGG");
  ASSERT_TRUE(g.Sized(3, 2));
  EXPECT_EQ(Row(g, 0, 0, 3), ".#.");
  EXPECT_EQ(Row(g, 1, 0, 3), "##.");
  EXPECT_EQ(g.At(0, 0), White);
  const Decoded n = Read(nol("010110"), "NOL");
  ASSERT_TRUE(n.Sized(3, 2));
  EXPECT_EQ(Row(n, 0, 0, 3), "#.#");
  EXPECT_EQ(Row(n, 1, 0, 3), "..#");
  EXPECT_EQ(n.At(1, 0), White);

  EXPECT_EQ(Read(ngg("0101 0"), "NGG").Code, ResultCantOpen);
  EXPECT_EQ(Read(nol("01011\n"), "NOL").Code, ResultCantOpen);
  const Decoded cut = Read(ngg("0111"), "NGG");
  ASSERT_TRUE(cut.Sized(3, 2));
  EXPECT_EQ(Row(cut, 1, 0, 3), "#..");
  Bytes wrongTag = ngg("010110");
  wrongTag[3] = ' ';
  EXPECT_EQ(Read(wrongTag, "NGG").Code, ResultCantOpen);
}

// --- Palmtop ------------------------------------------------------------

TEST(Portfolio, PackedScreen) {
  // Two bytes F0 repeated, then a literal 0F.
  const Bytes pgc = {'P', 'G', 1, 0x82, 0xF0, 0x01, 0x0F};
  const Decoded d = Read(pgc, "PGC");
  ASSERT_TRUE(d.Sized(240, 64));
  EXPECT_EQ(Row(d, 0, 0, 24), "####....####........####");
  EXPECT_EQ(d.At(239, 63), White);
  EXPECT_EQ(Read({'P', 'G', 2, 0x82, 0xF0}, "PGC").Code, ResultCantOpen);
  // A literal cut off by the end of the file: what came before it stays.
  const Decoded cut = Read({'P', 'G', 1, 0x82, 0xF0, 0x05, 0x0F}, "PGC");
  ASSERT_TRUE(cut.Sized(240, 64));
  EXPECT_EQ(Row(cut, 0, 0, 24), "####....####............");
}

Bytes Chunk(int type, const Bytes& data) {
  Bytes b = {uint8_t(type)};
  Le16(b, int(data.size()));
  Append(b, Bytes(5, 0));
  Append(b, data);
  return b;
}

TEST(Portfolio, AnimationShowsItsFirstFrame) {
  const Bytes header = {'P', 'G', 'X', 1, 0, 0, 0, 0};
  Bytes framed = header;
  Append(framed, Chunk(7, {1, 2, 3, 4}));
  Append(framed, Chunk(0, {0x82, 0xF0, 0x01, 0x0F, 0x00}));
  Append(framed, Chunk(0, {0x82, 0xFF}));
  const Decoded d = Read(framed, "PGX2");
  ASSERT_TRUE(d.Sized(240, 64));
  EXPECT_EQ(Row(d, 0, 0, 24), "####....####........####");

  Bytes ended = header;
  Append(ended, Chunk(255, {}));
  Append(ended, Chunk(0, {0x82, 0xFF}));
  Bytes noChunks = header;
  Bytes runsOff = header;
  Append(runsOff, Chunk(3, Bytes(20, 0)));
  Bytes many = header;
  for (int i = 0; i < 100; ++i) Append(many, Chunk(1, {}));
  Append(many, Chunk(0, {0x82, 0xFF}));
  for (const Bytes& file : {ended, noChunks, runsOff, many}) EXPECT_EQ(Read(file, "PGX2").Code, ResultSubformat);
  EXPECT_EQ(Read({'P', 'G', 'Y', 1, 0, 0, 0, 0}, "PGX2").Code, ResultCantOpen);
}

// --- Other machines -------------------------------------------------------

// 720 rows, the first a literal of its 72 bytes, the others one run each.
Bytes MacPaintData(int rows) {
  Bytes b;
  b.push_back(71);
  for (int i = 0; i < 72; ++i) b.push_back(uint8_t(i == 0 ? 0xA0 : i == 71 ? 0x01 : 0));
  for (int r = 1; r < rows; ++r) Append(b, {uint8_t(-71), uint8_t(r % 2 ? 0x0F : 0x00)});
  return b;
}

TEST(MacPaint, WithAndWithoutFileInformationHeader) {
  Bytes plain = {0, 0, 0, 2};
  Pad(plain, 512);
  Append(plain, MacPaintData(720));
  // MacBinary: the file's name at 1, its type at 65.
  Bytes macBinary(128, 0);
  macBinary[1] = 5;
  std::copy_n("PNTG", 4, macBinary.begin() + 65);
  Append(macBinary, plain);

  const Decoded a = Read(plain, "MAC");
  const Decoded b = Read(macBinary, "MAC");
  ASSERT_TRUE(a.Sized(576, 720));
  ASSERT_TRUE(b.Sized(576, 720));
  EXPECT_EQ(a.Bmp->Pixels, b.Bmp->Pixels);
  EXPECT_EQ(Row(a, 0, 0, 4), "#.#.");
  EXPECT_EQ(a.At(575, 0), Black);
  EXPECT_EQ(Row(a, 1, 0, 8), "....####");
  EXPECT_EQ(Row(a, 2, 0, 8), "........");
}

// The unpacked data must hold 51840 to 60000 bytes.
TEST(MacPaint, UnpackedSize) {
  const struct { int Rows; ResultCode Code; } cases[] = {
      {719, ResultCantOpen}, {720, ResultOk}, {833, ResultOk}, {834, ResultCantOpen}, {0, ResultCantOpen},
  };
  for (const auto& c : cases) {
    Bytes file(512, 0);
    if (c.Rows > 0) Append(file, MacPaintData(c.Rows));
    EXPECT_EQ(Read(file, "MAC").Code, c.Code) << c.Rows;
  }
}

TEST(MacPaint, NetpbmWritesAndReads) {
  REQUIRE_PEER(HaveTool("pbmtomacp") && HaveTool("macptopbm") && HaveTool("convert"), "netpbm or ImageMagick");
  TempDir dir;
  ASSERT_TRUE(Shell("convert -size 300x200 xc:white -fill black -draw 'circle 150,100 150,20' "
                    "-draw 'rectangle 3,5 40,9' -monochrome " + Quote(dir.File("a.pbm"))));
  // Both tools write to standard output.
  const CommandResult mac = RunCommand("pbmtomacp " + Quote(dir.File("a.pbm")));
  ASSERT_EQ(mac.Status, 0) << mac.Err;
  WriteFileBytes(dir.File("a.mac"), Bytes(mac.Out.begin(), mac.Out.end()));
  const CommandResult pbm = RunCommand("macptopbm " + Quote(dir.File("a.mac")));
  ASSERT_EQ(pbm.Status, 0) << pbm.Err;
  WriteFileBytes(dir.File("b.pbm"), Bytes(pbm.Out.begin(), pbm.Out.end()));
  ResultCode code;
  const TDisplayBitmap ours = OurPixels(dir.File("a.mac"), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(MaxDiff(ours, MagickPixels(dir.File("b.pbm"))), 0);
}

TEST(RawMono, SizeTableAndSquareRule) {
  Bytes file(32000, 0);
  file[0] = 0x01;
  file[80] = 0x80;
  const Decoded d = Read(file, "MONO");
  ASSERT_TRUE(d.Sized(640, 400));
  EXPECT_EQ(Row(d, 0, 0, 8), "#.......");
  EXPECT_EQ(Row(d, 1, 0, 8), ".......#");

  // 32001 bytes: b = 178, 712 x 1424, 89 bytes a row; the rows past the end
  // of the file are white.
  file.push_back(0xFF);
  file[89] = 0x03;
  const Decoded odd = Read(file, "MONO");
  ASSERT_TRUE(odd.Sized(712, 1424));
  EXPECT_EQ(Row(odd, 1, 0, 3), "##.");
  EXPECT_EQ(odd.At(711, 1423), White);

  const struct { int Size, W, H; } table[] = {{8000, 320, 200}, {9600, 320, 240}, {60000, 800, 600},
                                              {163840, 1280, 1024}, {288000, 1920, 1200}, {1, 4, 8}};
  for (const auto& t : table) EXPECT_TRUE(Read(Bytes(size_t(t.Size), 0), "MONO").Sized(t.W, t.H)) << t.Size;
}

TEST(RawMono, ImageMagickWritesIt) {
  REQUIRE_PEER(HaveTool("convert"), "ImageMagick");
  TempDir dir;
  ASSERT_TRUE(Shell("convert -size 640x400 xc:white -fill black -draw 'circle 320,200 320,30' "
                    "-draw 'line 0,0 639,399' -monochrome " + Quote(dir.File("a.png"))));
  ASSERT_TRUE(Shell("convert " + Quote(dir.File("a.png")) + " " + Quote("mono:" + dir.File("a.mono"))));
  ResultCode code;
  const TDisplayBitmap ours = OurPixels(dir.File("a.mono"), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(MaxDiff(ours, MagickPixels(dir.File("a.png"))), 0);
}

TEST(Phones, ImageMagickWritesOtb) {
  REQUIRE_PEER(HaveTool("convert"), "ImageMagick");
  TempDir dir;
  // 37 pixels wide: the rows end in a part byte.
  ASSERT_TRUE(Shell("convert -size 37x23 xc:white -fill black -draw 'circle 18,11 18,2' "
                    "-draw 'point 36,0' -monochrome " + Quote(dir.File("a.png"))));
  ASSERT_TRUE(Shell("convert " + Quote(dir.File("a.png")) + " " + Quote(dir.File("a.otb"))));
  ResultCode code;
  TDisplayBitmap ours = OurPixels(dir.File("a.otb"), &code);
  ASSERT_EQ(code, ResultOk);
  // The file's clear pixels show the phone's green; the tools' white.
  for (uint32_t& p : ours.Bits) p = p == Green ? White : p;
  EXPECT_EQ(MaxDiff(ours, MagickPixels(dir.File("a.png"))), 0);
}

TEST(MsPaint, PillowWritesIt) {
  REQUIRE_PILLOW();
  TempDir dir;
  const std::string script =
      "import sys\nfrom PIL import Image, ImageDraw\n"
      "im = Image.new('1', (37, 23), 1)\nd = ImageDraw.Draw(im)\n"
      "d.ellipse((3, 2, 30, 20), outline=0)\nd.point((36, 22), fill=0)\n"
      "im.save(sys.argv[1])\n";
  WriteFileBytes(dir.File("make.py"), Bytes(script.begin(), script.end()));
  ASSERT_TRUE(Shell(pillow + " " + Quote(dir.File("make.py")) + " " + Quote(dir.File("a.msp"))));
  ResultCode code;
  const TDisplayBitmap ours = OurPixels(dir.File("a.msp"), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(MaxDiff(ours, PillowPixels(pillow, dir.File("a.msp"))), 0);
}

// The width is stored less 2 and the file must hold exactly the rows:
// w = 10, h = 4 is 4 x 2 + 3 = 11 bytes.
TEST(GephardHires, SizeFromHeader) {
  Bytes file = {8, 0, 4, 0xFF, 0xC0, 0x80, 0x40, 0, 0, 0, 0};
  const Decoded d = Read(file, "GHG");
  ASSERT_TRUE(d.Sized(10, 4));
  EXPECT_EQ(Row(d, 0, 0, 10), "##########");
  EXPECT_EQ(Row(d, 1, 0, 10), "#........#");
  EXPECT_EQ(d.At(1, 1), LightGray);
  for (size_t size : {10, 12}) {
    Bytes wrong = file;
    wrong.resize(size, 0);
    EXPECT_EQ(Read(wrong, "GHG").Code, ResultCantOpen) << size;
  }
  EXPECT_EQ(Read({8, 0, 0}, "GHG").Code, ResultCantOpen);
}

TEST(IpLab, BytePerPixelThresholdAt255) {
  Bytes file = Text("iiii");
  Pad(file, 12);
  AppendText(file, "data");
  Pad(file, 20);
  Le32(file, 3);
  Le32(file, 2);
  Pad(file, 44);
  Append(file, {255, 0, 254, 1, 255, 255});
  const Decoded d = Read(file, "IPL");
  ASSERT_TRUE(d.Sized(3, 2));
  EXPECT_EQ(Row(d, 0, 0, 3), ".##");
  EXPECT_EQ(Row(d, 1, 0, 3), "#..");
  file[13] = 'D';
  EXPECT_EQ(Read(file, "IPL").Code, ResultCantOpen);
}

TEST(Hr, TwoKindsBySize) {
  Bytes lines(19200, 0);
  lines[0] = 0x80;
  lines[80] = 0x01;
  const Decoded d = Read(lines, "HR");
  ASSERT_TRUE(d.Sized(640, 480));
  for (int y : {0, 1}) EXPECT_EQ(d.At(0, y), White) << y;
  EXPECT_EQ(d.At(1, 0), Black);
  for (int y : {2, 3}) EXPECT_EQ(d.At(7, y), White) << y;
  EXPECT_EQ(d.At(0, 2), Black);
  lines.resize(19999);
  EXPECT_TRUE(Read(lines, "HR").Sized(640, 480));

  // Two planes: the level is 2 x plane 2 + plane 1, times 64.
  Bytes planes(16384, 0);
  planes[0] = 0xA0;     // pixels 0 and 2 in plane 1
  planes[8192] = 0x60;  // pixels 1 and 2 in plane 2
  planes[32] = 0x80;    // pixel 256: (0, 1)
  const Decoded g = Read(planes, "HR");
  ASSERT_TRUE(g.Sized(256, 239));
  const uint32_t expected[] = {0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFF000000};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(g.At(x, 0), expected[x]) << x;
  EXPECT_EQ(g.At(0, 1), 0xFF404040);

  for (size_t size : {16383, 16385, 19199, 20000}) EXPECT_EQ(Read(Bytes(size, 0), "HR").Code, ResultCantOpen) << size;
}

// --- Screen orders ----------------------------------------------------------

TEST(ScreenOrders, Mode4CharacterCells) {
  Bytes file(10240, 0);
  file[8] = 0x80;            // cell row 0, column 1, line 0
  file[40 * 8 + 2] = 0x01;   // cell row 1, column 0, line 2
  const Decoded d = Read(file, "BB4");
  ASSERT_TRUE(d.Sized(320, 256));
  EXPECT_EQ(d.At(8, 0), White);
  EXPECT_EQ(d.At(7, 10), White);
  EXPECT_EQ(d.At(0, 0), Black);
  EXPECT_EQ(Read(Bytes(10241, 0), "BB4").Code, ResultCantOpen);
}

// A Sketch-PadDles pixel is two bits wide and two screen pixels wide; its low
// bit is white. Only bit 6 set: the first two pixels white.
TEST(ScreenOrders, SketchPadPairs) {
  Bytes file(7680, 0);
  file[0] = 0x40;
  file[1] = 0x81;  // bit 7 is the high bit of a pixel: not shown
  file[40] = 0x15;
  const Decoded d = Read(file, "SKP");
  ASSERT_TRUE(d.Sized(320, 192));
  EXPECT_EQ(Row(d, 0, 0, 16), "..############..");
  EXPECT_EQ(Row(d, 1, 0, 8), "##......");
  EXPECT_EQ(Read(Bytes(7681, 0), "SKP").Code, ResultCantOpen);
}

TEST(ScreenOrders, DegasBrushBytePerPixel) {
  Bytes file(64, 0);
  file[9] = 1;
  file[0] = 2;  // only bit 0 counts
  file[63] = 0xFF;
  const Decoded d = Read(file, "BRU");
  ASSERT_TRUE(d.Sized(8, 8));
  EXPECT_EQ(d.At(1, 1), White);
  EXPECT_EQ(d.At(0, 0), Black);
  EXPECT_EQ(d.At(7, 7), White);
  EXPECT_EQ(Read(Bytes(65, 0), "BRU").Code, ResultCantOpen);
}

// Byte p of the data goes to place d: bit 3 of p is bit 0 of d, bits 5-8
// bits 1-4, bits 0-2 bits 5-7, bit 4 bit 8, bit 9 bit 9.
TEST(ScreenOrders, SxsPermutedBytes) {
  const struct { int P, X, Y; } cases[] = {
      {8, 8, 0}, {32, 16, 0}, {1, 0, 1}, {16, 0, 8}, {512, 0, 16}, {1023, 255, 31},
  };
  for (const auto& c : cases) {
    Bytes file(1030, 0);
    file[size_t(6 + c.P)] = c.P == 1023 ? 0x01 : 0x80;
    const Decoded d = Read(file, "SXS");
    ASSERT_TRUE(d.Sized(256, 32));
    EXPECT_EQ(d.At(c.X, c.Y), White) << c.P;
    EXPECT_EQ(std::count(d.Bmp->Pixels.begin(), d.Bmp->Pixels.end(), White), 1) << c.P;
  }
  EXPECT_EQ(Read(Bytes(1029, 0), "SXS").Code, ResultCantOpen);
}

TEST(ScreenOrders, AppleHiresInterleave) {
  const struct { int Byte, Value, X, Y; } cases[] = {
      {0, 0x01, 0, 0}, {1024, 0x01, 0, 1}, {40, 0x01, 0, 64}, {128, 0x01, 0, 8},
      {0, 0x40, 6, 0}, {1, 0x01, 7, 0}, {8191 - 8, 0x40, 279, 191},
  };
  for (const auto& c : cases) {
    Bytes file(8192, 0);
    file[size_t(c.Byte)] = uint8_t(c.Value | 0x80);  // bit 7 is never a pixel
    const Decoded d = Read(file, "HGR");
    ASSERT_TRUE(d.Sized(280, 192));
    EXPECT_EQ(d.At(c.X, c.Y), White) << c.Byte;
    EXPECT_EQ(std::count(d.Bmp->Pixels.begin(), d.Bmp->Pixels.end(), White), 1) << c.Byte;
  }
}

TEST(ScreenOrders, FutureOsLinesInterleavedAndDoubled) {
  for (int header : {0, 128}) {
    Bytes file(size_t(16384 + header), 0);
    file[size_t(header + 1 * 64)] = 0x80;   // line 1: picture line 8, rows 16 and 17
    file[size_t(header + 32 * 64)] = 0x40;  // line 32: picture line 1, rows 2 and 3
    const Decoded d = Read(file, "HGB");
    ASSERT_TRUE(d.Sized(512, 512)) << header;
    for (int y : {16, 17}) EXPECT_EQ(d.At(0, y), White) << y;
    for (int y : {2, 3}) EXPECT_EQ(d.At(1, y), White) << y;
    EXPECT_EQ(std::count(d.Bmp->Pixels.begin(), d.Bmp->Pixels.end(), White), 4);
  }
  EXPECT_EQ(Read(Bytes(16385, 0), "HGB").Code, ResultCantOpen);
}

// --- Run-length streams -------------------------------------------------------

// STAD fills the screen a byte column at a time, 400 rows each.
TEST(Packed, StadColumns) {
  Bytes file = {'p', 'M', '8', '6', 0xCC, 0xFF, 0xCD};
  Append(file, {0x80, 0xCC, 0x01, 0xCD, 0x0F, 0x00});  // rows 0..3 of column 0
  Append(file, {0xCD, 0x00, 0xFF, 0xCD, 0x00, 0x8B});  // 256 + 140 zeros: column 0 done
  Append(file, {0x81});                                // column 1, row 0
  const Decoded d = Read(file, "PAC");
  ASSERT_TRUE(d.Sized(640, 400));
  EXPECT_EQ(Row(d, 0, 0, 16), "#.......#......#");
  EXPECT_EQ(Row(d, 1, 0, 8), "########");
  EXPECT_EQ(Row(d, 2, 0, 8), "########");
  EXPECT_EQ(Row(d, 3, 0, 8), "....####");
  EXPECT_EQ(Row(d, 4, 0, 8), "........");
  // Runs beyond the screen are dropped.
  Bytes full = {'p', 'M', '8', '6', 0xCC, 0xFF, 0xCD};
  for (int i = 0; i < 200; ++i) Append(full, {0xCC, 0xFF});
  EXPECT_TRUE(Read(full, "PAC").Sized(640, 400));
  EXPECT_EQ(Read(Text("pM85"), "PAC").Code, ResultCantOpen);
}

TEST(Packed, PagefoxKinds) {
  // A page: 155, a 16-bit count and a value; the cells in reading order.
  const Decoded g = Read({'G', 0x80, 155, 2, 0, 0xFF, 0x01}, "PG");
  ASSERT_TRUE(g.Sized(640, 400));
  EXPECT_EQ(Row(g, 0, 0, 8), "#.......");
  EXPECT_EQ(Row(g, 1, 0, 8), "########");
  EXPECT_EQ(Row(g, 2, 0, 8), "########");
  EXPECT_EQ(Row(g, 3, 0, 8), ".......#");
  EXPECT_EQ(g.At(0, 4), White);
  EXPECT_TRUE(Read({'B', 0x80}, "GB").Sized(320, 200));
  EXPECT_TRUE(Read({'G', 0x80}, "BIN").Sized(640, 400));

  // A part of a = 2 rows and b = 3 columns of cells: 24 x 16.
  Bytes part = {'P', 2, 3};
  Pad(part, 3 + 4 * 2);
  part.push_back(0x80);
  const Decoded p = Read(part, "BS");
  ASSERT_TRUE(p.Sized(24, 16));
  EXPECT_EQ(Row(p, 0, 0, 2), "#.");

  // A count byte of 0 repeats 256 times: 4 x 10 cells, the run fills the
  // first 32 cells and a literal lands in cell 32 (row 3, column 2).
  Bytes runs = {'P', 4, 10};
  Pad(runs, 3 + 4 * 4);
  Append(runs, {155, 0, 0xFF, 0x80});
  const Decoded r = Read(runs, "PG");
  ASSERT_TRUE(r.Sized(80, 32));
  EXPECT_EQ(Row(r, 0, 0, 8), "########");
  EXPECT_EQ(Row(r, 31, 8, 8), "########");
  EXPECT_EQ(Row(r, 24, 16, 8), "#.......");
  EXPECT_EQ(Row(r, 25, 16, 8), "........");

  // Cells that need more than the 65000-byte buffer, or none at all.
  for (const Bytes& bad : {Bytes{'P', 255, 255}, Bytes{'P', 0, 3}, Bytes{'X', 0x80}})
    EXPECT_EQ(Read(bad, "PG").Code, ResultCantOpen);
  // Runs past the buffer are dropped.
  Bytes long_ = {'G'};
  for (int i = 0; i < 10; ++i) Append(long_, {155, 0xFF, 0xFF, 0x55});
  EXPECT_TRUE(Read(long_, "PG").Sized(640, 400));
}

}  // namespace
}  // namespace lumeno::test
