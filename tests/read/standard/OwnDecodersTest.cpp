// The fall-back's own decoders: PCX, SGI, Photoshop, Animator cels, Photo CD
// and Wavefront RLA. Fixtures come from netpbm, ImageMagick and Pillow where
// those write the format, and are built from bytes where they do not.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "MagickSupport.h"
#include "read/ReadDispatcher.h"
#include "read/standard/StandardFormats.h"

namespace lumeno::test {
namespace {

void Add(Bytes& b, std::initializer_list<int> v) { for (int x : v) b.push_back(uint8_t(x)); }

// The fall-back alone (not the format readers of the table), by extension.
TDisplayBitmap Fallback(const std::string& name, const Bytes& bytes, ResultCode* code = nullptr) {
  TQFile f = TQFile::FromBytes(bytes);
  TQBitmap bmp;
  const ResultCode c = StandardFormatFallback(FindReadRow(UpperExtension(name)), name, f, bmp);
  if (code) *code = c;
  return c == ResultOk ? BufferToBitmap(bmp) : TDisplayBitmap();
}
TDisplayBitmap FallbackFile(const std::string& path, ResultCode* code = nullptr) {
  return Fallback(path, ReadFileBytes(path), code);
}

constexpr uint32_t Opaque(int r, int g, int b) { return PackARGB(r, g, b, 255); }

TEST(PcxDecoder, EveryPlaneAndDepthLayoutMatchesItsSource) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("ppmtopcx");
  TempDir dir;
  const std::string base = dir.File("base.png");
  ASSERT_TRUE(MakeBasePicture(base));
  struct Case { const char* Name; const char* Reduce; const char* Flags; };
  const Case cases[] = {
      {"mono", "-monochrome", "-packed"},         // 1 bit, 1 plane: black and white
      {"packed2", "+dither -colors 4", "-packed"},  // 2 bits per pixel
      {"packed4", "+dither -colors 16", "-packed"},
      {"planes2", "+dither -colors 4", "-planes=2"},  // 2 planes of 1 bit
      {"planes3", "+dither -colors 8", "-planes=3"},
      {"planes4", "+dither -colors 16", "-planes=4"},
      {"indexed8", "+dither -colors 16", "-8bit"},
      {"rgb24", "", "-24bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string ppm = dir.File(std::string(c.Name) + ".ppm"), pcx = dir.File(std::string(c.Name) + ".pcx");
    ASSERT_TRUE(Shell("convert " + Quote(base) + " " + c.Reduce + " -depth 8 " + Quote(ppm)));
    // A subshell: the command runner redirects the output of the whole line.
    ASSERT_TRUE(Shell("(ppmtopcx " + std::string(c.Flags) + " " + Quote(ppm) + " >" + Quote(pcx) + ")"));
    ResultCode code = 99;
    const TDisplayBitmap got = FallbackFile(pcx, &code);
    ASSERT_EQ(code, ResultOk);
    EXPECT_EQ(MaxDiff(got, MagickPixels(ppm)), 0);
  }
}

TEST(PcxDecoder, RunsCrossLineEndsAndShortFilesEndInColourZero) {
  // 3 x 2, 8 bits, 2 bytes per line (one of padding): a run of 5 covers the
  // first line and most of the second; the 256 colours follow 0x0C.
  Bytes b = {0x0A, 5, 1, 8};
  Le16(b, 0), Le16(b, 0), Le16(b, 2), Le16(b, 1);
  Pad(b, 65);
  b.push_back(1);
  Le16(b, 4);
  Pad(b, 128);
  Add(b, {0xC5, 7, 2, 9});  // 7 7 7 7 | 7 2 9 ... (the 4th byte of line 2 is padding)
  b.push_back(0x0C);
  for (int i = 0; i < 256; ++i) Add(b, {i, 255 - i, i / 2});
  const TDisplayBitmap got = Fallback("x.pcx", b);
  ASSERT_EQ(got.Width, 3);
  ASSERT_EQ(got.Height, 2);
  EXPECT_EQ(got.Pixel(0, 0), Opaque(7, 248, 3));
  EXPECT_EQ(got.Pixel(2, 0), Opaque(7, 248, 3));
  EXPECT_EQ(got.Pixel(0, 1), Opaque(7, 248, 3));
  EXPECT_EQ(got.Pixel(1, 1), Opaque(2, 253, 1));
  EXPECT_EQ(got.Pixel(2, 1), Opaque(9, 246, 4));
  // Cut after the first run: the rest is colour 0 (no 256-colour table, so
  // 8-bit pixels are gray).
  const Bytes cut(b.begin(), b.begin() + 130);
  const TDisplayBitmap part = Fallback("x.pcc", cut);
  ASSERT_EQ(part.Width, 3);
  EXPECT_EQ(part.Pixel(0, 0), Opaque(7, 7, 7));
  EXPECT_EQ(part.Pixel(2, 1), Opaque(0, 0, 0));
}

TEST(SgiDecoder, MatchesImageMagickForEveryChannelCountAndSampleSize) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png"), alpha = dir.File("alpha.png");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(MakeBasePicture(alpha, true));
  struct Case { const char* Name; const char* Options; bool Alpha; int Tolerance; };
  const Case cases[] = {
      {"plain.rgb", "-compress none", false, 0},
      {"rle.sgi", "-compress RLE", false, 0},
      {"deep.rgb", "-depth 16 -compress none", false, 1},
      {"deep-rle.sgi", "-depth 16 -compress RLE", false, 1},
      {"alpha.rgba", "-compress RLE", true, 0},
      {"gray.bw", "-colorspace gray -compress RLE", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File(c.Name);
    ASSERT_TRUE(Shell("convert " + Quote(c.Alpha ? alpha : base) + " " + c.Options + " sgi:" + Quote(path)));
    ResultCode code = 99;
    const TDisplayBitmap got = FallbackFile(path, &code);
    ASSERT_EQ(code, ResultOk);
    EXPECT_LE(MaxDiff(got, MagickPixels(path)), c.Tolerance);
    EXPECT_GE(MaxDiff(got, MagickPixels(path)), 0);
  }
}

TEST(SgiDecoder, RowsSharingTheirRunsOpen) {
  // 2000 x 2000 gray with run-length rows: the table of offsets and lengths
  // names the same 33 bytes of runs (127 samples of 77 each, then the rest)
  // for every row, so the file is far smaller than its picture's runs.
  constexpr int Side = 2000;
  Bytes b;
  Be16(b, 474);
  Add(b, {1, 1});
  Be16(b, 2), Be16(b, Side), Be16(b, Side), Be16(b, 1);
  Pad(b, 512);
  const uint32_t runs = 512 + Side * 8;
  for (int y = 0; y < Side; ++y) Be32(b, runs);
  for (int y = 0; y < Side; ++y) Be32(b, 33);
  for (int left = Side; left > 0; left -= 127) Add(b, {std::min(left, 127), 77});
  b.push_back(0);
  ResultCode code = 99;
  const TDisplayBitmap got = Fallback("x.bw", b, &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(got.Width, Side);
  for (int at : {0, 999, Side - 1}) EXPECT_EQ(got.Pixel(at, Side - 1 - at), Opaque(77, 77, 77)) << at;
}

TEST(PsdDecoder, MatchesImageMagickAndPillowInEveryMode) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png"), alpha = dir.File("alpha.png");
  ASSERT_TRUE(MakeBasePicture(base));
  ASSERT_TRUE(MakeBasePicture(alpha, true));
  const std::string pillow = PillowPython();
  struct Case { const char* Name; const char* Options; bool Alpha; bool ByPillow; int Tolerance; };
  const Case cases[] = {
      {"rgb.psd", "", false, false, 0},
      {"raw.psd", "-compress none", false, false, 0},
      {"rgb16.psd", "-depth 16", false, false, 1},
      {"gray.pdd", "-colorspace gray", false, false, 0},
      {"gray16.psd", "-colorspace gray -depth 16", false, false, 1},
      {"cmyk.psd", "-colorspace CMYK", false, false, 1},
      // ImageMagick reads this back unfaithfully; Pillow does.
      {"indexed.psd", "+dither -colors 20 -type palette", false, true, 0},
      // Transparency is left to the hand-built files below: ImageMagick
      // writes the merged colours of translucent pixels without the white
      // matte that Photoshop and GIMP blend in (and takes it out again when
      // reading), so neither its files nor Pillow's reading (no matte taken
      // out) fit Photoshop's own.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.ByPillow && pillow.empty()) continue;
    const std::string path = dir.File(c.Name);
    ASSERT_TRUE(Shell("convert " + Quote(c.Alpha ? alpha : base) + " " + c.Options + " psd:" + Quote(path)));
    ResultCode code = 99;
    const TDisplayBitmap got = FallbackFile(path, &code);
    ASSERT_EQ(code, ResultOk);
    const TDisplayBitmap want = c.ByPillow ? PillowPixels(pillow, path) : MagickPixels(path, "-colorspace sRGB");
    const int diff = MaxDiff(got, want);
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, c.Tolerance);
  }
}

// A version 1 document of one channel: header, colour mode data, no
// resources, no layers, then PackBits rows.
Bytes OneChannelPsd(int mode, int depth, int width, const Bytes& modeData, const Bytes& row) {
  Bytes b = {'8', 'B', 'P', 'S'};
  Be16(b, 1);
  Pad(b, 12);
  Be16(b, 1), Be32(b, 1), Be32(b, uint32_t(width)), Be16(b, depth), Be16(b, mode);
  Be32(b, uint32_t(modeData.size()));
  b.insert(b.end(), modeData.begin(), modeData.end());
  Be32(b, 0), Be32(b, 0);
  Be16(b, 1);  // PackBits
  Be16(b, int(row.size()));
  b.insert(b.end(), row.begin(), row.end());
  return b;
}

TEST(PsdDecoder, BitmapDuotoneAndIndexedTransparency) {
  // Bitmap mode: bit 1 is ink (black), bit 0 paper (white). 10 pixels.
  const TDisplayBitmap bits = Fallback("x.psd", OneChannelPsd(0, 1, 10, {}, {1, 0xA5, 0x40}));
  ASSERT_EQ(bits.Width, 10);
  const int want[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};  // A5, then 40
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(bits.Pixel(x, 0), want[x] ? Opaque(0, 0, 0) : Opaque(255, 255, 255)) << x;

  // Duotone: the pixels are gray values; the ink description is skipped.
  const Bytes inks(40, 0x77);
  const TDisplayBitmap duo = Fallback("x.pdd", OneChannelPsd(8, 8, 3, inks, {2, 0, 128, 255}));
  ASSERT_EQ(duo.Width, 3);
  EXPECT_EQ(duo.Pixel(0, 0), Opaque(0, 0, 0));
  EXPECT_EQ(duo.Pixel(1, 0), Opaque(128, 128, 128));
  EXPECT_EQ(duo.Pixel(2, 0), Opaque(255, 255, 255));

  // Indexed: a planar 256-entry table, and resource 1047 naming entry 1 as
  // transparent.
  Bytes table(768, 0);
  table[1] = 200, table[256 + 1] = 100, table[512 + 1] = 50, table[2] = 9;
  Bytes psd = OneChannelPsd(2, 8, 3, table, {});
  // Insert the resource block in place of the empty one.
  const size_t resAt = 26 + 4 + 768;
  Bytes res = {'8', 'B', 'I', 'M'};
  Be16(res, 1047), Add(res, {0, 0}), Be32(res, 2), Be16(res, 1);
  Bytes sized;
  Be32(sized, uint32_t(res.size()));
  sized.insert(sized.end(), res.begin(), res.end());
  psd.erase(psd.begin() + ptrdiff_t(resAt), psd.begin() + ptrdiff_t(resAt + 4));
  psd.insert(psd.begin() + ptrdiff_t(resAt), sized.begin(), sized.end());
  Add(psd, {2, 0, 1, 2});
  psd[psd.size() - 5] = 4;  // the row's packed length
  const TDisplayBitmap idx = Fallback("x.psd", psd);
  ASSERT_EQ(idx.Width, 3);
  EXPECT_EQ(idx.Pixel(0, 0), Opaque(0, 0, 0));
  EXPECT_EQ(idx.Pixel(1, 0), PackARGB(200, 100, 50, 0));
  EXPECT_EQ(idx.Pixel(2, 0), Opaque(9, 0, 0));
}

// A merged picture of the given mode, depth and planes (each width x 1,
// 8 or 16 bits a sample), uncompressed; layerCount, when set, is written in
// a layer section of no records (negative: the first extra channel is the
// merged transparency).
Bytes MergedPsd(int mode, int depth, int width, const std::vector<std::vector<int>>& planes,
                std::optional<int> layerCount) {
  Bytes b = {'8', 'B', 'P', 'S'};
  Be16(b, 1);
  Pad(b, 12);
  Be16(b, int(planes.size())), Be32(b, 1), Be32(b, uint32_t(width)), Be16(b, depth), Be16(b, mode);
  Be32(b, 0), Be32(b, 0);  // no colour mode data, no resources
  if (layerCount) {
    Be32(b, 12);  // the section: layer info of 4 bytes, an empty global mask
    Be32(b, 4), Be16(b, *layerCount), Be16(b, 0), Be32(b, 0);
  } else {
    Be32(b, 0);
  }
  Be16(b, 0);  // raw planes
  for (const std::vector<int>& plane : planes)
    for (int v : plane) depth == 16 ? Be16(b, v) : b.push_back(uint8_t(v));
  return b;
}

// Photoshop and GIMP store the merged colours of translucent pixels blended
// with white; they are shown with that matte taken out again, as
// ImageMagick reads them. Channels after the merged transparency (saved
// selections) are no part of the picture.
TEST(PsdDecoder, MergedTransparencyLosesItsWhiteMatteAndSavedSelectionsAreIgnored) {
  // Colour (200, 100, 50) at alpha 128 blended with white: 227, 177, 152.
  // Beside it an opaque pixel, a transparent one (left white) and one at
  // alpha 64 over white: (80, 160, 240) -> 211, 231, 251.
  const std::vector<std::vector<int>> rgba = {
      {227, 10, 255, 211}, {177, 20, 255, 231}, {152, 30, 255, 251}, {128, 255, 0, 64}};
  std::vector<std::vector<int>> withSelections = rgba;
  withSelections.push_back({0, 255, 0, 255});
  withSelections.push_back({9, 9, 9, 9});
  TempDir dir;
  struct Case { const char* Name; Bytes File; };
  const Case cases[] = {
      {"rgba.psd", MergedPsd(3, 8, 4, rgba, -1)},
      {"selections.psd", MergedPsd(3, 8, 4, withSelections, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ResultCode code = 99;
    const TDisplayBitmap got = Fallback(c.Name, c.File, &code);
    ASSERT_EQ(code, ResultOk);
    ASSERT_EQ(got.Width, 4);
    EXPECT_EQ(got.Pixel(0, 0), PackARGB(199, 100, 50, 128));  // (227 - 127) * 255 / 128, rounded
    EXPECT_EQ(got.Pixel(3, 0), PackARGB(80, 159, 239, 64));
    EXPECT_EQ(got.Pixel(1, 0), PackARGB(10, 20, 30, 255));
    EXPECT_EQ(AlphaOf(got.Pixel(2, 0)), 0);
    const std::string path = dir.File(c.Name);
    WriteFileBytes(path, c.File);
    if (HaveTool("convert")) {
      EXPECT_GE(MaxDiff(got, MagickPixels(path)), 0);
      EXPECT_LE(MaxDiff(got, MagickPixels(path)), 1);
    }
  }

  // Gray and 16 bits: the same blend, undone at the samples' own precision.
  // Gray 102 at alpha 128 over white: 178; in 16 bits 0x6464 at 0x8000.
  const TDisplayBitmap gray = Fallback("g.psd", MergedPsd(1, 8, 2, {{178, 90}, {128, 255}, {255, 0}}, -1));
  ASSERT_EQ(gray.Width, 2);
  EXPECT_EQ(gray.Pixel(0, 0), PackARGB(102, 102, 102, 128));
  EXPECT_EQ(gray.Pixel(1, 0), PackARGB(90, 90, 90, 255));
  const int blended16 = (0x6464 * 0x8000 + (65535 - 0x8000) * 65535 + 32767) / 65535;
  const TDisplayBitmap g16 = Fallback("g16.psd", MergedPsd(1, 16, 1, {{blended16}, {0x8000}}, -1));
  ASSERT_EQ(g16.Width, 1);
  EXPECT_EQ(g16.Pixel(0, 0), PackARGB(100, 100, 100, 128));

  // Without merged transparency (layers counted positive) two extra
  // channels are selections: the composite shows opaque and as stored.
  const TDisplayBitmap flat = Fallback("flat.psd", MergedPsd(3, 8, 4, withSelections, 1));
  ASSERT_EQ(flat.Width, 4);
  EXPECT_EQ(flat.Pixel(0, 0), Opaque(227, 177, 152));
  EXPECT_EQ(flat.Pixel(3, 0), Opaque(211, 231, 251));
}

// Palette entries used by the cel fixtures.
constexpr uint32_t CelRed = Opaque(252, 0, 0), CelGreen = Opaque(0, 128, 0);

TEST(CelDecoder, AnimatorOneCel) {
  Bytes b;
  Le16(b, 0x9119), Le16(b, 2), Le16(b, 2), Le16(b, 0), Le16(b, 0);
  Add(b, {8, 0});
  Le32(b, 4);
  Pad(b, 32);
  Bytes pal(768, 0);
  pal[3] = 63, pal[7] = 32;  // entry 1 red (6-bit 63 -> 252), entry 2 green
  b.insert(b.end(), pal.begin(), pal.end());
  Add(b, {1, 2, 0, 1});
  const TDisplayBitmap got = Fallback("x.cel", b);
  ASSERT_EQ(got.Width, 2);
  EXPECT_EQ(got.Pixel(0, 0), CelRed);
  EXPECT_EQ(got.Pixel(1, 0), CelGreen);
  EXPECT_EQ(got.Pixel(0, 1), Opaque(0, 0, 0));
  EXPECT_EQ(got.Pixel(1, 1), CelRed);
}

// A chunk: size, type, body.
Bytes Chunk(int type, const Bytes& body, int headerExtra = 0) {
  Bytes b;
  Le32(b, uint32_t(6 + headerExtra + body.size()));
  Le16(b, type);
  Pad(b, size_t(6 + headerExtra));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes Flic(int type, int width, int height, const std::vector<Bytes>& frameChunks, const Bytes& prefix = {}) {
  Bytes b;
  Le32(b, 0), Le16(b, type), Le16(b, 1), Le16(b, width), Le16(b, height), Le16(b, 8);
  Pad(b, 80);
  Le32(b, 128);  // first frame (Animator Pro files)
  Pad(b, 128);
  b.insert(b.end(), prefix.begin(), prefix.end());
  Bytes frame;
  for (const Bytes& c : frameChunks) frame.insert(frame.end(), c.begin(), c.end());
  Bytes header;
  Le32(header, uint32_t(16 + frame.size()));
  Le16(header, 0xF1FA), Le16(header, int(frameChunks.size()));
  Pad(header, 16);
  b.insert(b.end(), header.begin(), header.end());
  b.insert(b.end(), frame.begin(), frame.end());
  return b;
}

TEST(CelDecoder, AnimatorProCelIsAOneFrameFlic) {
  // 4 x 2: a 256-colour palette chunk, then byte-run lines:
  //   line 0: run of 3 x colour 1, then 1 literal (2)
  //   line 1: 2 literals (2, 1), run of 2 x colour 0
  Bytes palette;
  Le16(palette, 1);
  Add(palette, {0, 3, 0, 0, 0, 252, 0, 0, 0, 128, 0});
  const Bytes lines = {0, 3, 1, 0xFF, 2, 0, 0xFE, 2, 1, 2, 0};
  const Bytes prefix = Chunk(0xF100, {1, 2, 3, 4});
  const Bytes cel = Flic(0xAF12, 4, 2, {Chunk(4, palette), Chunk(15, lines)}, prefix);
  const TDisplayBitmap got = Fallback("x.cel", cel);
  ASSERT_EQ(got.Width, 4);
  ASSERT_EQ(got.Height, 2);
  const uint32_t want[2][4] = {{CelRed, CelRed, CelRed, CelGreen}, {CelGreen, CelRed, Opaque(0, 0, 0), Opaque(0, 0, 0)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(got.Pixel(x, y), want[y][x]) << x << "," << y;
}

TEST(CelDecoder, ACanvasDrawnAtTheDensestRunsOpens) {
  // 1016 x 64, every line 8 runs of 127 pixels of colour 1 (17 bytes for
  // 1016 pixels): near the 64 pixels per byte that no chunk can beat, and
  // still accepted.
  Bytes palette;
  Le16(palette, 1);
  Add(palette, {1, 1, 252, 0, 0});
  Bytes lines;
  for (int y = 0; y < 64; ++y) {
    lines.push_back(8);
    for (int run = 0; run < 8; ++run) Add(lines, {127, 1});
  }
  ResultCode code = 99;
  const TDisplayBitmap got = Fallback("x.cel", Flic(0xAF12, 1016, 64, {Chunk(4, palette), Chunk(15, lines)}), &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(got.Width, 1016);
  EXPECT_EQ(got.Pixel(0, 0), CelRed);
  EXPECT_EQ(got.Pixel(1015, 63), CelRed);
}

TEST(CelDecoder, DeltaChunksDrawOntoABlackFirstFrame) {
  // An Animator 1 animation frame: 64-level palette, then a line delta:
  // start at line 1, one line, one packet skipping 1 column and copying 2.
  Bytes palette;
  Le16(palette, 1);
  Add(palette, {1, 1, 63, 0, 0});  // entry 1 red
  Bytes delta;
  Le16(delta, 1), Le16(delta, 1);
  Add(delta, {1, 1, 2, 1, 1});
  const TDisplayBitmap lineDelta = Fallback("x.cel", Flic(0xAF11, 4, 2, {Chunk(11, palette), Chunk(12, delta)}));
  ASSERT_EQ(lineDelta.Width, 4);
  EXPECT_EQ(lineDelta.Pixel(0, 1), Opaque(0, 0, 0));
  EXPECT_EQ(lineDelta.Pixel(1, 1), CelRed);
  EXPECT_EQ(lineDelta.Pixel(2, 1), CelRed);
  EXPECT_EQ(lineDelta.Pixel(3, 1), Opaque(0, 0, 0));
  EXPECT_EQ(lineDelta.Pixel(1, 0), Opaque(0, 0, 0));

  // Word delta: skip one line (opcode -1), then one packet at column 2
  // repeating the word (1, 1) twice.
  Bytes words;
  Le16(words, 1);
  Le16(words, 0xFFFF), Le16(words, 1);
  Add(words, {2, 0xFE, 1, 1});
  Bytes pal256;
  Le16(pal256, 1);
  Add(pal256, {1, 1, 252, 0, 0});
  const TDisplayBitmap wordDelta = Fallback("x.cel", Flic(0xAF12, 6, 3, {Chunk(4, pal256), Chunk(7, words)}));
  ASSERT_EQ(wordDelta.Width, 6);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(wordDelta.Pixel(x, 0), Opaque(0, 0, 0)) << x;
    EXPECT_EQ(wordDelta.Pixel(x, 1), x >= 2 ? CelRed : Opaque(0, 0, 0)) << x;
  }
}

TEST(PhotoCdDecoder, BasePictureOfAPack) {
  // A hand-made pack: the base picture at 0x30000, all luma 100, chroma 30
  // above its centre (156 for C1, 137 for C2) everywhere: B - Y is
  // 30 x 255 / (1.402 x 111.40) = 48.98, R - Y 30 x 255 / (1.402 x 135.64)
  // = 40.23, G - Y = -0.194 x 48.98 - 0.509 x 40.23.
  Bytes b(0x30000 + 768 * 512 * 3 / 2, 0);
  for (int pair = 0; pair < 256; ++pair) {
    uint8_t* p = b.data() + 0x30000 + size_t(pair) * 2304;
    std::fill(p, p + 1536, uint8_t(100));
    std::fill(p + 1536, p + 1920, uint8_t(186));
    std::fill(p + 1920, p + 2304, uint8_t(167));
  }
  b[0x30000 + 2304 + 5] = 240;  // luma of row 2, column 5: red and blue clamp
  const TDisplayBitmap got = Fallback("x.pcd", b);
  ASSERT_EQ(got.Width, 768);
  ASSERT_EQ(got.Height, 512);
  EXPECT_EQ(got.Pixel(0, 0), Opaque(140, 70, 149));
  EXPECT_EQ(got.Pixel(767, 511), Opaque(140, 70, 149));
  EXPECT_EQ(got.Pixel(5, 2), Opaque(255, 210, 255));
  ResultCode code = 99;
  Fallback("x.pcd", Bytes(b.begin(), b.end() - 1), &code);
  EXPECT_EQ(code, ResultUnsupported);  // too short for its base picture
}

TEST(PhotoCdDecoder, AnImageMagickPackShowsItsSourcePicture) {
  // ImageMagick's built-in photograph of a rose at the size of the base
  // picture, made into a pack and read back, against the picture itself.
  // The pack keeps chroma at half resolution and ImageMagick's writer clips
  // strong colours, so the pictures are close, not equal: about 14 per
  // channel on average. Taking reference white (luma code 182) for 255
  // instead of the top code is 33 off, too bright and too saturated.
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string source = dir.File("rose.ppm"), pcd = dir.File("x.pcd");
  ASSERT_TRUE(Shell("convert rose: -resize 768x512! -depth 8 " + Quote(source)));
  ASSERT_TRUE(Shell("convert " + Quote(source) + " pcd:" + Quote(pcd)));
  ResultCode code = 99;
  const TDisplayBitmap got = OurPixels(pcd, &code);  // no table row: the fall-back shows it
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(got.Width, 768);
  ASSERT_EQ(got.Height, 512);
  EXPECT_LT(MeanDiff(got, MagickPixels(source)), 22.0);
}

// An RLA file with three colour channels and one matte; each line is given
// as its four encoded channels, bottom line first.
Bytes Rla(int width, const std::vector<std::array<Bytes, 4>>& lines) {
  Bytes b;
  const int height = int(lines.size());
  for (int i = 0; i < 2; ++i) Be16(b, 0), Be16(b, width - 1), Be16(b, 0), Be16(b, height - 1);  // window, active
  // Frame 0, plain storage, 3 colour channels, 1 matte, no auxiliary
  // channels, the revision of current files.
  Be16(b, 0), Be16(b, 0), Be16(b, 3), Be16(b, 1), Be16(b, 0), Be16(b, short(0xFFFE));
  Pad(b, 658);
  Be16(b, 8), Be16(b, 0), Be16(b, 8);  // channel bits, matte type, matte bits
  Pad(b, 740);
  Bytes data;
  std::vector<uint32_t> offsets;
  for (const auto& line : lines) {
    offsets.push_back(uint32_t(740 + 4 * height + data.size()));
    for (const Bytes& channel : line) {
      Be16(data, int(channel.size()));
      data.insert(data.end(), channel.begin(), channel.end());
    }
  }
  for (uint32_t o : offsets) Be32(b, o);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(RlaDecoder, LinesFromTheBottomWithRunsAndLiterals) {
  // A count c >= 0 repeats the next byte c + 1 times; c < 0 copies -c bytes.
  const Bytes rla = Rla(3, {{Bytes{0x02, 10}, Bytes{0xFD, 1, 2, 3}, Bytes{0x00, 5, 0x01, 6}, Bytes{0x02, 255}},
                            {Bytes{0xFD, 20, 30, 40}, Bytes{0x02, 50}, Bytes{0x02, 60}, Bytes{0xFD, 0, 128, 255}}});
  ResultCode code = 99;
  const TDisplayBitmap got = Fallback("x.rpf", rla, &code);
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(got.Width, 3);
  ASSERT_EQ(got.Height, 2);
  const uint32_t want[2][3] = {{PackARGB(20, 50, 60, 0), PackARGB(30, 50, 60, 128), PackARGB(40, 50, 60, 255)},
                               {PackARGB(10, 1, 5, 255), PackARGB(10, 2, 6, 255), PackARGB(10, 3, 6, 255)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(got.Pixel(x, y), want[y][x]) << x << "," << y;

  // Deeper channels are refused rather than read as if they were bytes.
  Bytes deep = rla;
  deep[659] = 16;
  Fallback("x.rla", deep, &code);
  EXPECT_EQ(code, ResultUnsupported);
}

TEST(RlaDecoder, ASingleLineAsImageMagickDecodesIt) {
  // ImageMagick 6 is no oracle to run here: it refuses files of more than
  // one line (its column count runs on from line to line into its own sanity
  // check) and fails now and then on a single line too. These values are its
  // decoding of this very file from a run that succeeded.
  const Bytes rla = Rla(5, {{Bytes{0x01, 9, 0xFD, 1, 2, 3}, Bytes{0xFB, 10, 20, 30, 40, 50}, Bytes{0x04, 77},
                             Bytes{0x00, 0, 0xFC, 60, 120, 180, 240}}});
  TempDir dir;
  WriteFileBytes(dir.File("x.rla"), rla);
  ResultCode code = 99;
  const TDisplayBitmap got = OurPixels(dir.File("x.rla"), &code);  // no table row: the fall-back shows it
  ASSERT_EQ(code, ResultOk);
  ASSERT_EQ(got.Width, 5);
  const uint32_t want[5] = {PackARGB(9, 10, 77, 0), PackARGB(9, 20, 77, 60), PackARGB(1, 30, 77, 120),
                            PackARGB(2, 40, 77, 180), PackARGB(3, 50, 77, 240)};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(got.Pixel(x, 0), want[x]) << x;
}

}  // namespace
}  // namespace lumeno::test
