// Bit and byte helpers, text helpers, colour conversions and the Atari palette.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/Common.h"

namespace lumeno {
namespace {

TEST(Common, GetBits) {
  struct {
    uint32_t Value;
    int Shift, Count;
    uint32_t Expected;
  } const cases[] = {
      {0xB4, 4, 4, 0xB},           {0xB4, 0, 4, 0x4},        {0xB4, 0, 0, 0},
      {0xB4, 7, 1, 1},             {0xFFFFFFFF, 0, 15, 0x7FFF},
      {0x12345678, 8, 16, 0x123456},  // above 15: shifted, not masked
      {0x12345678, 40, 8, 0x56},      // shift taken modulo 32
      {0x80000000, 31, 1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetBits(c.Value, c.Shift, c.Count), c.Expected)
        << std::hex << c.Value << " shift " << std::dec << c.Shift << " count " << c.Count;
}

TEST(Common, ByteOrder) {
  EXPECT_EQ(SwapDWord(0x44332211u), 0x11223344u);
  EXPECT_EQ(SwapSingle(SwapDWord(std::bit_cast<uint32_t>(1.5f))), 1.5f);
  EXPECT_EQ(SwapSingle(0x0000803Fu), 1.0f);  // bytes 3F 80 00 00 read big-endian
  EXPECT_EQ(ScaleByte(0x12, 0xFF), 0x12);
  EXPECT_EQ(ScaleByte(0xFF, 0x00), 0xFF);
}

TEST(Common, HexToInt) {
  EXPECT_EQ(HexToInt("1F"), 0x1F);
  EXPECT_EQ(HexToInt("00ff"), 0xFF);
  EXPECT_EQ(HexToInt("FFFFFFFF"), 0xFFFFFFFFll);
  for (const char* bad : {"", "0x1F", "$1F", "1G", " 1F", "1F ", "-1", "11111111111111111"})
    EXPECT_THROW(HexToInt(bad), ConversionError) << '"' << bad << '"';
}

TEST(Common, FindAndPos) {
  int p = -1;
  EXPECT_TRUE(FindPos("cd", "abcdcd", &p));
  EXPECT_EQ(p, 3);
  EXPECT_FALSE(FindPos("x", "abc", &p));
  EXPECT_EQ(p, 0);
  EXPECT_FALSE(FindPos("", "abc"));
  EXPECT_EQ(PosFrom("cd", "abcdcd", 1), 3);
  EXPECT_EQ(PosFrom("cd", "abcdcd", 3), 3);
  EXPECT_EQ(PosFrom("cd", "abcdcd", 4), 5);
  EXPECT_EQ(PosFrom("cd", "abcdcd", 6), 0);
  EXPECT_EQ(PosFrom("cd", "abcdcd", 99), 0);
}

TEST(Common, TailFrom) {
  EXPECT_EQ(TailFrom("123456789", 3), "345678");
  EXPECT_EQ(TailFrom("123456789", 1), "12345678");
  EXPECT_EQ(TailFrom("123456789", 9), "");
  EXPECT_EQ(TailFrom("123456789", 20), "");
  EXPECT_EQ(TailFrom("", 1), "");
}

TEST(Common, TrimChars) {
  struct {
    const char* Text;
    const char* Set;
    const char* Expected;
  } const cases[] = {
      {"\"abc\"", "\"", "abc"},
      {"\"a\"b\"", "\"", "a\"b"},     // set characters inside stay
      {"  \"abc\"  ", "\"", "\"abc\""},  // the walk stops at the first space
      {"#=  x y =#", "#=", "x y"},    // spaces at the ends go, set or not
      {"\t\r\nabc\n", "", "abc"},
      {"####", "#", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimChars(c.Text, c.Set), c.Expected) << c.Text;
}

TEST(Common, TranslateChars) {
  EXPECT_EQ(TranslateChars("ab", "ab", "bc"), "cc");  // pairs apply one after another
  EXPECT_EQ(TranslateChars("a.b,c", ".,", "  "), "a b c");
  EXPECT_EQ(TranslateChars("abc", "abc", "x"), "xbc");  // the shorter list counts
}

TEST(Common, CmykToRgb) {
  struct {
    int C, M, Y, K;
    TRGB Expected;
  } const cases[] = {
      {255, 255, 255, 255, {255, 255, 255}},
      {0, 255, 255, 255, {0, 255, 255}},
      {255, 255, 255, 0, {0, 0, 0}},
      {0, 0, 0, 0, {0, 0, 0}},
      // x = 127, k = 127: 127 * 127 / 255 = 63.25 -> 63; 255 - (254 - 63) = 64
      {128, 128, 128, 128, {64, 64, 64}},
      // k = 1: x = 255 gives 0; x = 1 rounds 1/255 to 0 and gives 253
      {0, 254, 255, 254, {0, 253, 254}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CmykToRgb(c.C, c.M, c.Y, c.K), c.Expected) << c.C << ',' << c.M << ',' << c.Y
                                                         << ',' << c.K;
}

TEST(Common, YCbCrToRgb) {
  EXPECT_EQ(YCbCrToRgb(128, 128, 128), 0xFF808080u);
  EXPECT_EQ(YCbCrToRgb(255, 128, 255), 0xFFFFA4FFu);  // red clamped, green 164
  EXPECT_EQ(YCbCrToRgb(0, 128, 0), 0xFF005B00u);      // red below 0 clamped; green 91
  EXPECT_EQ(YCbCrToRgb(0, 0, 128), 0xFF002C00u);      // 0.34414 * 128 = 44.05
}

TEST(Common, LabToRgb) {
  EXPECT_EQ(LabToRgb(255, 128, 128), (TRGB{255, 255, 255}));
  EXPECT_EQ(LabToRgb(0, 128, 128), (TRGB{0, 0, 0}));
  // Mid gray: L* 50 is sRGB 119.
  EXPECT_EQ(LabToRgb(127.5, 128, 128), (TRGB{119, 119, 119}));
  // Values worked out independently of this code.
  EXPECT_EQ(LabToRgb(100, 150, 90), (TRGB{92, 83, 154}));
  EXPECT_EQ(LabToRgb(200, 60, 200), (TRGB{80, 222, 32}));
  // Outside the gamut channels clamp to a byte, also for absurd inputs.
  EXPECT_EQ(LabToRgb(255, 255, 128), (TRGB{255, 91, 255}));
  EXPECT_EQ(LabToRgb(1e9, 128, 128), (TRGB{255, 255, 255}));
  EXPECT_EQ(LabToRgb(-1e9, 128, 128), (TRGB{0, 0, 0}));
}

TEST(Common, AtariPalette) {
  TRGBAArr pal;
  LoadAtariPalette(pal);
  ASSERT_EQ(pal.size(), 256u);
  auto rgb = [&](int n) {
    return (uint32_t(pal[size_t(n)].R) << 16) | (uint32_t(pal[size_t(n)].G) << 8) |
           pal[size_t(n)].B;
  };
  EXPECT_EQ(rgb(0), 0x2D2D2Du);
  EXPECT_EQ(rgb(15), 0xFFFFFFu);
  EXPECT_EQ(rgb(16), 0x5C2300u);
  EXPECT_EQ(rgb(20), 0x945B18u);
  EXPECT_EQ(rgb(0x9F), 0xC7FFFFu);
  EXPECT_EQ(rgb(255), 0xFFFF97u);
  EXPECT_EQ(rgb(0xA0), 0x004B38u);  // negative base red clamps to 0
  for (const TRGBA& e : pal) EXPECT_EQ(e.A, 255);
}

}  // namespace
}  // namespace lumeno
