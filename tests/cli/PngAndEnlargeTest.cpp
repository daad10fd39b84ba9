// convert's PNG choices (--png-level, --indexed) and whole-number
// enlargement (--scale, --aspect).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <memory>

#include "TestSupport.h"
#include "cli/Enlarge.h"
#include "read/standard/MagickSupport.h"
#include "write/SaveImage.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno::test {
namespace {

void WritePng(const std::string& path, const TDisplayBitmap& p) {
  TQFile out(TQFile::MemoryPath, "w");
  SavePNG(p, out);
  WriteFileBytes(path, out.Bytes());
}

// The chunks of a PNG file by type, each chunk's data (the last one of a type).
std::map<std::string, std::vector<uint8_t>> PngChunks(const std::vector<uint8_t>& b) {
  std::map<std::string, std::vector<uint8_t>> chunks;
  for (size_t at = 8; at + 12 <= b.size();) {
    const size_t len = size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3];
    if (at + 12 + len > b.size()) break;
    chunks[std::string(b.begin() + long(at) + 4, b.begin() + long(at) + 8)] =
        std::vector<uint8_t>(b.begin() + long(at) + 8, b.begin() + long(at + 8 + len));
    at += 12 + len;
  }
  return chunks;
}

// A picture of n colours, each a band of rows, some of them not opaque
// when withAlpha is set.
TDisplayBitmap Bands(int n, int w, int h, bool withAlpha) {
  TDisplayBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = (y * w + x) % n;
      p.SetPixel(x, y, PackARGB(c & 0xFF, c >> 8, 200 - c % 7, withAlpha && c % 3 == 1 ? c % 200 : 255));
    }
  return p;
}

// The palette bit depth follows the number of colours; colours stay in the
// order they first appear; tRNS ends at the last colour that is not opaque;
// every level and both modes give the same pixels back.
TEST(CliPng, IndexedOutputKeepsEveryPixelInTheSmallestDepth) {
  TempDir dir;
  const struct { int Colours; bool Alpha; int ColourType; int Depth; } cases[] = {
      {1, false, 3, 1}, {2, false, 3, 1}, {3, true, 3, 2}, {4, false, 3, 2}, {5, true, 3, 4},
      {16, false, 3, 4}, {17, true, 3, 8}, {256, true, 3, 8}, {257, false, 2, 8}, {300, true, 6, 8}};
  for (const auto& c : cases) {
    const TDisplayBitmap p = Bands(c.Colours, 37, 23, c.Alpha);
    const std::string in = dir.File("in.png"), out = dir.File("out.png");
    WritePng(in, p);
    const CommandResult r = RunCli("convert --indexed " + Quote(in) + " " + Quote(out));
    ASSERT_EQ(r.Status, 0) << c.Colours << r.Err;
    // A picture that needs true colour says so, and is still written.
    EXPECT_EQ(r.Err.find("more than 256 colours") != std::string::npos, c.ColourType != 3) << r.Err;
    const std::vector<uint8_t> bytes = ReadFileBytes(out);
    auto chunks = PngChunks(bytes);
    ASSERT_EQ(chunks["IHDR"].size(), 13u);
    EXPECT_EQ(chunks["IHDR"][8], c.Depth) << c.Colours;
    EXPECT_EQ(chunks["IHDR"][9], c.ColourType) << c.Colours;
    EXPECT_EQ(OurPixels(out).Bits, p.Bits) << c.Colours;
    if (c.ColourType != 3) continue;
    const std::vector<uint8_t>& plte = chunks["PLTE"];
    ASSERT_EQ(plte.size(), size_t(3 * c.Colours));
    for (int i = 0; i < c.Colours; ++i) {  // first appearance: colour i is pixel i
      EXPECT_EQ(plte[size_t(3 * i)], RedOf(p.Bits[size_t(i)])) << c.Colours << " entry " << i;
      EXPECT_EQ(plte[size_t(3 * i + 1)], GreenOf(p.Bits[size_t(i)])) << c.Colours << " entry " << i;
      EXPECT_EQ(plte[size_t(3 * i + 2)], BlueOf(p.Bits[size_t(i)])) << c.Colours << " entry " << i;
    }
    int lastTranslucent = -1;
    for (int i = 0; i < c.Colours; ++i)
      if (AlphaOf(p.Bits[size_t(i)]) != 255) lastTranslucent = i;
    EXPECT_EQ(chunks.count("tRNS") ? int(chunks["tRNS"].size()) : 0, lastTranslucent + 1) << c.Colours;
  }
}

// A C64 picture (a Koala file of our own writer) to an indexed PNG: at most
// 16 palette entries, and ImageMagick and Pillow see the pixels of the RGBA
// output.
TEST(CliPng, IndexedC64PictureDecodesAlikeInOtherPrograms) {
  TempDir dir;
  TDisplayBitmap art(160, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 160; ++x) art.SetPixel(x, y, PackARGB((x * 7) & 0xC0, (y * 5) & 0xC0, (x ^ y) & 0x80, 255));
  const std::string koa = dir.File("art.koa");
  WriteFileBytes(koa, EncodeByExtension("KOA", art));
  const std::string rgba = dir.File("rgba.png"), indexed = dir.File("indexed.png");
  ASSERT_EQ(RunCli("convert " + Quote(koa) + " " + Quote(rgba)).Status, 0);
  const CommandResult r = RunCli("convert --indexed " + Quote(koa) + " " + Quote(indexed));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  auto chunks = PngChunks(ReadFileBytes(indexed));
  EXPECT_EQ(chunks["IHDR"][9], 3);
  EXPECT_GE(chunks["PLTE"].size(), 3u);
  EXPECT_LE(chunks["PLTE"].size(), 16u * 3u);
  const TDisplayBitmap expected = OurPixels(rgba);
  ASSERT_EQ(expected.Width, 320);
  EXPECT_EQ(OurPixels(indexed).Bits, expected.Bits);

  REQUIRE_TOOL("convert");
  EXPECT_EQ(MaxDiff(MagickPixels(indexed), expected), 0);
  REQUIRE_PILLOW();
  EXPECT_EQ(MaxDiff(PillowPixels(pillow, indexed), expected), 0);
}

// A netpbm colour picture (P6) of the pixels, alpha ignored.
void WritePpm(const std::string& path, const TDisplayBitmap& p) {
  const std::string head = "P6\n" + std::to_string(p.Width) + " " + std::to_string(p.Height) + "\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (uint32_t v : p.Bits) bytes.insert(bytes.end(), {RedOf(v), GreenOf(v), BlueOf(v)});
  WriteFileBytes(path, bytes);
}

// Sources with a palette, made by netpbm (GIF, with and without a
// transparent colour, 8-bit PCX, BMP and Targa with a colour map, an Atari
// ST screen), are converted to palette PNGs by default and to true colour
// with --truecolor; both hold the source's pixels for our reader,
// ImageMagick and Pillow. A picture of more colours stays true colour,
// without a note unless --indexed was asked for.
TEST(CliPng, PaletteSourcesBecomePalettePngsOfTheSamePixels) {
  for (const char* tool : {"ppmtogif", "ppmtopcx", "ppmtobmp", "ppmtotga", "ppmtopi1"}) REQUIRE_TOOL(tool);
  TempDir dir;
  const std::string many = dir.File("many.ppm"), screen = dir.File("screen.ppm");
  WritePpm(many, Bands(200, 96, 64, false));
  // Sixteen colours of the Atari ST's levels, so that ppmtopi1 keeps them.
  TDisplayBitmap st(320, 200);
  for (size_t i = 0; i < st.Bits.size(); ++i)
    st.Bits[i] = PackARGB(int(i % 8) * 255 / 7, int(i / 320 % 2) * 255, 3 * 255 / 7, 255);
  WritePpm(screen, st);
  const struct { const char* Name; std::string Command; int Colours; } sources[] = {
      {"a.gif", "ppmtogif " + Quote(many), 200},
      {"t.gif", "ppmtogif -transparent '#0500c3' " + Quote(many), 200},
      {"a.pcx", "ppmtopcx -8bit " + Quote(many), 200},
      {"a.bmp", "ppmtobmp -bpp 8 " + Quote(many), 200},
      {"a.tga", "ppmtotga -cmap " + Quote(many), 200},
      {"a.pi1", "ppmtopi1 " + Quote(screen), 16},
  };
  REQUIRE_TOOL("convert");
  REQUIRE_PILLOW();
  for (const auto& s : sources) {
    const std::string src = dir.File(s.Name), out = dir.File(std::string(s.Name) + ".png"),
                      tc = dir.File(std::string(s.Name) + ".tc.png");
    const CommandResult made = RunCommand(s.Command);
    ASSERT_EQ(made.Status, 0) << s.Name << made.Err;
    WriteFileBytes(src, std::vector<uint8_t>(made.Out.begin(), made.Out.end()));
    const TDisplayBitmap want = OurPixels(src);
    ASSERT_FALSE(want.Empty()) << s.Name;
    const CommandResult r = RunCli("convert " + Quote(src) + " " + Quote(out));
    ASSERT_EQ(r.Status, 0) << s.Name << r.Err;
    EXPECT_EQ(r.Err, "") << s.Name;
    ASSERT_EQ(RunCli("convert --truecolor " + Quote(src) + " " + Quote(tc)).Status, 0) << s.Name;
    auto chunks = PngChunks(ReadFileBytes(out));
    EXPECT_EQ(chunks["IHDR"][9], 3) << s.Name;
    EXPECT_EQ(chunks["PLTE"].size(), 3 * std::set<uint32_t>(want.Bits.begin(), want.Bits.end()).size()) << s.Name;
    EXPECT_LE(chunks["PLTE"].size(), size_t(3 * s.Colours)) << s.Name;
    EXPECT_NE(PngChunks(ReadFileBytes(tc))["IHDR"][9], 3) << s.Name;
    EXPECT_EQ(OurPixels(out).Bits, want.Bits) << s.Name;
    EXPECT_EQ(OurPixels(tc).Bits, want.Bits) << s.Name;
    for (const std::string& png : {out, tc}) {
      EXPECT_EQ(MaxDiff(MagickPixels(png), want), 0) << png;
      EXPECT_EQ(MaxDiff(PillowPixels(pillow, png), want), 0) << png;
    }
  }
  const std::string photo = dir.File("photo.ppm");
  WritePpm(photo, Bands(300, 40, 30, false));
  for (const std::string option : {"", "--indexed "}) {
    const CommandResult r = RunCli("convert " + option + Quote(photo) + " " + Quote(dir.File("photo.png")));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err.find("more than 256 colours") != std::string::npos, !option.empty()) << r.Err;
    EXPECT_EQ(PngChunks(ReadFileBytes(dir.File("photo.png")))["IHDR"][9], 2) << option;
  }
  // The last of --indexed and --truecolor wins; neither is for another format.
  ASSERT_EQ(RunCli("convert --indexed --truecolor " + Quote(screen) + " " + Quote(dir.File("s.png"))).Status, 0);
  EXPECT_EQ(PngChunks(ReadFileBytes(dir.File("s.png")))["IHDR"][9], 2);
  ASSERT_EQ(RunCli("convert --truecolor --indexed " + Quote(screen) + " " + Quote(dir.File("s.png"))).Status, 0);
  EXPECT_EQ(PngChunks(ReadFileBytes(dir.File("s.png")))["IHDR"][9], 3);
  EXPECT_EQ(RunCli("convert --truecolor " + Quote(screen) + " " + Quote(dir.File("s.bmp"))).Status, 2);
  EXPECT_EQ(RunCli("convert --truecolor -t bmp -o " + Quote(dir.File("o")) + " " + Quote(screen)).Status, 2);
}

// Level 6 (the default), 0 and 9 hold the same pixels; the default is level
// 6; bad levels and --indexed for another format are usage errors.
TEST(CliPng, LevelsChangeTheSizeNotThePixels) {
  TempDir dir;
  TDisplayBitmap p(200, 150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) p.SetPixel(x, y, PackARGB(x, y * 3 / 2, (x * y) % 251, x < 10 ? 128 : 255));
  const std::string in = dir.File("in.png");
  WritePng(in, p);
  std::map<std::string, std::vector<uint8_t>> files;
  for (const std::string level : {"", "0", "6", "9"}) {
    const std::string out = dir.File("l" + level + ".png");
    const CommandResult r =
        RunCli("convert " + (level.empty() ? "" : "--png-level " + level + " ") + Quote(in) + " " + Quote(out));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(OurPixels(out).Bits, p.Bits) << level;
    files[level] = ReadFileBytes(out);
  }
  EXPECT_EQ(files[""], files["6"]);
  EXPECT_GT(files["0"].size(), files["6"].size());
  // The viewer's Save As keeps level 9.
  EXPECT_EQ(EncodeByExtension("PNG", p), files["9"]);
  for (const char* bad : {"--png-level 10", "--png-level -1", "--png-level x", "--png-level", "--scale 0",
                          "--scale 17", "--scale 2x"}) {
    const CommandResult r = RunCli(std::string("convert ") + bad + " " + Quote(in) + " " + Quote(dir.File("b.png")));
    EXPECT_EQ(r.Status, 2) << bad;
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.png"))) << bad;
  }
  EXPECT_EQ(RunCli("convert --indexed " + Quote(in) + " " + Quote(dir.File("b.bmp"))).Status, 2);
  EXPECT_EQ(RunCli("thumbnail --png-level 1 " + Quote(in) + " " + Quote(dir.File("t.png"))).Status, 0);
}

// --scale N: each pixel an N x N block, for any output format.
// A picture over a megapixel is deflated on several threads when converted
// alone and on one in a batch of several workers: the file is the same.
TEST(CliPng, LargePictureGivesTheSameFileAloneAndInABatch) {
  TempDir dir;
  const TDisplayBitmap p = Bands(300, 1100, 1000, true);
  const std::string in = dir.File("big.png"), other = dir.File("small.png");
  WritePng(in, p);
  WritePng(other, Bands(5, 30, 20, false));
  ASSERT_EQ(RunCli("convert " + Quote(in) + " " + Quote(dir.File("alone.png"))).Status, 0);
  const std::vector<uint8_t> alone = ReadFileBytes(dir.File("alone.png"));
  EXPECT_EQ(OurPixels(dir.File("alone.png")).Bits, p.Bits);
  for (const char* jobs : {"1", "2"}) {
    const std::string out = dir.File(std::string("out") + jobs);
    const CommandResult r =
        RunCli("convert -j " + std::string(jobs) + " -t png -o " + Quote(out) + " " + Quote(in) + " " + Quote(other));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(ReadFileBytes(out + "/big.png") == alone) << jobs << " workers";
  }
}

TEST(CliEnlarge, ScaleRepeatsEveryPixelIntoASharpBlock) {
  TempDir dir;
  TDisplayBitmap p(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) p.SetPixel(x, y, PackARGB(x * 13, y * 7, (x + y) * 3, 255));
  const std::string in = dir.File("in.png");
  WritePng(in, p);
  for (const char* out : {"s.png", "s.bmp"}) {
    const CommandResult r = RunCli("convert --scale 2 " + Quote(in) + " " + Quote(dir.File(out)));
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TDisplayBitmap big = OurPixels(dir.File(out));
    ASSERT_EQ(big.Width, 640) << out;
    ASSERT_EQ(big.Height, 400) << out;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) ASSERT_EQ(big.Pixel(x, y), p.Pixel(x / 2, y / 2)) << out << " " << x << "," << y;
  }
  // A picture without a pixel shape of its own is left square by --aspect.
  const CommandResult r = RunCli("convert --aspect --scale 3 " + Quote(in) + " " + Quote(dir.File("a.png")));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(OurPixels(dir.File("a.png")).Width, 960);
  EXPECT_EQ(OurPixels(dir.File("a.png")).Height, 600);
}

// --aspect repeats the short side of pixels that were not square: a pixel
// twice as tall as wide doubles every row.
TEST(CliEnlarge, AspectRepeatsTheShortSideOfThePixel) {
  const struct { int X, Y, RepeatX, RepeatY; } cases[] = {
      {1, 1, 1, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}, {5, 6, 1, 1}, {2, 5, 1, 3}, {0, 2, 1, 1}, {3, -1, 1, 1}};
  for (const auto& c : cases) {
    const cli::Enlargement e = cli::AspectRepetition(c.X, c.Y);
    EXPECT_EQ(e.X, c.RepeatX) << c.X << ":" << c.Y;
    EXPECT_EQ(e.Y, c.RepeatY) << c.X << ":" << c.Y;
  }
  TQBitmap medium(3, 2);  // an ST medium picture in miniature
  medium.AspectY = 2;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) medium.SetPixel(x, y, PackARGB(x * 80, y * 200, 7, 255));
  const cli::Enlargement e = cli::AspectRepetition(medium.AspectX, medium.AspectY);
  const TDisplayBitmap shown = cli::EnlargeWhole(BufferToBitmap(medium), e.X * 2, e.Y * 2);  // with --scale 2
  ASSERT_EQ(shown.Width, 6);
  ASSERT_EQ(shown.Height, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(shown.Pixel(x, y), medium.GetPixel(x / 2, y / 4)) << x << "," << y;
}

}  // namespace
}  // namespace lumeno::test
