// Amstrad CPC screens and windows: hand-built screens whose bytes tell the
// pixel order of each mode and the line interleave apart, AMSDOS headers
// that hold and that do not, Art Studio palettes beside the picture, and
// "MJH" packed data that is whole and that lies.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "TestSupport.h"
#include "read/ReadImage.h"
#include "read/cpc/CpcFormats.h"

namespace lumeno::test {
namespace {

// The firmware's colour f: green, red, blue each off, half or full.
uint32_t Firmware(int f) {
  constexpr int Level[3] = {0x00, 0x80, 0xFF};
  return PackARGB(Level[(f / 3) % 3], Level[f / 9], Level[f % 3], 255);
}

// The power-on inks 0..3: blue, bright yellow, bright cyan, bright red.
const uint32_t Ink0 = 0xFF000080, Ink1 = 0xFFFFFF00, Ink2 = 0xFF00FFFF, Ink3 = 0xFFFF0000;

// Hardware numbers whose firmware colours are 0, 1, ..., 15: a palette of
// these makes ink i show firmware colour i, so every ink is told apart.
constexpr std::array<uint8_t, 16> HardwareOfFirmware = {0x54, 0x44, 0x55, 0x5C, 0x58, 0x5D, 0x4C, 0x45,
                                                        0x4D, 0x56, 0x46, 0x57, 0x5E, 0x40, 0x5F, 0x4E};

struct Decoded {
  ResultCode Code = ResultOk;
  std::unique_ptr<TQBitmap> Bmp;
  uint32_t At(int x, int y) const { return Bmp->GetPixel(x, y); }
  bool Sized(int w, int h) const { return Code == ResultOk && Bmp->Width == w && Bmp->Height == h; }
};

Decoded Read(const Bytes& bytes, const std::string& ext) {
  Decoded d;
  d.Bmp = DecodeAs(bytes, ext, &d.Code);
  return d;
}

Decoded ReadFile(const std::string& path) {
  Decoded d;
  d.Code = ReadImageFile(path, "", d.Bmp);
  return d;
}

// A 128-byte AMSDOS header for length bytes of a binary file loaded at
// 0xC000, its checksum right unless told otherwise.
Bytes AmsdosHeader(int length, int checksumError = 0) {
  Bytes h(128, 0);
  const char name[] = "PICTURE SCR";
  for (int i = 0; i < 11; ++i) h[size_t(1 + i)] = uint8_t(name[i]);
  h[18] = 2;
  h[21] = 0x00, h[22] = 0xC0;
  h[24] = uint8_t(length), h[25] = uint8_t(length >> 8);
  h[64] = h[24], h[65] = h[25], h[66] = 0;
  unsigned sum = 0;
  for (int i = 0; i < 67; ++i) sum += h[size_t(i)];
  sum += unsigned(checksumError);
  h[67] = uint8_t(sum), h[68] = uint8_t(sum >> 8);
  return h;
}

// Puts the sum of bytes 0..66 at 67 after a change to the header.
void FixChecksum(Bytes& h) {
  unsigned sum = 0;
  for (int i = 0; i < 67; ++i) sum += h[size_t(i)];
  h[67] = uint8_t(sum), h[68] = uint8_t(sum >> 8);
}

Bytes WithHeader(const Bytes& data, int checksumError = 0) {
  Bytes out = AmsdosHeader(int(data.size()), checksumError);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// An Art Studio palette: the mode, the animation bytes, then twelve frames
// of each ink (the first frame as given, the others a colour that would show
// if the wrong frame were taken), the border and the editor's ink lists.
Bytes ArtStudioPalette(int mode, const std::array<uint8_t, 16>& inks) {
  Bytes p(239, 0);
  p[0] = uint8_t(mode);
  p[1] = 0xFF, p[2] = 7;
  for (size_t i = 0; i < 16; ++i) {
    p[3 + 12 * i] = inks[i];
    for (size_t frame = 1; frame < 12; ++frame) p[3 + 12 * i + frame] = 0x4B;
  }
  for (size_t i = 195; i < 207; ++i) p[i] = 0x54;
  return p;
}

// The mode-1 pixels of the power-on inks: byte 0x88 is colour 3 at pixel
// 0 (bit 7 is its low bit, bit 3 its high bit), 0x11 colour 3 at pixel 3.
Bytes MarkedScreen() {
  Bytes s(16384, 0);
  s[0] = 0x88;
  s[1] = 0x11;
  s[2048] = 0x80;  // line 1
  s[80] = 0x08;    // line 8
  s[7 * 2048 + 24 * 80 + 79] = 0x40;  // the last line's last byte
  return s;
}

void ExpectMarkedScreen(const Decoded& d) {
  ASSERT_TRUE(d.Sized(320, 200)) << int(d.Code);
  EXPECT_EQ(d.Bmp->AspectX, d.Bmp->AspectY);
  EXPECT_EQ(d.At(0, 0), Ink3);
  EXPECT_EQ(d.At(1, 0), Ink0);
  EXPECT_EQ(d.At(7, 0), Ink3);
  EXPECT_EQ(d.At(4, 0), Ink0);
  EXPECT_EQ(d.At(0, 1), Ink1);
  EXPECT_EQ(d.At(0, 8), Ink2);
  EXPECT_EQ(d.At(317, 199), Ink1);
  EXPECT_EQ(d.At(316, 199), Ink0);
}

TEST(CpcScreen, MissingPaletteShowsModeOneWithThePowerOnInks) {
  ExpectMarkedScreen(Read(MarkedScreen(), "SCR"));
  // Without the 48 bytes past the last line.
  Bytes shortScreen = MarkedScreen();
  shortScreen.resize(16336);
  ExpectMarkedScreen(Read(shortScreen, "SCR"));
}

TEST(CpcScreen, AmsdosHeaderIsTakenOnlyWhenItsChecksumAndLengthHold) {
  ExpectMarkedScreen(Read(WithHeader(MarkedScreen()), "SCR"));
  Bytes shortScreen = MarkedScreen();
  shortScreen.resize(16336);
  ExpectMarkedScreen(Read(WithHeader(shortScreen), "SCR"));

  EXPECT_EQ(Read(WithHeader(MarkedScreen(), 1), "SCR").Code, ResultCantOpen);
  Bytes wrongLength = WithHeader(MarkedScreen());
  wrongLength[24] ^= 1, wrongLength[64] ^= 1;
  FixChecksum(wrongLength);  // only the length is wrong
  EXPECT_EQ(Read(wrongLength, "SCR").Code, ResultCantOpen);
  Bytes unrepeated = WithHeader(MarkedScreen());
  unrepeated[66] = 1, unrepeated[67] = uint8_t(unrepeated[67] + 1);
  EXPECT_EQ(Read(unrepeated, "SCR").Code, ResultCantOpen);

  // A bare screen whose first bytes are a header that holds (the length of
  // the 16256 bytes after it) is a screen all the same: its first byte is a
  // pixel.
  Bytes lookalike = AmsdosHeader(16256);
  lookalike[0] = 0x88;
  FixChecksum(lookalike);
  lookalike.resize(16384, 0);
  ASSERT_TRUE(SniffCpcWindow(std::span<const uint8_t>(lookalike).first(4096))) << "the header holds";
  const Decoded d = Read(lookalike, "SCR");
  ASSERT_TRUE(d.Sized(320, 200));
  EXPECT_EQ(d.At(0, 0), Ink3);

  for (size_t size : {16383, 16385, 16511, 16513, 6912}) EXPECT_EQ(Read(Bytes(size, 0), "SCR").Code, ResultCantOpen) << size;
}

TEST(CpcScreen, PaletteBesideTheScreenGivesModeAndInks) {
  TempDir dir;
  const std::string screen = dir.File("pic.scr");
  auto writePalette = [&](const Bytes& p, const std::string& name = "pic.pal") { WriteFileBytes(dir.File(name), p); };

  // Mode 0: two pixels a byte, bits 7 3 5 1 for the left one.
  Bytes s(16384, 0);
  s[0] = 0x80;  // 1, 0
  s[1] = 0x02;  // 8, 0
  s[2] = 0x55;  // 0, 15
  s[3] = 0x24;  // 4, 2
  s[2048 + 80 + 1] = 0x40;  // line 9, pixel 3: 1
  WriteFileBytes(screen, s);
  writePalette(ArtStudioPalette(0, HardwareOfFirmware));
  Decoded d = ReadFile(screen);
  ASSERT_TRUE(d.Sized(160, 200));
  EXPECT_EQ(d.Bmp->AspectX, 2) << "a mode-0 pixel is twice as wide";
  EXPECT_EQ(d.Bmp->AspectY, 1);
  const int expected[] = {1, 0, 8, 0, 0, 15, 4, 2};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(d.At(x, 0), Firmware(expected[x])) << x;
  EXPECT_EQ(d.At(3, 9), Firmware(1));
  EXPECT_EQ(d.At(2, 9), Firmware(0));

  // Mode 2: eight pixels a byte, bit 7 leftmost; behind a header, the
  // palette behind one too (367 bytes) and named in upper case.
  s.assign(16384, 0);
  s[0] = 0x81;
  s[2048] = 0x40;
  WriteFileBytes(screen, WithHeader(s));
  std::remove(dir.File("pic.pal").c_str());
  std::array<uint8_t, 16> inks = HardwareOfFirmware;
  inks[0] = 0x4B, inks[1] = 0x54;  // white paper, black ink
  writePalette(WithHeader(ArtStudioPalette(2, inks)), "pic.PAL");
  d = ReadFile(screen);
  ASSERT_TRUE(d.Sized(640, 200));
  EXPECT_EQ(d.Bmp->AspectX, 1);
  EXPECT_EQ(d.Bmp->AspectY, 2) << "a mode-2 pixel is twice as tall";
  EXPECT_EQ(d.At(0, 0), 0xFF000000u);
  EXPECT_EQ(d.At(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(d.At(7, 0), 0xFF000000u);
  EXPECT_EQ(d.At(1, 1), 0xFF000000u);
  std::remove(dir.File("pic.PAL").c_str());

  // Palettes that are not Art Studio's leave mode 1 and the power-on inks.
  WriteFileBytes(screen, MarkedScreen());
  Bytes badValue = ArtStudioPalette(0, HardwareOfFirmware);
  badValue[3 + 12 * 5] = 0x20;
  Bytes badHeader = WithHeader(ArtStudioPalette(0, HardwareOfFirmware), 1);
  Bytes cut = ArtStudioPalette(0, HardwareOfFirmware);
  cut.pop_back();
  for (const Bytes& p : {ArtStudioPalette(3, HardwareOfFirmware), badValue, badHeader, cut}) {
    writePalette(p);
    ExpectMarkedScreen(ReadFile(screen));
  }
}

// Two blocks of 8192 bytes: the first all runs of 0xAB, the second a
// literal 0x88 (line 4's first byte) and runs of zeros, the last run 255
// long.
Bytes PackedScreen() {
  Bytes p = {'M', 'J', 'H'};
  Le16(p, 8192);
  for (int i = 0; i < 32; ++i) p.insert(p.end(), {0x01, 0x00, 0xAB});
  p.insert(p.end(), {'M', 'J', 'H'});
  Le16(p, 8192);
  p.push_back(0x88);
  for (int i = 0; i < 31; ++i) p.insert(p.end(), {0x01, 0x00, 0x00});
  p.insert(p.end(), {0x01, 0xFF, 0x00});
  return p;
}

TEST(CpcScreen, PackedBlocksUnpackToTheScreen) {
  for (const Bytes& file : {PackedScreen(), WithHeader(PackedScreen())}) {
    const Decoded d = Read(file, "SCR");
    ASSERT_TRUE(d.Sized(320, 200));
    // 0xAB = 1010 1011: pixel 0 bits 7, 3 = 1, 1; pixel 1 bits 6, 2 = 0, 0.
    EXPECT_EQ(d.At(0, 0), Ink3);
    EXPECT_EQ(d.At(1, 0), Ink0);
    EXPECT_EQ(d.At(0, 4), Ink3);
    EXPECT_EQ(d.At(1, 4), Ink0);
    EXPECT_EQ(d.At(4, 4), Ink0);
    EXPECT_EQ(d.At(0, 3), Ink3);
  }
  const Bytes good = PackedScreen();
  Bytes noSecondMark = good;
  noSecondMark[101] = 'X';
  Bytes cutInBlock = good;
  cutInBlock.resize(cutInBlock.size() - 2);
  Bytes oneBlock(good.begin(), good.begin() + 101);
  Bytes bigCount = {'M', 'J', 'H', 0xFF, 0xFF, 0x01, 0x00, 0x00};
  Bytes onlyMark = {'M', 'J', 'H'};
  for (const Bytes& lie : {noSecondMark, cutInBlock, oneBlock, bigCount, onlyMark})
    EXPECT_EQ(Read(lie, "SCR").Code, ResultCantOpen) << lie.size();
}

TEST(CpcScreen, SizeAndSignatureTests) {
  for (size_t size : {16384, 16336}) {
    TQFile f = TQFile::FromBytes(Bytes(size, 0));
    EXPECT_TRUE(IsCpcScreen(f)) << size;
  }
  TQFile packed = TQFile::FromBytes(PackedScreen());
  EXPECT_TRUE(IsCpcScreen(packed));
  TQFile zx = TQFile::FromBytes(Bytes(6912, 0));
  EXPECT_FALSE(IsCpcScreen(zx));
  TQFile badHeader = TQFile::FromBytes(WithHeader(MarkedScreen(), 1));
  EXPECT_FALSE(IsCpcScreen(badHeader));

  // Signatures: packing, or a header that holds for a screen's length.
  EXPECT_TRUE(SniffCpcScreen(WithHeader(PackedScreen())));
  EXPECT_TRUE(SniffCpcScreen(PackedScreen()));
  EXPECT_TRUE(SniffCpcScreen(WithHeader(MarkedScreen())));
  EXPECT_FALSE(SniffCpcScreen(WithHeader(MarkedScreen(), 1)));
  EXPECT_FALSE(SniffCpcScreen(WithHeader(Bytes(4000, 0))));
  EXPECT_FALSE(SniffCpcScreen(MarkedScreen()));
  EXPECT_FALSE(SniffCpcScreen(Bytes(100, 0)));
}

// A window of 20 mode-2 pixels (3 bytes a row) by 2 lines, then its trailer.
Bytes Window(const Bytes& rows, int widthBits, int lines) {
  Bytes w = rows;
  w.push_back(0xEE);
  Le16(w, widthBits);
  w.push_back(uint8_t(lines));
  w.push_back(0xEE);
  return w;
}

TEST(CpcWindow, RowsFollowOneAnotherAndTheTrailerGivesTheSize) {
  const Bytes rows = {0x88, 0x00, 0x11, 0x80, 0x08, 0x00};
  for (const Bytes& file : {Window(rows, 20, 2), WithHeader(Window(rows, 20, 2))}) {
    const Decoded d = Read(file, "WIN");
    // Mode 1: two bits a pixel, 20 bits are 10 pixels.
    ASSERT_TRUE(d.Sized(10, 2)) << int(d.Code);
    EXPECT_EQ(d.At(0, 0), Ink3);
    EXPECT_EQ(d.At(1, 0), Ink0);
    EXPECT_EQ(d.At(4, 0), Ink0);
    EXPECT_EQ(d.At(0, 1), Ink1);
    EXPECT_EQ(d.At(4, 1), Ink2);
  }
  // Packed: the rows and the trailer in one block; or the rows packed and
  // the trailer after the blocks.
  Bytes packed = {'M', 'J', 'H', 11, 0, 0x88, 0x00, 0x11, 0x80, 0x08, 0x01, 0x01, 0x00};
  const Bytes trailer = {0xEE, 20, 0, 2, 0xEE};
  packed.insert(packed.end(), trailer.begin(), trailer.end());
  Bytes packedRows = {'M', 'J', 'H', 6, 0, 0x88, 0x00, 0x11, 0x80, 0x08, 0x01, 0x01, 0x00};
  packedRows.insert(packedRows.end(), trailer.begin(), trailer.end());
  for (const Bytes& file : {packed, packedRows}) {
    const Decoded d = Read(file, "WIN");
    ASSERT_TRUE(d.Sized(10, 2)) << int(d.Code);
    EXPECT_EQ(d.At(0, 0), Ink3);
    EXPECT_EQ(d.At(4, 1), Ink2);
  }

  // The widest and tallest window (the height is a byte); then, through the
  // window reader alone (the Targa reader, asked first, has its own word for
  // these): too wide, no size, rows that do not fill the size, and a packed
  // window that lies.
  EXPECT_TRUE(Read(WithHeader(Window(Bytes(96 * 255, 0), 768, 255)), "WIN").Sized(384, 255));
  auto windowCode = [](const Bytes& file) {
    TQFile f = TQFile::FromBytes(file);
    TQBitmap bmp;
    return RunReader(ReadCpcWindow, "/nonexistent/x.win", f, bmp);
  };
  EXPECT_EQ(windowCode(Window(rows, 20, 2)), ResultOk);
  EXPECT_EQ(windowCode(Window(Bytes(96 * 255, 0), 768, 255)), ResultOk);
  EXPECT_EQ(windowCode(Window(Bytes(97 * 10, 0), 769, 10)), ResultCantOpen);
  EXPECT_EQ(windowCode(Window(Bytes(0), 0, 0)), ResultCantOpen);
  EXPECT_EQ(windowCode(Window(Bytes(5, 0), 20, 2)), ResultCantOpen);
  Bytes lying = packed;
  lying[3] = 200;
  EXPECT_EQ(windowCode(lying), ResultCantOpen);
  EXPECT_NE(Read(lying, "WIN").Code, ResultOk);
}

TEST(CpcWindow, SignatureFindsWindowsBehindTheTargaRow) {
  // The dispatcher offers a WIN that is no Targa to the window reader by its
  // signature: packing, an AMSDOS header, or a short file's trailer (the
  // head then holds the whole file). A longer bare window has nothing in its
  // head to tell it by.
  const Bytes rows = {0x88, 0x00, 0x11, 0x80, 0x08, 0x00};
  EXPECT_TRUE(SniffCpcWindow(Window(rows, 20, 2)));
  EXPECT_TRUE(SniffCpcWindow(std::span<const uint8_t>(WithHeader(Window(Bytes(96 * 255, 0), 768, 255))).first(4096)));
  EXPECT_TRUE(SniffCpcWindow(Bytes{'M', 'J', 'H', 6, 0}));
  EXPECT_FALSE(SniffCpcWindow(Window(Bytes(5, 0), 20, 2)));
  EXPECT_FALSE(SniffCpcWindow(Bytes(4096, 0)));
  EXPECT_FALSE(SniffCpcWindow(Window(Bytes(96 * 255, 0), 768, 255)));
}

TEST(CpcWindow, TargaUnderTheSameNameStaysTarga) {
  // An uncompressed 2 x 1 true-colour Targa.
  Bytes tga(18, 0);
  tga[2] = 2;
  tga[12] = 2, tga[14] = 1;
  tga[16] = 24;
  tga.insert(tga.end(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  const Decoded d = Read(tga, "WIN");
  ASSERT_TRUE(d.Sized(2, 1));
  EXPECT_EQ(d.At(0, 0), 0xFF302010u);
}

}  // namespace
}  // namespace lumeno::test
