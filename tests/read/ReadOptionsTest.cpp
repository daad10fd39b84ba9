// The pixel aspect the readers report, and the decoding choices (C64
// palette, blending of two-picture formats) that reach the readers through
// the read options.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "read/ReadImage.h"
#include "read/c64/C64Picture.h"

namespace lumeno {
namespace {

using test::Be16;
using test::Be32;
using test::Bytes;
using test::Pad;

std::unique_ptr<TQBitmap> Decode(const Bytes& bytes, const std::string& ext,
                                 const TReadOptions& options = {}) {
  TQFile f = TQFile::FromBytes(bytes);
  std::unique_ptr<TQBitmap> bmp;
  const ResultCode code = ReadImageStream("/no/such/folder/picture." + ext, "", f, bmp, options);
  EXPECT_EQ(code, ResultOk) << ext;
  return bmp;
}

// ---- fixtures -------------------------------------------------------------

// Degas: resolution word, 16 colour words, a 32000-byte screen.
Bytes Degas(int resolution) {
  Bytes b;
  Be16(b, resolution);
  for (int i = 0; i < 16; ++i) Be16(b, i * 0x111 & 0x777);
  for (int i = 0; i < 32000; ++i) b.push_back(uint8_t(i * 7));
  return b;
}

// Compressed Degas, medium resolution: each of the 200 rows' two plane rows
// is one PackBits run of 80 bytes.
Bytes DegasPackedMedium() {
  Bytes b;
  Be16(b, 0x8001);
  for (int i = 0; i < 16; ++i) Be16(b, 0x777);
  for (int row = 0; row < 400; ++row) b.push_back(uint8_t(-79)), b.push_back(uint8_t(row));
  Pad(b, b.size() + 32);
  return b;
}

Bytes IffChunk(const std::string& id, const Bytes& body) {
  Bytes b(id.begin(), id.end());
  Be32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}

// One-plane ILBM (or PBM) of w x h on a page of pageW x pageH, with a CAMG
// chunk when camg is not negative.
Bytes Iff(const std::string& form, int w, int h, int pageW, int pageH, int64_t camg = -1) {
  Bytes bmhd;
  Be16(bmhd, w), Be16(bmhd, h), Be32(bmhd, 0);
  bmhd.push_back(form == "PBM " ? 8 : 1);  // planes
  bmhd.push_back(0), bmhd.push_back(0), bmhd.push_back(0);  // masking, compression, pad
  Be16(bmhd, 0);                                                // transparent colour
  bmhd.push_back(10), bmhd.push_back(11);                       // x and y aspect
  Be16(bmhd, pageW), Be16(bmhd, pageH);
  Bytes content(form.begin(), form.end());
  auto add = [&](const Bytes& chunk) { content.insert(content.end(), chunk.begin(), chunk.end()); };
  add(IffChunk("BMHD", bmhd));
  if (camg >= 0) {
    Bytes c;
    Be32(c, uint32_t(camg));
    add(IffChunk("CAMG", c));
  }
  const size_t rowBytes = form == "PBM " ? size_t(w + (w & 1)) : size_t(2 * ((w + 15) / 16));
  add(IffChunk("BODY", Bytes(rowBytes * size_t(h), 0x55)));
  Bytes file{'F', 'O', 'R', 'M'};
  Be32(file, uint32_t(content.size()));
  file.insert(file.end(), content.begin(), content.end());
  return file;
}

// ---- the aspect table -----------------------------------------------------

struct AspectCase {
  const char* What;
  Bytes File;
  const char* Ext;
  int Width, Height;
  int AspectX, AspectY;
};

TEST(PixelAspect, ReadersReportTheShapeOfTheirMachinesPixels) {
  const AspectCase cases[] = {
      // Atari ST: medium resolution pixels are twice as tall as wide.
      {"Degas low", Degas(0), "PI1", 320, 200, 1, 1},
      {"Degas medium", Degas(1), "PI2", 640, 200, 1, 2},
      {"Degas high", Degas(2), "PI3", 640, 400, 1, 1},
      {"Degas packed medium", DegasPackedMedium(), "PC2", 640, 200, 1, 2},
      // Amiga: the display mode of the CAMG chunk.
      {"lores", Iff("ILBM", 320, 200, 320, 200, 0), "IFF", 320, 200, 1, 1},
      {"hires", Iff("ILBM", 640, 256, 640, 256, 0x8000), "IFF", 640, 256, 1, 2},
      {"lores laced", Iff("ILBM", 320, 512, 320, 512, 0x4), "IFF", 320, 512, 2, 1},
      {"hires laced", Iff("ILBM", 640, 512, 640, 512, 0x8004), "IFF", 640, 512, 1, 1},
      {"super-hires", Iff("ILBM", 1280, 200, 1280, 200, 0x20), "IFF", 1280, 200, 1, 4},
      {"super-hires laced", Iff("ILBM", 1280, 400, 1280, 400, 0x24), "IFF", 1280, 400, 1, 2},
      // The monitor in the high word does not hide the mode bits.
      {"PAL monitor hires", Iff("ILBM", 640, 256, 640, 256, 0x29000), "IFF", 640, 256, 1, 2},
      // The CAMG says what the page size alone would guess otherwise.
      {"CAMG lores on a wide page", Iff("ILBM", 640, 200, 640, 200, 0), "IFF", 640, 200, 1, 1},
      // No CAMG: the page size decides.
      {"page 640 x 200", Iff("ILBM", 640, 200, 640, 200), "IFF", 640, 200, 1, 2},
      {"page 320 x 400", Iff("ILBM", 320, 400, 320, 400), "IFF", 320, 400, 2, 1},
      {"page 640 x 400", Iff("ILBM", 640, 400, 640, 400), "IFF", 640, 400, 1, 1},
      {"brush of a hires page", Iff("ILBM", 64, 32, 640, 200), "IFF", 64, 32, 1, 2},
      {"no page size", Iff("ILBM", 640, 200, 0, 0), "IFF", 640, 200, 1, 2},
      // A PBM comes from a PC screen with square pixels.
      {"PBM 640 x 200", Iff("PBM ", 640, 200, 640, 200), "LBM", 640, 200, 1, 1},
      {"PBM with a hires CAMG", Iff("PBM ", 640, 200, 640, 200, 0x8000), "LBM", 640, 200, 1, 2},
      // Atari 8-bit: rows of 160 pixels one scan line high.
      {"GR.7 of 96 rows", Bytes(3840 + 4, 0x1B), "GR7", 160, 96, 1, 1},
      {"GR.7 of 192 rows", Bytes(7680 + 4, 0x1B), "GR7", 160, 192, 2, 1},
      // Falcon: the 480-line mode with 384 columns.
      {"Falcon 320 x 240", Bytes(153600, 0x42), "XGA", 320, 240, 1, 1},
      {"Falcon 384 x 480", Bytes(368640, 0x42), "XGA", 384, 480, 2, 1},
      // C64 multicolour pictures are widened by their reader already.
      {"Koala", Bytes(10003, 0x1B), "KOA", 320, 200, 1, 1},
  };
  for (const AspectCase& c : cases) {
    SCOPED_TRACE(c.What);
    const auto bmp = Decode(c.File, c.Ext);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->Width, c.Width);
    EXPECT_EQ(bmp->Height, c.Height);
    EXPECT_EQ(bmp->AspectX, c.AspectX);
    EXPECT_EQ(bmp->AspectY, c.AspectY);
  }
}

// ---- C64 palettes ----------------------------------------------------------

// A Koala picture whose cells use all 16 colours: background 0, screen
// nibbles and colour RAM spread over the palette, every bit pair present.
Bytes KoalaAllColours() {
  Bytes b(10003, 0);
  for (int i = 0; i < 8000; ++i) b[size_t(2 + i)] = 0x1B;  // pairs 0, 1, 2, 3
  for (int i = 0; i < 1000; ++i) b[size_t(8002 + i)] = uint8_t(((i * 3) & 15) << 4 | ((i * 5 + 1) & 15));
  for (int i = 0; i < 1000; ++i) b[size_t(9002 + i)] = uint8_t((i * 7 + 2) & 15);
  b[10002] = 6;
  return b;
}

TEST(C64Palettes, EachPaletteRepaintsEveryIndexAndNothingElse) {
  const Bytes koala = KoalaAllColours();
  const auto reference = Decode(koala, "KOA");
  ASSERT_TRUE(reference);
  for (int i = 0; i < int(C64PaletteChoice::Count); ++i) {
    const auto choice = C64PaletteChoice(i);
    SCOPED_TRACE(std::string(C64PaletteName(choice)));
    TReadOptions options;
    options.C64Palette = choice;
    const auto bmp = Decode(koala, "KOA", options);
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->Width, reference->Width);
    ASSERT_EQ(bmp->Height, reference->Height);
    const std::array<TRGB, 16>& palette = C64PaletteOf(choice);
    std::set<int> seen;
    for (int y = 0; y < bmp->Height; ++y)
      for (int x = 0; x < bmp->Width; ++x) {
        // The default rendering names the index; the chosen palette's entry
        // of that index must stand there.
        const uint32_t old = reference->GetPixel(x, y);
        int index = 0;
        while (index < 16 && C64Color(index) != old) ++index;
        ASSERT_LT(index, 16);
        seen.insert(index);
        const TRGB& c = palette[size_t(index)];
        ASSERT_EQ(bmp->GetPixel(x, y), PackARGB(c.R, c.G, c.B, 255)) << x << "," << y;
      }
    EXPECT_EQ(seen.size(), 16u);
  }
}

TEST(C64Palettes, PalettesAreDistinctAndKeepTheirOrder) {
  // Each palette has 16 different colours, black first and white second,
  // and differs from the default.
  for (int i = 1; i < int(C64PaletteChoice::Count); ++i) {
    const auto& palette = C64PaletteOf(C64PaletteChoice(i));
    std::set<uint32_t> colours;
    for (const TRGB& c : palette) colours.insert(PackARGB(c.R, c.G, c.B, 255));
    EXPECT_EQ(colours.size(), 16u);
    EXPECT_EQ(palette[0], (TRGB{0, 0, 0}));
    EXPECT_EQ(palette[1], (TRGB{255, 255, 255}));
    EXPECT_NE(palette, C64Palette);
  }
  EXPECT_EQ(C64PaletteFromName("Pepto"), C64PaletteChoice::Pepto);
  EXPECT_EQ(C64PaletteFromName("no such palette"), C64PaletteChoice::Default);
  EXPECT_EQ(C64PaletteFromName(C64PaletteName(C64PaletteChoice::Colodore)), C64PaletteChoice::Colodore);
}

TEST(C64Palettes, TheArtC64HiresVariantFollowsTheChoice) {
  // ART of 9009 bytes: a C64 hires bitmap and screen; screen colours 2 and 5.
  Bytes art(9009, 0);
  for (int i = 0; i < 8000; ++i) art[size_t(2 + i)] = 0xF0;
  for (int i = 0; i < 1000; ++i) art[size_t(8002 + i)] = 0x25;
  TReadOptions colodore;
  colodore.C64Palette = C64PaletteChoice::Colodore;
  const auto bmp = Decode(art, "ART", colodore);
  ASSERT_TRUE(bmp);
  const TRGB red = C64PaletteOf(C64PaletteChoice::Colodore)[2];
  const TRGB green = C64PaletteOf(C64PaletteChoice::Colodore)[5];
  EXPECT_EQ(bmp->GetPixel(0, 0), PackARGB(red.R, red.G, red.B, 255));
  EXPECT_EQ(bmp->GetPixel(4, 0), PackARGB(green.R, green.G, green.B, 255));
}

// ---- blending -------------------------------------------------------------

TEST(BlendInterlaced, OffShowsTheFirstPictureAlone) {
  TReadOptions firstOnly;
  firstOnly.BlendInterlaced = false;

  // Drazlace: two bitmaps over one screen and colour RAM; the first all bit
  // pair 1 (screen high nibble, 3), the second all pair 2 (low nibble, 7).
  Bytes drl(18242, 0);
  for (int i = 0; i < 1000; ++i) drl[size_t(1026 + i)] = 0x37;
  for (int i = 0; i < 8000; ++i) drl[size_t(2050 + i)] = 0x55, drl[size_t(10242 + i)] = 0xAA;
  drl[10052] = 1;  // the second picture one pixel to the right of the first
  const auto blended = Decode(drl, "DRL");
  const auto first = Decode(drl, "DRL", firstOnly);
  ASSERT_TRUE(blended && first);
  EXPECT_EQ(blended->GetPixel(0, 0), C64Color(3));
  EXPECT_EQ(blended->GetPixel(1, 0), C64Color(7));
  for (int x : {0, 1, 2, 3, 318, 319}) EXPECT_EQ(first->GetPixel(x, 199), C64Color(3)) << x;

  // Atari 8-bit INP: two frames of 320 x 200 in 2-bit values, then the four
  // colour registers. The first frame all value 1, the second all value 2.
  Bytes inp(16004, 0);
  std::fill(inp.begin(), inp.begin() + 8000, uint8_t(0x55));
  std::fill(inp.begin() + 8000, inp.begin() + 16000, uint8_t(0xAA));
  inp[16000] = 0x00, inp[16001] = 0x0F, inp[16002] = 0x34, inp[16003] = 0x86;
  const auto inpFirst = Decode(inp, "INP", firstOnly);
  const auto inpBlend = Decode(inp, "INP");
  // A frame of value 1 alone, decoded as a frame mixed with itself.
  Bytes same = inp;
  std::fill(same.begin() + 8000, same.begin() + 16000, uint8_t(0x55));
  const auto inpSelf = Decode(same, "INP");
  ASSERT_TRUE(inpFirst && inpBlend && inpSelf);
  for (int y : {0, 199})
    for (int x : {0, 1, 319}) {
      EXPECT_EQ(inpFirst->GetPixel(x, y), inpSelf->GetPixel(x, y));
      EXPECT_NE(inpFirst->GetPixel(x, y), inpBlend->GetPixel(x, y));
    }

  // Atari STE blend, medium: each screen row covers two picture rows.
  Bytes du2(113576, 0);
  for (int i = 0; i < 4; ++i) du2[size_t(2 * i)] = uint8_t(i * 2), du2[size_t(2 * i + 1)] = uint8_t(i * 0x22);
  std::fill(du2.begin() + 8, du2.begin() + 56792, uint8_t(0xFF));  // first screen: colour 3
  const auto duFirst = Decode(du2, "DU2", firstOnly);
  const auto duBlend = Decode(du2, "DU2");
  ASSERT_TRUE(duFirst && duBlend);
  EXPECT_EQ(duFirst->GetPixel(5, 0), duFirst->GetPixel(5, 1));
  EXPECT_EQ(duFirst->GetPixel(831, 545), duFirst->GetPixel(5, 0));
  EXPECT_NE(duFirst->GetPixel(5, 0), duBlend->GetPixel(5, 0));
}

TEST(ReadOptions, EachThreadDecodesWithItsOwnOptions) {
  // Two threads decode the same picture at once with different palettes;
  // neither sees the other's choice.
  const Bytes koala = KoalaAllColours();
  auto decodeWith = [&](C64PaletteChoice choice) {
    std::vector<uint32_t> firstPixels;
    TReadOptions options;
    options.C64Palette = choice;
    for (int round = 0; round < 20; ++round) {
      TQFile f = TQFile::FromBytes(koala);
      std::unique_ptr<TQBitmap> bmp;
      if (ReadImageStream("p.koa", "", f, bmp, options) != ResultOk) return std::vector<uint32_t>{};
      firstPixels.push_back(bmp->GetPixel(0, 0));  // the background, blue
    }
    return firstPixels;
  };
  auto pepto = std::async(std::launch::async, decodeWith, C64PaletteChoice::Pepto);
  auto frodo = std::async(std::launch::async, decodeWith, C64PaletteChoice::Frodo);
  const auto peptoPixels = pepto.get(), frodoPixels = frodo.get();
  ASSERT_EQ(peptoPixels.size(), 20u);
  ASSERT_EQ(frodoPixels.size(), 20u);
  EXPECT_EQ(std::set<uint32_t>(peptoPixels.begin(), peptoPixels.end()).size(), 1u);
  EXPECT_EQ(std::set<uint32_t>(frodoPixels.begin(), frodoPixels.end()).size(), 1u);
  EXPECT_NE(peptoPixels[0], frodoPixels[0]);
  // Outside a read the defaults are current again.
  EXPECT_EQ(CurrentReadOptions(), TReadOptions{});
}

}  // namespace
}  // namespace lumeno
