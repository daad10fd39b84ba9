// The portable anymap, X bitmap, VRML texture and RAD readers: hand-built
// files for the format rules, netpbm for every anymap flavour and for XBM.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ByteStream.h"
#include "core/Common.h"
#include "read/ReadImage.h"
#include "read/pnm/AnymapFormats.h"

namespace lumeno {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Decoded {
  ResultCode Code = 255;
  TQBitmap Bmp;
};

Decoded Decode(ReaderFn reader, const Bytes& bytes) {
  TQFile f = TQFile::FromBytes(bytes);
  Decoded d;
  d.Code = reader("", f, d.Bmp);
  return d;
}

constexpr uint32_t White = 0xFFFFFFFFu, Black = 0xFF000000u;
uint32_t Gray(int g) { return PackARGB(g, g, g, 255); }

// Rows of expected pixels, top first.
void ExpectPixels(const Decoded& d, const std::vector<std::vector<uint32_t>>& rows) {
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Bmp.Height, int(rows.size()));
  ASSERT_EQ(d.Bmp.Width, int(rows[0].size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      EXPECT_EQ(d.Bmp.GetPixel(int(x), int(y)), rows[y][x]) << "pixel " << x << "," << y;
}

void ExpectSame(const TQBitmap& a, const TQBitmap& b, const std::string& what) {
  ASSERT_EQ(a.Width, b.Width) << what;
  ASSERT_EQ(a.Height, b.Height) << what;
  int wrong = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y) && ++wrong < 5)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << std::hex << " " << a.GetPixel(x, y)
                      << " vs " << b.GetPixel(x, y);
}

// ---------------------------------------------------------------------------
// Portable anymap

TEST(Anymap, HeaderAndRasterRules) {
  // One space after the maximum, then the raster bytes.
  ExpectPixels(Decode(ReadAnymap, Concat(Text("P5 2 1 255 "), Bytes{0, 255})), {{Black, White}});
  // Plain graymap: the line end after the first row separates two samples,
  // and the last number ends at the end of the file; maximum 15 scales.
  ExpectPixels(Decode(ReadAnymap, Text("P2\n2 2\n15\n0 15\n15 0")), {{Gray(0), Gray(255)}, {Gray(255), Gray(0)}});
  ExpectPixels(Decode(ReadAnymap, Text("P2 3 1 15\n7 15 1")), {{Gray(119), Gray(255), Gray(17)}});
  // Comments between any header values, CR LF and runs of blanks.
  ExpectPixels(Decode(ReadAnymap, Concat(Text("P6\r\n# made by hand\r\n1  # width\n1\t\n#\n255\n"), Bytes{10, 20, 30})),
               {{PackARGB(10, 20, 30, 255)}});
  // Plain pixmap, three samples a pixel.
  ExpectPixels(Decode(ReadAnymap, Text("P3 2 1 255  1 2 3\n\n 250   251 252")),
               {{PackARGB(1, 2, 3, 255), PackARGB(250, 251, 252, 255)}});
  // Plain bitmap: digits with or without separators, 1 black.
  ExpectPixels(Decode(ReadAnymap, Text("P1\n3 2\n1 0 1\n010")), {{Black, White, Black}, {White, Black, White}});
  // Binary bitmap of width 10: two bytes a row, the low 6 bits of the second
  // byte are padding.
  ExpectPixels(Decode(ReadAnymap, Concat(Text("P4\n10 2\n"), Bytes{0x81, 0x7F, 0x00, 0xBF})),
               {{Black, White, White, White, White, White, White, Black, White, Black},
                {White, White, White, White, White, White, White, White, Black, White}});
  // Two-byte samples (most significant first) above a maximum of 255.
  ExpectPixels(Decode(ReadAnymap, Concat(Text("P5 3 1 65535\n"), Bytes{0xFF, 0xFF, 0x80, 0x80, 0x01, 0x01})),
               {{Gray(255), Gray(128), Gray(1)}});
  // A sample above the maximum does not wrap round.
  ExpectPixels(Decode(ReadAnymap, Text("P2 1 1 100 150")), {{Gray(255)}});
}

TEST(Anymap, ShortRasterReadsAsZero) {
  ExpectPixels(Decode(ReadAnymap, Concat(Text("P5 2 2 255\n"), Bytes{9, 8, 7})), {{Gray(9), Gray(8)}, {Gray(7), Gray(0)}});
  ExpectPixels(Decode(ReadAnymap, Text("P1 2 1 1")), {{Black, White}});
}

TEST(Anymap, MalformedHeaders) {
  const struct {
    const char* File;
    ResultCode Code;
  } cases[] = {
      {"Q6 1 1 255 abc", ResultCantOpen},      // not a "P"
      {"P7 1 1 255 abc", ResultCantOpen},      // type outside 1..6
      {"P0 1 1 255 abc", ResultCantOpen},
      {"P5 2", ResultCantOpen},                // header cut short
      {"P5 0 1 255 a", ResultCantOpen},        // empty picture
      {"P5 1 -1 255 a", ResultCantOpen},
      {"P5 3001 1 255 a", ResultTooLarge},
      {"P4 1 3001 ", ResultTooLarge},
      {"P6 1000 1000 255 abc", ResultCantOpen},  // far more samples than the file could hold
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(ReadAnymap, Text(c.File)).Code, c.Code) << c.File;
  // A header value that is not a number is a conversion error.
  EXPECT_THROW(Decode(ReadAnymap, Text("P5 2 x 255 ab")), ConversionError);
  EXPECT_THROW(Decode(ReadAnymap, Text("P5 2 1 255# late comment\nab")), ConversionError);
}

// Every flavour that netpbm writes of one random picture decodes to the same
// pixels: the binary pixmap against a hand check, the others against it.
TEST(Anymap, NetpbmFlavours) {
  for (const char* tool : {"pnmtoplainpnm", "pamdepth", "ppmtopgm", "pgmtopbm", "ppmtoppm"})
    if (test::FindTool(tool).empty()) GTEST_SKIP() << tool << " is not installed";
  test::TempDir dir;
  const int w = 13, h = 7;
  std::mt19937 rng(5);
  Bytes raster(size_t(w * h * 3));
  for (auto& b : raster) b = uint8_t(rng());
  test::WriteFileBytes(dir.File("a.ppm"), Concat(Text("P6\n13 7\n255\n"), raster));
  auto decode = [&](const std::string& name) {
    TQFile f = TQFile::FromBytes(test::ReadFileBytes(dir.File(name)));
    auto d = std::make_unique<Decoded>();
    d->Code = ReadAnymap("", f, d->Bmp);
    EXPECT_EQ(d->Code, ResultOk) << name;
    return d;
  };
  auto run = [&](const std::string& cmd) {
    const auto r = test::RunCommand("(cd " + test::Quote(dir.Path().string()) + " && " + cmd + ")");
    ASSERT_EQ(r.Status, 0) << cmd << ": " << r.Err;
  };
  const auto pixmap = decode("a.ppm");
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &raster[size_t((y * w + x) * 3)];
      ASSERT_EQ(pixmap->Bmp.GetPixel(x, y), PackARGB(p[0], p[1], p[2], 255));
    }
  run("pnmtoplainpnm a.ppm > a3.ppm && pamdepth 65535 a.ppm | pamtopnm > a16.ppm && "
      "pnmtoplainpnm a16.ppm > a16p.ppm");
  for (const char* name : {"a3.ppm", "a16.ppm", "a16p.ppm"}) ExpectSame(decode(name)->Bmp, pixmap->Bmp, name);

  run("ppmtopgm a.ppm > g.pgm && pnmtoplainpnm g.pgm > g2.pgm && ppmtoppm < g.pgm > g6.ppm");
  const auto graymap = decode("g.pgm");
  for (const char* name : {"g2.pgm", "g6.ppm"}) ExpectSame(decode(name)->Bmp, graymap->Bmp, name);

  run("pgmtopbm -threshold g.pgm > b.pbm && pnmtoplainpnm b.pbm > b1.pbm && ppmtoppm < b.pbm > b6.ppm");
  const auto bitmap = decode("b.pbm");
  for (const char* name : {"b1.pbm", "b6.ppm"}) ExpectSame(decode(name)->Bmp, bitmap->Bmp, name);
}

TEST(Anymap, AllExtensionsReachTheReader) {
  const Bytes file = Concat(Text("P5 1 1 255\n"), Bytes{77});
  for (const char* ext : {"pnm", "PBM", "pgm", "ppm", "rpbm", "rpgm", "rppm"}) {
    TQFile f = TQFile::FromBytes(file);
    std::unique_ptr<TQBitmap> bmp;
    ASSERT_EQ(ReadImageStream(std::string("x.") + ext, "", f, bmp), ResultOk) << ext;
    EXPECT_EQ(bmp->GetPixel(0, 0), Gray(77));
  }
}

// ---------------------------------------------------------------------------
// X bitmap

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

TEST(Xbm, Errors) {
  EXPECT_EQ(Decode(ReadXbm, Text("#define a_width 8\nstatic char a_bits[] = { 0x00 };")).Code, ResultCantOpen);
  EXPECT_EQ(Decode(ReadXbm, Text("#define a_width 3001\n#define a_height 1\nstatic char a_bits[] = {};")).Code,
            ResultTooLarge);
  EXPECT_EQ(Decode(ReadXbm, Text("#define a_width 8\n#define a_height 1\n")).Code, ResultCantOpen);
  EXPECT_THROW(Decode(ReadXbm, Text("#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0xzz };")),
               ConversionError);
  EXPECT_THROW(Decode(ReadXbm, Text("#define a_width eight\n")), ConversionError);
}

TEST(Xbm, NetpbmAndImageMagickFiles) {
  if (test::FindTool("pbmtoxbm").empty()) GTEST_SKIP() << "pbmtoxbm is not installed";
  test::TempDir dir;
  const int w = 21, h = 9;
  std::mt19937 rng(11);
  std::string plain = "P1\n21 9\n";
  for (int i = 0; i < w * h; ++i) plain += (rng() & 1) ? "1 " : "0 ";
  test::WriteFileBytes(dir.File("a.pbm"), Text(plain));
  const auto reference = Decode(ReadAnymap, Text(plain));
  ASSERT_EQ(reference.Code, ResultOk);
  std::string cmd = "cd " + test::Quote(dir.Path().string()) + " && pbmtoxbm a.pbm > n.xbm";
  if (!test::FindTool("convert").empty()) cmd += " && convert a.pbm m.xbm";
  ASSERT_EQ(test::RunCommand("(" + cmd + ")").Status, 0);
  for (const char* name : {"n.xbm", "m.xbm"}) {
    if (!std::filesystem::exists(dir.File(name))) continue;
    const auto d = Decode(ReadXbm, test::ReadFileBytes(dir.File(name)));
    ASSERT_EQ(d.Code, ResultOk) << name;
    ExpectSame(d.Bmp, reference.Bmp, name);
  }
}

// ---------------------------------------------------------------------------
// VRML pixel texture

TEST(Wrl, TextureRowsBottomFirst) {
  const std::string head = "#VRML V2.0 utf8\nShape { appearance Appearance { texture PixelTexture {\n";
  ExpectPixels(Decode(ReadWrl, Text(head + "  image 1 2 3\n  0xFF0000 0x0000FF\n} } }\n")),
               {{PackARGB(0, 0, 255, 255)}, {PackARGB(255, 0, 0, 255)}});
  ExpectPixels(Decode(ReadWrl, Text(head + "image 2 1 1 0x20 0xff\n 0x40 0x80")), {{Gray(0x40), Gray(0x80)}});
  // Gray with alpha and colour with alpha; leading zeros may be left out.
  ExpectPixels(Decode(ReadWrl, Text(head + "image 2 1 2\n0x80FF 0xFF\n")), {{Gray(0x80), PackARGB(0, 0, 0, 255)}});
  ExpectPixels(Decode(ReadWrl, Text(head + "image 1 1 4\n0x11223344\n")), {{PackARGB(0x11, 0x22, 0x33, 0x44)}});
  // A file cut short leaves the rest transparent.
  ExpectPixels(Decode(ReadWrl, Text(head + "image 2 1 3\n0x102030")), {{PackARGB(0x10, 0x20, 0x30, 255), 0u}});
}

TEST(Wrl, Errors) {
  const std::string head = "#VRML V2.0 utf8\n";
  EXPECT_EQ(Decode(ReadWrl, Text("#VRMX V2.0\nimage 1 1 1\n0x00")).Code, ResultCantOpen);
  EXPECT_EQ(Decode(ReadWrl, Text(head + "Shape {}\n")).Code, ResultSubformat);
  EXPECT_EQ(Decode(ReadWrl, Text(head + "image 0 1 1\n0x00")).Code, ResultSubformat);
  EXPECT_EQ(Decode(ReadWrl, Text(head + "image 1 1 7\n0x00")).Code, ResultSubformat);
  EXPECT_EQ(Decode(ReadWrl, Text(head + "image 3001 1 1\n0x00")).Code, ResultTooLarge);
  EXPECT_THROW(Decode(ReadWrl, Text(head + "image a b c\n")), ConversionError);
}

// ---------------------------------------------------------------------------
// RAD

Bytes RadFile(int w, int h, const Bytes& pixels) {
  return Concat(Text("FORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n"),
                pixels);
}

TEST(Rad, SharedExponentPixels) {
  // factor 2^(e - 136): exponent 129 doubles what 128 gives; halves round to
  // even; bright values clamp at 255.
  ExpectPixels(Decode(ReadRad, RadFile(3, 2, {128, 64, 0, 129, /**/ 255, 1, 2, 128, /**/ 1, 3, 5, 136,
                                            /**/ 0, 0, 0, 0, /**/ 200, 10, 0, 255, /**/ 100, 100, 100, 127})),
               {{PackARGB(255, 128, 0, 255), PackARGB(254, 1, 2, 255), PackARGB(255, 255, 255, 255)},
                {PackARGB(0, 0, 0, 255), PackARGB(255, 255, 0, 255), PackARGB(50, 50, 50, 255)}});
}

TEST(Rad, ResolutionLine) {
  // Any two lines may precede it; a line that is not the resolution line is
  // a conversion error.
  EXPECT_EQ(Decode(ReadRad, Concat(Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 1 +X 2\n"), Bytes(8, 0))).Code, ResultOk);
  EXPECT_THROW(Decode(ReadRad, Concat(Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n"), Bytes(8, 0))),
               ConversionError);
  EXPECT_EQ(Decode(ReadRad, RadFile(0, 1, {})).Code, ResultCantOpen);
  EXPECT_EQ(Decode(ReadRad, RadFile(3001, 1, {})).Code, ResultTooLarge);
}

}  // namespace
}  // namespace lumeno
