// The portable anymap reader: hand-built files for the header and raster
// rules, and every flavour netpbm writes of one picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TextPictureSupport.h"
#include "read/pnm/PortableAnymap.h"

namespace lumeno::test {
namespace {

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
  for (const char* tool : {"pnmtoplainpnm", "pamdepth", "ppmtopgm", "pgmtopbm", "ppmtoppm"}) REQUIRE_PEER_TOOL(tool);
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

}  // namespace
}  // namespace lumeno::test
