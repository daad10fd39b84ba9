// The workstation, scientific and console readers: hand-built files for the
// layout rules and the edge cases, and files made at test time by
// ImageMagick and netpbm, compared pixel by pixel with those tools' own
// decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../standard/MagickSupport.h"
#include "read/raster/RasterFormats.h"
#include "read/workstation/WorkstationFormats.h"

namespace lumeno::test {
namespace {

// Each template instance is bound to a plain ReaderFn, so the table-driven test below can keep
// readers of different formats in one field and call them all through Decode.
constexpr ReaderFn AvsReader = ReadRaster<RasterFormat::AVS>;
constexpr ReaderFn PtxReader = ReadRaster<RasterFormat::PTX>;
constexpr ReaderFn VolLabelReader = ReadRaster<RasterFormat::VOLLABEL>;
constexpr ReaderFn SkaReader = ReadRaster<RasterFormat::SKA>;
constexpr ReaderFn PntReader = ReadRaster<RasterFormat::PNT>;
constexpr ReaderFn Bw256Reader = ReadRaster<RasterFormat::Bw256>;

struct Decoded {
  ResultCode Code = 99;
  TQBitmap Bmp;
  uint32_t At(int x, int y) const { return Bmp.GetPixel(x, y); }
};

// The file exists in memory only; "x" is just the name handed to the reader. Code and Bmp come
// back together even after a refusal, so a caller checks Code before it reads pixels with At.
Decoded Decode(ReaderFn reader, const Bytes& bytes) {
  TQFile f = TQFile::FromBytes(bytes);
  Decoded d;
  d.Code = RunReader(reader, "x", f, d.Bmp);
  return d;
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// Adds the bare characters with no terminating zero. Xwd needs one after the window name and
// pushes it itself.
void Text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// All four channels are zero, so OR-ing it into a colour changes nothing, and a pixel expected to
// equal it must have lost its colour as well as its alpha.
constexpr uint32_t Transparent = 0;

// ---- The small headers ----

Bytes AvsFile(int w, int h, const Bytes& pixels) {
  // Two big-endian 32-bit sides, then four bytes a pixel. The length of pixels is not checked
  // against w x h, here or in the other builders, which is what lets the tests make short, long
  // and overflowing files.
  Bytes b;
  Be32(b, uint32_t(w)), Be32(b, uint32_t(h));
  Append(b, pixels);
  return b;
}

// Pad takes the length to reach, not a number of bytes to add: the size sits at offset 8, its
// repetition at 32, and the texels start at 44. A negative repeatW repeats w; another value makes
// the two widths disagree, which the reader must refuse.
Bytes PtxFile(int w, int h, const std::vector<int>& texels, int magic = 44, int repeatW = -1) {
  Bytes b;
  Le16(b, magic);
  Pad(b, 8);
  Le16(b, w), Le16(b, h);
  Pad(b, 32);
  Le16(b, repeatW < 0 ? w : repeatW), Le16(b, h);
  Pad(b, 44);
  for (const int t : texels) Le16(b, t);
  return b;
}

Bytes VolLabelFile(int w, int h, const Bytes& pixels) {
  Bytes b = {1};
  Be16(b, w), Be16(b, h);
  Append(b, pixels);
  return b;
}

// The colour table follows at offset 9, three bytes an entry. Entry i is (i, 255 - i, 7), so a
// pixel's expected colour follows from its index: 200 gives (200, 55, 7). Swapped channels or an
// index off by one would show.
Bytes SkaFile(int w, int h, const Bytes& pixels) {
  Bytes b;
  Le16(b, w), Le16(b, h);
  Pad(b, 9);
  for (int i = 0; i < 256; ++i) Append(b, {uint8_t(i), uint8_t(255 - i), 7});
  Append(b, pixels);
  return b;
}

// No colour table is written: the pixels are indices into colours the reader itself supplies, so
// the expected values in the test pin that built-in table.
Bytes PntFile(int w, int h, const Bytes& pixels) {
  Bytes b(4, 0);
  Le32(b, uint32_t(w)), Le32(b, uint32_t(h));
  Pad(b, 20);
  Append(b, pixels);
  return b;
}

Bytes Bw256File(int w, int h, const Bytes& pixels, const std::string& tag = "B&W256") {
  Bytes b;
  Text(b, tag);
  Be16(b, w), Be16(b, h);
  Append(b, pixels);
  return b;
}

TEST(HeaderedRaster, PixelsAndTheChecksOfEachHeader) {
  struct Case {
    const char* What;
    ReaderFn Reader;
    Bytes File;
    ResultCode Code;
    // Left at zero for refused files, where the loop never looks at them.
    uint32_t First = 0, Last = 0;  // pixels (0, 0) and (w - 1, h - 1) on success
  };
  const Bytes fourGray = {10, 20, 30, 40};
  // Every variant starts as a complete file. The long ones are copied from the short ones here,
  // while those still have their last byte, so the copies must stay ahead of the pops.
  Bytes volShort = VolLabelFile(2, 2, fourGray), volLong = volShort, skaShort = SkaFile(2, 2, {0, 1, 2, 3}),
        skaLong = skaShort, pntShort = PntFile(2, 2, {0, 1, 2, 3}), avsShort = AvsFile(1, 1, {255, 1, 2, 3});
  // The table below copies these buffers when it is built, so a change made after it would not
  // reach the cases.
  volShort.pop_back(), volLong.push_back(0), skaShort.pop_back(), skaLong.push_back(0), pntShort.pop_back();
  avsShort.pop_back();
  // PTX texels hold red in the low five bits and opacity in bit 15: 0x801F is red 31, times 8 is
  // 248, opaque, and 0x001F is the same red with alpha 0. A file cut short is not always refused:
  // the missing PTX texel reads as 0, the missing B&W256 pixels as opaque black, yet 300 x 300
  // backed by four bytes is turned down. The AVS sides of 2^31 - 1 ask for more bytes than a
  // signed 64-bit count can hold.
  const Case cases[] = {
      // The alpha byte comes first and 255 is opaque, as every program that
      // writes the format stores it.
      {"AVS opaque", AvsReader, AvsFile(2, 1, {255, 10, 20, 30, 0, 10, 20, 30}), ResultOk,
       PackARGB(10, 20, 30, 255), Transparent | PackARGB(10, 20, 30, 0)},
      {"AVS one byte short", AvsReader, avsShort, ResultCantOpen},
      {"AVS sides whose product overflows", AvsReader, AvsFile(0x7FFFFFFF, 0x7FFFFFFF, {}), ResultCantOpen},
      {"PTX", PtxReader, PtxFile(2, 1, {0x801F, 0x001F}), ResultOk, PackARGB(248, 0, 0, 255),
       PackARGB(248, 0, 0, 0)},
      {"PTX green and blue", PtxReader, PtxFile(1, 1, {0xFFE0}), ResultOk, PackARGB(0, 248, 248, 255),
       PackARGB(0, 248, 248, 255)},
      {"PTX wrong first word", PtxReader, PtxFile(1, 1, {0}, 43), ResultCantOpen},
      {"PTX repeat differs", PtxReader, PtxFile(1, 1, {0}, 44, 2), ResultCantOpen},
      {"PTX cut short", PtxReader, PtxFile(2, 1, {0x801F}), ResultOk, PackARGB(248, 0, 0, 255), 0},
      {"VOLLABEL", VolLabelReader, VolLabelFile(2, 2, fourGray), ResultOk, 0xFF0A0A0A, 0xFF282828},
      {"VOLLABEL one byte short", VolLabelReader, volShort, ResultCantOpen},
      {"VOLLABEL one byte long", VolLabelReader, volLong, ResultCantOpen},
      {"VOLLABEL first byte", VolLabelReader, Bytes{2, 0, 1, 0, 1, 9}, ResultCantOpen},
      {"SKA", SkaReader, SkaFile(2, 2, {0, 1, 2, 200}), ResultOk, PackARGB(0, 255, 7, 255),
       PackARGB(200, 55, 7, 255)},
      {"SKA one byte short", SkaReader, skaShort, ResultCantOpen},
      {"SKA one byte long", SkaReader, skaLong, ResultCantOpen},
      {"PNT index 29 and 0", PntReader, PntFile(2, 1, {29, 0}), ResultOk, PackARGB(119, 136, 153, 255),
       Transparent},
      {"PNT index 1 and 30", PntReader, PntFile(2, 1, {1, 30}), ResultOk, PackARGB(255, 0, 0, 255),
       Transparent},
      {"PNT one byte short", PntReader, pntShort, ResultCantOpen},
      {"B&W256", Bw256Reader, Bw256File(2, 2, fourGray), ResultOk, 0xFF0A0A0A, 0xFF282828},
      {"B&W256 cut short", Bw256Reader, Bw256File(2, 2, {10}), ResultOk, 0xFF0A0A0A, 0xFF000000},
      {"B&W256 wrong tag", Bw256Reader, Bw256File(2, 2, fourGray, "B&W255"), ResultCantOpen},
      {"B&W256 zero width", Bw256Reader, Bw256File(0, 2, fourGray), ResultCantOpen},
      {"B&W256 beyond the guard", Bw256Reader, Bw256File(65535, 65535, fourGray), ResultTooLarge},
      {"B&W256 claiming far more than the file", Bw256Reader, Bw256File(300, 300, fourGray),
       ResultCantOpen},
  };
  // A wrong code ends the whole test, since the pixel checks after it would read a bitmap that may
  // not have been filled. An expected refusal has no pixels to compare and goes on to the next
  // case.
  for (const Case& c : cases) {
    const Decoded d = Decode(c.Reader, c.File);
    ASSERT_EQ(d.Code, c.Code) << c.What;
    if (c.Code != ResultOk) continue;
    EXPECT_EQ(d.At(0, 0), c.First) << c.What;
    EXPECT_EQ(d.At(d.Bmp.Width - 1, d.Bmp.Height - 1), c.Last) << c.What;
  }
}

// Every extension of these rows reaches its reader through the dispatcher.
TEST(HeaderedRaster, EveryExtensionReachesItsReader) {
  // Each file is the smallest its reader accepts, one pixel. The path handed to the dispatcher
  // does not exist, so the contents can only come from the stream; only the result code is
  // checked, as the pixels are covered above.
  const std::pair<std::string, Bytes> files[] = {
      {"AVS", AvsFile(1, 1, {255, 1, 2, 3})}, {"X", AvsFile(1, 1, {255, 1, 2, 3})},
      {"PTX", PtxFile(1, 1, {0x8000})},       {"VOLLABEL", VolLabelFile(1, 1, {9})},
      {"SKA", SkaFile(1, 1, {0})},            {"PNT", PntFile(1, 1, {1})},
      {"B_W", Bw256File(1, 1, {9})},          {"B&W", Bw256File(1, 1, {9})},
  };
  for (const auto& [ext, bytes] : files) {
    TQFile f = TQFile::FromBytes(bytes);
    std::unique_ptr<TQBitmap> bmp;
    EXPECT_EQ(ReadImageStream("/nonexistent/x." + ext, ext, f, bmp), ResultOk) << ext;
  }
}

// ---- Console textures ----

struct TimFile {
  // Mode is 0 for 4-bit, 1 for 8-bit, 2 for 16-bit and 3 for 24-bit pixels. Units is the row width
  // in 16-bit words, not pixels: one unit holds four 4-bit pixels or two 8-bit ones, and three
  // units hold two 24-bit ones.
  int Mode = 2;
  bool Clut = false;
  std::vector<int> Colours;
  int Units = 1, Height = 1;
  Bytes Pixels;
  uint32_t PixelBlockLength = 0;  // 0: the right one
};

// Both blocks begin with a length that counts its own four bytes and the eight of position and
// size, hence the 12 added to the data. A table of three colours gives 12 + 2 x 3 = 18.
Bytes Tim(const TimFile& t, int version = 0) {
  Bytes b = {0x10, uint8_t(version), 0, 0};
  // Bit 3 announces the colour table and the low bits the mode. The junk above them is set in
  // every file built here, so a reader comparing the whole word instead of masking it would fail
  // all the cases.
  Le32(b, uint32_t(t.Mode | (t.Clut ? 8 : 0) | 0x00F00000));  // high bits are junk in some files
  if (t.Clut) {
    Le32(b, uint32_t(12 + 2 * t.Colours.size()));
    Le16(b, 0), Le16(b, 0), Le16(b, int(t.Colours.size())), Le16(b, 1);
    for (const int c : t.Colours) Le16(b, c);
  }
  Le32(b, t.PixelBlockLength ? t.PixelBlockLength : uint32_t(12 + t.Pixels.size()));
  Le16(b, 0), Le16(b, 0), Le16(b, t.Units), Le16(b, t.Height);
  Append(b, t.Pixels);
  return b;
}

TEST(ConsoleTexture, EachPixelModeByItsFlags) {
  const uint32_t red = PackARGB(248, 0, 0, 255), green = PackARGB(0, 248, 0, 255), blue = PackARGB(0, 0, 248, 255);
  struct Case {
    const char* What;
    TimFile File;
    std::vector<uint32_t> Row;
  };
  // Five-bit channels are multiplied by 8, red lowest: bytes 1F 80 make 0x801F, red 248. In the
  // 4-bit case bytes 10 02 split, low nibble first, into the indices 0, 1, 2, 0, hence red, green,
  // blue, red. With a table of two colours the index 9 finds none and gives opaque black.
  const Case cases[] = {
      // Alpha stays 255 whatever bit 15 says.
      {"16-bit", {2, false, {}, 2, 1, {0x1F, 0x80, 0xE0, 0x03}}, {red, green}},
      {"4-bit with a table, low nibble first", {0, true, {0x001F, 0x03E0, 0x7C00}, 1, 1, {0x10, 0x02}},
       {red, green, blue, red}},
      {"8-bit with a table; indices past it black", {1, true, {0x001F, 0x03E0}, 1, 1, {1, 9}},
       {green, PackARGB(0, 0, 0, 255)}},
      {"8-bit without a table is gray", {1, false, {}, 1, 1, {0, 200}}, {0xFF000000, 0xFFC8C8C8}},
      {"24-bit: red, green, blue bytes", {3, false, {}, 3, 1, {1, 2, 3, 4, 5, 6}},
       {PackARGB(1, 2, 3, 255), PackARGB(4, 5, 6, 255)}},
      // A pixel block whose length is wrong still holds the whole picture.
      {"wrong pixel block length", {0, true, {0x001F, 0x7C00}, 1, 1, {0x01, 0x10}, 14}, {blue, red, red, blue}},
  };
  // The width is compared with the length of the expected row, which checks the conversion from
  // 16-bit units to pixels for each mode.
  for (const Case& c : cases) {
    const Decoded d = Decode(ReadConsoleTexture, Tim(c.File));
    ASSERT_EQ(d.Code, ResultOk) << c.What;
    ASSERT_EQ(d.Bmp.Width, int(c.Row.size())) << c.What;
    for (size_t x = 0; x < c.Row.size(); ++x) EXPECT_EQ(d.At(int(x), 0), c.Row[x]) << c.What << " " << x;
  }
}

TEST(ConsoleTexture, RefusesWhatItCannotShow) {
  // With two bytes of pixels the default 16-bit, 1 x 1 texture is complete, so each refusal below
  // comes from the one property changed for it.
  TimFile t;
  t.Pixels = {0, 0};
  EXPECT_EQ(Decode(ReadConsoleTexture, Tim(t, 1)).Code, ResultSubformat);
  Bytes wrongTag = Tim(t);
  wrongTag[0] = 0x11;
  EXPECT_EQ(Decode(ReadConsoleTexture, wrongTag).Code, ResultCantOpen);
  t.Height = 0;
  EXPECT_EQ(Decode(ReadConsoleTexture, Tim(t)).Code, ResultCantOpen);
  // Two bytes of pixels cannot fill this size either, but the answer must be the size limit and
  // not a damaged file.
  t.Height = 60000, t.Units = 60000;
  EXPECT_EQ(Decode(ReadConsoleTexture, Tim(t)).Code, ResultTooLarge);
}

// ---- Scitex ----

Bytes Scitex(const std::string& height, const std::string& width, const Bytes& samples) {
  // Spaces fill the header, so the digits end at a blank. Height comes before width, 12 bytes
  // apart: with 11 digits each, one blank stays between them, and a height longer than 12
  // characters would be overwritten by the width.
  Bytes b(2048, ' ');
  b[80] = 'C', b[81] = 'T';
  std::copy(height.begin(), height.end(), b.begin() + 1057);
  std::copy(width.begin(), width.end(), b.begin() + 1069);
  Append(b, samples);
  return b;
}

TEST(Scitex, ThreeLinesARowOrGrayWhenTheFileIsTooSmallForThem) {
  // 40 x 20: three lines a row need 2400 bytes, which a 2048-byte header
  // and 351 samples are one short of.
  Bytes samples(351, 0);
  // The three marked samples are one 40-sample line apart. Read as gray they start rows 0, 1 and
  // 2; read as three lines a row they are the red, green and blue of pixel (0, 0). The same data
  // thus tells which layout was chosen.
  samples[0] = 90, samples[40] = 91, samples[80] = 92;
  Decoded d = Decode(ReadScitex, Scitex("00000000020", "00000000040", samples));
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), 0xFF5A5A5Au);
  EXPECT_EQ(d.At(0, 1), 0xFF5B5B5Bu);
  // One more sample makes 2048 + 352 = 2400 bytes, exactly the bound, and the layout switches to
  // colour.
  samples.push_back(0);
  d = Decode(ReadScitex, Scitex("00000000020", "00000000040", samples));
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), PackARGB(90, 91, 92, 255));

  EXPECT_EQ(Decode(ReadScitex, Scitex("0000000002x", "00000000040", samples)).Code, ResultCantOpen);
  Bytes noTag = Scitex("00000000020", "00000000040", samples);
  noTag[81] = 'X';
  EXPECT_EQ(Decode(ReadScitex, noTag).Code, ResultCantOpen);
}

// ---- Visualisation image file ----

Bytes Viff(bool bigEndian, int w, int h, const std::vector<uint32_t>& extra, const Bytes& data) {
  // Byte 4 names the byte order of the header words: 2 for big-endian, 8 for little-endian. The 25
  // words start at offset 520 and the data at 1024. extra is a flat list of word index and value
  // pairs applied after the sides; an index must stay below 25, and an odd item at the end is
  // ignored.
  Bytes b = {0xAB, 1, 1, 3, uint8_t(bigEndian ? 2 : 8)};
  Pad(b, 520);
  std::vector<uint32_t> values(25, 0);
  values[0] = uint32_t(w), values[1] = uint32_t(h);
  for (size_t i = 0; i + 1 < extra.size(); i += 2) values[extra[i]] = extra[i + 1];
  for (const uint32_t v : values) bigEndian ? Be32(b, v) : Le32(b, v);
  Pad(b, 1024);
  Append(b, data);
  return b;
}

TEST(Viff, PlanesInEitherByteOrderAndTheSingleBandForms) {
  // 2 x 1: red plane, green plane, blue plane.
  const Bytes rgb = {1, 2, 3, 4, 5, 6};
  // No band count is set here, so the word stays 0 and the data must still be read as three
  // planes: pixel 0 takes samples 0, 2 and 4, which are 1, 3 and 5.
  for (const bool be : {true, false}) {
    const Decoded d = Decode(ReadViff, Viff(be, 2, 1, {}, rgb));
    ASSERT_EQ(d.Code, ResultOk) << be;
    EXPECT_EQ(d.At(0, 0), PackARGB(1, 3, 5, 255)) << be;
    EXPECT_EQ(d.At(1, 0), PackARGB(2, 4, 6, 255)) << be;
  }
  // One band: gray; with a map of three bands (all reds, all greens, all
  // blues) in front of the pixels, indices into it.
  Decoded d = Decode(ReadViff, Viff(true, 2, 1, {10, 1}, {7, 200}));
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(1, 0), 0xFFC8C8C8u);
  // Word 10 is the number of bands; words 15 and 16 give a map of three bands with two entries
  // each. The six map bytes come first, then the indices 1 and 0: index 1 picks 11, 21 and 31, the
  // second entry of each band.
  d = Decode(ReadViff, Viff(true, 2, 1, {10, 1, 13, 1, 14, 1, 15, 3, 16, 2}, {10, 11, 20, 21, 30, 31, 1, 0}));
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), PackARGB(11, 21, 31, 255));
  EXPECT_EQ(d.At(1, 0), PackARGB(10, 20, 30, 255));
  // A fourth band is alpha.
  d = Decode(ReadViff, Viff(false, 1, 1, {10, 4}, {1, 2, 3, 77}));
  EXPECT_EQ(d.At(0, 0), PackARGB(1, 2, 3, 77));

  Bytes wrong = Viff(true, 2, 1, {}, rgb);
  wrong[1] = 2;
  EXPECT_EQ(Decode(ReadViff, wrong).Code, ResultCantOpen);
  EXPECT_EQ(Decode(ReadViff, Viff(true, 2, 1, {11, 2}, rgb)).Code, ResultSubformat);  // 16-bit samples
  // The map claims 3 x 0xFFFFFFFF entries with only six bytes of data behind the header, so it
  // must be refused by its size before anything is read through it.
  EXPECT_EQ(Decode(ReadViff, Viff(true, 2, 1, {10, 1, 13, 1, 14, 1, 15, 3, 16, 0xFFFFFFFF}, rgb)).Code, ResultCantOpen);
}

// ---- X window dumps ----

struct XwdHead {
  // The defaults make a complete 2 x 1 picture of 32-bit pixels. BytesPerLine is not derived from
  // Width and Bpp, so a test that changes those sets it too, or leaves it larger to get row
  // padding.
  int Depth = 24, Width = 2, Height = 1, ByteOrder = 1, Bpp = 32, BytesPerLine = 8, VisualClass = 4;
  uint32_t Red = 0xFF0000, Green = 0xFF00, Blue = 0xFF;
  std::vector<std::array<int, 4>> Colours;  // pixel, red, green, blue (16 bits)
  std::string Name = "window";
  int Version = 7;
};

// The header is 25 words, 100 bytes, plus the name and its zero, and the first word states that
// sum. Header and colour map are written big-endian whatever ByteOrder says; that field describes
// the pixels only. A map entry takes 12 bytes: the pixel value, three 16-bit channels, a flag byte
// of 7 for all three channels, and a pad byte.
Bytes Xwd(const XwdHead& x, const Bytes& pixels) {
  Bytes b;
  Be32(b, uint32_t(100 + x.Name.size() + 1)), Be32(b, uint32_t(x.Version));
  for (const uint32_t v : {2u, uint32_t(x.Depth), uint32_t(x.Width), uint32_t(x.Height), 0u, uint32_t(x.ByteOrder),
                           32u, 1u, 32u, uint32_t(x.Bpp), uint32_t(x.BytesPerLine), uint32_t(x.VisualClass), x.Red,
                           x.Green, x.Blue, 8u, 256u, uint32_t(x.Colours.size()), uint32_t(x.Width),
                           uint32_t(x.Height), 0u, 0u, 0u})
    Be32(b, v);
  Text(b, x.Name);
  b.push_back(0);
  for (const auto& c : x.Colours) {
    Be32(b, uint32_t(c[0]));
    Be16(b, c[1]), Be16(b, c[2]), Be16(b, c[3]);
    Append(b, {7, 0});
  }
  Append(b, pixels);
  return b;
}

TEST(XWindowDump, PixelSizesByteOrdersAndTheColourMap) {
  struct Case {
    const char* What;
    XwdHead Head;
    Bytes Pixels;
    uint32_t Left, Right;
  };
  XwdHead msb32, lsb32, rgb565, mapped8, gray8, mapped4, packed24;
  lsb32.ByteOrder = 0;
  rgb565.Bpp = 16, rgb565.BytesPerLine = 4, rgb565.ByteOrder = 0, rgb565.Red = 0xF800, rgb565.Green = 0x07E0,
  rgb565.Blue = 0x001F;
  // Entry 0 of the map belongs to pixel value 5 and entry 1 to value 0, so a reader that indexes
  // by position instead of matching the stored value gets the colours wrong. Four bytes a line for
  // two pixels leave two bytes of padding.
  mapped8.Bpp = 8, mapped8.BytesPerLine = 4, mapped8.Colours = {{5, 0x1212, 0x3434, 0x5656}, {0, 0xFFFF, 0, 0}};
  gray8.Bpp = 8, gray8.BytesPerLine = 2;
  mapped4.Bpp = 4, mapped4.Width = 3, mapped4.BytesPerLine = 2, mapped4.Colours = {{1, 0xFFFF, 0, 0}, {2, 0, 0xFFFF, 0}};
  packed24.Bpp = 24, packed24.BytesPerLine = 6;
  // In the 5-6-5 case the bytes 00 F8 make 0xF800 with the low byte first, and the full five-bit
  // red must come out as 255, not 248. A map channel such as 0x1212 is reduced to its high byte,
  // 0x12.
  const Case cases[] = {
      {"32 bits, most significant byte first", msb32, {0, 1, 2, 3, 0, 4, 5, 6}, PackARGB(1, 2, 3, 255),
       PackARGB(4, 5, 6, 255)},
      {"32 bits, least significant byte first", lsb32, {3, 2, 1, 0, 6, 5, 4, 0}, PackARGB(1, 2, 3, 255),
       PackARGB(4, 5, 6, 255)},
      {"16 bits 5-6-5", rgb565, {0x00, 0xF8, 0x1F, 0x00}, PackARGB(255, 0, 0, 255), PackARGB(0, 0, 255, 255)},
      {"8 bits through the map by pixel value", mapped8, {5, 0, 9, 9}, PackARGB(0x12, 0x34, 0x56, 255),
       PackARGB(255, 0, 0, 255)},
      {"8 bits without a map", gray8, {9, 200}, 0xFF090909, 0xFFC8C8C8},
      {"24 bits", packed24, {1, 2, 3, 4, 5, 6}, PackARGB(1, 2, 3, 255), PackARGB(4, 5, 6, 255)},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(ReadXWindowDump, Xwd(c.Head, c.Pixels));
    ASSERT_EQ(d.Code, ResultOk) << c.What;
    EXPECT_EQ(d.At(0, 0), c.Left) << c.What;
    EXPECT_EQ(d.At(1, 0), c.Right) << c.What;
  }
  // 4 bits, high nibble first in a most-significant-first dump; rows are
  // bytes-per-line apart.
  mapped4.Height = 2;
  // Three 4-bit pixels take 12 bits and the line is 2 bytes, so the last nibble of each row is
  // padding. Row 0 reads 1, 2, 1 from 12 10, and row 1 starts with 2 from 21. A reader that ran on
  // without the padding would begin row 1 with the 0 nibble.
  const Decoded d = Decode(ReadXWindowDump, Xwd(mapped4, {0x12, 0x10, 0x21, 0x20}));
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), PackARGB(255, 0, 0, 255));
  EXPECT_EQ(d.At(1, 0), PackARGB(0, 255, 0, 255));
  EXPECT_EQ(d.At(2, 0), PackARGB(255, 0, 0, 255));
  EXPECT_EQ(d.At(0, 1), PackARGB(0, 255, 0, 255));
}

TEST(XWindowDump, RefusesWhatItCannotShow) {
  XwdHead oneBit, big, version, xyPixmap;
  oneBit.Bpp = 1, oneBit.Depth = 1;
  big.Width = 3001;
  version.Version = 8;
  xyPixmap.Bpp = 8;
  Bytes xy = Xwd(xyPixmap, {0, 0});
  // The third header word holds the pixmap format as a big-endian 2; byte 11 is its lowest byte,
  // so this turns it into 1.
  xy[11] = 1;  // pixmap format: bit planes
  // These dumps carry a single byte of pixels, so the distinct codes show that the header decides
  // the answer before the lack of data does.
  EXPECT_EQ(Decode(ReadXWindowDump, Xwd(oneBit, {0})).Code, ResultSubformat);
  EXPECT_EQ(Decode(ReadXWindowDump, Xwd(big, {0})).Code, ResultTooLarge);
  EXPECT_EQ(Decode(ReadXWindowDump, Xwd(version, {0})).Code, ResultCantOpen);
  EXPECT_EQ(Decode(ReadXWindowDump, xy).Code, ResultSubformat);
}

// ---- Files of other programs ----

// path decoded by a netpbm converter (a command reading the file on its
// standard input), as 8-bit PAM.
TDisplayBitmap NetpbmPixels(const std::string& converter, const std::string& path) {
  // The result is parsed before tmp goes out of scope and takes the file with it. pamdepth brings
  // other sample depths to 0 to 255, so the values can be compared directly. A failed command
  // gives an empty bitmap, which ExpectSameAs rejects.
  TempDir tmp;
  const std::string pam = tmp.File("x.pam");
  if (!Shell("(" + converter + " < " + Quote(path) + " 2>/dev/null | pamdepth 255 | pamtopam > " + Quote(pam) + ")"))
    return {};
  return ParsePam(ReadFileBytes(pam));
}

// The match must be exact, with no tolerance. A failed assertion here leaves only this function,
// so the caller goes on to its remaining files.
void ExpectSameAs(const std::string& path, const TDisplayBitmap& theirs) {
  ResultCode code = 99;
  const TDisplayBitmap ours = OurPixels(path, &code);
  ASSERT_EQ(code, ResultOk) << path;
  ASSERT_FALSE(theirs.Empty()) << path;
  EXPECT_EQ(MaxDiff(ours, theirs), 0) << path;
}

TEST(WorkstationPeers, ImageMagickViffXwdAndAvs) {
  REQUIRE_PEER_TOOL("convert");
  REQUIRE_PEER_TOOL("xwdtopnm");
  TempDir dir;
  const std::string base = dir.File("base.png"), alpha = dir.File("alpha.png");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(MakeBasePicture(alpha, true));
  struct Made {
    std::string Source, Options, Name;
    // ImageMagick's colour maps hold 16-bit values off the 8-bit grid, which
    // its own decoding rounds now up, now down: netpbm judges those dumps.
    bool NetpbmJudges = false;
  };
  const Made made[] = {
      {base, "", "rgb.viff"},
      {base, "-type Palette", "palette.viff"},
      {alpha, "", "alpha.viff"},
      {base, "", "rgb.xwd"},
      {base, "-type Palette", "palette.xwd", true},
      {alpha, "", "alpha.avs"},
      {base, "", "rgb.x"},
  };
  for (const Made& m : made) {
    const std::string path = dir.File(m.Name);
    // convert picks the format to write from the extension in Name, and the options stand between
    // source and target, where they act on the picture already read.
    ASSERT_TRUE(Shell("convert " + Quote(m.Source) + " " + m.Options + " " + Quote(path))) << m.Name;
    ExpectSameAs(path, m.NetpbmJudges ? NetpbmPixels("xwdtopnm", path) : MagickPixels(path));
  }
}

TEST(WorkstationPeers, NetpbmXwdAndAvs) {
  REQUIRE_PEER_TOOL("pnmtoxwd");
  REQUIRE_PEER_TOOL("xwdtopnm");
  REQUIRE_PEER_TOOL("pamtoavs");
  REQUIRE_PEER_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png"), alpha = dir.File("alpha.png");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(MakeBasePicture(alpha, true));
  const std::string ppm = dir.File("base.ppm"), pgm = dir.File("base.pgm"), pam = dir.File("alpha.pam"),
                    pbm = dir.File("base.pbm");
  ASSERT_TRUE(Shell("convert " + Quote(base) + " " + Quote(ppm)));
  ASSERT_TRUE(Shell("convert " + Quote(base) + " -colorspace gray " + Quote(pgm)));
  ASSERT_TRUE(Shell("convert " + Quote(base) + " -monochrome " + Quote(pbm)));
  // PAM is used for this one because it can hold the alpha channel, which PPM cannot; the AVS
  // comparison at the end depends on it.
  ASSERT_TRUE(Shell("convert " + Quote(alpha) + " " + Quote(pam)));
  // The dumps carry the source's name as the window name.
  struct Made {
    std::string Command, Name;
  };
  const Made made[] = {
      {"pnmtoxwd " + Quote(ppm), "pseudo.xwd"},
      {"pnmtoxwd -directcolor " + Quote(ppm), "direct.xwd"},
      {"pnmtoxwd " + Quote(pgm), "gray.xwd"},
  };
  for (const Made& m : made) {
    const std::string path = dir.File(m.Name);
    ASSERT_TRUE(Shell("(" + m.Command + " > " + Quote(path) + ")")) << m.Name;
    ExpectSameAs(path, NetpbmPixels("xwdtopnm", path));
  }
  // A bitmap source yields a dump with one bit a pixel, which the reader does not show. Only the
  // refusal is checked, so the returned pixels are dropped.
  const std::string oneBit = dir.File("bits.xwd");
  ASSERT_TRUE(Shell("(pnmtoxwd " + Quote(pbm) + " > " + Quote(oneBit) + ")"));
  ResultCode code = 99;
  OurPixels(oneBit, &code);
  EXPECT_NE(code, ResultOk);

  const std::string avs = dir.File("alpha.avs");
  ASSERT_TRUE(Shell("(pamtoavs " + Quote(pam) + " > " + Quote(avs) + ")"));
  ExpectSameAs(avs, NetpbmPixels("avstopam", avs));
}

}  // namespace
}  // namespace lumeno::test
