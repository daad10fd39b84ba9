// The VRML pixel texture reader.
#include <gtest/gtest.h>

#include <string>

#include "TextPictureSupport.h"
#include "read/pnm/VrmlTexture.h"

namespace lumeno::test {
namespace {

TEST(Wrl, TextureRowsBottomFirst) {
  const std::string head = "#VRML V2.0 utf8\nShape { appearance Appearance { texture PixelTexture {\n";
  // Width 1, height 2, three components: the first value, red, belongs to the bottom row and so is
  // expected second.
  ExpectPixels(Decode(ReadWrl, Text(head + "  image 1 2 3\n  0xFF0000 0x0000FF\n} } }\n")),
               {{PackARGB(0, 0, 255, 255)}, {PackARGB(255, 0, 0, 255)}});
  // The two values on the image line itself are not taken as pixels; the row expected is 0x40,
  // 0x80 from the next line.
  ExpectPixels(Decode(ReadWrl, Text(head + "image 2 1 1 0x20 0xff\n 0x40 0x80")), {{Gray(0x40), Gray(0x80)}});
  // Gray with alpha and colour with alpha; leading zeros may be left out.
  ExpectPixels(Decode(ReadWrl, Text(head + "image 2 1 2\n0x80FF 0xFF\n")), {{Gray(0x80), PackARGB(0, 0, 0, 255)}});
  // Four components run from red in the highest byte to alpha in the lowest, so 0x44 is the alpha.
  ExpectPixels(Decode(ReadWrl, Text(head + "image 1 1 4\n0x11223344\n")), {{PackARGB(0x11, 0x22, 0x33, 0x44)}});
  // A file cut short leaves the rest transparent.
  ExpectPixels(Decode(ReadWrl, Text(head + "image 2 1 3\n0x102030")), {{PackARGB(0x10, 0x20, 0x30, 255), 0u}});
}

TEST(Wrl, Errors) {
  const std::string head = "#VRML V2.0 utf8\n";
  EXPECT_EQ(Decode(ReadWrl, Text("#VRMX V2.0\nimage 1 1 1\n0x00")).Code, ResultCantOpen);
  // With a valid first line, a missing image, a zero width and a component count of 7 all give the
  // subformat code, unlike the wrong signature above.
  EXPECT_EQ(Decode(ReadWrl, Text(head + "Shape {}\n")).Code, ResultSubformat);
  EXPECT_EQ(Decode(ReadWrl, Text(head + "image 0 1 1\n0x00")).Code, ResultSubformat);
  EXPECT_EQ(Decode(ReadWrl, Text(head + "image 1 1 7\n0x00")).Code, ResultSubformat);
  EXPECT_EQ(Decode(ReadWrl, Text(head + "image 3001 1 1\n0x00")).Code, ResultTooLarge);
  // Sizes that are not numbers throw instead of returning a code.
  EXPECT_THROW(Decode(ReadWrl, Text(head + "image a b c\n")), ConversionError);
}

}  // namespace
}  // namespace lumeno::test
