// A file read through the stream's window decodes exactly as the same bytes
// held in memory: same result code, same pixels, whatever the window size,
// for whole files and for files cut short of what their headers promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "TestSupport.h"
#include "read/ReadImage.h"

namespace lumeno {
namespace {

using test::Bytes;

struct Decoded {
  ResultCode Code = ResultOk;
  int Width = 0, Height = 0;
  PixelVector Pixels;
  bool operator==(const Decoded&) const = default;
};

Decoded Decode(TQFile& f, const std::string& ext) {
  std::unique_ptr<TQBitmap> bmp;
  Decoded d;
  d.Code = ReadImageStream("/nonexistent/picture." + ext, "", f, bmp);
  if (bmp) d.Width = bmp->Width, d.Height = bmp->Height, d.Pixels = bmp->Pixels;
  return d;
}

// bytes, whole and cut at a few lengths, through windows of several sizes
// against the memory stream.
void ExpectSameThroughWindows(const Bytes& bytes, const std::string& ext, const std::string& name) {
  test::TempDir dir;
  const std::string path = dir.File("picture." + ext);
  const size_t n = bytes.size();
  for (size_t cut : {n, n - std::min<size_t>(n, 1), n * 2 / 3, n / 3, std::min<size_t>(n, 600)}) {
    const Bytes part(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
    test::WriteFileBytes(path, part);
    TQFile memory = TQFile::FromBytes(part);
    const Decoded want = Decode(memory, ext);
    for (size_t window : {size_t(5), size_t(4096), TQFile::DefaultWindow}) {
      TQFile f = TQFile::OpenWindowed(path, window);
      EXPECT_TRUE(Decode(f, ext) == want)
          << name << " cut to " << cut << " of " << n << " bytes, window " << window
          << ": memory stream gave code " << int(want.Code);
    }
  }
}

TEST(WindowedRead, EverySeedDecodesAsFromMemory) {
  const std::filesystem::path dir = std::filesystem::path(LUMENO_SOURCE_DIR) / "fuzz" / "seeds";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".seed") continue;
    const Bytes seed = test::ReadFileBytes(entry.path().string());
    const auto newline = std::find(seed.begin(), seed.begin() + std::min<size_t>(seed.size(), 9), '\n');
    ASSERT_NE(newline, seed.end()) << entry.path().filename();
    const std::string ext(seed.begin(), newline);
    const Bytes bytes(newline + 1, seed.end());
    if (bytes.empty()) continue;
    ExpectSameThroughWindows(bytes, ext, entry.path().filename().string());
    ++seen;
  }
  EXPECT_GT(seen, 200);
}

// Pictures large enough to cross many windows, in each layout whose reader
// takes its rows through the stream, written by ImageMagick from a noise
// picture of odd size (rows are not a whole number of windows).
TEST(WindowedRead, LargePicturesInTheStreamedFormatsDecodeAsFromMemory) {
  const std::string convert = test::FindTool("convert");
  REQUIRE_PEER_TOOL("convert");
  test::TempDir dir;
  const int w = 301, h = 203;
  Bytes ppm;
  const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ppm.assign(head.begin(), head.end());
  std::mt19937 random(7);
  for (int i = 0; i < w * h; ++i) {
    // Runs of equal pixels beside noise, so run-length coders use both kinds of packet.
    const uint32_t v = (i / 9) % 3 == 0 ? 0x406080u : random();
    ppm.push_back(uint8_t(v >> 16)), ppm.push_back(uint8_t(v >> 8)), ppm.push_back(uint8_t(v));
  }
  const std::string source = dir.File("noise.ppm");
  test::WriteFileBytes(source, ppm);
  const struct {
    const char* Name;
    const char* Ext;
    const char* Options;
  } cases[] = {
      {"bmp24", "bmp", "-type TrueColor"},      {"bmp8", "bmp", "-colors 200 -type Palette"},
      {"tga plain", "tga", "-compress None"},   {"tga rle", "tga", "-compress RLE"},
      {"tga mapped rle", "tga", "-colors 100 -type Palette -compress RLE"},
      {"sgi plain", "sgi", "-compress None"},   {"sgi rle", "sgi", "-compress RLE"},
      {"tif none", "tif", "-compress None"},    {"tif lzw", "tif", "-compress LZW"},
      {"pcx", "pcx", "-colors 200 -type Palette"}, {"pcx rgb", "pcx", "-type TrueColor"},
      {"ppm binary", "ppm", ""},                {"ppm plain", "ppm", "-compress None"},
      {"pgm binary", "pgm", "-colorspace Gray"}, {"pgm 16-bit", "pgm", "-colorspace Gray -depth 16"},
      {"pbm binary", "pbm", "-monochrome"},     {"pbm plain", "pbm", "-monochrome -compress None"},
  };
  for (const auto& c : cases) {
    const std::string out = dir.File(std::string("out.") + c.Ext);
    const auto run = test::RunCommand(test::Quote(convert) + " " + test::Quote(source) + " " + c.Options + " " +
                                      test::Quote(out));
    ASSERT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
    const Bytes bytes = test::ReadFileBytes(out);
    ASSERT_GT(bytes.size(), 4096u) << c.Name;
    TQFile whole = TQFile::FromBytes(bytes);
    ASSERT_EQ(Decode(whole, c.Ext).Code, ResultOk) << c.Name;
    ExpectSameThroughWindows(bytes, c.Ext, c.Name);
  }
}

}  // namespace
}  // namespace lumeno
