// The work one open of a JPEG costs: the JPEG decoder runs once however many
// of the dispatcher's attempts come to it, and the scans it reads are bounded
// by the picture's size. The decoder's own count of its runs and scans on
// this thread tells.
#include <gtest/gtest.h>

#include <filesystem>

#include "HostileFiles.h"
#include "MagickSupport.h"
#include "TestSupport.h"
#include "read/ReadImage.h"
#include "read/standard/StandardDecoders.h"

namespace lumeno::test {
namespace {

struct Work {
  int64_t Decodes, Scans;
};

// Runs read and gives the JPEG decoder's work during it.
template <typename Read>
Work WorkOf(Read read) {
  const JpegWork before = JpegWorkOnThisThread();
  read();
  const JpegWork after = JpegWorkOnThisThread();
  return {after.Decodes - before.Decodes, after.Scans - before.Scans};
}

ResultCode ReadBytes(const Bytes& bytes, const std::string& name) {
  TQFile f = TQFile::FromBytes(bytes);
  std::unique_ptr<TQBitmap> bmp;
  const ResultCode code = ReadImageStream(name, "", f, bmp);
  EXPECT_EQ(code != ResultOk, bmp == nullptr) << name;
  return code;
}

TEST(JpegScans, HostileFileIsDecodedOnceAndRefusedAfterAFewScans) {
  // 0.9 MB: 8192 x 8192 with 50,000 scans, each a pass over 1.5 million
  // blocks. A real encoder's scans visit each block five to ten times.
  const Bytes hostile = ManyScanJpeg(8192, 8192, 50000);
  ASSERT_LT(hostile.size(), size_t(1000000));
  // As a JPEG the extension's decoder, the JFIF fall-back and the sniff all
  // come to the JPEG decoder; under another extension the last two do.
  for (const char* name : {"hostile.jpg", "hostile.png", "hostile.xyz"}) {
    ResultCode code = ResultOk;
    const Work work = WorkOf([&] { code = ReadBytes(hostile, name); });
    EXPECT_NE(code, ResultOk) << name;
    EXPECT_EQ(work.Decodes, 1) << name;
    EXPECT_LE(work.Scans, 20) << name;
  }

  // A thumbnail decodes it once too (not once reduced, then again whole).
  TempDir dir;
  const std::string path = dir.File("hostile.jpg");
  WriteFileBytes(path, hostile);
  std::unique_ptr<TQBitmap> thumb, whole;
  ResultCode thumbCode = ResultOk;
  const Work work = WorkOf([&] { thumbCode = ReadImageForThumbnail(path, "", {128, 128, true}, thumb); });
  EXPECT_EQ(work.Decodes, 1);
  EXPECT_LE(work.Scans, 20);
  EXPECT_EQ(thumbCode, ReadImageFile(path, "", whole));
  EXPECT_EQ(thumb, nullptr);
}

TEST(JpegScans, ScansAreBoundedByThePictureNotCounted) {
  // The same number of useless scans is cheap on a small picture: it opens
  // (gray: every coefficient 0), however many more than an encoder writes.
  for (const int scans : {1, 600, 3000}) {
    TQFile f = TQFile::FromBytes(ManyScanJpeg(64, 48, scans));
    std::unique_ptr<TQBitmap> bmp;
    Work work{};
    ResultCode code = ResultOk;
    work = WorkOf([&] { code = ReadImageStream("small.jpg", "", f, bmp); });
    ASSERT_EQ(code, ResultOk) << scans;
    EXPECT_EQ(bmp->Width, 64);
    EXPECT_EQ(bmp->Height, 48);
    EXPECT_EQ(work.Decodes, 1);
    EXPECT_EQ(work.Scans, scans);
  }
  // A large picture gets its sixteen passes and a little more, no further.
  const Work work = WorkOf([&] { EXPECT_NE(ReadBytes(ManyScanJpeg(4000, 3000, 400), "big.jpg"), ResultOk); });
  EXPECT_GE(work.Scans, 16);
  EXPECT_LE(work.Scans, 20);
}

TEST(JpegScans, RealProgressiveJpegOpensWithAllItsScans) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string path = dir.File("photo.jpg");
  ASSERT_TRUE(Shell("convert -size 1200x900 plasma:fractal -seed 7 -quality 92 -interlace JPEG " + Quote(path)));
  std::unique_ptr<TQBitmap> bmp;
  const Work work = WorkOf([&] { ASSERT_EQ(ReadImageFile(path, "", bmp), ResultOk); });
  EXPECT_EQ(bmp->Width, 1200);
  EXPECT_EQ(work.Decodes, 1);
  EXPECT_GE(work.Scans, 6);  // libjpeg's progression: ten scans for colour
}

TEST(JpegScans, SmallHostileFileIsAKeptSeed) {
  // The seed is the small version of the hostile file: its 3000 scans over
  // 2048 x 2048 are refused after a few dozen.
  const std::filesystem::path seed =
      std::filesystem::path(LUMENO_SOURCE_DIR) / "fuzz" / "seeds" / "jpg-many-empty-scans.seed";
  Bytes want = {'J', 'P', 'G', '\n'};
  const Bytes jpeg = ManyScanJpeg(2048, 2048, 3000);
  want.insert(want.end(), jpeg.begin(), jpeg.end());
  EXPECT_EQ(ReadFileBytes(seed.string()), want);
  const Work work = WorkOf([&] { EXPECT_NE(ReadBytes(jpeg, "seed.jpg"), ResultOk); });
  EXPECT_EQ(work.Decodes, 1);
  EXPECT_LT(work.Scans, 100);
}

}  // namespace
}  // namespace lumeno::test
