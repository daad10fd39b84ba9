// Headers that promise huge pictures, and files cut short or damaged: the
// fall-back decoders answer with a code, never with a crash or an absurd
// allocation.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "MagickSupport.h"
#include "read/ReadDispatcher.h"
#include "read/ReadTable.h"
#include "read/standard/StandardFormats.h"

namespace lumeno::test {
namespace {

ResultCode Fallback(const std::string& name, const Bytes& bytes, TQBitmap& bmp) {
  TQFile f = TQFile::FromBytes(bytes);
  return name == "gif" ? ReadGif("x.gif", f, bmp)
                       : StandardFormatFallback(FindReadRow(UpperAscii(name)), "x." + name, f, bmp);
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

// The decoder of the extension's row called directly, so that its own code
// shows rather than the fall-back's 1 for every failure.
ResultCode Decode(const std::string& ext, const Bytes& bytes, TQBitmap& bmp) {
  if (ext == "gif") return DecodeGif(ByteSpan(bytes), bmp);
  TQFile f = TQFile::FromBytes(bytes);
  return RunReader(FindStandardDecoder(UpperAscii(ext)), "x." + ext, f, bmp);
}

// A little-endian TIFF of one gray plane in a single strip (or a single
// tile of tileSide x tileSide) of dataBytes at dataOffset.
Bytes GrayTiff(uint32_t width, uint32_t height, int compression, uint32_t dataOffset, uint32_t dataBytes,
               uint32_t tileSide = 0, uint32_t bits = 8) {
  std::vector<std::pair<int, uint32_t>> tags = {{256, width}, {257, height}, {258, bits}, {259, compression},
                                                {262, 1}, {277, 1}};
  if (tileSide == 0) {
    tags.insert(tags.begin() + 5, {273, dataOffset});
    tags.insert(tags.end(), {{278, height}, {279, dataBytes}});
  } else {
    tags.insert(tags.end(), {{322, tileSide}, {323, tileSide}, {324, dataOffset}, {325, dataBytes}});
  }
  Bytes b = {'I', 'I', 42, 0};
  Le32(b, 8);
  Le16(b, int(tags.size()));
  for (const auto& [tag, value] : tags) {
    const bool shortValue = tag == 258 || tag == 259 || tag == 262 || tag == 277;
    Le16(b, tag), Le16(b, shortValue ? 3 : 4), Le32(b, 1), Le32(b, value);
  }
  Le32(b, 0);
  Pad(b, 256);
  return b;
}

// A FLIC of a canvas of width x height whose first frame is one byte-run
// chunk of the given lines (each: packet count, then packets).
Bytes ByteRunFlic(int width, int height, const Bytes& lines) {
  Bytes b;
  Le32(b, 0), Le16(b, 0xAF12), Le16(b, 1), Le16(b, width), Le16(b, height), Le16(b, 8);
  Pad(b, 80);
  Le32(b, 128);
  Pad(b, 128);
  Le32(b, uint32_t(16 + 6 + lines.size())), Le16(b, 0xF1FA), Le16(b, 1);
  Pad(b, 128 + 16);
  Le32(b, uint32_t(6 + lines.size())), Le16(b, 15);
  b.insert(b.end(), lines.begin(), lines.end());
  return b;
}

Bytes PsdHeader(int version, uint32_t width, uint32_t height) {
  Bytes b = {'8', 'B', 'P', 'S'};
  Be16(b, version);
  Pad(b, 12);
  Be16(b, 3), Be32(b, height), Be32(b, width), Be16(b, 8), Be16(b, 3);
  Be32(b, 0), Be32(b, 0);  // no colour mode data, no resources
  return b;
}

// Headers of pictures the memory guard allows (up to 8192 x 8192) in files
// of a few hundred bytes. Each decoder compares the picture with what its
// file can hold at the best packing of its format and refuses with 2
// before sizing anything; decoding would only find out after allocating
// hundreds of megabytes, or (the FLIC) show a huge empty canvas.
TEST(HostileInput, HeadersPromisingMoreThanTheFileHoldsAreRefusedBeforeDecoding) {
  Bytes pcx = {0x0A, 5, 1, 8};
  Le16(pcx, 0), Le16(pcx, 0), Le16(pcx, 7999), Le16(pcx, 7999);
  Pad(pcx, 65);
  pcx.push_back(1);
  Le16(pcx, 8000);
  Pad(pcx, 300);

  Bytes sgi;
  Be16(sgi, 474);
  sgi.insert(sgi.end(), {1, 1});
  Be16(sgi, 3), Be16(sgi, 8000), Be16(sgi, 8000), Be16(sgi, 3);
  Pad(sgi, 700);

  Bytes psdRaw = PsdHeader(1, 8000, 8000);
  Be32(psdRaw, 0), Be16(psdRaw, 0);
  Pad(psdRaw, 400);
  Bytes psdPacked = PsdHeader(1, 8000, 8000);
  Be32(psdPacked, 0), Be16(psdPacked, 1);
  Pad(psdPacked, 48000 * 2 + 400);  // the row lengths, and a little more

  Bytes rla;
  Pad(rla, 8);
  Be16(rla, 0), Be16(rla, 29999), Be16(rla, 0), Be16(rla, 1999);
  Pad(rla, 20);
  Be16(rla, 3), Be16(rla, 0);
  Pad(rla, 740 + 2000 * 4 + 100);

  Bytes cel;
  Le16(cel, 0x9119), Le16(cel, 8000), Le16(cel, 8000), Le16(cel, 0), Le16(cel, 0);
  cel.insert(cel.end(), {8, 0});
  Pad(cel, 1000);

  // 1 KiB: lines of 127-pixel runs, far from covering 8192 x 8192.
  Bytes runs;
  for (int line = 0; line < 300; ++line) runs.insert(runs.end(), {1, 127, 9});
  const Bytes flic = ByteRunFlic(8192, 8192, Bytes(runs.begin(), runs.begin() + 874));

  Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  Be32(png, 13);
  png.insert(png.end(), {'I', 'H', 'D', 'R'});
  Be32(png, 8000), Be32(png, 8000);
  png.insert(png.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  Be32(png, 40);
  png.insert(png.end(), {'I', 'D', 'A', 'T'});
  Pad(png, 200);

  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  Le16(gif, 8000), Le16(gif, 8000);
  gif.insert(gif.end(), {0, 0, 0, ','});
  Le16(gif, 0), Le16(gif, 0), Le16(gif, 8000), Le16(gif, 8000);
  gif.insert(gif.end(), {0, 8, 3, 0, 0, 0, 0, ';'});
  // A one-pixel frame on a logical screen of 8000 x 8000.
  Bytes gifScreen = {'G', 'I', 'F', '8', '9', 'a'};
  Le16(gifScreen, 8000), Le16(gifScreen, 8000);
  gifScreen.insert(gifScreen.end(), {0, 0, 0, ','});
  Le16(gifScreen, 0), Le16(gifScreen, 0), Le16(gifScreen, 1), Le16(gifScreen, 1);
  gifScreen.insert(gifScreen.end(), {0, 2, 2, 0x44, 0x01, 0, ';'});

  const struct {
    const char* Name;
    const char* Ext;
    Bytes File;
  } cases[] = {
      {"pcx", "pcx", pcx},
      {"sgi", "sgi", sgi},
      {"psd raw", "psd", psdRaw},
      {"psd packbits", "psd", psdPacked},
      {"rla", "rla", rla},
      {"animator cel", "cel", cel},
      {"flic", "cel", flic},
      {"png", "png", png},
      {"gif", "gif", gif},
      {"gif screen", "gif", gifScreen},
      // TIFF: one strip of 1 byte; a strip that starts beyond the end; a
      // strip that would need more than PackBits, LZW or deflate can give;
      // one tile; a compression without a bound whose data is not there.
      {"tif strip", "tif", GrayTiff(8000, 8000, 1, 200, 1)},
      {"tif strip past the end", "tif", GrayTiff(8000, 8000, 1, 100000, 64000000)},
      {"tif packbits", "tif", GrayTiff(8000, 8000, 32773, 200, 56)},
      {"tif lzw", "tif", GrayTiff(8000, 8000, 5, 200, 56)},
      {"tif deflate", "tif", GrayTiff(8000, 8000, 8, 200, 56)},
      {"tif g4", "tif", GrayTiff(8000, 8000, 4, 200, 56, 0, 1)},
      {"tif tile", "tif", GrayTiff(8000, 8000, 1, 200, 56, 8192)},
      {"tif jpeg without data", "tif", GrayTiff(8000, 8000, 7, 100000, 5000)},
  };
  for (const auto& c : cases) {
    TQBitmap bmp;
    EXPECT_EQ(Decode(c.Ext, c.File, bmp), ResultCantOpen) << c.Name;
    EXPECT_EQ(bmp.Pixels.size(), 1u) << c.Name;
    // Through the fall-back, a malformed file like any other.
    TQBitmap viaFallback;
    EXPECT_EQ(Fallback(c.Ext, c.File, viaFallback), ResultUnsupported) << c.Name;
  }
}

// The opposite edge: pictures that pack as well as their format allows
// still open. Blank pictures made by ImageMagick and netpbm come close to
// each format's best ratio (fax codes spend about a bit on a blank row).
TEST(HostileInput, BlankPicturesAtTheBestPackingStillOpen) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const struct {
    const char* Name;
    const char* Options;
  } cases[] = {
      {"g4.tif", "-monochrome -compress group4"}, {"lzw.tif", "-compress lzw"},
      {"zip.tif", "-compress zip"},               {"packbits.tif", "-compress rle"},
      {"x.png", "-define png:compression-level=9"}, {"x.gif", ""},
      {"x.psd", "-compress rle"},                 {"x.pcx", "-compress rle"},
      {"x.sgi", "-compress rle"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(c.Name);
    ASSERT_TRUE(Shell("convert -size 600x600 xc:white -type grayscale -depth 8 " + std::string(c.Options) + " " +
                      Quote(path)));
    const Bytes file = ReadFileBytes(path);
    TQBitmap bmp;
    const std::string ext = std::string(c.Name).substr(std::string(c.Name).rfind('.') + 1);
    ASSERT_EQ(Decode(ext, file, bmp), ResultOk) << c.Name << ", " << file.size() << " bytes";
    EXPECT_EQ(bmp.Width, 600) << c.Name;
    EXPECT_EQ(bmp.GetPixel(599, 599), PackARGB(255, 255, 255, 255)) << c.Name;
  }
}

// A 1 x 1 RGB document (red 10, green 20, blue 30, stored plainly) whose
// layer section has the given length field (4 bytes in version 1, 8 in
// version 2) and holds layerBytes bytes.
Bytes OnePixelPsd(int version, uint64_t layerLength, size_t layerBytes) {
  Bytes b = PsdHeader(version, 1, 1);
  if (version == 2) Be32(b, uint32_t(layerLength >> 32));
  Be32(b, uint32_t(layerLength));
  b.resize(b.size() + layerBytes, 0);
  Be16(b, 0);
  b.insert(b.end(), {10, 20, 30});
  return b;
}

// Lengths from the file are compared with what the file still holds before
// anything is added to them: a 64-bit length near 2^63 would overflow the
// sum with the position.
TEST(HostileInput, PsdSectionLengthsBeyondTheFileAreRefused) {
  TQBitmap bmp;
  ASSERT_EQ(Decode("psd", OnePixelPsd(2, 4, 4), bmp), ResultOk);
  EXPECT_EQ(bmp.GetPixel(0, 0), PackARGB(10, 20, 30, 255));
  ASSERT_EQ(Decode("psd", OnePixelPsd(1, 4, 4), bmp), ResultOk);
  EXPECT_EQ(bmp.GetPixel(0, 0), PackARGB(10, 20, 30, 255));

  Bytes resources = OnePixelPsd(1, 0, 0);
  resources[30] = 0xFF;  // resource section length 0xFF000000
  const Bytes cases[] = {
      OnePixelPsd(2, 0x7FFFFFFFFFFFFFF0u, 4),
      OnePixelPsd(2, 0xFFFFFFFFFFFFFFF0u, 4),
      OnePixelPsd(2, uint64_t(1) << 32, 4),
      OnePixelPsd(1, 0xFFFFFFF0u, 4),
      resources,
  };
  for (const Bytes& psd : cases) {
    TQBitmap refused;
    EXPECT_EQ(Decode("psd", psd, refused), ResultUnsupported);
  }
}

void PngChunk(Bytes& png, const char* type, const Bytes& data) {
  Be32(png, uint32_t(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Be32(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// The IHDR data and the inflated image data of a PNG file.
void SplitPng(const Bytes& file, Bytes& ihdr, Bytes& raw) {
  Bytes packed;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
    const uint8_t* data = file.data() + at + 8;
    if (std::memcmp(file.data() + at + 4, "IHDR", 4) == 0) ihdr.assign(data, data + length);
    if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0) packed.insert(packed.end(), data, data + length);
    at += length + 12;
  }
  z_stream z{};
  inflateInit(&z);
  z.next_in = packed.data();
  z.avail_in = uInt(packed.size());
  uint8_t buffer[4096];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    raw.insert(raw.end(), buffer, buffer + (sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
}

// raw deflated, followed by extraZeros zero bytes in the same stream; the
// stream is ended, or only flushed (cut right after raw's last byte).
Bytes Deflated(const Bytes& raw, size_t extraZeros, bool end) {
  z_stream z{};
  deflateInit(&z, 9);
  Bytes out;
  uint8_t buffer[65536];
  auto pump = [&](const uint8_t* in, size_t size, int flush) {
    z.next_in = const_cast<uint8_t*>(in);
    z.avail_in = uInt(size);
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0 || z.avail_in > 0);
  };
  pump(raw.data(), raw.size(), Z_NO_FLUSH);
  const Bytes zeros(1 << 20, 0);
  for (size_t left = extraZeros; left > 0; left -= std::min(left, zeros.size()))
    pump(zeros.data(), std::min(left, zeros.size()), Z_NO_FLUSH);
  pump(nullptr, 0, end ? Z_FINISH : Z_SYNC_FLUSH);
  deflateEnd(&z);
  return out;
}

// Once the last row is complete the decoder reads no further: what follows
// in the compressed stream is neither inflated (a stream may go on with
// gigabytes of deflated zeros) nor needed (a file cut right after the last
// row's data still shows the whole picture). Plain and interlaced rows.
TEST(HostileInput, PngDecodingStopsWhenTheRowsAreComplete) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string base = dir.File("base.png");
  ASSERT_TRUE(MakeBasePicture(base, true));
  for (const char* interlace : {"None", "PNG"}) {
    SCOPED_TRACE(interlace);
    const std::string path = dir.File(std::string(interlace) + ".png");
    ASSERT_TRUE(Shell("convert " + Quote(base) + " -interlace " + interlace + " " + Quote(path)));
    const Bytes file = ReadFileBytes(path);
    TQBitmap want;
    ASSERT_EQ(Decode("png", file, want), ResultOk);
    Bytes ihdr, raw;
    SplitPng(file, ihdr, raw);
    ASSERT_FALSE(raw.empty());

    const Bytes signature(file.begin(), file.begin() + 8);
    Bytes cut = signature;
    PngChunk(cut, "IHDR", ihdr);
    PngChunk(cut, "IDAT", Deflated(raw, 0, false));
    cut.resize(cut.size() - 4);  // not even the chunk's CRC

    Bytes bomb = signature;
    PngChunk(bomb, "IHDR", ihdr);
    PngChunk(bomb, "IDAT", Deflated(raw, size_t(64) << 20, true));
    PngChunk(bomb, "IEND", {});

    for (const Bytes* png : {&cut, &bomb}) {
      TQBitmap got;
      ASSERT_EQ(Decode("png", *png, got), ResultOk) << png->size() << " bytes";
      EXPECT_EQ(got.Width, want.Width);
      EXPECT_EQ(got.Pixels, want.Pixels);
    }
  }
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
  EXPECT_EQ(StandardFormatFallback(FindReadRow("JPG"), "x.jpg", f, bmp), ResultTooLarge);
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
