// Binary pixels behind a text header: portable arbitrary maps, the MTV
// ray-tracer output, portable float maps, PGX codec test pictures and the
// printer-language raster.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PeerPictures.h"
#include "read/text/TextFormats.h"

namespace lumeno::test {
namespace {

// Runs the reader over bytes held in memory and keeps only the result code; the bitmap is dropped.
// The path is empty, so a reader gets no help from a file name. The call goes through RunReader
// because a number that does not parse raises inside the reader and becomes a code there.
ResultCode CodeOf(ReaderFn reader, const Bytes& file) {
  TQFile f = TQFile::FromBytes(file);
  TQBitmap bmp;
  return RunReader(reader, "", f, bmp);
}

// Each line in fields must bring its own newline, because ENDHDR is appended straight after it.
// The samples begin right behind the newline that ends ENDHDR.
Bytes Pam(const std::string& fields, const Bytes& samples) {
  return Concat(Text("P7\n" + fields + "ENDHDR\n"), samples);
}

TEST(Pam, TupleTypes) {
  const struct {
    std::string TupleType;
    Bytes Samples;  // two pixels
    std::vector<uint32_t> Pixels;
  } cases[] = {
      // Any sample above 0 is white.
      {"BLACKANDWHITE", {0, 1}, {Black, White}},
      {"BLACKANDWHITE", {2, 0}, {White, Black}},
      {"BLACKANDWHITE_ALPHA", {0, 1, 1, 0}, {Black, White}},
      {"GRAYSCALE", {0, 200}, {Gray(0), Gray(200)}},
      {"grayscale_alpha", {10, 20, 30, 40}, {PackARGB(10, 10, 10, 20), PackARGB(30, 30, 30, 40)}},
      {"RGB", {1, 2, 3, 4, 5, 6}, {PackARGB(1, 2, 3, 255), PackARGB(4, 5, 6, 255)}},
      {"RGB_ALPHA", {1, 2, 3, 4, 5, 6, 7, 8}, {PackARGB(1, 2, 3, 4), PackARGB(5, 6, 7, 8)}},
      // Samples missing at the end of the file read as 0.
      {"RGB", {1, 2, 3, 4}, {PackARGB(1, 2, 3, 255), PackARGB(4, 0, 0, 255)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TupleType);
    // DEPTH 9 fits none of the cases, yet all of them must decode: the tuple type sets the number
    // of samples a pixel, from 1 for GRAYSCALE to 4 for RGB_ALPHA. The comment line, the blank
    // line and a type in lower case must be accepted too. BLACKANDWHITE_ALPHA does not use its
    // second sample: the pair 1, 0 is expected as plain White.
    ExpectPixels(Decode(ReadPam, Pam("# made by hand\nWIDTH 2\n\nHEIGHT 1\nDEPTH 9\nMAXVAL 255\nTUPLTYPE " +
                                         c.TupleType + "\n",
                                     c.Samples)),
                 {c.Pixels});
  }
  // The maximum scales the samples; above 255 each sample is two bytes,
  // most significant first.
  ExpectPixels(Decode(ReadPam, Pam("WIDTH 2\nHEIGHT 1\nMAXVAL 15\nTUPLTYPE GRAYSCALE\n", {15, 7})),
               {{Gray(255), Gray(119)}});
  // 0x8000 is 32768, and 32768 * 255 / 65535 is about 127.50, so the expected 127 fixes that the
  // scaling drops the fraction. Taking just the high byte would give 128.
  ExpectPixels(Decode(ReadPam, Pam("WIDTH 2\nHEIGHT 1\nMAXVAL 65535\nTUPLTYPE GRAYSCALE\n", {0xFF, 0xFF, 0x80, 0x00})),
               {{Gray(255), Gray(127)}});
}

// An unknown or absent tuple type gives ResultSubformat, a damaged header ResultCantOpen. Missing
// samples are filled with 0 in the test above, but that has a limit: 1000 x 1000 RGB needs
// 3,000,000 bytes, and a file with three of them is refused.
TEST(Pam, Refused) {
  const struct {
    Bytes File;
    ResultCode Code;
  } cases[] = {
      {Pam("WIDTH 1\nHEIGHT 1\nTUPLTYPE CMYK\n", {1, 2, 3, 4}), ResultSubformat},
      {Pam("WIDTH 1\nHEIGHT 1\nDEPTH 3\n", {1, 2, 3}), ResultSubformat},
      {Text("P7\nWIDTH 1\nHEIGHT 1\nTUPLTYPE RGB\n\x01\x02\x03"), ResultCantOpen},  // no ENDHDR
      {Concat(Text("P6\nWIDTH 1\nHEIGHT 1\nTUPLTYPE RGB\nENDHDR\n"), {1, 2, 3}), ResultCantOpen},
      {Pam("WIDTH x\nHEIGHT 1\nTUPLTYPE RGB\n", {1, 2, 3}), ResultCantOpen},
      {Pam("HEIGHT 1\nTUPLTYPE RGB\n", {1, 2, 3}), ResultCantOpen},
      {Pam("WIDTH 0\nHEIGHT 1\nTUPLTYPE RGB\n", {1, 2, 3}), ResultCantOpen},
      {Pam("WIDTH 60000\nHEIGHT 60000\nTUPLTYPE RGB\n", {1, 2, 3}), ResultTooLarge},
      {Pam("WIDTH 1000\nHEIGHT 1000\nTUPLTYPE RGB\n", {1, 2, 3}), ResultCantOpen},  // nowhere near the data
  };
  // The table has no names for its cases, so the file itself is printed when one fails.
  for (const auto& c : cases) EXPECT_EQ(CodeOf(ReadPam, c.File), c.Code) << std::string(c.File.begin(), c.File.end());
}

// Every tuple type as netpbm and ImageMagick write them, from one random
// picture: red decides black and white and is the gray, green the alpha.
TEST(Pam, PeerTupleTypes) {
  for (const char* tool : {"pamtopam", "pamstack", "pnmtopng", "pngtopam", "convert"}) REQUIRE_PEER_TOOL(tool);
  TempDir dir;
  const TSourcePicture src = RandomPicture(11, 5, 3);
  WriteFileBytes(dir.File("a.ppm"), src.Ppm());
  WriteFileBytes(dir.File("g.pgm"), src.Pgm());
  // In a plain PBM a 1 is black, so a red value below 128 is written as 1. The mask bits are all
  // 0, which is white and becomes sample 1 in a PAM, so that alpha plane is opaque throughout.
  std::string pbm = "P1\n11 5\n", mask = "P2\n11 5\n255\n", maskBits = "P1\n11 5\n";
  for (int y = 0; y < src.H; ++y)
    for (int x = 0; x < src.W; ++x) {
      pbm += src.At(x, y, 0) < 128 ? "1 " : "0 ";
      mask += std::to_string(src.At(x, y, 1)) + " ";
      maskBits += "0 ";
    }
  WriteFileBytes(dir.File("b.pbm"), Text(pbm));
  WriteFileBytes(dir.File("m.pgm"), Text(mask));
  WriteFileBytes(dir.File("mb.pbm"), Text(maskBits));
  // The two types with real alpha take a detour through PNG: pnmtopng joins picture and mask, and
  // pngtopam -alphapam writes them out as one PAM. The steps are joined with &&, so a failing one
  // ends the chain and RunIn sees its status.
  RunIn(dir, "pamtopam < b.pbm > bw.pam && pamtopam < g.pgm > g.pam && pamtopam < a.ppm > rgb.pam && "
             "pamstack -tupletype=BLACKANDWHITE_ALPHA b.pbm mb.pbm > bwa.pam 2>/dev/null && "
             "pnmtopng -alpha=m.pgm g.pgm | pngtopam -alphapam > ga.pam && "
             "pnmtopng -alpha=m.pgm a.ppm | pngtopam -alphapam > rgba.pam && "
             "convert a.ppm im.pam && convert a.ppm -depth 16 im16.pam && convert g.pgm im-g.pam");

  // These functions compute the expected pixel from the source picture and must mirror the files
  // made above: the same threshold of 128 for the bits, red as the gray value and green as the
  // alpha.
  const auto bw = [&](int x, int y) { return src.At(x, y, 0) < 128 ? Black : White; };
  const auto gray = [&](int x, int y) { return Gray(src.At(x, y, 0)); };
  const auto grayAlpha = [&](int x, int y) {
    const int g = src.At(x, y, 0);
    return PackARGB(g, g, g, src.At(x, y, 1));
  };
  const auto rgb = [&](int x, int y) { return PackARGB(src.At(x, y, 0), src.At(x, y, 1), src.At(x, y, 2), 255); };
  const auto rgba = [&](int x, int y) {
    return PackARGB(src.At(x, y, 0), src.At(x, y, 1), src.At(x, y, 2), src.At(x, y, 1));
  };
  ExpectNear(DecodeFile(ReadPam, dir.File("bw.pam")), 11, 5, 0, bw, "BLACKANDWHITE");
  ExpectNear(DecodeFile(ReadPam, dir.File("bwa.pam")), 11, 5, 0, bw, "BLACKANDWHITE_ALPHA");
  ExpectNear(DecodeFile(ReadPam, dir.File("g.pam")), 11, 5, 0, gray, "GRAYSCALE");
  ExpectNear(DecodeFile(ReadPam, dir.File("ga.pam")), 11, 5, 0, grayAlpha, "GRAYSCALE_ALPHA");
  ExpectNear(DecodeFile(ReadPam, dir.File("rgb.pam")), 11, 5, 0, rgb, "RGB");
  ExpectNear(DecodeFile(ReadPam, dir.File("rgba.pam")), 11, 5, 0, rgba, "RGB_ALPHA");
  ExpectNear(DecodeFile(ReadPam, dir.File("im.pam")), 11, 5, 0, rgb, "ImageMagick RGB");
  // Widening an 8-bit value v to 16 bits gives v * 257, and v * 257 * 255 / 65535 is v again, so
  // even this file must match with a tolerance of 0.
  ExpectNear(DecodeFile(ReadPam, dir.File("im16.pam")), 11, 5, 0, rgb, "ImageMagick 16-bit RGB");
  ExpectNear(DecodeFile(ReadPam, dir.File("im-g.pam")), 11, 5, 0, gray, "ImageMagick GRAYSCALE");
}

TEST(Mtv, RowsOfRgb) {
  // The pixels start right after the size line, whatever its line end.
  for (const char* header : {"3 1\n", "3 1\r\n"})
    ExpectPixels(Decode(ReadMtv, Concat(Text(header), {1, 2, 3, 4, 5, 6, 7, 8, 9})),
                 {{PackARGB(1, 2, 3, 255), PackARGB(4, 5, 6, 255), PackARGB(7, 8, 9, 255)}});
  const struct {
    std::string Header;
    ResultCode Code;
  } refused[] = {{"0 1\n", ResultCantOpen}, {"-3 1\n", ResultCantOpen}, {"x 1\n", ResultCantOpen},
                 {"3\n", ResultCantOpen},   {"3001 1\n", ResultTooLarge}, {"1 3001\n", ResultTooLarge}};
  // The parentheses make nine bytes of value 1, enough for a 3 x 1 picture. A width of 3001 would
  // need 9003 bytes and still gives ResultTooLarge, not ResultCantOpen, so the size limit takes
  // precedence over missing data.
  for (const auto& c : refused) EXPECT_EQ(CodeOf(ReadMtv, Concat(Text(c.Header), Bytes(9, 1))), c.Code) << c.Header;
}

TEST(Mtv, PeerFile) {
  REQUIRE_PEER_TOOL("convert");
  TempDir dir;
  const TSourcePicture src = RandomPicture(9, 4, 7);
  WriteFileBytes(dir.File("a.ppm"), src.Ppm());
  RunIn(dir, "convert a.ppm a.mtv");
  ExpectNear(DecodeFile(ReadMtv, dir.File("a.mtv")), 9, 4, 0,
             [&](int x, int y) { return PackARGB(src.At(x, y, 0), src.At(x, y, 1), src.At(x, y, 2), 255); }, "MTV");
}

// Appends the four bytes of the float's bit pattern. The value is never converted, so a NaN
// reaches the file as a NaN, and the byte order is applied to the integer.
void PutFloat(Bytes& b, float v, bool littleEndian) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  if (littleEndian) Le32(b, bits);
  else Be32(b, bits);
}

TEST(Pfm, LinearSamplesBottomRowFirst) {
  // 1.0 is full intensity, rounded to the nearest (ties to even) and
  // clamped; the sign of the scale gives the byte order.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    Bytes file = Text(std::string("PF\n2 2\n") + (little ? "-1.0" : "1.0") + "\n");
    // The first six values are the bottom row. 1.0, 0.5 and 0.25 times 255 are 255, 127.5 and
    // 63.75, rounded to 255, 128 and 64; 2.0 is clamped to 255, while -1.0 and NaN become 0. The
    // last six values are the top row, one black and one white pixel.
    for (const float v : {1.0f, 0.5f, 0.25f, /**/ 2.0f, -1.0f, nan, /**/ 0.f, 0.f, 0.f, /**/ 1.0f, 1.0f, 1.0f})
      PutFloat(file, v, little);
    ExpectPixels(Decode(ReadPfm, file), {{Black, White}, {PackARGB(255, 128, 64, 255), PackARGB(255, 0, 0, 255)}});
  }
  // Pf holds one sample a pixel. Only the sign of -2.5 counts, its size is no factor: 0.75 * 255
  // is 191.25 and gives 191, 0.125 * 255 is 31.875 and gives 32.
  Bytes gray = Text("Pf\n3 1\n-2.5\n");
  for (const float v : {0.75f, 0.125f}) PutFloat(gray, v, true);  // the third sample is missing
  ExpectPixels(Decode(ReadPfm, gray), {{Gray(191), Gray(32), Gray(0)}});
}

// The header is four whitespace-separated fields: Photoshop puts the width
// and the height on lines of their own; one whitespace character (a CR LF
// counts as one) ends it, even where the first sample looks like one.
TEST(Pfm, HeaderFieldsAreSeparatedByAnyWhitespace) {
  Bytes samples;
  for (const float v : {1.0f, 0.5f}) PutFloat(samples, v, true);
  const std::vector<std::vector<uint32_t>> want = {{Gray(128)}, {Gray(255)}};  // stored bottom row first
  for (const char* header : {"Pf\n1 2\n-1\n", "Pf\n1\n2\n-1.000000\n", "Pf\r\n1 2\r\n-1\r\n", "Pf 1 2 -1\n",
                             "Pf\n  1\t2\n-1 "})
    ExpectPixels(Decode(ReadPfm, Concat(Text(header), samples)), want);
  // A big-endian sample whose bytes are all line feeds (a tiny number).
  Bytes lineFeeds;
  PutFloat(lineFeeds, std::bit_cast<float>(0x0A0A0A0Au), false);
  ExpectPixels(Decode(ReadPfm, Concat(Text("Pf\n1\n1\n1\n"), lineFeeds)), {{Gray(0)}});
}

TEST(Pfm, Refused) {
  for (const char* header : {"P6\n1 1\n-1\n", "PFX\n1 1\n-1\n", "PF\n1 x\n-1\n", "PF\n1 1\nscale\n", "PF\n0 1\n-1\n",
                             "PF\n1000 1000\n-1\n", "PF\n1\n", "PF\n1 1"})
    EXPECT_EQ(CodeOf(ReadPfm, Concat(Text(header), Bytes(12, 0))), ResultCantOpen) << header;
  EXPECT_EQ(CodeOf(ReadPfm, Concat(Text("PF\n70000 1\n-1\n"), Bytes(12, 0))), ResultTooLarge);
}

TEST(Pfm, PeerFiles) {
  for (const char* tool : {"pamtopfm", "convert"}) REQUIRE_PEER_TOOL(tool);
  TempDir dir;
  const TSourcePicture src = RandomPicture(10, 6, 11);
  WriteFileBytes(dir.File("a.ppm"), src.Ppm());
  WriteFileBytes(dir.File("g.pgm"), src.Pgm());
  RunIn(dir, "pamtopfm -endian=little a.ppm > le.pfm && pamtopfm -endian=big a.ppm > be.pfm && "
             "pamtopfm g.pgm > g.pfm && convert a.ppm im.pfm");
  const auto rgb = [&](int x, int y) { return PackARGB(src.At(x, y, 0), src.At(x, y, 1), src.At(x, y, 2), 255); };
  // The tolerance of 1 leaves room for rounding on the way from 8 bits to float and back. One
  // expected picture serves all three files, since the byte order must not change the result.
  for (const char* name : {"le.pfm", "be.pfm", "im.pfm"}) ExpectNear(DecodeFile(ReadPfm, dir.File(name)), 10, 6, 1, rgb, name);
  ExpectNear(DecodeFile(ReadPfm, dir.File("g.pfm")), 10, 6, 1, [&](int x, int y) { return Gray(src.At(x, y, 0)); },
             "gray");
}

TEST(Pgx, HeaderForms) {
  // However the sign and depth are spaced, the last two numbers are the size.
  for (const char* header : {"PG ML + 8 3 1\n", "PG ML +8 3 1\n", "PG ML  8 3 1\n", "PG LM 8 3 1\n", "PG ML 8 3 1\r\n"}) {
    SCOPED_TRACE(header);
    ExpectPixels(Decode(ReadPgx, Concat(Text(header), {0, 128, 255})), {{Gray(0), Gray(128), Gray(255)}});
  }
  // Deeper samples take two bytes in the byte order of the tag; all depths
  // are spread onto 0 .. 255.
  ExpectPixels(Decode(ReadPgx, Concat(Text("PG ML +16 2 1\n"), {0x12, 0x34, 0xFF, 0xFF})), {{Gray(18), Gray(255)}});
  // LM puts the low byte first, so the first sample is 0x0234, or 564, and 564 * 255 / 4095 is
  // 35.1, cut to 35. The second is 0x0FFF, the largest value of 12 bits.
  ExpectPixels(Decode(ReadPgx, Concat(Text("PG LM +12 2 1\n"), {0x34, 0x02, 0xFF, 0x0F})), {{Gray(35), Gray(255)}});
  // A depth below 8 still takes a whole byte a sample: 7 * 255 / 15 is 119.
  ExpectPixels(Decode(ReadPgx, Concat(Text("PG ML +4 2 1\n"), {15, 7})), {{Gray(255), Gray(119)}});
  // Samples missing at the end read as 0.
  ExpectPixels(Decode(ReadPgx, Concat(Text("PG ML 8 2 2\n"), {9, 8, 7})), {{Gray(9), Gray(8)}, {Gray(7), Gray(0)}});

  // Once the last two numbers are taken as the size, "PG ML 3 1" has none left for the depth. A
  // depth of 32 is a well-formed header of an unsupported kind, hence ResultSubformat.
  const struct {
    std::string Header;
    ResultCode Code;
  } refused[] = {{"PG MM 8 3 1\n", ResultCantOpen},  {"PG ML 3 1\n", ResultCantOpen},
                 {"PG ML 8 x 1\n", ResultCantOpen},  {"PG ML 8 0 1\n", ResultCantOpen},
                 {"PG ML +32 3 1\n", ResultSubformat}, {"PG ML 8 70000 1\n", ResultTooLarge}};
  for (const auto& c : refused) EXPECT_EQ(CodeOf(ReadPgx, Concat(Text(c.Header), Bytes(6, 1))), c.Code) << c.Header;
}

// The width is even: ImageMagick's 8-bit writer pads odd rows to an even
// length, which the format does not have (the codec's own reference
// pictures of odd widths are not padded).
TEST(Pgx, PeerFiles) {
  REQUIRE_PEER_TOOL("convert");
  TempDir dir;
  const TSourcePicture src = RandomPicture(8, 9, 13);
  WriteFileBytes(dir.File("g.pgm"), src.Pgm());
  RunIn(dir, "convert g.pgm -depth 8 g8.pgx && convert g.pgm -depth 16 g16.pgx");
  for (const char* name : {"g8.pgx", "g16.pgx"})
    ExpectNear(DecodeFile(ReadPgx, dir.File(name)), 8, 9, 0, [&](int x, int y) { return Gray(src.At(x, y, 0)); }, name);
}

// Builds a command stream in which the raster data comes last, behind other commands and some junk
// that the reader has to get past. Width and height are passed as text so that a test can put in
// something that is no number.
Bytes PclRaster(const std::string& width, const std::string& height, const Bytes& rows) {
  // The escape character is a string of its own because in a literal such as "\x1bE" the E would
  // be taken as one more hex digit.
  const std::string esc = "\x1b";
  std::string head = esc + "E" + esc + "&l0O" + esc + "&u300D" + esc + "*t300R" + esc + "*r0F" + esc + "*v6W";
  head += "junk" + esc + "*r" + width + "s" + height + "T" + esc + "*r1A" + esc + "*b0M" + esc + "*v" + esc + "x" +
          esc + "*b";
  // The command announces six bytes, the row of a picture two pixels wide, whatever width was
  // passed. The 1 x 1 picture in the last test supplies three bytes under the same command and
  // must still decode.
  return Concat(Text(head + "6W"), rows);
}

TEST(Pcl, RowsFromTheBottom) {
  // Three bytes a pixel, seven bytes of the next row's command between rows.
  const Bytes gap = Text("\x1b*b6W..");
  const Bytes rows = Concat(Concat(Concat(Bytes{1, 2, 3, 4, 5, 6}, gap), Bytes{7, 8, 9, 10, 11, 12}), gap);
  // The row stored first, 1 to 6, is expected at y = 1, the bottom of the picture.
  ExpectPixels(Decode(ReadPclRaster, PclRaster("2", "2", rows)),
               {{PackARGB(7, 8, 9, 255), PackARGB(10, 11, 12, 255)}, {PackARGB(1, 2, 3, 255), PackARGB(4, 5, 6, 255)}});
  EXPECT_EQ(CodeOf(ReadPclRaster, PclRaster("3001", "1", rows)), ResultTooLarge);
  EXPECT_EQ(CodeOf(ReadPclRaster, PclRaster("2", "x", rows)), ResultCantOpen);
  EXPECT_EQ(CodeOf(ReadPclRaster, Text("plain text, no raster")), ResultCantOpen);
}

TEST(HeaderedRasters, ExtensionsReachTheirReaders) {
  const struct {
    const char* Ext;
    Bytes File;
  } cases[] = {
      {"pam", Pam("WIDTH 1\nHEIGHT 1\nTUPLTYPE GRAYSCALE\n", {9})},
      {"MTV", Concat(Text("1 1\n"), {9, 9, 9})},
      {"pfm", Concat(Text("Pf\n1 1\n-1\n"), {0, 0, 0, 0})},
      {"pgx", Concat(Text("PG ML 8 1 1\n"), {9})},
      {"pcl", PclRaster("1", "1", {9, 9, 9})},
  };
  for (const auto& c : cases) {
    TQFile f = TQFile::FromBytes(c.File);
    std::unique_ptr<TQBitmap> bmp;
    // ASSERT_EQ leaves the test when the read fails, so bmp is used only after a success. The
    // upper-case "MTV" shows that the case of the extension does not matter.
    ASSERT_EQ(ReadImageStream(std::string("x.") + c.Ext, "", f, bmp), ResultOk) << c.Ext;
    EXPECT_EQ(bmp->Width, 1) << c.Ext;
  }
}

}  // namespace
}  // namespace lumeno::test
