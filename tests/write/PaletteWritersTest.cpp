// The colour writers for the Atari ST (PI1, NEO), the Atari 8-bit (MIC), the
// MSX (SC2, SC5) and the Amiga (IFF ILBM): a picture that already keeps a
// format's rules comes back exactly through our reader, a photo keeps the
// rules, and netpbm reads the files as we do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../read/atarist/NetpbmPictures.h"
#include "TestSupport.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "read/atari8/Atari8Formats.h"
#include "read/atarist/AtariStColor.h"
#include "read/msx/MsxPalette.h"
#include "write/ColorQuantize.h"
#include "write/SaveImage.h"
#include "write/SaveTable.h"
#include "WriteTestSupport.h"

using namespace lumeno;

namespace {

const std::vector<DitherChoice> Dithers = {DitherChoice::None, DitherChoice::Bayer2, DitherChoice::Bayer8,
                                           DitherChoice::Diffuse};

EncodeOptions With(DitherChoice dither, ColorChoice colors = ColorChoice::Fit) {
  EncodeOptions options;
  options.Colors = colors;
  options.Dither = dither;
  return options;
}

std::unique_ptr<TQBitmap> Decode(const ByteArr& file, const std::string& key) {
  TQFile f = TQFile::FromBytes(file);
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageStream("picture." + key, "", f, out), ResultOk) << key;
  return out;
}

::testing::AssertionResult Same(const TDisplayBitmap& expected, const TQBitmap& got) {
  if (got.Width != expected.Width || got.Height != expected.Height)
    return ::testing::AssertionFailure() << "size " << got.Width << "x" << got.Height;
  int differ = 0;
  for (int y = 0; y < expected.Height; ++y)
    for (int x = 0; x < expected.Width; ++x) differ += got.GetPixel(x, y) != expected.Pixel(x, y);
  if (differ) return ::testing::AssertionFailure() << differ << " pixels differ";
  return ::testing::AssertionSuccess();
}

std::vector<uint32_t> StColors() {
  std::vector<uint32_t> all;
  for (unsigned w = 0; w < 512; ++w) all.push_back(StColor(uint16_t((w >> 6) << 8 | ((w >> 3) & 7) << 4 | (w & 7)), StColorRule::St36_25));
  return all;
}
std::vector<uint32_t> MsxColors() {
  std::vector<uint32_t> all;
  for (unsigned w = 0; w < 512; ++w) all.push_back(MsxColor(uint8_t((w >> 6) << 4 | (w & 7)), uint8_t((w >> 3) & 7)));
  return all;
}
std::vector<uint32_t> AtariEvenColors() {
  std::vector<uint32_t> all;
  for (int n = 0; n < 256; n += 2) all.push_back(AtariColor(n));
  return all;
}
std::vector<uint32_t> Screen2Colors() { return {MsxScreen2Palette.begin() + 1, MsxScreen2Palette.end()}; }

// count colours drawn at random from a machine's colours.
std::vector<uint32_t> Pick(std::vector<uint32_t> from, size_t count, std::mt19937& rng) {
  std::shuffle(from.begin(), from.end(), rng);
  from.resize(std::min(count, from.size()));
  return from;
}

// A picture of w x h pixels, each a colour of its "cell" (cellW x cellH
// pixels, the whole picture when 0), columns repeated in pairs when wide.
TDisplayBitmap Fitting(int w, int h, int cellW, int cellH, bool wide, const std::vector<uint32_t>& colors,
                       size_t perCell, unsigned seed) {
  std::mt19937 rng(seed);
  TDisplayBitmap b(w, h);
  std::map<std::pair<int, int>, std::vector<uint32_t>> cells;
  const std::vector<uint32_t> whole = Pick(colors, perCell, rng);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += wide ? 2 : 1) {
      const std::vector<uint32_t>* set = &whole;
      if (cellW) {
        auto& cell = cells[{x / cellW, y / cellH}];
        if (cell.empty()) cell = Pick(colors, perCell, rng);
        set = &cell;
      }
      const uint32_t c = (*set)[rng() % set->size()];
      b.SetPixel(x, y, c);
      if (wide) b.SetPixel(x + 1, y, c);
    }
  return b;
}

// A picture no machine shows: smooth colours, a disc and fine stripes.
TDisplayBitmap Photo(int w, int h) {
  TDisplayBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r = x * 255 / (w - 1), g = y * 255 / (h - 1), bl = 128 + int(100 * std::sin(x / 20.0 + y / 30.0));
      if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < h * h / 16) r = 230, g = 40, bl = 40;
      if (y > h * 4 / 5 && (x / 3) % 2) r = g = bl = 20;
      b.SetPixel(x, y, PackARGB(r, g, bl, 255));
    }
  return b;
}

double MeanError(const TDisplayBitmap& source, const TQBitmap& got) {
  double sum = 0;
  for (int y = 0; y < source.Height; ++y)
    for (int x = 0; x < source.Width; ++x) {
      const uint32_t a = source.Pixel(x, y), b = got.GetPixel(x, y);
      sum += std::abs(int(RedOf(a)) - int(RedOf(b))) + std::abs(int(GreenOf(a)) - int(GreenOf(b))) +
             std::abs(int(BlueOf(a)) - int(BlueOf(b)));
    }
  return sum / (3.0 * source.Width * source.Height);
}

// What each format allows: its size as read, its cells and colours.
struct TRules {
  std::string Key;
  int Width, Height;
  int CellW, CellH;  // 0: the whole picture is one cell
  bool Wide;         // pixels come in equal pairs of columns
  size_t PerCell;    // colours a cell may use
  std::function<std::vector<uint32_t>()> Colors;  // what the machine shows
};

const std::vector<TRules> Formats = {
    {"PI1", 320, 200, 0, 0, false, 16, StColors},
    {"NEO", 320, 200, 0, 0, false, 16, StColors},
    {"MIC", 320, 192, 0, 0, true, 4, AtariEvenColors},
    {"SC2", 256, 192, 8, 1, false, 2, Screen2Colors},
    {"SC5", 256, 212, 0, 0, false, 16, MsxColors},
};

// The colours of every cell of a picture read back: at most the format's
// number, and all of them colours the machine shows.
void ExpectRules(const TQBitmap& got, const TRules& rules) {
  ASSERT_EQ(got.Width, rules.Width);
  ASSERT_EQ(got.Height, rules.Height);
  const std::vector<uint32_t> shown = rules.Colors();
  const std::set<uint32_t> machine(shown.begin(), shown.end());
  const int cw = rules.CellW ? rules.CellW : got.Width, ch = rules.CellH ? rules.CellH : got.Height;
  for (int cy = 0; cy < got.Height; cy += ch)
    for (int cx = 0; cx < got.Width; cx += cw) {
      std::set<uint32_t> colors;
      for (int y = cy; y < cy + ch; ++y)
        for (int x = cx; x < cx + cw; ++x) {
          colors.insert(got.GetPixel(x, y));
          if (rules.Wide && x % 2) ASSERT_EQ(got.GetPixel(x, y), got.GetPixel(x - 1, y)) << x << "," << y;
        }
      ASSERT_LE(colors.size(), rules.PerCell) << "cell at " << cx << "," << cy;
      for (uint32_t c : colors) ASSERT_TRUE(machine.count(c)) << std::hex << c;
    }
}

}  // namespace

TEST(PaletteWriters, APictureThatKeepsTheRulesComesBackExactlyWithEveryDither) {
  for (const TRules& rules : Formats) {
    SCOPED_TRACE(rules.Key);
    for (unsigned seed : {1u, 2u}) {
      const TDisplayBitmap picture =
          Fitting(rules.Width, rules.Height, rules.CellW, rules.CellH, rules.Wide, rules.Colors(), rules.PerCell, seed);
      for (DitherChoice dither : Dithers)
        EXPECT_TRUE(Same(picture, *Decode(EncodeByExtension(rules.Key, picture, With(dither)), rules.Key)))
            << DitherChoiceName(dither);
      // Fewer colours than the format holds, and the fixed colour choice:
      // these formats always choose their colours.
      const TDisplayBitmap few =
          Fitting(rules.Width, rules.Height, rules.CellW, rules.CellH, rules.Wide, rules.Colors(), 1, seed);
      EXPECT_TRUE(Same(few, *Decode(EncodeByExtension(rules.Key, few, With(DitherChoice::None, ColorChoice::Fixed)),
                                    rules.Key)));
    }
  }
  // A MIC file may name registers of odd luminance, which our reader shows
  // as colours of their own: a picture read from one keeps them.
  const std::vector<uint32_t> odd = {AtariColor(0x01), AtariColor(0x35), AtariColor(0x82), AtariColor(0xEF)};
  const TDisplayBitmap mic = Fitting(320, 192, 0, 0, true, odd, 4, 9);
  EXPECT_TRUE(Same(mic, *Decode(EncodeByExtension("MIC", mic, With(DitherChoice::Diffuse)), "MIC")));

  // ILBM holds any 256 colours at any size: odd widths pad the plane rows.
  std::mt19937 rng(7);
  std::vector<uint32_t> any;
  for (int i = 0; i < 5000; ++i) any.push_back(0xFF000000u | (rng() & 0xFFFFFFu));
  for (const auto& [w, h, colors] : std::vector<std::tuple<int, int, size_t>>{
           {1, 1, 1}, {37, 23, 2}, {17, 9, 3}, {100, 50, 200}, {333, 77, 256}, {700, 20, 129}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(colors));
    const TDisplayBitmap picture = Fitting(w, h, 0, 0, false, any, colors, unsigned(w));
    for (DitherChoice dither : {DitherChoice::None, DitherChoice::Diffuse}) {
      const auto got = Decode(EncodeByExtension("IFF", picture, With(dither)), "IFF");
      EXPECT_TRUE(Same(picture, *got));
      EXPECT_EQ(got->AspectX, got->AspectY);  // square pixels, as the picture's
    }
  }
}

TEST(PaletteWriters, APhotoKeepsTheRulesAndLooksLikeItself) {
  const TDisplayBitmap photo = Photo(400, 300);
  for (const TRules& rules : Formats) {
    SCOPED_TRACE(rules.Key);
    for (DitherChoice dither : Dithers) {
      SCOPED_TRACE(std::string(DitherChoiceName(dither)));
      const auto got = Decode(EncodeByExtension(rules.Key, photo, With(dither)), rules.Key);
      ExpectRules(*got, rules);
    }
    // At the format's own size the result is compared with the source (a
    // picture over the whole colour cube: 16 colours leave about 20 per
    // channel, four about 50).
    const TDisplayBitmap sized = Photo(rules.Width, rules.Height);
    const double error = MeanError(sized, *Decode(EncodeByExtension(rules.Key, sized, With(DitherChoice::None)), rules.Key));
    EXPECT_LT(error, rules.PerCell >= 16 ? 28 : rules.Key == "MIC" ? 58 : 42);
  }
  // ILBM: more than 256 colours are chosen down to 256, 8 planes.
  const TDisplayBitmap big = Photo(641, 401);
  const ByteArr file = EncodeByExtension("IFF", big, With(DitherChoice::None));
  const auto got = Decode(file, "IFF");
  std::set<uint32_t> colors(got->Pixels.begin(), got->Pixels.end());
  EXPECT_LE(colors.size(), 256u);
  EXPECT_LT(MeanError(big, *got), 10);
  EXPECT_EQ(file[20 + 8], 8);  // BMHD planes
}

TEST(PaletteWriters, FilesHaveTheLayoutTheirMachinesLoad) {
  const TDisplayBitmap photo = Photo(256, 192);
  const ByteArr sc2 = EncodeByExtension("SC2", photo, With(DitherChoice::None));
  ASSERT_EQ(sc2.size(), 7u + 14336u);
  EXPECT_EQ(ByteArr(sc2.begin(), sc2.begin() + 7), (ByteArr{0xFE, 0, 0, 0xFF, 0x37, 0, 0}));
  for (int cell = 0; cell < 768; ++cell) ASSERT_EQ(sc2[size_t(7 + 6144 + cell)], uint8_t(cell));
  EXPECT_EQ(sc2[7 + 6912], 208);  // no sprites
  for (size_t at = 7 + 8192; at < sc2.size(); ++at) {
    ASSERT_NE(sc2[at] >> 4, 0) << at;  // never the transparent colour
    ASSERT_NE(sc2[at] & 15, 0) << at;
  }
  const ByteArr sc5 = EncodeByExtension("SC5", photo, With(DitherChoice::None));
  ASSERT_EQ(sc5.size(), 7u + 30368u);
  EXPECT_EQ(ByteArr(sc5.begin(), sc5.begin() + 7), (ByteArr{0xFE, 0, 0, 0x9F, 0x76, 0, 0}));
  EXPECT_EQ(EncodeByExtension("PI1", photo, With(DitherChoice::None)).size(), 32034u);
  EXPECT_EQ(EncodeByExtension("NEO", photo, With(DitherChoice::None)).size(), 32128u);
  EXPECT_EQ(EncodeByExtension("MIC", photo, With(DitherChoice::None)).size(), 7684u);
  // ByteRun1 packs flat areas.
  const ByteArr flat = EncodeByExtension("IFF", test::Solid(320, 200, PackARGB(10, 20, 30, 255)), With(DitherChoice::None));
  EXPECT_LT(flat.size(), 4000u);
  EXPECT_EQ(std::string(flat.begin() + 40, flat.begin() + 44), "CAMG");
}

// netpbm reads our Atari ST files as we do: pi1toppm and neotoppm print the
// 3-bit levels (maxval 7), ilbmtoppm the colour map's 8-bit values.
TEST(PaletteWriters, NetpbmReadsTheFilesAsWeDo) {
  const TDisplayBitmap photo = Photo(320, 200);
  test::TempDir dir;
  const std::vector<uint8_t> levels = [] {
    std::vector<uint8_t> l;
    for (unsigned v = 0; v < 8; ++v) l.push_back(StChannel(v, StColorRule::St36_25));
    return l;
  }();
  struct {
    const char* Key;
    const char* Tool;
  } peers[] = {{"PI1", "pi1toppm"}, {"NEO", "neotoppm"}, {"IFF", "ilbmtoppm"}};
  for (const auto& peer : peers) {
    SCOPED_TRACE(peer.Key);
    REQUIRE_PEER_TOOL(peer.Tool);
    for (DitherChoice dither : {DitherChoice::None, DitherChoice::Diffuse}) {
      const ByteArr file = EncodeByExtension(peer.Key, photo, With(dither));
      const std::string path = dir.File(std::string("p.") + peer.Key);
      test::WriteFileBytes(path, file);
      const auto want = test::ToolToPpm(test::FindTool(peer.Tool), path);
      ASSERT_TRUE(want);
      const auto got = Decode(file, peer.Key);
      ASSERT_EQ(got->Width, want->Width);
      ASSERT_EQ(got->Height, want->Height);
      const bool st = std::string(peer.Key) != "IFF";
      if (st) ASSERT_EQ(want->Maxval, 7);
      int bad = 0;
      for (int y = 0; y < want->Height; ++y)
        for (int x = 0; x < want->Width; ++x) {
          const uint8_t* s = want->At(x, y);
          const uint32_t expected = st ? PackARGB(levels[s[0]], levels[s[1]], levels[s[2]], 255)
                                       : PackARGB(s[0], s[1], s[2], 255);
          if (got->GetPixel(x, y) != expected && bad++ < 3)
            ADD_FAILURE() << x << "," << y << " " << std::hex << got->GetPixel(x, y) << " want " << expected;
        }
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST(ColorQuantize, ChoosesAtMostCountColoursOfTheGridAndKeepsAFittingPicture) {
  std::mt19937 rng(3);
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 20000; ++i) pixels.push_back(0xFF000000u | (rng() & 0xFFFFFFu));
  const TColorGrid st = TColorGrid::Levels({0, 36, 72, 109, 145, 181, 218, 254});
  for (int count : {1, 2, 16, 64}) {
    const std::vector<uint32_t> chosen = ChooseColors(pixels, count, st);
    EXPECT_GE(chosen.size(), 1u);
    EXPECT_LE(chosen.size(), size_t(count));
    EXPECT_EQ(std::set<uint32_t>(chosen.begin(), chosen.end()).size(), chosen.size());
    for (uint32_t c : chosen) EXPECT_TRUE(st.Holds(c)) << std::hex << c;
  }
  // Colours of the grid, no more than asked: exactly those, first seen first.
  const std::vector<uint32_t> fits = {PackARGB(36, 0, 254, 255), PackARGB(0, 0, 0, 255), PackARGB(36, 0, 254, 255)};
  EXPECT_EQ(ChooseColors(fits, 2, st), (std::vector<uint32_t>{fits[0], fits[1]}));
  // A colour off the grid is snapped to it.
  EXPECT_EQ(ChooseColors(std::vector<uint32_t>{PackARGB(40, 70, 250, 255)}, 4, st),
            (std::vector<uint32_t>{PackARGB(36, 72, 254, 255)}));
  EXPECT_EQ(ChooseColors({}, 4, st).size(), 1u);
}
