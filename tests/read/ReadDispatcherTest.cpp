#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"

using namespace lumeno;
using lumeno::test::TempDir;
using lumeno::test::WriteFileBytes;

namespace {

void WriteSizedFile(const std::string& path, int64_t size) {
  std::ofstream out(path, std::ios::binary);
  out.seekp(size - 1);
  out.put('\x5A');
}

}  // namespace

TEST(ReadDispatcher, CodesBeforeAnyReaderRuns) {
  TempDir dir;
  WriteFileBytes(dir.File("empty.koa"), {});
  WriteFileBytes(dir.File("empty"), {});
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
    auto out = std::make_unique<TQBitmap>();
    EXPECT_EQ(ReadImageFile(dir.File(c.name), "", out), c.code) << c.name;
    EXPECT_EQ(out, nullptr) << "no buffer is handed out after a failure: " << c.name;
  }
}

TEST(ReadDispatcher, FolderIsFoundButCannotBeOpened) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("pictures.koa"));
  EXPECT_GE(FileSizeOf(dir.File("pictures.koa")), 0);
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("pictures.koa"), "", out), ResultCantOpen);
}

TEST(ReadDispatcher, UnreadableFileGivesCantOpen) {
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
  EXPECT_EQ(UpperExtension("pic.tar.GZ"), "GZ");
  // A dot in a folder name is not the file's extension.
  EXPECT_EQ(UpperExtension("/some.dir/noext"), "");
  EXPECT_EQ(UpperExtension("trailingdot."), "");
}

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
  EXPECT_EQ(FindReadRow(""), nullptr);
  EXPECT_EQ(FindReadRow("PNG"), nullptr) << "PNG reaches its decoder through the fall-back";
  EXPECT_EQ(FindReadRow("KO"), nullptr) << "whole extensions only";
}

TEST(ReadTableLookup, RowsAreNumberedInOrder) {
  const auto rows = ReadTable();
  ASSERT_EQ(rows.size(), 198u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Number, int(i + 1));
    EXPECT_NE(rows[i].Reader, nullptr);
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

uint32_t Crc32(const uint8_t* data, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG that is only a header promising width x height, and the end chunk.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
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
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IEND", {});
  return png;
}

}  // namespace

TEST(ReadDispatcher, TooBigFromTheStandardDecoderSurvivesTheJpegFallBack) {
  TempDir dir;
  WriteFileBytes(dir.File("huge.png"), PngHeaderOnly(20000, 20000));
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageFile(dir.File("huge.png"), "", out), ResultTooLarge);
  EXPECT_EQ(out, nullptr);
}
