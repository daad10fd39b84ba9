// Reading for a thumbnail: a JPEG comes back reduced by libjpeg's DCT
// scaling, never below its thumbnail and never to a size that would change
// the thumbnail's size; every other file reads as ReadImageFile reads it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "core/DisplayConversion.h"
#include "core/Resample.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"

namespace lumeno::test {
namespace {

// Smooth, so that a reduced decode and a resampled full one agree closely.
TDisplayBitmap Gradient(int w, int h) {
  TDisplayBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetPixel(x, y, PackARGB(x * 255 / w, y * 255 / h, 128, 255));
  return p;
}

std::string WriteJpeg(const TempDir& dir, const std::string& name, int w, int h) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, EncodeByExtension("JPG", Gradient(w, h)));
  return path;
}

TEST(ThumbnailRead, JpegIsReducedNoFurtherThanItsThumbnailAllows) {
  TempDir dir;
  struct Case {
    int W, H;
    ThumbnailBox Box;
    int WantW, WantH;
  } cases[] = {
      {800, 600, {100, 100, true}, 100, 75},   // 1/8 is exactly the thumbnail
      {800, 600, {256, 256, true}, 400, 300},  // 1/4 would be 200 wide, below it
      // 1/8 (101 x 75) fits 100 x 74, not the 100 x 75 of the whole: 1/4.
      {801, 600, {100, 100, true}, 201, 150},
      {800, 600, {1000, 1000, true}, 800, 600},  // fits already: full size
      // Stretched into a fixed cell: each side at least the cell's.
      {800, 100, {64, 64, false}, 800, 100},
      {800, 640, {64, 64, false}, 100, 80},
  };
  for (const Case& c : cases) {
    const std::string path = WriteJpeg(dir, "p.jpg", c.W, c.H);
    std::unique_ptr<TQBitmap> bmp;
    ASSERT_EQ(ReadImageForThumbnail(path, "", c.Box, bmp), ResultOk);
    EXPECT_EQ(bmp->Width, c.WantW) << c.W << "x" << c.H << " in " << c.Box.Width;
    EXPECT_EQ(bmp->Height, c.WantH) << c.W << "x" << c.H << " in " << c.Box.Width;
    EXPECT_EQ(c.Box.SizeFor(bmp->Width, bmp->Height), c.Box.SizeFor(c.W, c.H));
  }
}

TEST(ThumbnailRead, ReducedJpegMakesTheSameThumbnailAsTheWholePicture) {
  TempDir dir;
  const std::string path = WriteJpeg(dir, "big.jpg", 1600, 1200);
  std::unique_ptr<TQBitmap> whole, reduced;
  ASSERT_EQ(ReadImageFile(path, "", whole), ResultOk);
  ASSERT_EQ(ReadImageForThumbnail(path, "", {128, 128, true}, reduced), ResultOk);
  ASSERT_LT(reduced->Width, whole->Width);
  const TDisplayBitmap a = BufferToThumbnail(*whole, 128, 96);
  const TDisplayBitmap b = BufferToThumbnail(*reduced, 128, 96);
  int worst = 0;
  for (size_t i = 0; i < a.Bits.size(); ++i)
    for (int shift : {0, 8, 16, 24})
      worst = std::max(worst, std::abs(int((a.Bits[i] >> shift) & 0xFF) - int((b.Bits[i] >> shift) & 0xFF)));
  EXPECT_LE(worst, 6);
}

TEST(ThumbnailRead, OtherFilesAndFailuresReadAsUsual) {
  TempDir dir;
  // Not a JPEG: the whole picture.
  const std::string png = dir.File("p.png");
  WriteFileBytes(png, EncodeByExtension("PNG", Gradient(400, 300)));
  std::unique_ptr<TQBitmap> bmp;
  ASSERT_EQ(ReadImageForThumbnail(png, "", {50, 50, true}, bmp), ResultOk);
  EXPECT_EQ(bmp->Width, 400);

  // A PNG named .jpg still opens through the fall-backs.
  const std::string misnamed = dir.File("png.jpg");
  WriteFileBytes(misnamed, ReadFileBytes(png));
  ASSERT_EQ(ReadImageForThumbnail(misnamed, "", {50, 50, true}, bmp), ResultOk);
  EXPECT_EQ(bmp->Width, 400);

  // Failures give ReadImageFile's codes.
  const std::string broken = dir.File("broken.jpg");
  WriteFileBytes(broken, {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
  std::unique_ptr<TQBitmap> usual;
  EXPECT_EQ(ReadImageForThumbnail(broken, "", {50, 50, true}, bmp), ReadImageFile(broken, "", usual));
  EXPECT_EQ(bmp, nullptr);
  EXPECT_EQ(ReadImageForThumbnail(dir.File("none.jpg"), "", {50, 50, true}, bmp), ResultMissing);
}

}  // namespace
}  // namespace lumeno::test
