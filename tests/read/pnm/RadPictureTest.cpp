// The RAD (RGBE) picture reader.
#include <gtest/gtest.h>

#include <string>

#include "TextPictureSupport.h"
#include "read/pnm/RadPicture.h"

namespace lumeno::test {
namespace {

Bytes RadFile(int w, int h, const Bytes& pixels) {
  return Concat(Text("FORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n"),
                pixels);
}

TEST(Rad, SharedExponentPixels) {
  // factor 2^(e - 136): exponent 129 doubles what 128 gives; halves round to
  // even; bright values clamp at 255.
  ExpectPixels(Decode(ReadRad, RadFile(3, 2, {128, 64, 0, 129, /**/ 255, 1, 2, 128, /**/ 1, 3, 5, 136,
                                            /**/ 0, 0, 0, 0, /**/ 200, 10, 0, 255, /**/ 100, 100, 100, 127})),
               {{PackARGB(255, 128, 0, 255), PackARGB(254, 1, 2, 255), PackARGB(255, 255, 255, 255)},
                {PackARGB(0, 0, 0, 255), PackARGB(255, 255, 0, 255), PackARGB(50, 50, 50, 255)}});
}

TEST(Rad, ResolutionLine) {
  // Any two lines may precede it; a line that is not the resolution line is
  // a conversion error.
  EXPECT_EQ(Decode(ReadRad, Concat(Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 1 +X 2\n"), Bytes(8, 0))).Code, ResultOk);
  EXPECT_THROW(Decode(ReadRad, Concat(Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n"), Bytes(8, 0))),
               ConversionError);
  EXPECT_EQ(Decode(ReadRad, RadFile(0, 1, {})).Code, ResultCantOpen);
  EXPECT_EQ(Decode(ReadRad, RadFile(3001, 1, {})).Code, ResultTooLarge);
}

}  // namespace
}  // namespace lumeno::test
