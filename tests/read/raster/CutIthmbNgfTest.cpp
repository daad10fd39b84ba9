// The readers that choose among several decodings: CUT (monochrome or runs
// with a companion palette), ITHMB (raw layouts by size or an embedded JPEG)
// and NGF (a gzip stream).
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "RasterFixtures.h"
#include "core/Common.h"
#include "core/DisplayBitmap.h"
#include "read/standard/StandardDecoders.h"
#include "write/SaveImage.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno::test {
namespace {

constexpr uint32_t Gray(int v) { return Opaque(v, v, v); }

// A compressed CUT picture from its packed rows.
Bytes Cut(int w, int h, const std::vector<Bytes>& rows, int reserved = 0) {
  Bytes b;
  Le16(b, w), Le16(b, h), Le16(b, reserved);
  for (const Bytes& r : rows) {
    Le16(b, int(r.size()));
    Append(b, r);
  }
  return b;
}

// A Halo palette: "AH", the count minus one at 12, entries from 40 that
// never cross the end of a 512-byte block.
Bytes HaloPalette(const std::vector<uint32_t>& colours) {
  Bytes b = {'A', 'H'};
  Put(b, 12, {uint8_t(colours.size() - 1), uint8_t((colours.size() - 1) >> 8)});
  Pad(b, 40);
  for (uint32_t c : colours) {
    if (b.size() % 512 > 506) Pad(b, b.size() / 512 * 512 + 512);
    Append(b, {RedOf(c), 0xEE, GreenOf(c), 0xEE, BlueOf(c), 0xEE});  // the high bytes are not used
  }
  return b;
}

Decoded ReadCutWith(const Bytes& cut, const Bytes* palette, const std::string& paletteName = "pic.pal") {
  TempDir dir;
  WriteFileBytes(dir.File("pic.cut"), cut);
  if (palette) WriteFileBytes(dir.File(paletteName), *palette);
  return ReadPath(dir.File("pic.cut"));
}

TEST(Cut, AFileOf1188BytesIsAMonochromePictureWhateverItHolds) {
  Bytes mono(1188, 0);
  mono[0] = 0x80, mono[4] = 0x55;  // would be a reserved word that is not 0
  mono[12 * 98 + 11] = 0x01;
  const Decoded d = ReadAs(mono, "CUT");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 96);
  ASSERT_EQ(d.Height(), 99);
  EXPECT_EQ(d.At(0, 0), White);
  EXPECT_EQ(d.At(1, 0), Black);
  EXPECT_EQ(d.At(95, 98), White);
  EXPECT_EQ(d.At(94, 98), Black);
}

TEST(Cut, TheMonochromeWriterAndReaderAgree) {
  // Black left half, white right half, at the writer's own size.
  TDisplayBitmap picture(96, 99);
  for (int y = 0; y < 99; ++y)
    for (int x = 0; x < 96; ++x) picture.Bits[size_t(y * 96 + x)] = x < 48 ? Black : White;
  TempDir dir;
  SaveByExtension(picture, dir.File("p.cut"));
  const Decoded d = ReadPath(dir.File("p.cut"));
  ASSERT_EQ(d.Code, ResultOk);
  for (int y = 0; y < 99; ++y)
    for (int x = 0; x < 96; ++x) ASSERT_EQ(d.At(x, y), x < 48 ? Black : White) << x << "," << y;
}

TEST(Cut, RunsWithoutAPaletteFileShowGrays) {
  // Row 0: run byte 83 with value 5 (three pixels), then a literal of one.
  // Row 1: a literal of two, then a run of four of which two fall past the
  // width. Row 2 has no data at all.
  const Bytes cut = Cut(4, 3, {{0x83, 5, 0x01, 200}, {0x02, 1, 2, 0x84, 9}});
  const Decoded d = ReadCutWith(cut, nullptr);
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 4);
  const uint32_t want[3][4] = {{Gray(5), Gray(5), Gray(5), Gray(200)},
                               {Gray(1), Gray(2), Gray(9), Gray(9)},
                               {Transparent, Transparent, Transparent, Transparent}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.At(x, y), want[y][x]) << x << "," << y;
  // Runs that reach past the width do not spill into the next row.
  const Decoded wide = ReadCutWith(Cut(2, 2, {{0x85, 7}, {0x01, 3}}), nullptr);
  ASSERT_EQ(wide.Code, ResultOk);
  EXPECT_EQ(wide.At(0, 1), Gray(3));
  EXPECT_EQ(wide.At(1, 1), Transparent);
}

TEST(Cut, CompanionPalette) {
  // 100 colours (k = 99): 78 in the first block from 40, the rest from 512.
  std::vector<uint32_t> colours;
  for (int i = 0; i < 100; ++i) colours.push_back(Opaque(i, 255 - i, 2 * i));
  const Bytes halo = HaloPalette(colours);
  ASSERT_EQ(halo[40 + 6 * 77], 77);
  ASSERT_EQ(halo[512], 78);
  const Bytes cut = Cut(5, 1, {{0x05, 0, 77, 78, 99, 100}});
  Decoded d = ReadCutWith(cut, &halo);
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(0, 0), colours[0]);
  EXPECT_EQ(d.At(1, 0), colours[77]);
  EXPECT_EQ(d.At(2, 0), colours[78]);
  EXPECT_EQ(d.At(3, 0), colours[99]);
  EXPECT_EQ(d.At(4, 0), Transparent);  // beyond the palette's entries

  // Found in upper case too.
  d = ReadCutWith(cut, &halo, "pic.PAL");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(3, 0), colours[99]);

  // A palette file that is not a Halo palette defines no colour.
  Bytes other = halo;
  other[1] = 'X';
  d = ReadCutWith(cut, &other);
  ASSERT_EQ(d.Code, ResultOk);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(d.At(x, 0), Transparent) << x;
}

TEST(Cut, HeaderChecks) {
  EXPECT_EQ(OwnReaderCode(Cut(2, 1, {{0x82, 1}}, 1), "CUT"), ResultCantOpen);
  EXPECT_EQ(OwnReaderCode(Cut(3001, 1, {{0x82, 1}}), "CUT"), ResultTooLarge);
  EXPECT_EQ(OwnReaderCode(Cut(1, 3001, {{0x82, 1}}), "CUT"), ResultTooLarge);
  EXPECT_EQ(OwnReaderCode(Cut(0, 1, {{0x82, 1}}), "CUT"), ResultCantOpen);
  EXPECT_EQ(ReadAs(Cut(3001, 1, {{0x82, 1}}), "CUT").Code, ResultTooLarge);
  const Decoded d = ReadAs(Cut(3000, 3000, {}), "CUT");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(2999, 2999), Transparent);
}

TEST(Ithmb, RawLayoutsChosenByTheFileSize) {
  // 5:5:5 from 18798: pure red, green and blue in the first three pixels.
  Bytes rgb555(671600, 0xFF);
  Put(rgb555, 18798, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00});
  Decoded d = ReadAs(rgb555, "ITHMB");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 640);
  ASSERT_EQ(d.Height(), 480);
  EXPECT_EQ(d.At(0, 0), Opaque(248, 0, 0));
  EXPECT_EQ(d.At(1, 0), Opaque(0, 248, 0));
  EXPECT_EQ(d.At(2, 0), Opaque(0, 0, 248));
  EXPECT_EQ(d.At(639, 479), Opaque(248, 248, 248));

  // 5:6:5 from 0, in both sizes.
  for (auto [size, w, h] : {std::tuple{537088, 512, 512}, {842240, 480, 864}}) {
    Bytes rgb565(size_t(size), 0);
    Put(rgb565, 0, {0xFF, 0xFF, 0xE0, 0x07});
    Put(rgb565, size_t(w) * size_t(h) * 2 - 2, {0x1F, 0x00});
    d = ReadAs(rgb565, "ITHMB");
    ASSERT_EQ(d.Code, ResultOk) << size;
    ASSERT_EQ(d.Width(), w);
    ASSERT_EQ(d.Height(), h);
    EXPECT_EQ(d.At(0, 0), Opaque(248, 252, 248));
    EXPECT_EQ(d.At(1, 0), Opaque(0, 252, 0));
    EXPECT_EQ(d.At(w - 1, h - 1), Opaque(0, 0, 248));
  }

  // Interleaved 4:2:2: the even lines' groups first, then the odd lines'.
  for (int size : {794040, 871780, 1543380}) {
    Bytes interleaved(size_t(size), 128);
    Put(interleaved, 0, {128, 255, 128, 0});              // line 0, pixels 0 and 1
    Put(interleaved, 1440, {128, 10, 128, 20});           // line 2
    Put(interleaved, 240 * 1440 + 4, {60, 30, 200, 40});  // line 1, pixels 2 and 3
    d = ReadAs(interleaved, "ITHMB");
    ASSERT_EQ(d.Code, ResultOk) << size;
    ASSERT_EQ(d.Width(), 720);
    EXPECT_EQ(d.At(0, 0), White);
    EXPECT_EQ(d.At(1, 0), Black);
    EXPECT_EQ(d.At(0, 2), Gray(10));
    EXPECT_EQ(d.At(2, 1), YCbCrToRgb(30, 60, 200));
    EXPECT_EQ(d.At(3, 1), YCbCrToRgb(40, 60, 200));
  }

  // Planar 4:2:0: luma plane, then Cb and Cr planes of 360 x 240.
  for (int size : {852992, 1006592}) {
    Bytes planar(size_t(size), 128);
    Put(planar, 720 * 3 + 5, {77});               // luma (5, 3)
    Put(planar, 345600 + 360 * 1 + 2, {40});      // Cb (2, 1)
    Put(planar, 345600 + 86400 + 360 + 2, {220});  // Cr (2, 1)
    d = ReadAs(planar, "ITHMB");
    ASSERT_EQ(d.Code, ResultOk) << size;
    EXPECT_EQ(d.At(5, 3), YCbCrToRgb(77, 40, 220));
    EXPECT_EQ(d.At(4, 2), YCbCrToRgb(128, 40, 220));
    EXPECT_EQ(d.At(6, 3), Gray(128));
  }
}

TEST(Ithmb, OtherSizesCarryAJpegPicture) {
  TDisplayBitmap picture(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) picture.Bits[size_t(y * 24 + x)] = x < 12 ? Opaque(220, 30, 30) : Opaque(20, 40, 230);
  TQFile jpeg(TQFile::MemoryPath, "w");
  SaveJPG(picture, jpeg);
  TQBitmap want;
  ASSERT_EQ(DecodeJpeg(ByteSpan(jpeg.Bytes()), want), ResultOk);

  // Far behind the first 1024 bytes, where the dispatcher's own JPEG
  // fall-back does not look.
  Bytes file(5000, 0x11);
  Append(file, jpeg.Bytes());
  const Decoded d = ReadAs(file, "ITHMB");
  ASSERT_EQ(d.Code, ResultOk);
  ASSERT_EQ(d.Width(), 24);
  ASSERT_EQ(d.Height(), 16);
  EXPECT_EQ(d.Bmp->Pixels, want.Pixels);
  EXPECT_EQ(AlphaOf(d.At(3, 3)), 255);

  // No "JFIF": the file cannot be opened (not "too big").
  EXPECT_EQ(OwnReaderCode(Bytes(5000, 0x11), "ITHMB"), ResultCantOpen);
  EXPECT_EQ(ReadAs(Bytes(5000, 0x11), "ITHMB").Code, ResultCantOpen);
  // "JFIF" too near the start to have a marker before it, and a JPEG that
  // does not decode.
  EXPECT_EQ(OwnReaderCode({'J', 'F', 'I', 'F', 0, 0, 0, 0}, "ITHMB"), ResultCantOpen);
  Bytes broken(100, 0);
  PutText(broken, 50, "JFIF");
  EXPECT_EQ(OwnReaderCode(broken, "ITHMB"), ResultCantOpen);
}

constexpr size_t NgfSize = 25263 + 640 * 480;

// The decompressed content of an NGF picture.
Bytes NgfData() {
  Bytes d(NgfSize, 0);
  Put(d, 0, {'N', 'G', 'F', 2, 0});
  Put(d, 9, {255, 255, 255});       // thumbnail palette, not shown
  Put(d, 24495 + 3 * 7, {10, 20, 30});
  Put(d, 24495 + 3 * 255, {200, 100, 0});
  d[25263 + 1] = 7;
  d[NgfSize - 1] = 255;
  return d;
}

Bytes Gzip(const Bytes& data) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&zs, uLong(data.size())) + 64);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = uInt(data.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(Ngf, TheGzipStreamHoldsThePictureBehindItsThumbnail) {
  const Bytes data = NgfData();
  const Bytes whole = Gzip(data);
  // Two gzip members one after the other read as one stream.
  Bytes members = Gzip(Bytes(data.begin(), data.begin() + 100000));
  Append(members, Gzip(Bytes(data.begin() + 100000, data.end())));
  for (const Bytes& file : {whole, members, data}) {  // data: not gzip at all, read as it is
    const Decoded d = ReadAs(file, "NGF");
    ASSERT_EQ(d.Code, ResultOk);
    ASSERT_EQ(d.Width(), 640);
    ASSERT_EQ(d.Height(), 480);
    EXPECT_EQ(d.At(0, 0), Black);
    EXPECT_EQ(d.At(1, 0), Opaque(10, 20, 30));
    EXPECT_EQ(d.At(639, 479), Opaque(200, 100, 0));
  }
}

TEST(Ngf, DamagedOrForeignStreams) {
  Bytes data = NgfData();
  data[3] = 3;
  EXPECT_EQ(OwnReaderCode(Gzip(data), "NGF"), ResultCantOpen);
  EXPECT_EQ(OwnReaderCode({0x1F, 0x8B, 8, 0, 0, 0}, "NGF"), ResultCantOpen);

  // A stream cut short shows what it inflated; the rest reads as entry 0.
  data = NgfData();
  for (size_t i = 25263; i < NgfSize; ++i) data[i] = uint8_t(i * 2654435761u >> 24);  // does not compress
  const Bytes full = Gzip(data);
  const Bytes cut(full.begin(), full.begin() + ptrdiff_t(full.size() / 2));
  const Decoded d = ReadAs(cut, "NGF");
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_EQ(d.At(639, 479), Black);
  // Rows in the first part of the stream are there.
  EXPECT_EQ(d.At(1, 0), [&] {
    const int i = data[25263 + 1];
    return Opaque(data[24495 + 3 * size_t(i)], data[24495 + 3 * size_t(i) + 1], data[24495 + 3 * size_t(i) + 2]);
  }());
}

}  // namespace
}  // namespace lumeno::test
