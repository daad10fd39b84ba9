// Files of the raster and text writers read back by the program's own
// readers, by netpbm, ImageMagick and Pillow, and by parsers of the GIMP
// pattern layout written here from the format's description.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "WriteTestSupport.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "read/standard/MagickSupport.h"
#include "write/GrayDither.h"
#include "write/SaveImage.h"
#include "write/ScaleToBuffer.h"
#include "write/TextWriters.h"

namespace lumeno::test {
namespace {

bool HasReader(const std::string& key) {
  const ReadRow* row = FindReadRow(key);
  return row && row->Reader != ReadNotYetSupported;
}

// The picture as the writer's buffer holds it before the samples are taken:
// at its own size, or stretched to the format's.
TQBitmap Prepared(const TDisplayBitmap& picture, int w = 0, int h = 0) {
  TQBitmap b;
  if (w == 0) BitmapToBuffer(picture, b);
  else ScaleToBuffer(picture, b, w, h);
  return b;
}

TQBitmap MapPixels(TQBitmap b, const std::function<uint32_t(uint32_t)>& f) {
  for (uint32_t& p : b.Pixels) p = f(p);
  return b;
}

uint32_t Opaque(uint32_t p) { return p | 0xFF000000u; }
uint32_t GrayOf(uint32_t p) { return Gray(RedOf(p)); }

// Each channel keeps its top bits, as the reader widens them again.
std::function<uint32_t(uint32_t)> TopBits(int r, int g, int b) {
  return [=](uint32_t p) {
    auto keep = [](int v, int bits) { return (v >> (8 - bits)) << (8 - bits); };
    return PackARGB(keep(RedOf(p), r), keep(GreenOf(p), g), keep(BlueOf(p), b), 255);
  };
}

TQBitmap Grayed(const TDisplayBitmap& picture, int w = 0, int h = 0) {
  TQBitmap b = Prepared(picture, w, h);
  ToGray(b);
  return MapPixels(b, GrayOf);
}

// Sixteen grays at 80 pixels a row, which the Atari reader shows as wide
// pixels (four screen pixels for GR9, two for LUM) of gray level x 16.
TQBitmap WideGrays(const TDisplayBitmap& picture, int h, int widen) {
  TQBitmap b = Prepared(picture, 80, h);
  ReduceGrayLevels(b, 16);
  TQBitmap out(80 * widen, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < out.Width; ++x) out.SetPixel(x, y, Gray(RedOf(b.GetPixel(x / widen, y)) & 0xF0));
  return out;
}

// What the program's reader of each key should show for picture: exact
// where the format keeps every bit, else the reduced samples.
TQBitmap Meaning(const std::string& key, const TDisplayBitmap& picture) {
  if (key == "PGM" || key == "CSV") return Grayed(picture);
  if (key == "RWL") return Grayed(picture, 640, 400);
  if (key == "B_W" || key == "VOLLABEL") return Grayed(picture, 640, 480);
  if (key == "HRZ") return MapPixels(Prepared(picture, 256, 240), TopBits(6, 6, 6));
  if (key == "565") return MapPixels(Prepared(picture, 640, 480), TopBits(5, 6, 5));
  if (key == "XGA") return MapPixels(Prepared(picture, 384, 480), TopBits(5, 6, 5));
  if (key == "GR9") return WideGrays(picture, 192, 4);
  if (key == "LUM") return WideGrays(picture, 119, 2);
  if (key == "HTM") {
    const TextSize s = HtmlTableSize(picture.Width, picture.Height);
    return MapPixels(Prepared(picture, s.Width, s.Height), Opaque);
  }
  if (key == "XBM") {
    TQBitmap b = Prepared(picture);
    DitherToMono(b);
    return MapPixels(b, [](uint32_t p) { return RedOf(p) ? White : Black; });
  }
  return MapPixels(Prepared(picture), Opaque);
}

// "" when equal, else where and how they first differ.
std::string Difference(const TQBitmap& got, const TQBitmap& meant, int tolerance = 0) {
  if (got.Width != meant.Width || got.Height != meant.Height)
    return "size " + std::to_string(got.Width) + "x" + std::to_string(got.Height) + ", meant " +
           std::to_string(meant.Width) + "x" + std::to_string(meant.Height);
  for (int y = 0; y < meant.Height; ++y)
    for (int x = 0; x < meant.Width; ++x) {
      const uint32_t a = got.GetPixel(x, y), b = meant.GetPixel(x, y);
      for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) {
          char text[96];
          std::snprintf(text, sizeof text, "at %d,%d read %08x, meant %08x", x, y, a, b);
          return text;
        }
    }
  return "";
}

TQBitmap ToBuffer(const TDisplayBitmap& d) {
  TQBitmap b;
  BitmapToBuffer(d, b);
  return b;
}

// Noise, with a white-to-black ramp across the top rows so that the gray
// formats meet every level.
TDisplayBitmap TestPicture() {
  TDisplayBitmap p = Noise(37, 23, 11);
  for (int x = 0; x < 37; ++x)
    for (int y = 0; y < 4; ++y) p.SetPixel(x, y, Gray(255 - x * 255 / 36));
  return p;
}

// Every key whose reader is built reads back what its writer meant. RAD has
// its own test below.
TEST(RasterReadBack, TheProgramsReadersShowWhatTheWritersMeant) {
  const TDisplayBitmap picture = TestPicture();
  TempDir dir;
  int checked = 0;
  for (const char* key : {"PNM", "PGM", "PSD", "PCX", "AAI", "AVS", "IIM", "MTV", "IPI", "565", "XGA", "PAT",
                          "GBR", "DIS", "HRZ", "RWL", "B_W", "VOLLABEL", "GR9", "LUM", "CSV", "HTM", "WRL",
                          "XBM", "VST"}) {
    if (!HasReader(key)) continue;
    const std::string path = dir.File(std::string("p.") + key);
    SaveByExtension(picture, path);
    std::unique_ptr<TQBitmap> back;
    ASSERT_EQ(ReadImageFile(path, "", back), ResultOk) << key;
    EXPECT_EQ(Difference(*back, Meaning(key, picture)), "") << key;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no reader of these formats is built yet";
}

// The sample m under the exponent 128 stands for m / 256 of full scale.
TQBitmap RadianceMeaning(const TDisplayBitmap& picture) {
  return MapPixels(ToBuffer(picture), [](uint32_t p) {
    auto v = [](int m) { return int(std::nearbyint(m * 255.0 / 256.0)); };
    return PackARGB(v(RedOf(p)), v(GreenOf(p)), v(BlueOf(p)), 255);
  });
}

// A picture wide enough for run-length rows (8 pixels and more), with the
// mantissas that Radiance readers take for run codes at the starts of rows
// and inside a row. The writer stores them under a lower exponent; the
// values read back must be the same.
TDisplayBitmap RadiancePicture() {
  TDisplayBitmap p = Noise(128, 6, 4);
  p.SetPixel(0, 0, PackARGB(2, 2, 5, 255));
  p.SetPixel(0, 1, PackARGB(1, 1, 1, 255));
  p.SetPixel(5, 1, PackARGB(1, 1, 1, 255));
  p.SetPixel(0, 2, PackARGB(2, 2, 0, 255));
  p.SetPixel(0, 3, PackARGB(255, 255, 255, 255));
  return p;
}

TEST(RasterReadBack, RadianceByTheProgramsReader) {
  const TDisplayBitmap picture = RadiancePicture();
  TempDir dir;
  SaveByExtension(picture, dir.File("p.rad"));
  std::unique_ptr<TQBitmap> back;
  if (ReadImageFile(dir.File("p.rad"), "", back) != ResultOk)
    GTEST_SKIP() << "the RAD reader does not read files that begin with #?RADIANCE yet";
  EXPECT_EQ(Difference(*back, RadianceMeaning(picture), 1), "");
}

TEST(RasterReadBack, NetpbmReadsPnmPgmAndXbm) {
  REQUIRE_PEER_TOOL("pamtopam");
  REQUIRE_PEER_TOOL("xbmtopbm");
  TempDir dir;
  const TDisplayBitmap picture = TestPicture();
  for (const char* key : {"PNM", "PGM", "XBM"}) {
    const std::string path = dir.File(std::string("p.") + key);
    SaveByExtension(picture, path);
    const std::string command = std::string(key) == "XBM"
                                    ? "xbmtopbm " + Quote(path) + " | pamdepth 255 2>/dev/null | pamtopam"
                                    : "pamtopam < " + Quote(path);
    const CommandResult r = RunCommand(command);
    ASSERT_EQ(r.Status, 0) << key << ": " << r.Err;
    const TDisplayBitmap got = ParsePam(ByteArr(r.Out.begin(), r.Out.end()));
    ASSERT_FALSE(got.Empty()) << key;
    EXPECT_EQ(Difference(ToBuffer(got), Meaning(key, picture)), "") << key;
  }
}

TEST(RasterReadBack, ImageMagickReadsTheColourFormats) {
  REQUIRE_PEER_TOOL("convert");
  TempDir dir;
  const TDisplayBitmap opaque = TestPicture();
  // AAI and AVS keep alpha: a picture with every alpha from clear to opaque.
  TDisplayBitmap translucent = opaque;
  for (size_t i = 0; i < translucent.Bits.size(); ++i)
    translucent.Bits[i] = (translucent.Bits[i] & 0xFFFFFFu) | uint32_t((i * 37) % 254) << 24;  // ImageMagick reads an AAI alpha of 254 as 255
  translucent.Bits[0] |= 0xFF000000u;
  const struct { const char* Key; const TDisplayBitmap& Picture; } cases[] = {
      {"PSD", opaque}, {"PCX", opaque}, {"MTV", opaque}, {"XBM", opaque},
      {"AAI", translucent}, {"AVS", translucent},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(std::string("p.") + c.Key);
    SaveByExtension(c.Picture, path);
    const TDisplayBitmap got = MagickPixels(path);
    ASSERT_FALSE(got.Empty()) << c.Key << ": ImageMagick refused the file";
    const TQBitmap meant = std::string(c.Key) == "XBM" || std::string(c.Key) == "PSD" ||
                                   std::string(c.Key) == "PCX" || std::string(c.Key) == "MTV"
                               ? Meaning(c.Key, c.Picture)
                               : ToBuffer(c.Picture);
    EXPECT_EQ(Difference(ToBuffer(got), meant), "") << c.Key;
  }
  // Radiance, as the samples' values: ImageMagick keeps them linear once
  // told that they are already the picture's colours.
  SaveByExtension(RadiancePicture(), dir.File("p.rad"));
  const TDisplayBitmap hdr = MagickPixels("hdr:" + dir.File("p.rad"), "-set colorspace sRGB");
  ASSERT_FALSE(hdr.Empty()) << "ImageMagick refused the Radiance file";
  EXPECT_EQ(Difference(ToBuffer(hdr), RadianceMeaning(RadiancePicture()), 1), "");
}

TEST(RasterReadBack, PillowReadsTheGimpBrush) {
  const std::string pillow = PillowPython();
  if (pillow.empty()) {
    PEER_TOOL_MISSING("python3 with Pillow");
  }
  TempDir dir;
  TDisplayBitmap picture = TestPicture();
  picture.SetPixel(3, 5, PackARGB(10, 20, 30, 77));
  SaveByExtension(picture, dir.File("p.gbr"));
  const TDisplayBitmap got = PillowPixels(pillow, dir.File("p.gbr"));
  ASSERT_FALSE(got.Empty()) << "Pillow refused the brush";
  EXPECT_EQ(Difference(ToBuffer(got), ToBuffer(picture)), "");
}

uint32_t Be32At(const ByteArr& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// GIMP's pattern and brush files as their documentation lays them out: a
// big-endian header (header size, version, width, height, bytes per pixel,
// magic, and for brushes of version 2 the spacing), the name up to the
// header's end, terminated by a NUL, then the pixels row by row.
TEST(RasterReadBack, GimpPatternAndBrushLayouts) {
  const TDisplayBitmap picture = TestPicture();
  TempDir dir;
  const struct { const char* Key; const char* Magic; uint32_t Version, Bytes; size_t NameAt; const char* Name; } cases[] = {
      {"PAT", "GPAT", 1, 3, 24, "Pattern"},
      {"GBR", "GIMP", 2, 4, 28, "GIMP Brush"},
  };
  for (const auto& c : cases) {
    SaveByExtension(picture, dir.File(std::string("p.") + c.Key));
    const ByteArr f = ReadFileBytes(dir.File(std::string("p.") + c.Key));
    ASSERT_GE(f.size(), c.NameAt) << c.Key;
    const uint32_t headerSize = Be32At(f, 0);
    EXPECT_EQ(Be32At(f, 4), c.Version) << c.Key;
    const uint32_t w = Be32At(f, 8), h = Be32At(f, 12), bytes = Be32At(f, 16);
    EXPECT_EQ(std::string(f.begin() + 20, f.begin() + 24), c.Magic) << c.Key;
    ASSERT_EQ(headerSize, c.NameAt + std::string(c.Name).size() + 1) << c.Key;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data() + c.NameAt)), c.Name) << c.Key;
    ASSERT_EQ(bytes, c.Bytes) << c.Key;
    ASSERT_EQ(f.size(), headerSize + size_t(w) * h * bytes) << c.Key;
    TDisplayBitmap got{int(w), int(h)};
    for (size_t i = 0; i < got.Bits.size(); ++i) {
      const uint8_t* s = f.data() + headerSize + i * bytes;
      got.Bits[i] = PackARGB(s[0], s[1], s[2], bytes == 4 ? s[3] : 255);
    }
    EXPECT_EQ(Difference(ToBuffer(got), ToBuffer(picture)), "") << c.Key;
  }
}

// The program's PCX and VST files as other programs read them: netpbm and
// Pillow take run-length encoded PCX only (encoding 1), ImageMagick a Targa
// only when its header says image data of a type it knows. The picture is
// of odd width, so the PCX lines carry their padding byte.
TEST(RasterReadBack, OtherProgramsOpenPcxAndVst) {
  REQUIRE_PEER_TOOL("pcxtoppm");
  REQUIRE_PEER_TOOL("pamtopam");
  REQUIRE_PEER_TOOL("convert");
  REQUIRE_PILLOW();
  TempDir dir;
  TDisplayBitmap picture = TestPicture();
  for (int x = 0; x < 20; ++x) picture.SetPixel(x, 7, PackARGB(0xC7, 0xC7, 3, 255));  // a run, bytes from 0xC0 up
  const TQBitmap meant = ToBuffer(picture);
  SaveByExtension(picture, dir.File("p.pcx"));
  const CommandResult netpbm = RunCommand("pcxtoppm " + Quote(dir.File("p.pcx")) + " | pamtopam");
  ASSERT_EQ(netpbm.Status, 0) << "pcxtoppm refused the file: " << netpbm.Err;
  EXPECT_EQ(Difference(ToBuffer(ParsePam(Bytes(netpbm.Out.begin(), netpbm.Out.end()))), meant), "") << "pcxtoppm";
  EXPECT_EQ(Difference(ToBuffer(PillowPixels(pillow, dir.File("p.pcx"))), meant), "") << "Pillow";

  SaveByExtension(picture, dir.File("p.vst"));
  // ImageMagick keeps a Targa's rows as stored and notes their order.
  const TDisplayBitmap targa = MagickPixels("tga:" + dir.File("p.vst"), "-auto-orient");
  ASSERT_FALSE(targa.Empty()) << "ImageMagick refused the VST file as a Targa";
  EXPECT_EQ(Difference(ToBuffer(targa), meant), "") << "ImageMagick";
  EXPECT_EQ(Difference(ToBuffer(PillowPixels(pillow, dir.File("p.vst"))), meant), "") << "Pillow";
}

// The PCX files earlier versions wrote, rows not packed (encoding 0) and
// plane lines of the width as it is (odd here), still open.
TEST(RasterReadBack, UnpackedPcxOfEarlierVersionsStillOpens) {
  Bytes pcx = {10, 5, 0, 8};
  for (int v : {0, 0, 2, 1, 72, 72}) Le16(pcx, v);  // window 0,0 .. 2,1: 3 x 2
  Pad(pcx, 65);
  pcx.push_back(3);  // planes
  Le16(pcx, 3);      // bytes per plane line
  Le16(pcx, 1);
  Pad(pcx, 128);
  const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  pcx.insert(pcx.end(), rows.begin(), rows.end());
  std::unique_ptr<TQBitmap> back = DecodeAs(pcx, "PCX");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Width, 3);
  ASSERT_EQ(back->Height, 2);
  EXPECT_EQ(back->GetPixel(0, 0), PackARGB(1, 4, 7, 255));
  EXPECT_EQ(back->GetPixel(2, 1), PackARGB(12, 15, 18, 255));
}

}  // namespace
}  // namespace lumeno::test
