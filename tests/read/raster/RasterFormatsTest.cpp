// The headered and raw raster readers: hand-built files for every layout,
// their size tests and signatures, palettes (the companion file of KPS
// among them), and files that end early or carry absurd headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RasterFixtures.h"
#include "core/Common.h"

namespace lumeno::test {
namespace {

// The 2 x 2 picture of most fixtures: red, green / blue, white.
const Bytes Rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
// The same four pixels as Rgb with blue stored first, so a reader that swaps red and blue fails on
// three of them; white reads the same either way.
const Bytes Bgr = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
// The fourth byte is 7, neither 0 nor 255: a reader that took it for alpha would give 0x07FF0000
// for the first pixel instead of opaque red.
const Bytes Rgbx = {255, 0, 0, 7, 0, 255, 0, 7, 0, 0, 255, 7, 255, 255, 255, 7};
const Bytes Bgrx = {0, 0, 255, 7, 0, 255, 0, 7, 255, 0, 0, 7, 255, 255, 255, 7};

// Appends the pixels as given, without checking them against w x h. The size tests rely on this: 2
// x 2 needs 8 + 16 = 24 bytes, and passing 15 or 17 pixel bytes gives a file of 23 or 25.
Bytes Aai(uint32_t w, uint32_t h, const Bytes& pixels) {
  Bytes b;
  Le32(b, w), Le32(b, h);
  Append(b, pixels);
  return b;
}

// Builds a header with a signature at 0, a two-byte width at widthAt and the height right behind
// it; number decides the byte order. Gaps are zeros. dataAt must not lie before widthAt + 4, or
// the pixels begin later than the caller says.
Bytes Signed(std::string_view signature, size_t widthAt, void (*number)(Bytes&, int), int w, int h,
             size_t dataAt, const Bytes& pixels) {
  Bytes b;
  PutText(b, 0, signature);
  Bytes size;
  number(size, w);
  Put(b, widthAt, size);
  // number appends, so without the clear the width would land in the height field and the height
  // in the two bytes after it.
  size.clear();
  number(size, h);
  Put(b, widthAt + 2, size);
  Pad(b, dataAt);
  Append(b, pixels);
  return b;
}

// The size is fixed at 2 x 2, so callers pass 12 pixel bytes for 3 channels and 16 for 4. The
// header is 4 + 4 x 4 = 20 bytes.
Bytes Kro(int channels, const Bytes& pixels) {
  Bytes b = {'K', 'R', 'O', 1};
  Be32(b, 2), Be32(b, 2), Be32(b, 8), Be32(b, uint32_t(channels));
  Append(b, pixels);
  return b;
}

// Le32 appends at the current end, so each Pad must come first: the first puts the width at 36 and
// the height at 40, the second makes the pixels start at 68.
Bytes Mbm(uint32_t w, uint32_t h, const Bytes& pixels) {
  Bytes b = {0x37, 0, 0, 0x10, 0x42, 0, 0, 0x10};
  Pad(b, 36);
  Le32(b, w), Le32(b, h);
  Pad(b, 68);
  Append(b, pixels);
  return b;
}

// The leading 39 is where the pixels start: five numbers (20 bytes), "GIMP" (4), one more number
// (4) and the name with its closing zero (11). Changing the name means changing this number too.
// The closing zero is byte 38, which the failure test overwrites.
Bytes Gbr(uint32_t w, uint32_t h, const Bytes& pixels) {
  Bytes b;
  Be32(b, 39), Be32(b, 2), Be32(b, w), Be32(b, h), Be32(b, 4);
  PutText(b, 20, "GIMP");
  Be32(b, 10);
  Append(b, {'G', 'I', 'M', 'P', ' ', 'B', 'r', 'u', 's', 'h', 0});
  Append(b, pixels);
  return b;
}

// As in Gbr, the first number is the header length: 20 bytes of numbers, then 12 of signature and
// name with its zero, 32 in all. The signature starts at byte 20.
Bytes Pat(uint32_t w, uint32_t h, const Bytes& pixels) {
  Bytes b;
  Be32(b, 32), Be32(b, 1), Be32(b, w), Be32(b, h), Be32(b, 3);
  Append(b, {'G', 'P', 'A', 'T', 'P', 'a', 't', 't', 'e', 'r', 'n', 0});
  Append(b, pixels);
  return b;
}

// The 19 trailing bytes matter because the pixels are located from the end of the file: for 2 x 2
// the file is 140 + 12 + 19 = 171 bytes, and 171 - 19 - 12 leads back to 140. Their value 0xEE
// would show as a wrong colour if the count were off.
Bytes Fmv(uint32_t w, uint32_t h, const Bytes& bottomUpPixels) {
  Bytes b;
  PutText(b, 0, "<MakerVector5.0>");
  Pad(b, 114);
  Le32(b, w), Le32(b, h);
  Pad(b, 140);
  Append(b, bottomUpPixels);
  Append(b, Bytes(19, 0xEE));
  return b;
}

// The height is the number of rows passed, and each row holds all its reds, then its greens, then
// its blues. Row lengths are not checked, so a test can pass 5 bytes where a width of 2 needs 6
// and so miss the expected file size.
Bytes Qrt(int w, const std::vector<Bytes>& rowsOfPlanes) {
  Bytes b;
  Le16(b, w), Le16(b, int(rowsOfPlanes.size()));
  for (size_t y = 0; y < rowsOfPlanes.size(); ++y) {
    Le16(b, int(y));
    Append(b, rowsOfPlanes[y]);
  }
  return b;
}

// These two have exactly the function type that Signed takes, so a test can pass the byte order by
// name.
void Be16Field(Bytes& b, int v) { Be16(b, v); }
void Le16Field(Bytes& b, int v) { Le16(b, v); }

TEST(RasterFormats, DirectColourLayoutsReadTheirSizeFieldsAndPixelOrder) {
  // The low bits of a 565 channel are filled with zeros, not with copies of its high bits: 31
  // becomes 31 x 8 = 248 and 63 becomes 63 x 4 = 252, so even the full white 0xFFFF reads as 248,
  // 252, 248.
  const uint32_t r565 = Opaque(248, 0, 0), g565 = Opaque(0, 252, 0), b565 = Opaque(0, 0, 248),
                 w565 = Opaque(248, 252, 248);
  struct Case {
    std::string Ext;
    Bytes File;
    uint32_t Want[4];  // (0,0), (1,0), (0,1), (1,1)
  };
  const Case cases[] = {
      {"AAI", Aai(2, 2, Bgrx), {Red, Green, Blue, White}},
      {"565", Signed("C565", 4, Le16Field, 2, 2, 8, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}),
       {r565, g565, b565, w565}},
      {"IPI", [] { Bytes b; Be16(b, 2), Be16(b, 2); Append(b, Rgb); return b; }(), {Red, Green, Blue, White}},
      {"IIM", Signed("IS_IMAGE", 12, Be16Field, 2, 2, 16, Rgb), {Red, Green, Blue, White}},
      {"ESM", Signed("TMS", 6, Be16Field, 2, 2, 812, Rgb), {Red, Green, Blue, White}},
      // Rows from the bottom, then a trailer.
      {"FMV", Fmv(2, 2, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}), {Red, Green, Blue, White}},
      {"KRO", Kro(3, Rgb), {Red, Green, Blue, White}},
      {"KRO", Kro(4, {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30, 255, 255, 255, 40}),
       {PackARGB(255, 0, 0, 10), PackARGB(0, 255, 0, 20), PackARGB(0, 0, 255, 30), PackARGB(255, 255, 255, 40)}},
      {"MBM", Mbm(2, 2, Bgr), {Red, Green, Blue, White}},
      {"GBR", Gbr(2, 2, Rgbx), {Red, Green, Blue, White}},
      {"PAT", Pat(2, 2, Rgb), {Red, Green, Blue, White}},
      {"QRT", Qrt(2, {{255, 0, 0, 255, 0, 0}, {0, 255, 0, 255, 255, 255}}), {Red, Green, Blue, White}},
      {"DIS", Qrt(2, {{255, 0, 0, 255, 0, 0}, {0, 255, 0, 255, 255, 255}}), {Red, Green, Blue, White}},
  };
  for (const Case& c : cases) {
    const Decoded d = ReadAs(c.File, c.Ext);
    // Decoded::At uses the bitmap without a null check, so the code and the size must be asserted
    // before any pixel is read.
    ASSERT_EQ(d.Code, ResultOk) << c.Ext;
    ASSERT_EQ(d.Width(), 2) << c.Ext;
    ASSERT_EQ(d.Height(), 2) << c.Ext;
    EXPECT_EQ(d.At(0, 0), c.Want[0]) << c.Ext;
    EXPECT_EQ(d.At(1, 0), c.Want[1]) << c.Ext;
    EXPECT_EQ(d.At(0, 1), c.Want[2]) << c.Ext;
    EXPECT_EQ(d.At(1, 1), c.Want[3]) << c.Ext;
  }
}

TEST(RasterFormats, FixedSizeLayouts) {
  // HRZ: 256 x 240 of 6-bit channels.
  Bytes hrz(184320, 0);
  // Channels are multiplied by 4, so 63 gives 252 and 32 gives 128. The second Put fills the last
  // three bytes, 184317 to 184319, to check the far corner as well.
  Put(hrz, 0, {63, 0, 32});
  Put(hrz, 184317, {1, 2, 3});
  Decoded d = ReadAs(hrz, "HRZ");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 256);
  ASSERT_EQ(d.Height(), 240);
  EXPECT_EQ(d.At(0, 0), Opaque(252, 0, 128));
  EXPECT_EQ(d.At(255, 239), Opaque(4, 8, 12));

  // 411: Y0..Y3, Cb, Cr for four pixels, 16 groups a row.
  Bytes yuv(4608, 0);
  // With both chroma bytes at 128 the colour is the plain luma, so this group shows the order of
  // the four luma samples alone.
  Put(yuv, 0, {255, 0, 128, 255, 128, 128});
  Put(yuv, 96 + 6, {10, 20, 30, 40, 128, 255});  // row 1, pixels 4..7
  d = ReadAs(yuv, "411");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 64);
  ASSERT_EQ(d.Height(), 48);
  EXPECT_EQ(d.At(0, 0), White);
  EXPECT_EQ(d.At(1, 0), Black);
  EXPECT_EQ(d.At(2, 0), Opaque(128, 128, 128));
  // Pixels 5 and 7 come from the same group: they share its chroma (128, 255) and differ only in
  // luma, 20 and 40. Row 1 starts at 16 x 6 = 96.
  EXPECT_EQ(d.At(5, 1), YCbCrToRgb(20, 128, 255));
  EXPECT_EQ(d.At(7, 1), YCbCrToRgb(40, 128, 255));

  // JGP: data byte 1309 (bits 8 and 10 set, column 3, low bits 5) belongs
  // to line 16 + 8 + 5, bytes column 3; its four 2-bit pixels 3, 2, 1, 0
  // fill image columns 24 to 31, each drawn twice.
  Bytes jgp(2054, 0);
  // The data starts after 6 bytes. 0xE4 is 11 10 01 00 in binary, so the leftmost pixel sits in
  // the high bits; each value times 64 is the gray, 3 giving 192.
  jgp[6 + 1309] = 0xE4;
  d = ReadAs(jgp, "JGP");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 256);
  ASSERT_EQ(d.Height(), 64);
  const int grays[] = {192, 192, 128, 128, 64, 64, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(d.At(24 + i, 29), Opaque(grays[i], grays[i], grays[i])) << i;
  EXPECT_EQ(d.At(24, 28), Black);
  EXPECT_EQ(d.At(24, 30), Black);
}

// Unset entries are zeros. Passing more colours than entries would lengthen the palette and push
// the pixels behind it out of place.
Bytes Palette3(const std::vector<uint32_t>& colours, size_t entries) {
  Bytes b(entries * 3, 0);
  for (size_t i = 0; i < colours.size(); ++i) Put(b, 3 * i, {RedOf(colours[i]), GreenOf(colours[i]), BlueOf(colours[i])});
  return b;
}

// Width and height are big-endian at 2 and 6, and the entry count is the single byte at 8, so a
// palette here can have at most 255 colours. The palette starts at 9 and the pixels directly after
// it.
Bytes Pz1(int w, int h, const std::vector<uint32_t>& palette, const Bytes& pixels) {
  Bytes b;
  Put(b, 2, {uint8_t(w >> 8), uint8_t(w)});
  Put(b, 6, {uint8_t(h >> 8), uint8_t(h)});
  Put(b, 8, {uint8_t(palette.size())});
  Append(b, Palette3(palette, palette.size()));
  Append(b, pixels);
  return b;
}

// The palette starts at 32, right behind "IMA", and six filler bytes separate it from the pixels.
// The filler 0xAA is nibble 10 twice, which has no entry in the small palettes used here, so
// starting too early would show transparent pixels.
Bytes Grf(int w, int h, const std::vector<uint32_t>& palette, const Bytes& pixels) {
  Bytes b;
  PutText(b, 0, "GRFX");
  Put(b, 18, {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)});
  Put(b, 26, {uint8_t(palette.size()), uint8_t(palette.size() >> 8)});
  PutText(b, 29, "IMA");
  Append(b, Palette3(palette, palette.size()));
  Append(b, Bytes(6, 0xAA));
  Append(b, pixels);
  return b;
}

// Sets only the signature, the size at 18 and the four palette entries at 54; all other header
// bytes stay zero. Pixels start at 54 + 16 = 70, with the bottom row first.
Bytes TwoBitBitmap(uint32_t w, uint32_t h, const Bytes& bottomUpRows) {
  Bytes b = {'B', 'M'};
  Pad(b, 18);
  Le32(b, w), Le32(b, h);
  Pad(b, 54);
  // blue, green, red, unused: black, red, green, blue
  Append(b, {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});
  Append(b, bottomUpRows);
  return b;
}

// The record entries, 8 bytes each from 78, are left zero, so the picture has to be found from the
// record count at 76. With one record the picture header starts at 86, its size fields at 140 and
// the pixels at 144.
Bytes Pdb(std::string_view name, int w, int h, const Bytes& pixels, int records = 1) {
  Bytes b;
  PutText(b, 0, name);
  Put(b, 76, {uint8_t(records >> 8), uint8_t(records)});
  Pad(b, 78 + 8 * size_t(records));
  Bytes picture(58, 0);
  Put(picture, 54, {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)});
  Append(b, picture);
  Append(b, pixels);
  return b;
}

TEST(RasterFormats, PaletteLayouts) {
  // BOB: 256 entries at 4, the file exactly w x h + 772 bytes.
  Bytes bob;
  Le16(bob, 2), Le16(bob, 1);
  Append(bob, Palette3({Black, Red, Green}, 256));
  Append(bob, {2, 1});
  Decoded d = ReadAs(bob, "BOB");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Green);
  EXPECT_EQ(d.At(1, 0), Red);

  // CEL: 6-bit palette values, 63 gives 252.
  Bytes cel = {0x19, 0x91};
  Le16(cel, 2), Le16(cel, 1);
  // Entry 1 of the palette at 32. The 256 entries end at 32 + 768 = 800, where the pixels begin.
  Put(cel, 32 + 3, {63, 0, 31});
  Pad(cel, 800);
  Append(cel, {1, 0});
  d = ReadAs(cel, "CEL");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Opaque(252, 0, 124));
  EXPECT_EQ(d.At(1, 0), Black);

  // PZ1 and CM: N = 2 and 2 x 2 pixels make exactly 19 bytes; index 2 has no
  // entry and shows transparent black.
  const Bytes pz1 = Pz1(2, 2, {Red, Blue}, {0, 1, 2, 255});
  ASSERT_EQ(pz1.size(), 19u);
  for (const char* ext : {"PZ1", "CM"}) {
    d = ReadAs(pz1, ext);
    ASSERT_EQ(d.Code, ResultOk) << ext;
    EXPECT_EQ(d.At(0, 0), Red) << ext;
    EXPECT_EQ(d.At(1, 0), Blue) << ext;
    EXPECT_EQ(d.At(0, 1), Transparent) << ext;
    EXPECT_EQ(d.At(1, 1), Transparent) << ext;
  }

  // GRF: 5 pixels wide is 3 bytes a row; the third byte's low nibble is not
  // a pixel. Nibbles without an entry are transparent black.
  const Bytes grf = Grf(5, 2, {Black, Red, Green}, {0x12, 0x01, 0x2F, 0x21, 0x00, 0x10});
  for (const char* ext : {"GRF", "GRFX"}) {
    d = ReadAs(grf, ext);
    ASSERT_EQ(d.Code, ResultOk) << ext;
    ASSERT_EQ(d.Width(), 5) << ext;
    const uint32_t want[2][5] = {{Red, Green, Black, Red, Green}, {Green, Red, Black, Black, Red}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(d.At(x, y), want[y][x]) << ext << " " << x << "," << y;
  }
  // A one-colour palette: nibble 0 is red, nibble 3 lies past the palette.
  d = ReadAs(Grf(2, 1, {Red}, {0x03}), "GRF");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Red);
  EXPECT_EQ(d.At(1, 0), Transparent);

  // 2BP: 10 pixels wide reads 2 bytes a row (8 pixels), rows bottom-up;
  // columns 8 and 9 stay transparent black.
  d = ReadAs(TwoBitBitmap(10, 2, {0xFF, 0xFF, 0x1B, 0xE4}), "2BP");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 10);
  const uint32_t top[8] = {Black, Red, Green, Blue, Blue, Green, Red, Black};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(d.At(x, 0), top[x]) << x;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(d.At(x, 1), Blue) << x;
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(d.At(8, y), Transparent);
    EXPECT_EQ(d.At(9, y), Transparent);
  }

  // PDB: 0 white, 1 light gray, 2 dark gray, 3 black, after the record list.
  for (int records : {0, 1, 3}) {
    // The gray is 255 - 85 x value, so 0x1B (0, 1, 2, 3) gives 255, 170, 85, 0. Varying the record
    // count moves the picture by 8 bytes each.
    d = ReadAs(Pdb("picture.pdb", 4, 1, {0x1B}, records), "PDB");
    ASSERT_EQ(d.Code, ResultOk) << records;
    ASSERT_EQ(d.Width(), 4);
    EXPECT_EQ(d.At(0, 0), White);
    EXPECT_EQ(d.At(1, 0), Opaque(170, 170, 170));
    EXPECT_EQ(d.At(2, 0), Opaque(85, 85, 85));
    EXPECT_EQ(d.At(3, 0), Black);
  }
  // The check for .pdb in the name ignores case.
  EXPECT_EQ(ReadAs(Pdb("PICTURE.PDB", 4, 1, {0x1B}), "PDB").Code, ResultOk);
}

// Apart from the two pictures without pixels, each file is meant to break one check while the rest
// of its header stays valid, so that a refusal can be traced to that check. Keep this when adding
// a case.
TEST(RasterFormats, FailedChecksAnswerCantOpen) {
  Bytes grfWithoutIma = Grf(2, 1, {Red}, {0x00});
  PutText(grfWithoutIma, 29, "IMG");
  Bytes kro = Kro(3, Rgb);
  kro[2] = 'X';
  // The two signature bytes are swapped, but the 2 x 1 size and the total of 800 + 2 bytes are
  // right, so only the signature can be the reason for the refusal.
  Bytes badCel = {0x91, 0x19, 2, 0, 1, 0};
  Pad(badCel, 802);
  struct Case {
    const char* What;
    std::string Ext;
    Bytes File;
  };
  const Case cases[] = {
      {"AAI one byte short", "AAI", Aai(2, 2, Bytes(15, 0))},
      {"AAI one byte long", "AAI", Aai(2, 2, Bytes(17, 0))},
      {"IPI size", "IPI", [] { Bytes b; Be16(b, 2), Be16(b, 2); Append(b, Bytes(11, 0)); return b; }()},
      {"BOB size", "BOB", [] { Bytes b; Le16(b, 2), Le16(b, 2); Pad(b, 775); return b; }()},
      {"PZ1 size", "PZ1", Pz1(2, 2, {Red, Blue}, {0, 1, 1})},
      {"QRT size", "DIS", Qrt(2, {{255, 0, 0, 255, 0}})},
      {"HRZ size", "HRZ", Bytes(184321, 0)},
      {"411 size", "411", Bytes(4607, 0)},
      {"JGP size", "JGP", Bytes(2055, 0)},
      {"565 signature", "565", Signed("C556", 4, Le16Field, 1, 1, 8, {0, 0})},
      {"IIM signature", "IIM", Signed("IS_IMAGF", 12, Be16Field, 1, 1, 16, {1, 2, 3})},
      {"ESM signature", "ESM", Signed("TMX", 6, Be16Field, 1, 1, 812, {1, 2, 3})},
      {"FMV signature", "FMV", [] { Bytes b = Fmv(1, 1, {1, 2, 3}); b[15] = ']'; return b; }()},
      {"KRO signature", "KRO", kro},
      {"MBM signature", "MBM", [] { Bytes b = Mbm(1, 1, {1, 2, 3}); b[4] = 0x43; return b; }()},
      {"GBR name", "GBR", [] { Bytes b = Gbr(1, 1, {1, 2, 3, 4}); b[38] = '!'; return b; }()},
      {"PAT signature", "PAT", [] { Bytes b = Pat(1, 1, {1, 2, 3}); b[20] = 'g'; return b; }()},
      {"KPS signature", "KPS", Signed("DFIMAG01", 8, Le16Field, 1, 1, 32, {0})},
      {"GRF without IMA", "GRF", grfWithoutIma},
      {"2BP signature", "2BP", [] { Bytes b = TwoBitBitmap(4, 1, {0}); b[1] = 'A'; return b; }()},
      {"PDB without .pdb in its name", "PDB", Pdb("picture.pd", 4, 1, {0})},
      {"PDB name beyond 32 bytes", "PDB", Pdb("012345678901234567890123456789.pdb", 4, 1, {0})},
      {"CEL signature", "CEL", badCel},
      {"a picture without pixels", "IIM", Signed("IS_IMAGE", 12, Be16Field, 0, 5, 16, {})},
      {"AAI without pixels", "AAI", Aai(0, 0, {})},
  };
  for (const Case& c : cases) {
    // The row's own reader has to answer exactly ResultCantOpen. Through the dispatcher a
    // fall-back may fail with another code, so there only success is ruled out.
    EXPECT_EQ(OwnReaderCode(c.File, c.Ext), ResultCantOpen) << c.What;
    const Decoded d = ReadAs(c.File, c.Ext);
    EXPECT_NE(d.Code, ResultOk) << c.What;
  }
}

TEST(RasterFormats, FilesEndingBeforeTheirPixelsReadZeros) {
  // Only the first of four pixels is stored: the rest read as 0.
  Decoded d = ReadAs(Signed("IS_IMAGE", 12, Be16Field, 2, 2, 16, {255, 0, 0}), "IIM");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Red);
  EXPECT_EQ(d.At(1, 0), Black);
  EXPECT_EQ(d.At(1, 1), Black);
  // A 2BP file that ends inside its palette: the missing entries are black.
  d = ReadAs(TwoBitBitmap(4, 1, {}), "2BP");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Black);
  // The last PDB row missing.
  d = ReadAs(Pdb("a.pdb", 4, 2, {0xFF}), "PDB");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), Black);
  EXPECT_EQ(d.At(0, 1), White);
}

// Separates three outcomes: sizes refused as too large, sizes the file cannot back up, and short
// files that are still accepted. The width of 5000 appears twice: 5000 x 10 x 3 needs 150000 bytes
// and has 3, while 5000 x 2 x 3 = 30000 are all present.
TEST(RasterFormats, HeadersBeyondWhatTheFileOrTheMemoryGuardAllows) {
  struct Case {
    const char* What;
    std::string Ext;
    Bytes File;
    ResultCode Want;
  };
  Bytes brush = Gbr(0x80000000u, 1, {});
  // The AAI case is chosen for its wrap-around: 2^31 x 2^31 x 4 is 2^64, which is 0 in 64 bits,
  // and 0 + 8 is exactly the length of this header-only file. A plain 64-bit product would accept
  // it. The height 0xFFFFFFFE is -2 as a signed number.
  const Case cases[] = {
      {"beyond the memory guard", "IIM", Signed("IS_IMAGE", 12, Be16Field, 65535, 65535, 16, {}), ResultTooLarge},
      {"a side above 65535", "GBR", brush, ResultTooLarge},
      {"a negative bitmap height", "2BP", TwoBitBitmap(4, 0xFFFFFFFEu, {0}), ResultTooLarge},
      // Above 3000 pixels a side the pixels must be in the file.
      {"5000 wide, no pixels", "IIM", Signed("IS_IMAGE", 12, Be16Field, 5000, 10, 16, {1, 2, 3}), ResultCantOpen},
      {"5000 wide, all pixels", "IIM", Signed("IS_IMAGE", 12, Be16Field, 5000, 2, 16, Bytes(30000, 9)), ResultOk},
      // Within 3000 a short file is still shown.
      {"3000 wide, no pixels", "IIM", Signed("IS_IMAGE", 12, Be16Field, 3000, 3000, 16, {}), ResultOk},
      // Sizes whose product overflows 64 bits never match the file size.
      {"AAI sides of 2^31", "AAI", Aai(0x80000000u, 0x80000000u, {}), ResultCantOpen},
      // Pixels counted back from the end of the file would start before it.
      {"FMV larger than its file", "FMV", Fmv(100, 100, {1, 2, 3}), ResultCantOpen},
  };
  for (const Case& c : cases) EXPECT_EQ(OwnReaderCode(c.File, c.Ext), c.Want) << c.What;
}

TEST(RasterFormats, CelFilesOfAnimatorProStillOpenThroughTheStandardDecoder) {
  // A one-frame FLIC: a palette chunk (entries 0 and 1), then the pixels
  // uncompressed.
  Bytes flic;
  // The 2 x 1 size, one frame and 8 bits a pixel. The first field stays 0, as the total length is
  // not filled in.
  Le32(flic, 0), Le16(flic, 0xAF12), Le16(flic, 1), Le16(flic, 2), Le16(flic, 1), Le16(flic, 8);
  Pad(flic, 80);
  // This lands at offset 80 and gives the position of the first frame, 128, directly after the
  // header.
  Le32(flic, 128);
  Pad(flic, 128);
  Bytes palette;
  // The length of a chunk includes its own 6-byte header: 6 + 2 for the packet count + 2 for skip
  // and count + two colours of 3 bytes = 16. Skip 0 and count 2 set entries 0 and 1.
  Le32(palette, 6 + 2 + 2 + 6), Le16(palette, 4), Le16(palette, 1);
  Append(palette, {0, 2, 0, 0, 0, 200, 100, 50});
  Bytes copy;
  Le32(copy, 6 + 2), Le16(copy, 16);
  Append(copy, {1, 0});
  // The frame length covers its 16-byte header and both chunks: 16 + 16 + 8 = 40. Both chunks must
  // therefore be complete before this is written.
  Le32(flic, uint32_t(16 + palette.size() + copy.size())), Le16(flic, 0xF1FA), Le16(flic, 2);
  Pad(flic, flic.size() + 8);
  Append(flic, palette);
  Append(flic, copy);

  // The file starts with zeros, not with the CEL signature, so the own reader declines. Without
  // that refusal the dispatcher would have no reason to fall back.
  EXPECT_EQ(OwnReaderCode(flic, "CEL"), ResultCantOpen);
  const Decoded d = ReadAs(flic, "CEL");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 2);
  EXPECT_EQ(d.At(0, 0), Opaque(200, 100, 50));
  EXPECT_EQ(d.At(1, 0), Black);
}

Bytes Kps(int w, int h, const Bytes& pixels) { return Signed("DFIMAG00", 8, Le16Field, w, h, 32, pixels); }

// A KPS companion palette: entries of red, blue, green and an unused byte.
Bytes KpsPalette(const std::vector<uint32_t>& colours, size_t header = 0) {
  // The unused byte is 0x99, so a reader stepping 3 bytes instead of 4 would pick it up as a
  // colour. Orange (255, 128, 0) is stored as 255, 0, 128, 0x99.
  Bytes b(header, 0x55);
  for (uint32_t c : colours) Append(b, {RedOf(c), BlueOf(c), GreenOf(c), 0x99});
  return b;
}

TEST(RasterFormats, KpsTakesItsPaletteFromTheFileBesideIt) {
  const Bytes picture = Kps(3, 1, {0, 1, 200});
  // Green and blue differ in both colours, so reading the entries in plain red, green, blue order
  // would be noticed: orange would become (255, 0, 128).
  const uint32_t orange = Opaque(255, 128, 0), violet = Opaque(128, 0, 255);
  const uint32_t gray200 = Opaque(200, 200, 200);
  struct Case {
    const char* What;
    std::vector<std::pair<std::string, Bytes>> Companions;
    uint32_t Want[3];
  };
  const Bytes full = [&] {
    std::vector<uint32_t> all(256, Black);
    all[0] = orange, all[1] = violet, all[200] = Green;
    return KpsPalette(all);
  }();
  // The all-zero .kpll would turn every pixel black, so the expected colours prove that .pal wins.
  // In the cut case 7 of 8 bytes remain: the three colour bytes of entry 1 are there, yet it stays
  // gray because an entry counts only with all four bytes.
  const Case cases[] = {
      {"no companion: grays", {}, {Black, Opaque(1, 1, 1), gray200}},
      {".pal", {{"pic.pal", full}}, {orange, violet, Green}},
      {".kpll after 8 bytes", {{"pic.kpll", [&] { Bytes b(8, 0x77); Append(b, full); return b; }()}},
       {orange, violet, Green}},
      {".pal before .kpll", {{"pic.pal", full}, {"pic.kpll", Bytes(1032, 0)}}, {orange, violet, Green}},
      {"upper-case .PAL", {{"pic.PAL", full}}, {orange, violet, Green}},
      {"short .pal: the rest gray", {{"pic.pal", KpsPalette({orange, violet})}}, {orange, violet, gray200}},
      {"entry cut in the middle stays gray", {{"pic.pal", [&] { Bytes b = KpsPalette({orange, violet}); b.pop_back(); return b; }()}},
       {orange, Opaque(1, 1, 1), gray200}},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps one case's companions from being found by the next.
    TempDir dir;
    WriteFileBytes(dir.File("pic.kps"), picture);
    for (const auto& [name, bytes] : c.Companions) WriteFileBytes(dir.File(name), bytes);
    // ReadPath is needed here: ReadAs passes a path in a directory that does not exist, so no
    // companion could be found.
    const Decoded d = ReadPath(dir.File("pic.kps"));
    ASSERT_EQ(d.Code, ResultOk) << c.What;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.At(x, 0), c.Want[x]) << c.What << " " << x;
  }
  // The companion is only read.
  TempDir dir;
  WriteFileBytes(dir.File("pic.kps"), picture);
  WriteFileBytes(dir.File("pic.pal"), full);
  ASSERT_EQ(ReadPath(dir.File("pic.kps")).Code, ResultOk);
  EXPECT_EQ(ReadFileBytes(dir.File("pic.pal")), full);
}

}  // namespace
}  // namespace lumeno::test
