#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "TestSupport.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "desktop/RegisteredExtensions.h"
#include "write/standard/StandardEncoders.h"

using namespace lumeno;
using lumeno::test::TempDir;
using lumeno::test::WriteFileBytes;
using namespace lumeno::test;

namespace {

void WriteSizedFile(const std::string& path, int64_t size) {
  std::ofstream out(path, std::ios::binary);
  // Seeking to the last position and writing one byte sets the file's length without writing the
  // rest, so files at the size cap stay cheap to make. The size must be at least 1.
  out.seekp(size - 1);
  out.put('\x5A');
}

}  // namespace

TEST(ReadDispatcher, CodesBeforeAnyReaderRuns) {
  TempDir dir;
  WriteFileBytes(dir.File("empty.koa"), {});
  WriteFileBytes(dir.File("empty"), {});
  // The pair brackets the cap: a file of exactly MaxFileSize passes the size check and fails later
  // for want of a reader, one byte more is refused for its size.
  WriteSizedFile(dir.File("max.xyz"), MaxFileSize);
  WriteSizedFile(dir.File("over.xyz"), MaxFileSize + 1);

  struct Case {
    std::string name;
    ResultCode code;
  } cases[] = {
      {"missing.koa", ResultMissing}, {"missing", ResultMissing},
      {"empty.koa", ResultEmpty},     {"empty", ResultEmpty},
      {"over.xyz", ResultFileTooBig},
      // Exactly the cap is read; no reader knows XYZ and it is no JPEG.
      {"max.xyz", ResultCantOpen},
  };
  for (const Case& c : cases) {
    // Starts with a buffer in place, so the null check below proves that a failed read clears it
    // and does not merely leave it alone.
    auto out = std::make_unique<TQBitmap>();
    EXPECT_EQ(ReadImageFile(dir.File(c.name), "", out), c.code) << c.name;
    EXPECT_EQ(out, nullptr) << "no buffer is handed out after a failure: " << c.name;
  }
}

TEST(ReadDispatcher, FolderIsFoundButCannotBeOpened) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("pictures.koa"));
  // A size of 0 or more means the path was found. The folder must therefore end as ResultCantOpen
  // and not as ResultMissing.
  EXPECT_GE(FileSizeOf(dir.File("pictures.koa")), 0);
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("pictures.koa"), "", out), ResultCantOpen);
}

TEST(ReadDispatcher, UnreadableFileGivesCantOpen) {
  // Permission bits do not stop root, so the file would be opened and the expected code would not
  // come from the refusal to open it.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  WriteFileBytes(dir.File("locked.koa"), {1, 2, 3});
  std::filesystem::permissions(dir.File("locked.koa"), std::filesystem::perms::none);
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("locked.koa"), "", out), ResultCantOpen);
}

TEST(ReadDispatcher, ExtensionIsUpperCasedFromTheFileNameOnly) {
  EXPECT_EQ(UpperExtension("/a/b/pic.koa"), "KOA");
  EXPECT_EQ(UpperExtension("pic.Koa"), "KOA");
  // What follows the last dot counts, and only within the last path component.
  EXPECT_EQ(UpperExtension("pic.tar.GZ"), "GZ");
  // A dot in a folder name is not the file's extension.
  EXPECT_EQ(UpperExtension("/some.dir/noext"), "");
  EXPECT_EQ(UpperExtension("trailingdot."), "");
}

// Pairs such as KOA and KLA, or VST and TGA, share a row, and the row's number shows which one
// answered. Lookup compares whole names in upper case, so folding the case is the caller's job.
TEST(ReadTableLookup, FirstRowWinsAndCaseFoldedNamesMatch) {
  struct Case {
    const char* ext;
    int row;
  } cases[] = {{"KOA", 71}, {"KLA", 71}, {"VST", 136}, {"TGA", 136}, {"PIX", 115},
               {"PPM", 118}, {"ILBM", 74}, {"83I", 8},  {"GIF", 198}, {"2BP", 1}};
  for (const Case& c : cases) {
    const ReadRow* row = FindReadRow(c.ext);
    ASSERT_NE(row, nullptr) << c.ext;
    EXPECT_EQ(row->Number, c.row) << c.ext;
  }
  EXPECT_EQ(FindReadRow("koa"), nullptr) << "the table holds upper case only";
  // Empty text is contained in every string, so a lookup that searches the extension lists must
  // reject it explicitly; files without an extension depend on that.
  EXPECT_EQ(FindReadRow(""), nullptr);
  ASSERT_NE(FindReadRow("PNG"), nullptr);
  EXPECT_FALSE(FindReadRow("PNG")->HasOwnReader()) << "PNG reaches its decoder through the fall-back";
  EXPECT_EQ(FindReadRow("KO"), nullptr) << "whole extensions only";
}

TEST(ReadTableLookup, RowsAreNumberedInOrder) {
  // The dispatcher's rows in order (the original 198, then the ones added
  // since), then the rows only the standard fall-back reaches.
  const auto rows = ReadTable();
  size_t numbered = 0;
  while (numbered < rows.size() && rows[numbered].Number != 0) ++numbered;
  ASSERT_GT(numbered, 198u);
  ASSERT_GT(rows.size(), numbered);
  EXPECT_EQ(rows[FirstAddedRow - 1].Number, FirstAddedRow);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Number, i < numbered ? int(i + 1) : 0) << rows[i].Extensions;
    if (rows[i].Number == 0) EXPECT_FALSE(rows[i].HasOwnReader()) << rows[i].Extensions;
    else EXPECT_TRUE(rows[i].Reader != nullptr || rows[i].Standard) << rows[i].Extensions;
  }
}

TEST(ReadDispatcher, GivenExtensionReplacesTheFileNames) {
  // A file without a row under its own name: with "GIF" given, the GIF row
  // is asked (and refuses these bytes), without it no row is.
  TempDir dir;
  WriteFileBytes(dir.File("noext"), {'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'});
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("noext"), "gif", out), ResultCantOpen);
  EXPECT_EQ(out, nullptr);
}

// The codes are given as plain numbers, so renumbering a constant shows up here as a wrong text.
// The path has a folder, but the message is expected to carry just the file name.
TEST(ResultMessages, EveryCodeHasTheViewersText) {
  struct Case {
    ResultCode code;
    const char* text;
  } cases[] = {
      {1, "Image \"a.koa\" is in unsupported format"},
      {2, "Image \"a.koa\" can't be opened"},
      {3, "Image \"a.koa\" is in unsupported subformat"},
      {4, "Image \"a.koa\" is too big. Max supported is 3000x3000"},
      {20, "Image \"a.koa\" is too big"},
      {21, "File \"a.koa\" is empty"},
      {22, "File \"a.koa\" does not exist"},
      {7, "Failed to open \"a.koa\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResultMessage(c.code, "/some/folder/a.koa"), c.text);
}

namespace {

// The CRC-32 that PNG chunks end with, computed bit by bit from the low end: the register starts
// as all ones and is complemented at the end. Wrong sums could make a decoder refuse the file
// before its dimensions matter.
uint32_t Crc32(const uint8_t* data, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= data[i];
    // 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG that is only a header promising width x height, and the end chunk.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Appends one chunk: the length of the body alone, the four type letters, the body, then the CRC
  // over type and body. The length is not part of the CRC, which is why the two are joined in a
  // separate vector first.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
    lumeno::test::Be32(png, uint32_t(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    lumeno::test::Be32(png, Crc32(typed.data(), typed.size()));
  };
  std::vector<uint8_t> ihdr;
  lumeno::test::Be32(ihdr, width);
  lumeno::test::Be32(ihdr, height);
  // 8 bits per channel, colour type 2 (RGB), then the standard compression and filter methods and
  // no interlacing. The header has to be valid so that the size is the one thing to object to.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IEND", {});
  return png;
}

}  // namespace

// 20000 x 20000 is 400 million pixels, far above the 2^26 limit, although neither side exceeds
// 65535. The JPEG attempt that follows fails too, and its code must not replace the more telling
// ResultTooLarge.
TEST(ReadDispatcher, TooBigFromTheStandardDecoderSurvivesTheJpegFallBack) {
  TempDir dir;
  WriteFileBytes(dir.File("huge.png"), PngHeaderOnly(20000, 20000));
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("huge.png"), "", out), ResultTooLarge);
  EXPECT_EQ(out, nullptr);
}

// The message of a picture that is too big names the limit that refused
// it: the memory guard's budget (its largest square) for a picture beyond
// it, whatever the extension that led to the decoder; a format reader's own
// side limit where that refused it. Pictures within the budget open.
TEST(ReadDispatcher, TooBigNamesTheLimitThatRefusedThePicture) {
  TempDir dir;
  WriteFileBytes(dir.File("wide.png"), PngHeaderOnly(16000, 8000));
  WriteFileBytes(dir.File("wide.koa"), PngHeaderOnly(16000, 8000));
  Bytes pgm;
  for (char c : std::string("P5\n3500 10\n255\n")) pgm.push_back(uint8_t(c));
  pgm.resize(pgm.size() + 35000, 9);
  WriteFileBytes(dir.File("tall.pgm"), pgm);
  const struct { const char* File; int Side; } cases[] = {{"wide.png", 8192}, {"wide.koa", 8192}, {"tall.pgm", 3000}};
  for (const auto& c : cases) {
    std::unique_ptr<TQBitmap> out;
    TReadReport report;
    ASSERT_EQ(ReadImageFile(dir.File(c.File), "", out, {}, &report), ResultTooLarge) << c.File;
    EXPECT_EQ(report.MaxSide, c.Side) << c.File;
    const std::string side = std::to_string(c.Side);
    EXPECT_EQ(ResultMessage(ResultTooLarge, c.File, report),
              "Image \"" + std::string(c.File) + "\" is too big. Max supported is " + side + "x" + side);
  }
  // A thread held to fewer pixels names its own budget.
  const TPixelLimitScope fewer(1000 * 1000);
  TReadReport report;
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("wide.png"), "", out, {}, &report), ResultTooLarge);
  EXPECT_EQ(report.MaxSide, 1000);
}

TEST(ReadTableLookup, RegistrationListComesFromTheTable) {
  // The list the desktop registration offers, as users know it.
  const std::string expected =
      "2BP 411 4MI 4PL 565 73I 82I 83I 85I 86I 8XI 92I 9XI A64 AAI ALL AMI APNG ART AVS B&W B_W "
      "BB4 BKG BM BMP BOB BRU BS BW BW CDU CEL CHE CIP CM CPR CSV CUT CUT CWG DA4 DAP DD DDS DIS "
      "DLP DOL DOO DRG DRL DRZ DU1 DU2 DUO ESM FGS FITS FMV FNT FPT FTC FTS G10 GB GBR GCD GE8 "
      "GED GFB GG GHG GIF GIG GIH GL5 GL6 GOD GP GR7 GR8 GR9 GRF GRFX H HBM HED HGB HGR HIR HPI "
      "HR HRZ HS2 HTM HTML ICB IFF IIM ILBM INP IPH IPI IPL IPT ISH ISM ITHMB JFI JFIF JGP JJ "
      "JPE JPEG JPG KFX KLA KOA KPS KRO LBM LUM MAC MAX MBG MBM MCH MCI MGP MIC MIL MIS MON MONO "
      "MSP MTV NEO NGF NGG NLM NOL NPM NSR OCP OTB OZB OZT P41 P64 PA3 PAC PAM PAT PBM PC1 PC2 "
      "PC3 PCC PCD PCL PCX PDB PFM PG PGC PGF PGM PGX PI PI1 PI2 PI3 PIC PIX PL5 PLA PMG PNG PNM "
      "PNT PPM PS1 PSA PSB PSC PSD PSP PTX PZ1 QRT RAD RAW RGB RGBA RKA RP RPBM RPGM RPM RPPM "
      "RWH RWL SAR SC2 SC3 SC5 SC6 SC7 SC8 SCA SCC SCR SCS4 SCT SD2 SGI SGX SHC SHP SKA SKP SR5 "
      "SR8 SRS SS4 SUH SXG SXS SYS TARGA TGA TIF TIFF TIM TPIC V2I VBM VDA VIFF VOLLABEL VST WIN "
      "WND WRL WZL X XBM XGA XWD YUV "
      // Added later, after the sorted items, in the read table's order.
      "BED VID FCP AAS HRE DDP HET RPH RPO FLY BPL MPI MPIC WIG LRE DRP GE5 GE7 GRP SH5 SH6 SCB "
      "SRA YJK BML FLG FLI FD2 FLM FED AFL HFC HFD BFL BFLI ZOM SHS "
      "SC4 GL7 SH7 GL8 SH8 MAG MKI "
      "DHR DHGR A2FC SHR A2GS 3200 SH3 3201 APF GS IIGS BB0 BB1 BB2 BB5 ";
  std::string got;
  for (std::string_view e : RegisteredExtensions()) got += std::string(e) + " ";
  EXPECT_EQ(got, expected);
}

TEST(ReadDispatcher, GivenExtensionReachesTheFallBacks) {
  // A 2 x 1 PCX of 8-bit indices: PCX has no signature the dispatcher
  // recognises, so only the extension leads to its decoder.
  Bytes pcx = {0x0A, 5, 1, 8};
  // The corners are inclusive, so 0..1 by 0..0 makes a picture 2 wide and 1 high.
  Le16(pcx, 0), Le16(pcx, 0), Le16(pcx, 1), Le16(pcx, 0);  // window 0,0 .. 1,0
  Pad(pcx, 65);
  pcx.push_back(1);  // planes
  Le16(pcx, 2);      // bytes per line
  Pad(pcx, 128);
  // Indices 1 and 2 have their top two bits clear, so the run-length decoder takes them as single
  // pixels. 0x0C is the marker that must stand directly before the 768 palette bytes at the end of
  // the file.
  pcx.insert(pcx.end(), {1, 2, 0x0C});
  Bytes palette(768, 0);
  // Entries are three bytes, red first: entry 1 starts at 3, and the blue byte of entry 2 is at 6
  // + 2 = 8.
  palette[3] = 0xFF, palette[6 + 2] = 0xFF;  // 1 red, 2 blue
  pcx.insert(pcx.end(), palette.begin(), palette.end());
  TempDir dir;
  WriteFileBytes(dir.File("pcxnoext"), pcx);
  std::unique_ptr<TQBitmap> out;
  EXPECT_NE(ReadImageFile(dir.File("pcxnoext"), "", out), ResultOk);
  // The same bytes now decode. The extension is given in lower case while the table matches upper
  // case, so the dispatcher has to fold it first.
  ASSERT_EQ(ReadImageFile(dir.File("pcxnoext"), "pcx", out), ResultOk);
  EXPECT_EQ(out->Width, 2);
  EXPECT_EQ(out->GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(out->GetPixel(1, 0), 0xFF0000FFu);
}

TEST(ReadDispatcher, StandardFormatsMayExceedTheOwnReadersFileCap) {
  // A small PNG followed by 16 MiB of padding after its end chunk: above the
  // cap of the program's own readers, far below that of the standard ones.
  TempDir dir;
  TDisplayBitmap picture(2, 2);
  for (uint32_t& p : picture.Bits) p = 0xFF102030u;
  TQFile png(TQFile::MemoryPath, "w");
  SavePNG(picture, png);
  ByteArr big = png.Bytes();
  // The file ends up 1 MiB above MaxFileSize. The zeros come after the end chunk, so the picture
  // itself is unchanged.
  big.resize(size_t(MaxFileSize) + (1 << 20), 0);
  WriteFileBytes(dir.File("big.png"), big);
  WriteFileBytes(dir.File("big.koa"), big);
  std::unique_ptr<TQBitmap> out;
  ASSERT_EQ(ReadImageFile(dir.File("big.png"), "", out), ResultOk);
  EXPECT_EQ(out->GetPixel(1, 1), 0xFF102030u);
  // The content is still a good PNG, so this also shows that the size is judged before any
  // signature could rescue the file. The next line reads the same file with another extension
  // given, and the larger cap applies.
  EXPECT_EQ(ReadImageFile(dir.File("big.koa"), "", out), ResultFileTooBig);
  EXPECT_EQ(ReadImageFile(dir.File("big.koa"), "png", out), ResultOk) << "the given extension counts";
}

TEST(ReadDispatcher, WhatAReaderThrowsEndsAsItsResultCode) {
  // Not hexadecimal: the X bitmap reader's number parsing raises.
  TempDir dir;
  const std::string xbm =
      "#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0xZZ };\n";
  WriteFileBytes(dir.File("bad.xbm"), ByteArr(xbm.begin(), xbm.end()));
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("bad.xbm"), "", out), ResultCantOpen);
  EXPECT_EQ(out, nullptr);

  // Two stand-alone readers that end by exception, so their return lines are not reached.
  // RunReader has to turn a failed stream copy into ResultCantOpen and the PictureTooLarge from
  // SetSize, whose sides exceed 65535, into ResultTooLarge.
  auto throws = [](const std::string&, TQFile& f, TQBitmap&) -> ResultCode {
    f.CopyFrom(f, 1000);  // more than the stream holds
    return ResultOk;
  };
  auto tooBig = [](const std::string&, TQFile&, TQBitmap& b) -> ResultCode {
    b.SetSize(70000, 70000);
    return ResultOk;
  };
  TQFile f = TQFile::FromBytes(ByteArr{1, 2, 3});
  TQBitmap bmp;
  EXPECT_EQ(RunReader(throws, "x", f, bmp), ResultCantOpen);
  EXPECT_EQ(RunReader(tooBig, "x", f, bmp), ResultTooLarge);
}

TEST(ReadDispatcher, CommonFormatsUnderAWrongExtensionAreKnownByTheirSignature) {
  TempDir dir;
  TDisplayBitmap picture(4, 3);
  // Bits is stored row by row and the width is even, so odd columns are red and even ones blue in
  // every row. Two opaque colours survive a GIF palette and a BMP alike, which lets one set of
  // expected pixels serve all the encoders.
  for (size_t i = 0; i < picture.Bits.size(); ++i) picture.Bits[i] = i % 2 ? 0xFFFF0000u : 0xFF0000FFu;
  struct Case {
    const char* name;
    void (*encode)(const TDisplayBitmap&, TQFile&);
  } cases[] = {{"png-named.jpg", SavePNG}, {"gif-named.koa", SaveGIF}, {"bmp-named.pi1", SaveBMP},
               {"png-named-without-dot", SavePNG}};
  for (const Case& c : cases) {
    TQFile data(TQFile::MemoryPath, "w");
    c.encode(picture, data);
    WriteFileBytes(dir.File(c.name), data.Bytes());
    std::unique_ptr<TQBitmap> out;
    ASSERT_EQ(ReadImageFile(dir.File(c.name), "", out), ResultOk) << c.name;
    EXPECT_EQ(out->Width, 4) << c.name;
    EXPECT_EQ(out->GetPixel(1, 0), 0xFFFF0000u) << c.name;
    EXPECT_EQ(out->GetPixel(2, 0), 0xFF0000FFu) << c.name;
  }
  // A signature followed by rubbish is still a failure, with the code the
  // extension's reader gave.
  WriteFileBytes(dir.File("broken.koa"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3});
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("broken.koa"), "", out), ResultCantOpen);
}

TEST(ReadTableLookup, EachExtensionStandsInOneRow) {
  // The dispatcher takes the extension's standard decoder and file cap from
  // the row it found: a second row of the same extension would never be
  // reached, except by its signature when the first row's reader fails (WIN:
  // Targa's, then the Amstrad's windows). A row that reads nothing only
  // offers its extensions for registration (SCR) and needs no reaching.
  std::vector<std::string_view> seen;
  for (const ReadRow& row : ReadTable())
    ForEachExtension(row.Extensions, [&](std::string_view e) {
      if (row.Reads() && !(row.Sniff && row.HasOwnReader()))
        EXPECT_EQ(std::find(seen.begin(), seen.end(), e), seen.end()) << e << " stands in two rows";
      seen.push_back(e);
    });
}

TEST(ReadDispatcher, AnOpenWalksTheTableOnce) {
  TempDir dir;
  TDisplayBitmap picture(2, 2);
  for (uint32_t& p : picture.Bits) p = 0xFF336699u;
  TQFile png(TQFile::MemoryPath, "w");
  SavePNG(picture, png);
  TQFile jpg(TQFile::MemoryPath, "w");
  SaveJPG(picture, jpg);
  WriteFileBytes(dir.File("right.png"), png.Bytes());
  // Every attempt fails before the signature of a PNG under a Koala name
  // opens it: the reader, the fall-backs, the signature rows.
  WriteFileBytes(dir.File("wrong.koa"), png.Bytes());
  WriteFileBytes(dir.File("none"), png.Bytes());
  WriteFileBytes(dir.File("photo.jpg"), jpg.Bytes());
  WriteFileBytes(dir.File("rubbish.koa"), {1, 2, 3});
  for (const char* name : {"right.png", "wrong.koa", "none", "photo.jpg", "rubbish.koa"}) {
    std::unique_ptr<TQBitmap> out;
    const uint64_t before = ReadTableWalks();
    ReadImageFile(dir.File(name), "", out);
    EXPECT_EQ(ReadTableWalks() - before, 1u) << name;
    const uint64_t again = ReadTableWalks();
    ReadImageForThumbnail(dir.File(name), "", ThumbnailBox{1, 1}, out);
    EXPECT_EQ(ReadTableWalks() - again, 1u) << name << " for a thumbnail";
    if (std::string(name) != "rubbish.koa") EXPECT_NE(out, nullptr) << name;
  }
}

TEST(ReadDispatcher, TheTablesSignatureRowsOpenMisnamedFiles) {
  // Formats the program's own readers take, known by the signature tests of
  // their rows: a PAM and a FITS under names of other formats.
  const std::string pam = "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  Bytes pamBytes(pam.begin(), pam.end());
  pamBytes.insert(pamBytes.end(), {255, 0, 0, 0, 0, 255});
  std::string fits;
  for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                    8",
                           "NAXIS   =                    2", "NAXIS1  =                    2",
                           "NAXIS2  =                    1", "END"}) {
    std::string c(card);
    c.resize(80, ' ');
    fits += c;
  }
  fits.resize(2880, ' ');
  Bytes fitsBytes(fits.begin(), fits.end());
  fitsBytes.insert(fitsBytes.end(), {0, 255});
  fitsBytes.resize(2880 * 2, 0);
  TempDir dir;
  WriteFileBytes(dir.File("pam.koa"), pamBytes);
  WriteFileBytes(dir.File("fits.neo"), fitsBytes);
  std::unique_ptr<TQBitmap> out;
  ASSERT_EQ(ReadImageFile(dir.File("pam.koa"), "", out), ResultOk);
  EXPECT_EQ(out->Width, 2);
  EXPECT_EQ(out->GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(out->GetPixel(1, 0), 0xFF0000FFu);
  ASSERT_EQ(ReadImageFile(dir.File("fits.neo"), "", out), ResultOk);
  EXPECT_EQ(out->Width, 2);
  EXPECT_EQ(out->Height, 1);

  // What the rows' tests accept and turn away.
  struct Case {
    const char* Ext;
    Bytes Head;
    bool Taken;
  } cases[] = {
      {"PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, true},
      {"PNG", {0x89, 'P', 'N', 'G', 13, 10, 26}, false},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a'}, true},
      {"GIF", {'G', 'I', 'F', '8', '8', 'a'}, false},
      {"JPG", {0xFF, 0xD8, 0xFF, 0xE0}, true},
      {"TIF", {'M', 'M', 0, 42}, true},
      {"TIF", {'I', 'I', 42, 0}, true},
      {"TIF", {'I', 'I', 0, 42}, false},
      {"PSD", {'8', 'B', 'P', 'S', 0, 1}, true},
      {"PSD", {'8', 'B', 'P', 'S', 0, 3}, false},
      {"DDS", {'D', 'D', 'S', ' ', 124, 0, 0, 0}, true},
      {"DDS", {'D', 'D', 'S', ' ', 24, 0, 0, 0}, false},
      {"IFF", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'P', 'B', 'M', ' '}, true},
      {"IFF", {'F', 'O', 'R', 'M', 0, 0, 0, 4, '8', 'S', 'V', 'X'}, false},
      {"BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, true},
      {"BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 41, 0, 0, 0}, false},
      {"FITS", {'S', 'I', 'M', 'P', 'L', 'E', ' ', ' ', '='}, true},
      {"PAM", {'P', '7', '\n'}, true},
      {"PAM", {'P', '6', '\n'}, false},
  };
  for (const Case& c : cases) {
    const ReadRow* row = FindReadRow(c.Ext);
    ASSERT_NE(row, nullptr) << c.Ext;
    EXPECT_EQ(row->Sniffs(c.Head), c.Taken) << c.Ext << " " << c.Head.size();
    EXPECT_EQ(FindRowBySignature(c.Head) == row, c.Taken) << c.Ext;
  }
  EXPECT_EQ(FindRowBySignature({}), nullptr);
}

TEST(ReadDispatcher, TheJfifFallBackLooksFromTheFilesStart) {
  // A JFIF marker and then no decodable stream: the marker is seen (code 1)
  // whether or not the extension's reader read the file through before it
  // failed, as a comma-separated text reader does.
  Bytes broken = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  broken.resize(1500, 'x');
  TempDir dir;
  for (const char* name : {"broken.xyz", "broken.csv", "broken.htm"}) {
    WriteFileBytes(dir.File(name), broken);
    std::unique_ptr<TQBitmap> out;
    EXPECT_EQ(ReadImageFile(dir.File(name), "", out), ResultUnsupported) << name;
  }
}

TEST(ReadTableLookup, CanReadExtensionTakesRowsThatRead) {
  for (const char* ext : {"koa", "KOA", "png", "Jpeg", "bmp", "pcx"}) EXPECT_TRUE(CanReadExtension(ext)) << ext;
  // Rows offered for registration only, and names of no row.
  for (const char* ext : {"psp", "GED", "rka", "", "xyz"}) EXPECT_FALSE(CanReadExtension(ext)) << ext;
}
