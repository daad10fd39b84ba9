#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "write/MonoWriters.h"
#include "write/SaveImage.h"

namespace lumeno::test {
namespace {

ByteArr Encode(const std::string& key, const TDisplayBitmap& picture) {
  return EncodeByExtension(key, picture);
}

ByteArr Repeat(size_t n, uint8_t v) { return ByteArr(n, v); }

ByteArr Cat(std::initializer_list<ByteArr> parts) {
  ByteArr out;
  for (const ByteArr& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

ByteArr Text(const std::string& s) { return ByteArr(s.begin(), s.end()); }

// The file size of every member for pictures of any size and shape.
TEST(MonoWriters, FileSizes) {
  const struct { const char* Key; int Size; } fixed[] = {
      {"DA4", 64000}, {"DRG", 6400},  {"DOO", 32000}, {"CUT", 1188},
      {"GP", 7690},   {"PI3", 32034}, {"SKP", 7680},  {"KFX", 420},   {"GFB", 32024},
      {"MAX", 6154},  {"P41", 6155},  {"PSC", 32016}, {"GHG", 8003},  {"MBG", 16384},
      {"PSA", 574},   {"PSB", 272},   {"BB4", 10240}, {"HGB", 16384}, {"NLM", 7698},
      {"OTB", 7692},  {"NGG", 16 + 311040}, {"NOL", 20 + 311040}, {"BRU", 64}};
  const struct { int W, H; } sizes[] = {{1, 1}, {7, 3}, {4000, 10}};
  for (const auto& s : sizes) {
    const TDisplayBitmap picture = Noise(s.W, s.H);
    for (const auto& f : fixed)
      EXPECT_EQ(Encode(f.Key, picture).size(), size_t(f.Size)) << f.Key << " " << s.W << "x" << s.H;
    const size_t rowBytes = size_t((s.W + 7) / 8);
    const std::string pbmHeader = "P4\r" + std::to_string(s.W) + " " + std::to_string(s.H) + "\r";
    EXPECT_EQ(Encode("PBM", picture).size(), pbmHeader.size() + rowBytes * size_t(s.H));
    EXPECT_EQ(Encode("VBM", picture).size(), 8 + rowBytes * size_t(s.H));
    // Pagefox: 32001 bytes, and three more for each byte of 155 (a run of one).
    const ByteArr pg = Encode("PG", picture);
    const size_t runs = size_t(std::count(pg.begin(), pg.end(), uint8_t(155))) / 2;
    EXPECT_EQ(pg.size(), 32001 + 3 * runs) << s.W << "x" << s.H;
  }
  EXPECT_EQ(MonoKeys().size(), 26u);
}

// A white picture in every member: header, the byte white packs to, trailer.
TEST(MonoWriters, WhitePictureBytes) {
  const TDisplayBitmap white = Solid(33, 17, White);
  const struct {
    const char* Key;
    ByteArr Header;
    size_t BodySize;
    uint8_t WhiteByte;
    ByteArr Trailer;
  } cases[] = {
      {"DA4", {}, 64000, 0, {}},
      {"PG", Text("G"), 32000, 0, {}},
      {"DRG", {}, 6400, 255, {}},
      {"DOO", {}, 32000, 0, {}},
      {"CUT", {}, 1188, 255, {}},
      {"GP", Cat({{8}, Repeat(9, 0)}), 7680, 0, {}},
      {"PI3", Cat({{0, 2, 7, 0x77}, Repeat(30, 0)}), 32000, 0, {}},
      {"SKP", {}, 7680, 0x55, {}},
      {"KFX", {}, 420, 255, {}},
      {"GFB", Cat({Text("GF25"), Repeat(20, 0)}), 32000, 0, {}},
      {"MAX", {0, 24, 0, 14, 0}, 6144, 255, Repeat(5, 0)},
      {"P41", {0, 24, 1, 14, 0}, 6144, 255, {0, 255, 0, 0, 173, 251}},
      {"PSC", Cat({Text("tm89PS"), {0, 203, 2, 1, 2, 127, 1, 143, 99}}), 32000, 0, {255}},
      {"VBM", {66, 77, 203, 1, 0, 33, 0, 17}, 5 * 17, 0, {}},
      {"GHG", {62, 1, 200}, 8000, 0, {}},
      {"MBG", {}, 16384, 255, {}},
      {"PSA", {160, 0}, 572, 0, {}},
      {"PSB", {88, 0}, 270, 0, {}},
      {"BB4", {}, 10240, 255, {}},
      {"HGB", {}, 16384, 255, {}},
      {"NLM", Cat({Text("NLM "), {0, 0, 0, 248, 248, 0}}), 7688, 0, {}},
      {"OTB", {0, 248, 248, 1}, 7688, 0, {}},
      {"NGG", Cat({Text("NGG"), {0, 1, 0, 0x88, 2, 0xE0, 1, 1, 0, 1, 0, 0, 0}}), 311040, '0', {}},
      {"NOL", Cat({Text("NOL"), {0, 0, 0, 0, 0, 0, 0, 0x88, 2, 0xE0, 1, 0, 0, 0, 0, 0, 0}}), 311040, '1', {}},
      {"BRU", {}, 64, 1, {}},
  };
  for (const auto& c : cases) {
    const ByteArr expect = Cat({c.Header, Repeat(c.BodySize, c.WhiteByte), c.Trailer});
    EXPECT_EQ(Encode(c.Key, white), expect) << c.Key;
  }
}

TEST(MonoWriters, BlackPictureBytes) {
  const TDisplayBitmap black = Solid(9, 9, Black);
  EXPECT_EQ(Encode("SKP", black), Repeat(7680, 0));
  EXPECT_EQ(Encode("DOO", black), Repeat(32000, 255));
  EXPECT_EQ(Encode("MBG", black), Repeat(16384, 0));
  EXPECT_EQ(Encode("BRU", black), Repeat(64, 0));
  // Every picture byte would be 255: no byte equals Pagefox's run marker.
  EXPECT_EQ(Encode("PG", black), Cat({Text("G"), Repeat(32000, 255)}));
}

TEST(MonoWriters, PbmOfTenByTwo) {
  TDisplayBitmap p = Solid(10, 2, White);
  p.SetPixel(0, 0, Black);
  p.SetPixel(9, 0, Black);
  p.SetPixel(8, 1, Black);
  EXPECT_EQ(Encode("PBM", p), Cat({Text("P4\r10 2\r"), {0x80, 0x40, 0x00, 0x80}}));
}

TEST(MonoWriters, VbmOfThreeHundredByOne) {
  const ByteArr got = Encode("VBM", Solid(300, 1, Black));
  // The size is stored big-endian, as the format's readers take it.
  EXPECT_EQ(ByteArr(got.begin(), got.begin() + 8), ByteArr({66, 77, 203, 1, 1, 44, 0, 1}));
  ASSERT_EQ(got.size(), 8u + 38u);
  EXPECT_EQ(got.back(), 0xF0);  // 300 = 37 x 8 + 4: the last four bits lie past the edge
}

TEST(MonoWriters, VbmRefusesWhatItsHeaderCannotHold) {
  EXPECT_THROW(Encode("VBM", Solid(65536, 1, White)), SaveError);
}

// A picture of the target size is not resampled, so single pixels land in
// the byte and bit of each order.
TEST(MonoWriters, ByteOrders) {
  {  // cells: pixel (8, 1) is cell column 1, line 1
    TDisplayBitmap p = Solid(640, 400, White);
    p.SetPixel(8, 1, Black);
    p.SetPixel(639, 399, Black);  // the last cell's last line, rightmost bit
    const ByteArr got = Encode("PG", p);
    EXPECT_EQ(got[1 + 9], 0x80);
    EXPECT_EQ(got[32000], 0x01);
    EXPECT_EQ(std::count(got.begin() + 1, got.end(), 0), 32000 - 2);
  }
  {  // cells in BB4, set bit white
    TDisplayBitmap p = Solid(320, 256, White);
    p.SetPixel(17, 10, Black);  // cell row 1, column 2, line 2
    const ByteArr got = Encode("BB4", p);
    EXPECT_EQ(got[(40 + 2) * 8 + 2], 0xBF);
    EXPECT_EQ(std::count(got.begin(), got.end(), 255), 10240 - 1);
  }
  {  // interleaved: row 9 is line 1 of character row 1
    TDisplayBitmap p = Solid(512, 256, White);
    p.SetPixel(0, 9, Black);
    p.SetPixel(511, 255, Black);  // line 7 of the last character row, last byte
    const ByteArr got = Encode("HGB", p);
    EXPECT_EQ(got[(32 + 1) * 64], 0x7F);
    EXPECT_EQ(got[16383], 0xFE);
    EXPECT_EQ(std::count(got.begin(), got.end(), 255), 16384 - 2);
  }
  {  // rows with a header
    TDisplayBitmap p = Solid(256, 192, White);
    p.SetPixel(255, 1, Black);
    const ByteArr got = Encode("MAX", p);
    EXPECT_EQ(got[5 + 32 + 31], 0xFE);
  }
  {  // four pixels a byte at the even bits
    TDisplayBitmap p = Solid(160, 192, Black);
    p.SetPixel(1, 0, White);
    p.SetPixel(3, 0, White);
    p.SetPixel(4, 2, White);
    const ByteArr got = Encode("SKP", p);
    EXPECT_EQ(got[0], 0x11);
    EXPECT_EQ(got[2 * 40 + 1], 0x40);
  }
  {  // one byte a pixel
    TDisplayBitmap p = Solid(8, 8, Black);
    p.SetPixel(3, 2, White);
    const ByteArr got = Encode("BRU", p);
    EXPECT_EQ(got[2 * 8 + 3], 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0), 63);
  }
}

TEST(MonoWriters, PagefoxStoresItsRunMarkerAsARunOfOne) {
  // Cell line 1 0 0 1 1 0 1 1 (155, set bit black) is the run marker: it is
  // stored as a run of one (155, the word 1, 155); the neighbouring patterns
  // 156 and 154 stand for themselves.
  TDisplayBitmap p = Solid(640, 400, White);
  auto line = [&](int cx, int y, uint8_t bits) {
    for (int j = 0; j < 8; ++j)
      if (bits & (0x80 >> j)) p.SetPixel(8 * cx + j, y, Black);
  };
  line(0, 0, 155);
  line(0, 1, 156);
  line(0, 2, 154);
  line(79, 399, 155);
  const ByteArr got = Encode("PG", p);
  ASSERT_EQ(got.size(), 32001u + 2 * 3);
  EXPECT_EQ(ByteArr(got.begin() + 1, got.begin() + 7), (ByteArr{155, 1, 0, 155, 156, 154}));
  EXPECT_EQ(ByteArr(got.end() - 4, got.end()), (ByteArr{155, 1, 0, 155}));
  std::unique_ptr<TQBitmap> back = DecodeAs(got, "PG");
  ASSERT_TRUE(back);
  for (int y : {0, 399})
    for (int x = 0; x < 640; ++x) ASSERT_EQ(back->GetPixel(x, y) | 0xFF000000u, p.Pixel(x, y) | 0xFF000000u) << x << "," << y;
}

TEST(MonoWriters, NggAndNolAreComplementary) {
  const TDisplayBitmap picture = Noise(300, 200, 7);
  const ByteArr ngg = Encode("NGG", picture), nol = Encode("NOL", picture);
  ASSERT_EQ(ngg.size() - 16, nol.size() - 20);
  int ones = 0;
  for (size_t i = 0; i < 648u * 480u; ++i) {
    ASSERT_TRUE(ngg[16 + i] == '0' || ngg[16 + i] == '1');
    ASSERT_EQ(ngg[16 + i] ^ nol[20 + i], '0' ^ '1') << i;
    ones += ngg[16 + i] == '1';
  }
  EXPECT_GT(ones, 648 * 480 / 4);  // noise dithers to a real mix
  EXPECT_LT(ones, 648 * 480 * 3 / 4);
}

TEST(MonoWriters, ThePictureIsNotChanged) {
  const TDisplayBitmap picture = Noise(50, 40, 3);
  const TDisplayBitmap copy = picture;
  for (std::string_view key : MonoKeys()) Encode(std::string(key), picture);
  EXPECT_EQ(picture.Bits, copy.Bits);
}

}  // namespace
}  // namespace lumeno::test
