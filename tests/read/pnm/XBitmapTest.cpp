// The X bitmap reader: hand-built files, and files netpbm and ImageMagick
// write, against the same picture read as a portable bitmap.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "TextPictureSupport.h"
#include "read/pnm/PortableAnymap.h"
#include "read/pnm/XBitmap.h"

namespace lumeno::test {
namespace {

TEST(Xbm, BitsLeastSignificantFirst) {
  const std::string file =
      "#define test_width 16\n#define test_height 2\n"
      "static char test_bits[] = { 0x01, 0x80,\n  0xff, 0x00 };\n";
  std::vector<uint32_t> row0(16, White), row1(16, White);
  row0[0] = row0[15] = Black;
  for (int x = 0; x < 8; ++x) row1[size_t(x)] = Black;
  ExpectPixels(Decode(ReadXbm, Text(file)), {row0, row1});
  // Width 3: the padding bits of each row's byte are dropped; a name with
  // "width" inside does not confuse the height line; tabs separate too.
  ExpectPixels(Decode(ReadXbm, Text("#define bandwidth_width 3\n#define bandwidth_height 2\n"
                                 "static unsigned char bandwidth_bits[] = {\n\t0xfd,0x2 };")),
               {{Black, White, Black}, {White, Black, White}});
}

// X10 bitmaps hold 16-bit words, least significant bit leftmost, and pad
// each row to a whole word.
TEST(Xbm, X10WordsLeastSignificantFirst) {
  // Width 20: two words a row; the top 12 bits of each row's second word
  // are padding.
  std::vector<uint32_t> row0(20, White), row1(20, White);
  row0[0] = row0[15] = row0[16] = Black;
  for (int x = 8; x < 16; ++x) row1[size_t(x)] = Black;
  row1[19] = Black;
  ExpectPixels(Decode(ReadXbm, Text("#define w_width 20\n#define w_height 2\n"
                                    "static short w_bits[] = {\n   0x8001, 0xfff1,\n   0xff00, 0x0008};\n")),
               {row0, row1});
  // Short words need no leading zeros; missing words at the end are white.
  ExpectPixels(Decode(ReadXbm, Text("#define s_width 3\n#define s_height 2\nstatic unsigned short s_bits[] = {0x5};")),
               {{Black, White, Black}, {White, White, White}});
}

TEST(Xbm, Errors) {
  EXPECT_EQ(Decode(ReadXbm, Text("#define a_width 8\nstatic char a_bits[] = { 0x00 };")).Code, ResultCantOpen);
  EXPECT_EQ(Decode(ReadXbm, Text("#define a_width 3001\n#define a_height 1\nstatic char a_bits[] = {};")).Code,
            ResultTooLarge);
  EXPECT_EQ(Decode(ReadXbm, Text("#define a_width 8\n#define a_height 1\n")).Code, ResultCantOpen);
  EXPECT_THROW(Decode(ReadXbm, Text("#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0xzz };")),
               ConversionError);
  EXPECT_THROW(Decode(ReadXbm, Text("#define a_width eight\n")), ConversionError);
}

// Both editions as pbmtoxbm writes them (and X11 as ImageMagick writes it)
// give the picture they were made from, and the X10 file reads as netpbm's
// own xbmtopbm reads it.
TEST(Xbm, NetpbmAndImageMagickFiles) {
  REQUIRE_PEER_TOOL("pbmtoxbm");
  REQUIRE_PEER_TOOL("xbmtopbm");
  REQUIRE_PEER_TOOL("convert");
  test::TempDir dir;
  const int w = 21, h = 9;
  std::mt19937 rng(11);
  std::string plain = "P1\n21 9\n";
  for (int i = 0; i < w * h; ++i) plain += (rng() & 1) ? "1 " : "0 ";
  test::WriteFileBytes(dir.File("a.pbm"), Text(plain));
  const auto reference = Decode(ReadAnymap, Text(plain));
  ASSERT_EQ(reference.Code, ResultOk);
  const std::string cmd = "cd " + test::Quote(dir.Path().string()) +
                          " && pbmtoxbm a.pbm > n.xbm && pbmtoxbm -x10 a.pbm > x10.xbm && convert a.pbm m.xbm"
                          " && xbmtopbm x10.xbm | pnmtoplainpnm > x10.pbm";
  ASSERT_EQ(test::RunCommand("(" + cmd + ")").Status, 0);
  ASSERT_NE(test::ReadFileBytes(dir.File("x10.xbm")), test::ReadFileBytes(dir.File("n.xbm")));
  const auto netpbm = Decode(ReadAnymap, test::ReadFileBytes(dir.File("x10.pbm")));
  ASSERT_EQ(netpbm.Code, ResultOk);
  ExpectSame(netpbm.Bmp, reference.Bmp, "xbmtopbm");
  for (const char* name : {"n.xbm", "x10.xbm", "m.xbm"}) {
    const auto d = Decode(ReadXbm, test::ReadFileBytes(dir.File(name)));
    ASSERT_EQ(d.Code, ResultOk) << name;
    ExpectSame(d.Bmp, reference.Bmp, name);
  }
}

}  // namespace
}  // namespace lumeno::test
