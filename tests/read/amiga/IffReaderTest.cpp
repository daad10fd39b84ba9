// The IFF reader: ILBM, "PBM " and ACBM pictures, checked against files
// netpbm's ppmtoilbm writes and against hand-built FORMs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "read/ReadImage.h"
#include "read/amiga/IffReader.h"
#include "read/atarist/NetpbmPictures.h"

namespace lumeno {
namespace {

using Bytes = std::vector<uint8_t>;

void AppendBE(Bytes& b, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes Chunk(const std::string& id, const Bytes& data, int64_t declaredLength = -1) {
  Bytes b(id.begin(), id.end());
  AppendBE(b, uint32_t(declaredLength < 0 ? int64_t(data.size()) : declaredLength), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

Bytes Form(const std::string& type, const std::vector<Bytes>& chunks) {
  Bytes body(type.begin(), type.end());
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b = {'F', 'O', 'R', 'M'};
  AppendBE(b, uint32_t(body.size()), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes Bmhd(int w, int h, int planes, int masking = 0, int compression = 0) {
  Bytes b;
  AppendBE(b, uint32_t(w), 2);
  AppendBE(b, uint32_t(h), 2);
  AppendBE(b, 0, 4);  // origin
  b.push_back(uint8_t(planes));
  b.push_back(uint8_t(masking));
  b.push_back(uint8_t(compression));
  b.push_back(0);
  AppendBE(b, 0, 2);  // transparent colour
  b.push_back(10);
  b.push_back(11);
  AppendBE(b, uint32_t(w), 2);
  AppendBE(b, uint32_t(h), 2);
  return Chunk("BMHD", b);
}

Bytes Cmap(const std::vector<uint32_t>& rgb) {
  Bytes b;
  for (uint32_t c : rgb) AppendBE(b, c, 3);
  return Chunk("CMAP", b);
}

std::unique_ptr<TQBitmap> Decode(const Bytes& bytes, ResultCode* code, const std::string& ext = "iff") {
  TQFile f = TQFile::FromBytes(bytes);
  std::unique_ptr<TQBitmap> bmp;
  *code = ReadImageStream("picture." + ext, "", f, bmp);
  return bmp;
}

ResultCode CodeOf(const Bytes& bytes) {
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp;
  return ReadIff("", f, bmp);
}

// ---- netpbm -------------------------------------------------------------

// A picture of exactly `colours` 8-bit colours (0 for any number).
test::TRgbPicture IffPicture(int w, int h, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::array<uint8_t, 3>> palette;
  for (int i = 0; i < std::max(colours, 1); ++i)
    palette.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
  test::TRgbPicture p = test::MakePicture(w, h, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = p.At(x, y);
      if (colours == 0) {
        px[0] = uint8_t(rng());
        px[1] = uint8_t(x * 255 / std::max(w - 1, 1));
        px[2] = uint8_t(y * 7);
      } else {
        // Every colour appears in the first row, then bands and noise.
        const int i = y == 0 ? x % colours : (rng() % 3 == 0 ? int(rng() % unsigned(colours)) : (x / 3 + y) % colours);
        std::copy(palette[size_t(i)].begin(), palette[size_t(i)].end(), px);
      }
    }
  return p;
}

TEST(IffNetpbm, PicturesPpmtoilbmWroteDecodeExactly) {
  REQUIRE_PEER_TOOL("ppmtoilbm");
  const std::string ppmtoilbm = test::FindTool("ppmtoilbm");
  struct Case {
    const char* Args;
    int Width, Height, Colours;
    int Planes, Masking, Compression;  // what the file must say, so the case tests what it claims
  };
  const Case cases[] = {
      {"", 320, 200, 32, 5, 0, 1},
      {"-cmethod none", 37, 23, 5, 3, 0, 0},
      {"-maxplanes 8", 67, 31, 200, 8, 0, 1},
      {"-24force", 37, 23, 0, 24, 0, 1},
      {"-24force -cmethod none", 24, 9, 0, 24, 0, 0},
      {"-mmethod maskplane -maskfile MASK", 37, 23, 12, 4, 1, 1},
      {"-24force -mmethod maskplane -maskfile MASK -cmethod none", 37, 23, 0, 24, 1, 0},
  };
  test::TempDir dir;
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    const test::TRgbPicture pic = IffPicture(c.Width, c.Height, c.Colours, seed++);
    test::WriteFileBytes(dir.File("a.ppm"), test::PpmBytes(pic));
    std::vector<bool> mask(size_t(c.Width * c.Height));
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = i % 3 != 0;
    test::WriteFileBytes(dir.File("m.pbm"), test::PbmBytes(c.Width, c.Height, mask));
    std::string args = c.Args;
    if (const size_t at = args.find("MASK"); at != std::string::npos) args.replace(at, 4, test::Quote(dir.File("m.pbm")));
    const auto ilbm = test::RunTool(ppmtoilbm, args, dir.File("a.ppm"));
    ASSERT_TRUE(ilbm);
    // BMHD's data starts at 20: planes at +8, masking +9, compression +10.
    ASSERT_GT(ilbm->size(), 40u);
    ASSERT_EQ((*ilbm)[28], c.Planes);
    ASSERT_EQ((*ilbm)[29], c.Masking);
    ASSERT_EQ((*ilbm)[30], c.Compression);

    ResultCode code;
    auto bmp = Decode(*ilbm, &code, "lbm");
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(bmp->Width, c.Width);
    ASSERT_EQ(bmp->Height, c.Height);
    int bad = 0;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) {
        const uint8_t* s = pic.At(x, y);
        const uint32_t want = PackARGB(s[0], s[1], s[2], 255);
        if (bmp->GetPixel(x, y) != want && bad++ < 3)
          ADD_FAILURE() << "(" << x << "," << y << ") " << std::hex << bmp->GetPixel(x, y) << " want " << want;
      }
    EXPECT_EQ(bad, 0);
  }
}

Bytes Camg(uint32_t modes) {
  Bytes b;
  AppendBE(b, modes, 4);
  return Chunk("CAMG", b);
}
constexpr uint32_t Ham = 0x800, HalfBrite = 0x80;

// Interleaved plane rows of the given pixel values (no compression).
Bytes PlanarBody(const std::vector<std::vector<int>>& rows, int planes) {
  Bytes body;
  for (const std::vector<int>& row : rows)
    for (int p = 0; p < planes; ++p) {
      Bytes bits(size_t(2 * ((row.size() + 15) / 16)), 0);
      for (size_t x = 0; x < row.size(); ++x)
        if ((row[x] >> p) & 1) bits[x >> 3] = uint8_t(bits[x >> 3] | 0x80 >> (x & 7));
      body.insert(body.end(), bits.begin(), bits.end());
    }
  return body;
}

// Our decoding of an ILBM file against ilbmtoppm's, pixel by pixel.
void ExpectAsIlbmtoppm(const Bytes& ilbm, const std::string& what) {
  SCOPED_TRACE(what);
  test::TempDir dir;
  test::WriteFileBytes(dir.File("a.iff"), ilbm);
  const auto want = test::ToolToPpm(test::FindTool("ilbmtoppm"), dir.File("a.iff"));
  ASSERT_TRUE(want);
  ResultCode code;
  auto bmp = Decode(ilbm, &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, want->Width);
  ASSERT_EQ(bmp->Height, want->Height);
  int bad = 0;
  for (int y = 0; y < want->Height; ++y)
    for (int x = 0; x < want->Width; ++x) {
      const uint8_t* s = want->At(x, y);
      // ilbmtoppm writes 12-bit pictures with maxval 15.
      auto level = [&](int v) { return (v * 255 + want->Maxval / 2) / want->Maxval; };
      const uint32_t expected = PackARGB(level(s[0]), level(s[1]), level(s[2]), 255);
      if (bmp->GetPixel(x, y) != expected && bad++ < 3)
        ADD_FAILURE() << "(" << x << "," << y << ") " << std::hex << bmp->GetPixel(x, y) << " want " << expected;
    }
  EXPECT_EQ(bad, 0);
}

// Hold-and-modify pictures as ppmtoilbm writes them (HAM6, HAM8 and other
// plane counts, packed or not, with a mask plane) show as ilbmtoppm shows
// them.
TEST(IffNetpbm, HoldAndModifyAsIlbmtoppmShowsIt) {
  REQUIRE_PEER_TOOL("ppmtoilbm");
  REQUIRE_PEER_TOOL("ilbmtoppm");
  const std::string ppmtoilbm = test::FindTool("ppmtoilbm");
  struct Case {
    const char* Args;
    int Planes;
  };
  const Case cases[] = {
      {"-ham6", 6}, {"-ham6 -cmethod none", 6}, {"-ham8", 8}, {"-ham8 -cmethod none", 8},
      {"-hamplanes 5 -hamforce", 5}, {"-ham6 -mmethod maskplane -maskfile MASK", 6},
  };
  test::TempDir dir;
  unsigned seed = 20;
  for (const Case& c : cases) {
    const int w = 53, h = 17;
    test::WriteFileBytes(dir.File("a.ppm"), test::PpmBytes(IffPicture(w, h, 0, seed++)));
    test::WriteFileBytes(dir.File("m.pbm"), test::PbmBytes(w, h, std::vector<bool>(size_t(w * h), true)));
    std::string args = c.Args;
    if (const size_t at = args.find("MASK"); at != std::string::npos) args.replace(at, 4, test::Quote(dir.File("m.pbm")));
    const auto ilbm = test::RunTool(ppmtoilbm, args, dir.File("a.ppm"));
    ASSERT_TRUE(ilbm) << c.Args;
    ASSERT_EQ((*ilbm)[28], c.Planes) << c.Args;
    const std::string text(ilbm->begin(), ilbm->end());
    const size_t camg = text.find("CAMG");
    ASSERT_NE(camg, std::string::npos) << c.Args;
    ASSERT_TRUE((*ilbm)[camg + 10] & 0x08) << c.Args;  // the HAM bit of the view modes
    ExpectAsIlbmtoppm(*ilbm, c.Args);
  }
}

// ppmtoilbm writes no extra half-brite files: these are built here, with
// every value 0 to 63 and random colours, and compared with ilbmtoppm. So is
// a HAM6 picture whose rows start with a modify; ilbmtoppm starts each row
// from black where the Amiga starts from the background colour (palette
// entry 0), so that entry is black here.
TEST(IffNetpbm, HandBuiltDisplayModesAsIlbmtoppmShowsThem) {
  REQUIRE_PEER_TOOL("ilbmtoppm");
  std::mt19937 rng(9);
  std::vector<uint32_t> cmap;
  for (int i = 0; i < 32; ++i) cmap.push_back(rng() & 0xFFFFFF);
  std::vector<std::vector<int>> rows(3, std::vector<int>(37));
  for (auto& row : rows)
    for (int& v : row) v = int(rng() % 64);
  for (int v = 0; v < 37; ++v) rows[0][size_t(v)] = v + 27;
  ExpectAsIlbmtoppm(Form("ILBM", {Bmhd(37, 3, 6), Camg(HalfBrite), Cmap(cmap), Chunk("BODY", PlanarBody(rows, 6))}),
                    "extra half-brite");
  for (auto& row : rows) row[0] = 0x20 | (row[0] & 15);  // every row starts with a modify of red
  std::vector<uint32_t> cmap16(cmap.begin(), cmap.begin() + 16);
  cmap16[0] = 0;
  ExpectAsIlbmtoppm(Form("ILBM", {Bmhd(37, 3, 6), Camg(Ham), Cmap(cmap16), Chunk("BODY", PlanarBody(rows, 6))}),
                    "HAM6");
}

// ---- hand-built files ---------------------------------------------------

TEST(IffReader, DeepPicturesHoldRedGreenBlueInPlaneOrder) {
  // 24 planes of a 16-pixel row: planes 0..7 set for pixel 0 (red), planes
  // 8..15 for pixel 1 (green), planes 16..23 for pixel 2 (blue).
  Bytes body;
  for (int p = 0; p < 24; ++p) AppendBE(body, 0x8000u >> (p / 8), 2);
  ResultCode code;
  auto bmp = Decode(Form("ILBM", {Bmhd(16, 1, 24), Chunk("BODY", body)}), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(bmp->GetPixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(bmp->GetPixel(2, 0), 0xFF0000FFu);
  EXPECT_EQ(bmp->GetPixel(3, 0), 0xFF000000u);
}

TEST(IffReader, PlaneRowsArePaddedToWords) {
  // 24 pixels wide: 4 bytes a plane row, the fourth unused.
  const Bytes body = {0xFF, 0x00, 0x81, 0xFF,   // row 0: the pad byte is ignored
                      0x00, 0x00, 0xFF, 0x00};  // row 1: pixels 16..23
  ResultCode code;
  auto bmp = Decode(Form("ILBM", {Bmhd(24, 2, 1), Cmap({0x000000, 0xFFFFFF}), Chunk("BODY", body)}), &code);
  ASSERT_EQ(code, ResultOk);
  const char* want[2] = {"111111110000000010000001", "000000000000000011111111"};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 24; ++x)
      EXPECT_EQ(bmp->GetPixel(x, y), want[y][x] == '1' ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

TEST(IffReader, ChunkyPbmUsesBytesAsIndices) {
  std::vector<uint32_t> cmap;
  for (int i = 0; i < 256; ++i) cmap.push_back(uint32_t(i) << 16 | uint32_t(255 - i));
  // 3 pixels a row, padded to 4 bytes.
  const Bytes body = {0x00, 0x80, 0xFF, 0xEE, 0x12, 0x34, 0x56, 0xEE};
  ResultCode code;
  auto bmp = Decode(Form("PBM ", {Bmhd(3, 2, 8), Cmap(cmap), Chunk("BODY", body)}), &code);
  ASSERT_EQ(code, ResultOk);
  const int want[2][3] = {{0x00, 0x80, 0xFF}, {0x12, 0x34, 0x56}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp->GetPixel(x, y), PackARGB(want[y][x], 0, 255 - want[y][x], 255));
  // With 4 planes only the low 4 bits of a byte count.
  bmp = Decode(Form("PBM ", {Bmhd(3, 2, 4), Cmap(cmap), Chunk("BODY", body)}), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(2, 0), PackARGB(0x0F, 0, 0xF0, 255));
  EXPECT_EQ(bmp->GetPixel(1, 1), PackARGB(0x04, 0, 0xFB, 255));
}

TEST(IffReader, AcbmStoresWholePlanesOneAfterAnother) {
  // 16 x 2, 2 planes: plane 0 rows 0 and 1, then plane 1 rows 0 and 1.
  const Bytes abit = {0xF0, 0x00, 0x00, 0x0F, 0xCC, 0x00, 0x00, 0x03};
  const std::vector<uint32_t> cmap = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  ResultCode code;
  auto bmp = Decode(Form("ACBM", {Bmhd(16, 2, 2), Cmap(cmap), Chunk("ABIT", abit)}), &code, "acbm");
  ASSERT_EQ(code, ResultOk);
  const int want[2][16] = {{3, 3, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                           {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 3}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(bmp->GetPixel(x, y), 0xFF000000u | cmap[size_t(want[y][x])]) << x << "," << y;
}

TEST(IffReader, ChunksAreFramedByTheirLengthAndPadByte) {
  const Bytes body = {0xC0, 0x00};  // pixels 0 and 1 set
  const std::vector<uint32_t> cmap = {0x102030, 0x405060};
  // An odd annotation before the header, a BMHD longer than 20 bytes, a
  // CMAP whose length is not a multiple of 3 (the last entry incomplete) and
  // an unknown odd chunk before the body.
  Bytes longBmhd = Bmhd(16, 1, 1);
  longBmhd[7] = 22;
  longBmhd.insert(longBmhd.end(), {0xAA, 0xBB});
  Bytes cmap7 = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
  const Bytes file = Form("ILBM", {Chunk("ANNO", {'a', 'b', 'c'}), longBmhd, Chunk("CMAP", cmap7),
                                   Chunk("DPPS", {1, 2, 3, 4, 5}), Chunk("BODY", body)});
  ResultCode code;
  auto bmp = Decode(file, &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFF405060u);
  EXPECT_EQ(bmp->GetPixel(2, 0), 0xFF102030u);
}

TEST(IffReader, PackBitsBodyAndItsTruncation) {
  // 16 x 3, 1 plane: row 0 a run, row 1 a literal, row 2 a run.
  const Bytes packed = {0xFF, 0xAA, 0x01, 0x0F, 0xF0, 0xFF, 0x81};
  const Bytes bmhd = Bmhd(16, 3, 1, 0, 1);
  const Bytes cmap = Cmap({0x000000, 0xFFFFFF});
  ResultCode code;
  auto bmp = Decode(Form("ILBM", {bmhd, cmap, Chunk("BODY", packed)}), &code);
  ASSERT_EQ(code, ResultOk);
  const char* rows[3] = {"1010101010101010", "0000111111110000", "1000000110000001"};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(bmp->GetPixel(x, y), rows[y][x] == '1' ? 0xFFFFFFFFu : 0xFF000000u);
  // The file ends inside a literal: the rows before it stay, the rest is 0.
  Bytes cut = Form("ILBM", {bmhd, cmap, Chunk("BODY", {0xFF, 0xAA, 0x05, 0x0F})});
  bmp = Decode(cut, &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(bmp->GetPixel(4, 1), 0xFF000000u);
  // A body claiming more than the file holds, uncompressed.
  Bytes longer = Form("ILBM", {Bmhd(16, 3, 1), cmap, Chunk("BODY", {0xFF, 0xFF}, 0x7FFFFFFF)});
  bmp = Decode(longer, &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(15, 0), 0xFFFFFFFFu);
  EXPECT_EQ(bmp->GetPixel(15, 2), 0xFF000000u);
}

TEST(IffReader, MaskPlaneAfterEachRowIsSkipped) {
  // 16 x 2, 1 plane plus a mask plane per row.
  const Bytes body = {0x80, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0xFF, 0xFF};
  ResultCode code;
  auto bmp = Decode(Form("ILBM", {Bmhd(16, 2, 1, 1), Cmap({0x000000, 0xFFFFFF}), Chunk("BODY", body)}), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(bmp->GetPixel(1, 0), 0xFF000000u);
  EXPECT_EQ(bmp->GetPixel(15, 1), 0xFFFFFFFFu);
  EXPECT_EQ(bmp->GetPixel(0, 1), 0xFF000000u);
}

TEST(IffReader, MissingColourMapGivesAGrayRamp) {
  // 2 planes: values 0..3 as 0, 85, 170, 255.
  const Bytes body = {0x50, 0x00, 0x30, 0x00};  // pixels 1: 1, 2: 2, 3: 3
  ResultCode code;
  auto bmp = Decode(Form("ILBM", {Bmhd(16, 1, 2), Chunk("BODY", body)}), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(bmp->GetPixel(1, 0), 0xFF555555u);
  EXPECT_EQ(bmp->GetPixel(2, 0), 0xFFAAAAAAu);
  EXPECT_EQ(bmp->GetPixel(3, 0), 0xFFFFFFFFu);
}

TEST(IffReader, ResultCodes) {
  const Bytes body = {0xFF, 0xFF};
  struct Case {
    const char* Name;
    Bytes File;
    ResultCode Code;
  };
  Bytes notForm = Form("ILBM", {Bmhd(16, 1, 1), Chunk("BODY", body)});
  notForm[0] = 'L';
  const Case cases[] = {
      {"not a FORM", notForm, ResultCantOpen},
      {"animation", Form("ANIM", {Chunk("FORM", Form("ILBM", {Bmhd(16, 1, 1)}))}), ResultSubformat},
      {"sound", Form("8SVX", {}), ResultSubformat},
      {"no header", Form("ILBM", {Chunk("BODY", body)}), ResultCantOpen},
      {"too wide", Form("ILBM", {Bmhd(3001, 1, 1), Chunk("BODY", body)}), ResultTooLarge},
      {"too tall", Form("PBM ", {Bmhd(1, 3001, 8)}), ResultTooLarge},
      {"largest", Form("ILBM", {Bmhd(3000, 3000, 1)}), ResultOk},
      {"empty picture", Form("ILBM", {Bmhd(0, 5, 1), Chunk("BODY", body)}), ResultCantOpen},
      {"header only, cut short", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M', 'B', 'M'}, ResultCantOpen},
      // A body of no planes holds no picture; a header alone still opens.
      {"no planes", Form("ILBM", {Bmhd(16, 2, 0), Chunk("BODY", body)}), ResultCantOpen},
      {"no planes, a mask", Form("ILBM", {Bmhd(16, 2, 0, 1), Chunk("BODY", body)}), ResultCantOpen},
      {"no planes, packed", Form("ILBM", {Bmhd(16, 2, 0, 0, 1), Chunk("BODY", {0x01, 0, 0})}), ResultCantOpen},
      {"no planes, chunky", Form("PBM ", {Bmhd(16, 2, 0), Chunk("BODY", body)}), ResultCantOpen},
      {"no planes, ACBM", Form("ACBM", {Bmhd(16, 2, 0), Chunk("ABIT", body)}), ResultCantOpen},
      {"no planes, no body", Form("ILBM", {Bmhd(16, 2, 0), Cmap({0x000000, 0xFFFFFF})}), ResultOk},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.File), c.Code) << c.Name;
}

// The 49 bytes that once applied an offset to the empty row of a picture of
// no planes, kept as a fuzz seed: refused through the dispatcher.
TEST(IffReader, ZeroPlaneSeedIsRefused) {
  const Bytes seed = test::ReadFileBytes(std::string(LUMENO_SOURCE_DIR) + "/fuzz/seeds/iff-ilbm-zero-planes.seed");
  const Bytes head = {'I', 'F', 'F', '\n'};
  ASSERT_EQ(seed.size(), head.size() + 49);
  ASSERT_TRUE(std::equal(head.begin(), head.end(), seed.begin()));
  const Bytes file(seed.begin() + 4, seed.end());
  EXPECT_EQ(CodeOf(file), ResultCantOpen);
  ResultCode code;
  EXPECT_EQ(Decode(file, &code), nullptr);
  EXPECT_EQ(code, ResultCantOpen);
}

// HAM: each modify sets the top bits of one channel of the left neighbour
// and keeps its low bits, the first pixel of a row modifying the background
// colour (palette entry 0); extra half-brite halves entries 0 to 31 even when
// the colour map has 64 entries (the Amiga never shows the upper ones). The
// modes need their plane counts.
TEST(IffReader, DisplayModesFromTheViewModes) {
  std::vector<uint32_t> cmap = {0x123456};
  for (int i = 1; i < 64; ++i) cmap.push_back(i < 32 ? 0x8090A0 : 0x112233);
  struct Case {
    const char* What;
    int Planes;
    uint32_t Modes;
    std::vector<int> Values;
    std::vector<uint32_t> Want;
  };
  const Case cases[] = {
      {"HAM6", 6, Ham, {0x2A, 0x33, 0x1F, 1, 0x20},
       {0xA23456, 0xA23456, 0xA234F6, 0x8090A0, 0x0090A0}},
      {"HAM8", 8, Ham, {0xAA, 0xC3, 0x7F, 1, 0x80},
       {0xAA3456, 0xAA0C56, 0xAA0CFE, 0x8090A0, 0x0090A0}},
      {"half-brite", 6, HalfBrite, {0, 1, 32, 33, 63},
       {0x123456, 0x8090A0, 0x091A2B, 0x404850, 0x404850}},
      {"half-brite needs 6 planes", 5, HalfBrite, {0, 1, 31}, {0x123456, 0x8090A0, 0x8090A0}},
      {"HAM and half-brite: HAM", 6, Ham | HalfBrite, {0x2A}, {0xA23456}},
      {"no view modes", 6, 0, {33, 63}, {0x112233, 0x112233}},
  };
  for (const Case& c : cases) {
    const int w = int(c.Values.size());
    ResultCode code;
    auto bmp = Decode(Form("ILBM", {Bmhd(w, 1, c.Planes), Camg(c.Modes), Cmap(cmap),
                                    Chunk("BODY", PlanarBody({c.Values}, c.Planes))}),
                      &code);
    ASSERT_EQ(code, ResultOk) << c.What;
    for (int x = 0; x < w; ++x) EXPECT_EQ(bmp->GetPixel(x, 0), 0xFF000000u | c.Want[size_t(x)]) << c.What << " " << x;
  }
}

TEST(IffReader, BodyBeforeHeaderIsSkipped) {
  const Bytes file = Form("ILBM", {Chunk("BODY", {0xFF, 0xFF}), Bmhd(16, 1, 1), Cmap({0x000000, 0xFFFFFF})});
  ResultCode code;
  auto bmp = Decode(file, &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 16);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0u);  // no picture data came after the header
}


// ---- RGBN, RGB8, per-row palettes, DEEP -----------------------------------

// A BMHD for the run-record forms: compression 4.
Bytes RunBmhd(int w, int h, int planes) { return Bmhd(w, h, planes, 0, 4); }

// Run records of random colours and counts, with every way of giving a
// count: in the record, in the next byte, in the next word; runs cross rows.
Bytes RunRecords(bool rgb8, int pixels, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b;
  int done = 0;
  while (done < pixels) {
    const int kind = int(rng() % 4);
    int count = kind == 0 ? 1 + int(rng() % (rgb8 ? 127 : 7)) : kind == 1 ? 1 + int(rng() % 255) : kind == 2 ? 256 + int(rng() % 300) : 1;
    count = std::min(count, pixels - done);
    const bool inRecord = count <= (rgb8 ? 127 : 7) && kind != 1;
    if (rgb8) {
      b.push_back(uint8_t(rng())), b.push_back(uint8_t(rng())), b.push_back(uint8_t(rng()));
      b.push_back(uint8_t((rng() & 0x80) | (inRecord ? count : 0)));
    } else {
      AppendBE(b, (rng() & 0xFFF8) | uint32_t(inRecord ? count : 0), 2);
    }
    if (!inRecord) {
      if (count < 256) b.push_back(uint8_t(count));
      else b.push_back(0), AppendBE(b, uint32_t(count), 2);
    }
    done += count;
  }
  return b;
}

TEST(IffNetpbm, RgbnAndRgb8AsIlbmtoppmShowsThem) {
  REQUIRE_PEER_TOOL("ilbmtoppm");
  for (const bool rgb8 : {false, true}) {
    const int w = 61, h = 23;
    ExpectAsIlbmtoppm(Form(rgb8 ? "RGB8" : "RGBN", {RunBmhd(w, h, rgb8 ? 25 : 13),
                                                    Chunk("BODY", RunRecords(rgb8, w * h, rgb8 ? 3 : 4))}),
                      rgb8 ? "RGB8" : "RGBN");
  }
}

TEST(IffReader, RunRecordCountsAndAShortBody) {
  // RGBN: 0x1230 | 2 -> two pixels of 0x112233; count 0, byte 0, word 3.
  Bytes body = {0x12, 0x32, 0xAB, 0xC8, 0x00, 0x00, 0x03};
  ResultCode code;
  auto bmp = Decode(Form("RGBN", {RunBmhd(3, 3, 13), Chunk("BODY", body)}), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFF112233u);
  EXPECT_EQ(bmp->GetPixel(1, 0), 0xFF112233u);
  EXPECT_EQ(bmp->GetPixel(2, 0), 0xFFAABBCCu);  // the run crosses into row 1
  EXPECT_EQ(bmp->GetPixel(1, 1), 0xFFAABBCCu);
  EXPECT_EQ(bmp->GetPixel(2, 1), 0xFF000000u);  // past the body: black
  // RGB8: red, green, blue, genlock bit and count; count 0 then byte 5.
  body = {0x10, 0x20, 0x30, 0x81, 0x40, 0x50, 0x60, 0x00, 0x05};
  bmp = Decode(Form("RGB8", {RunBmhd(3, 2, 25), Chunk("BODY", body)}), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFF102030u);
  EXPECT_EQ(bmp->GetPixel(2, 1), 0xFF405060u);
  // A header far larger than its runs cover is refused before allocating.
  EXPECT_EQ(CodeOf(Form("RGBN", {RunBmhd(2000, 2000, 13), Chunk("BODY", {0x12, 0x30, 0x00, 0xFF, 0xFF})})),
            ResultCantOpen);
  // Only the run records are a body of these forms.
  EXPECT_EQ(CodeOf(Form("RGBN", {Bmhd(3, 3, 13, 0, 1), Chunk("BODY", body)})), ResultSubformat);
}

uint32_t Amiga12(int c) { return PackARGB((c >> 8 & 15) * 17, (c >> 4 & 15) * 17, (c & 15) * 17, 255); }

// 16 colour words 0x0RGB a row.
Bytes RowPalettes(const std::vector<std::vector<int>>& rows, bool versionWord) {
  Bytes b;
  if (versionWord) AppendBE(b, 0, 2);
  for (const auto& row : rows)
    for (int e = 0; e < 16; ++e) AppendBE(b, uint32_t(e < int(row.size()) ? row[size_t(e)] : 0), 2);
  return b;
}

// SHAM and CTBL palettes for each row of a HAM6 picture whose rows start
// from a black entry 0 (where ilbmtoppm starts every HAM row), and a CTBL
// picture without HAM; PCHG changes of 12-bit colours.
TEST(IffNetpbm, RowPalettesAsIlbmtoppmShowsThem) {
  REQUIRE_PEER_TOOL("ilbmtoppm");
  std::mt19937 rng(77);
  const int w = 40, h = 6;
  std::vector<std::vector<int>> palettes(h, std::vector<int>(16));
  for (auto& p : palettes) {
    for (int& c : p) c = int(rng() & 0xFFF);
    p[0] = 0;
  }
  std::vector<std::vector<int>> ham(h, std::vector<int>(w)), plain(h, std::vector<int>(w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ham[size_t(y)][size_t(x)] = int(rng() % 64), plain[size_t(y)][size_t(x)] = int(rng() % 16);
  std::vector<uint32_t> cmap16(16);
  for (auto& c : cmap16) c = rng() & 0xF0F0F0;
  cmap16[0] = 0;
  ExpectAsIlbmtoppm(Form("ILBM", {Bmhd(w, h, 6), Camg(Ham), Cmap(cmap16), Chunk("SHAM", RowPalettes(palettes, true)),
                                  Chunk("BODY", PlanarBody(ham, 6))}),
                    "SHAM");
  ExpectAsIlbmtoppm(Form("ILBM", {Bmhd(w, h, 4), Cmap(cmap16), Chunk("CTBL", RowPalettes(palettes, false)),
                                  Chunk("BODY", PlanarBody(plain, 4))}),
                    "CTBL");
  // PCHG: lines 1 and 4 change registers 3 and 17 (the second count).
  Bytes pchg;
  AppendBE(pchg, 0, 2);  // uncompressed
  AppendBE(pchg, 1, 2);  // 12-bit changes
  AppendBE(pchg, 0, 2);  // first line
  AppendBE(pchg, uint32_t(h), 2);
  AppendBE(pchg, 2, 2);
  AppendBE(pchg, 3, 2);
  AppendBE(pchg, 17, 2);
  AppendBE(pchg, 2, 2);
  AppendBE(pchg, 3, 4);
  AppendBE(pchg, 0x48000000u, 4);  // lines 1 and 4
  pchg.push_back(1), pchg.push_back(0), AppendBE(pchg, 0x3ABC, 2);
  pchg.push_back(1), pchg.push_back(1), AppendBE(pchg, 0x3123, 2), AppendBE(pchg, 0x1FED, 2);
  std::vector<uint32_t> cmap32(32);
  for (auto& c : cmap32) c = rng() & 0xF0F0F0;
  std::vector<std::vector<int>> five(h, std::vector<int>(w));
  for (auto& row : five)
    for (int& v : row) v = int(rng() % 32);
  ExpectAsIlbmtoppm(Form("ILBM", {Bmhd(w, h, 5), Cmap(cmap32), Chunk("PCHG", pchg), Chunk("BODY", PlanarBody(five, 5))}),
                    "PCHG");
}

TEST(IffReader, RowPalettesOverTheColourMap) {
  // SHAM row 1's entry 0 starts row 1's HAM line; a modify of blue keeps the
  // rest of it. CTBL rows past the table keep the last palette.
  const std::vector<std::vector<int>> palettes = {{0x100, 0x200}, {0x345, 0x678}};
  const std::vector<std::vector<int>> ham = {{0x11, 1}, {0x11, 1}, {1, 0}};
  ResultCode code;
  auto bmp = Decode(Form("ILBM", {Bmhd(2, 3, 6), Camg(Ham), Cmap({0xFFFFFF, 0xEEEEEE}),
                                  Chunk("SHAM", RowPalettes(palettes, true)), Chunk("BODY", PlanarBody(ham, 6))}),
                    &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFF110010u);  // from row 0's entry 0 (0x100), blue's top bits := 1
  EXPECT_EQ(bmp->GetPixel(1, 1), 0xFF667788u);
  EXPECT_EQ(bmp->GetPixel(0, 1), 0xFF334415u);  // from row 1's entry 0 (0x345)
  EXPECT_EQ(bmp->GetPixel(0, 2), 0xFF667788u);  // past the table: row 1's palette
  // Over 200 rows (interlaced) a SHAM palette holds for two rows.
  std::vector<std::vector<int>> pairs(101, std::vector<int>(2));
  for (int k = 0; k < 101; ++k) pairs[size_t(k)][1] = 0x100 + k;
  bmp = Decode(Form("ILBM", {Bmhd(1, 202, 6), Camg(Ham), Chunk("SHAM", RowPalettes(pairs, true)),
                             Chunk("BODY", PlanarBody(std::vector<std::vector<int>>(202, {1}), 6))}),
               &code);
  ASSERT_EQ(code, ResultOk);
  for (int y : {0, 1, 3, 200, 201}) EXPECT_EQ(bmp->GetPixel(0, y), Amiga12(0x100 + y / 2)) << y;
  // 32-bit PCHG changes: register word, alpha, red, blue, green; a line above
  // the picture sets row 0's palette. Huffman-packed changes give 3.
  Bytes pchg;
  AppendBE(pchg, 0, 2);
  AppendBE(pchg, 2, 2);
  AppendBE(pchg, 0xFFFF, 2);  // first line -1
  AppendBE(pchg, 3, 2);
  for (int i = 0; i < 6; ++i) AppendBE(pchg, 0, 2);
  AppendBE(pchg, 0xA0000000u, 4);  // lines -1 and 1
  AppendBE(pchg, 1, 2), AppendBE(pchg, 0, 2), AppendBE(pchg, 1, 2);
  pchg.insert(pchg.end(), {0, 0x11, 0x22, 0x33});
  AppendBE(pchg, 1, 2), AppendBE(pchg, 0, 2), AppendBE(pchg, 0, 2);
  pchg.insert(pchg.end(), {0, 0x44, 0x55, 0x66});
  const std::vector<std::vector<int>> plain = {{1, 0}, {1, 0}, {1, 0}};
  bmp = Decode(Form("ILBM", {Bmhd(2, 3, 1), Cmap({0x000000, 0xFFFFFF}), Chunk("PCHG", pchg),
                             Chunk("BODY", PlanarBody(plain, 1))}),
               &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0xFF113322u);
  EXPECT_EQ(bmp->GetPixel(1, 0), 0xFF000000u);
  EXPECT_EQ(bmp->GetPixel(1, 1), 0xFF446655u);
  EXPECT_EQ(bmp->GetPixel(0, 2), 0xFF113322u);
  pchg[1] = 1;
  EXPECT_EQ(CodeOf(Form("ILBM", {Bmhd(2, 3, 1), Chunk("PCHG", pchg), Chunk("BODY", PlanarBody(plain, 1))})),
            ResultSubformat);
}

Bytes Deep(int compression, const Bytes& body, int w = 3, int h = 2) {
  Bytes dgbl, dpel;
  AppendBE(dgbl, uint32_t(w), 2), AppendBE(dgbl, uint32_t(h), 2), AppendBE(dgbl, uint32_t(compression), 2);
  dgbl.push_back(10), dgbl.push_back(11);
  // Elements in an order of their own: green, alpha, red, blue; all 8 bits.
  AppendBE(dpel, 4, 4);
  for (int type : {2, 4, 1, 3}) AppendBE(dpel, uint32_t(type), 2), AppendBE(dpel, 8, 2);
  return Form("DEEP", {Chunk("DGBL", dgbl), Chunk("DPEL", dpel), Chunk("DBOD", body)});
}

TEST(IffReader, SniffKnowsTheFormTypesRead) {
  for (const char* type : {"ILBM", "PBM ", "ACBM", "RGBN", "RGB8", "DEEP"}) EXPECT_TRUE(SniffIff(Form(type, {}))) << type;
  EXPECT_FALSE(SniffIff(Form("8SVX", {})));
  EXPECT_FALSE(SniffIff(Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B'}));
}

TEST(IffReader, DeepElementsInTheirOrderPlainAndPacked) {
  Bytes body;
  for (int i = 0; i < 6; ++i) body.insert(body.end(), {uint8_t(0x10 + i), uint8_t(0x80 + i), uint8_t(0x20 + i), uint8_t(0x30 + i)});
  ResultCode code;
  auto bmp = Decode(Deep(0, body), &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(bmp->Width, 3);
  EXPECT_EQ(bmp->GetPixel(0, 0), 0x80201030u);
  EXPECT_EQ(bmp->GetPixel(2, 1), 0x85251535u);
  EXPECT_EQ(bmp->AspectX, 10);
  EXPECT_EQ(bmp->AspectY, 11);
  // PackBits: one literal of all 24 bytes.
  Bytes packed = {23};
  packed.insert(packed.end(), body.begin(), body.end());
  bmp = Decode(Deep(1, packed), &code);
  ASSERT_EQ(code, ResultOk);
  EXPECT_EQ(bmp->GetPixel(2, 1), 0x85251535u);
  for (int compression : {2, 3, 4, 5}) EXPECT_EQ(CodeOf(Deep(compression, body)), ResultSubformat) << compression;
  // A header of 3000 x 3000 pixels behind a few bytes is refused before any allocation.
  EXPECT_EQ(CodeOf(Deep(0, body, 3000, 3000)), ResultCantOpen);
}

}  // namespace
}  // namespace lumeno
