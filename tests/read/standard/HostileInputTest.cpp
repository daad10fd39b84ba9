// Headers that promise huge pictures, and files cut short or damaged: the
// fall-back decoders answer with a code, never with a crash or an absurd
// allocation.
#include <gtest/gtest.h>

#include "MagickSupport.h"
#include "read/standard/StandardFormats.h"

namespace lumeno::test {
namespace {


ResultCode Fallback(const std::string& name, const Bytes& bytes, TQBitmap& bmp) {
  TQFile f = TQFile::FromBytes(bytes);
  return name == "gif" ? ReadGif("x.gif", f, bmp) : StandardFormatFallback("x." + name, "", f, bmp);
}

Bytes HugePng() {
  Bytes b = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  Be32(b, 13);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  Be32(b, 100000);
  Be32(b, 100000);
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

Bytes HugeGif() {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Le16(b, 65535), Le16(b, 65535);
  b.insert(b.end(), {0, 0, 0, ','});
  Le16(b, 0), Le16(b, 0), Le16(b, 65535), Le16(b, 65535);
  b.insert(b.end(), {0, 8, 0, ';'});
  return b;
}

Bytes HugeTiff() {
  Bytes b = {'I', 'I', 42, 0};
  Le32(b, 8);
  const uint16_t tags[][3] = {{256, 4, 0}, {257, 4, 0}, {258, 3, 8},  {259, 3, 1}, {262, 3, 1},
                              {273, 4, 200}, {277, 3, 1}, {278, 4, 1}, {279, 4, 1}};
  Le16(b, int(std::size(tags)));
  for (const auto& t : tags) {
    Le16(b, t[0]), Le16(b, t[1]), Le32(b, 1);
    Le32(b, t[0] <= 257 ? 20000u : t[2]);
  }
  Le32(b, 0);
  Pad(b, 256);
  return b;
}

Bytes HugePsd() {
  Bytes b = {'8', 'B', 'P', 'S'};
  Be16(b, 1);
  Pad(b, 12);
  Be16(b, 3), Be32(b, 20000), Be32(b, 20000), Be16(b, 8), Be16(b, 3);
  Pad(b, 64);
  return b;
}

Bytes HugeSgi() {
  Bytes b;
  Be16(b, 474);
  b.insert(b.end(), {0, 1});
  Be16(b, 3), Be16(b, 65535), Be16(b, 65535), Be16(b, 3);
  Pad(b, 512);
  return b;
}

Bytes HugePcx() {
  Bytes b = {0x0A, 5, 1, 8};
  Le16(b, 0), Le16(b, 0), Le16(b, 65535), Le16(b, 65535);
  Pad(b, 65);
  b.push_back(1);
  Le16(b, 65535);
  Pad(b, 128);
  return b;
}

Bytes HugeCel() {
  Bytes b;
  Le16(b, 0x9119), Le16(b, 65535), Le16(b, 65535), Le16(b, 0), Le16(b, 0);
  b.push_back(8), b.push_back(0);
  Pad(b, 800);
  return b;
}

Bytes HugeFlic() {
  Bytes b;
  Le32(b, 128), Le16(b, 0xAF12), Le16(b, 1), Le16(b, 65535), Le16(b, 65535), Le16(b, 8);
  Pad(b, 200);
  return b;
}

Bytes HugeRla() {
  Bytes b;
  Pad(b, 8);
  Be16(b, 0), Be16(b, 30000), Be16(b, 0), Be16(b, 30000);
  Pad(b, 20);
  Be16(b, 3), Be16(b, 0);
  Pad(b, 740);
  return b;
}

TEST(HostileInput, HugePicturesAreRefusedWithCode4BeforeAllocating) {
  const std::pair<std::string, Bytes> cases[] = {
      {"png", HugePng()}, {"gif", HugeGif()}, {"tif", HugeTiff()}, {"psd", HugePsd()},
      {"sgi", HugeSgi()}, {"pcx", HugePcx()}, {"cel", HugeCel()},  {"cel", HugeFlic()},
      {"rla", HugeRla()},
  };
  for (const auto& [ext, bytes] : cases) {
    TQBitmap bmp;
    EXPECT_EQ(Fallback(ext, bytes, bmp), ResultTooLarge) << ext;
    EXPECT_LE(bmp.Pixels.size(), 1u) << ext;
  }
}

TEST(HostileInput, JpegWithAHugeFrameIsRefusedWithCode4) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  ASSERT_TRUE(Shell("convert -size 8x8 xc:red " + Quote(dir.File("x.jpg"))));
  Bytes b = ReadFileBytes(dir.File("x.jpg"));
  // The frame header: FFC0, length, precision, height, width.
  for (size_t i = 0; i + 8 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 5] = 0xEA, b[i + 6] = 0x60, b[i + 7] = 0xEA, b[i + 8] = 0x60;  // 60000 x 60000
      break;
    }
  TQBitmap bmp;
  TQFile f = TQFile::FromBytes(b);
  EXPECT_EQ(StandardFormatFallback("x.jpg", "", f, bmp), ResultTooLarge);
  f.Seek(0);
  EXPECT_EQ(JpegFallback("x.xyz", f, bmp), ResultTooLarge);
}

TEST(HostileInput, DamagedFilesGiveACodeAndNoCrash) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png");
  ASSERT_TRUE(MakeBasePicture(base, true));
  const char* names[] = {"x.png", "i.png", "x.tif", "x.gif", "x.jpg", "x.psd", "x.sgi", "x.pcx"};
  const char* options[] = {"", "-interlace PNG", "-compress lzw", "", "-interlace JPEG", "", "-compress RLE", ""};
  for (size_t n = 0; n < std::size(names); ++n) {
    const std::string path = dir.File(names[n]);
    ASSERT_TRUE(Shell("convert " + Quote(base) + " " + options[n] + " " + Quote(path)));
    const Bytes good = ReadFileBytes(path);
    const std::string ext = std::string(names[n]).substr(2);
    std::vector<Bytes> damaged;
    for (size_t cut : {size_t(1), size_t(12), size_t(40), good.size() / 3, good.size() / 2, good.size() - 1})
      damaged.emplace_back(good.begin(), good.begin() + ptrdiff_t(std::min(cut, good.size())));
    for (size_t at : {size_t(4), size_t(14), size_t(20), size_t(30), good.size() / 2}) {
      Bytes b = good;
      if (at < b.size()) b[at] ^= 0xFF;
      damaged.push_back(b);
    }
    for (const Bytes& b : damaged) {
      TQBitmap bmp;
      const ResultCode code = Fallback(ext, b, bmp);
      EXPECT_TRUE(code == ResultOk || code == ResultUnsupported || code == ResultTooLarge)
          << names[n] << " " << b.size() << " bytes: code " << int(code);
    }
  }
}

}  // namespace
}  // namespace lumeno::test
