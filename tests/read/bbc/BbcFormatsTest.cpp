// BBC Micro screen dumps of modes 0, 1, 2 and 5: hand-built screens whose
// marked bytes tell the character-cell order, the bit order of each mode and
// the default colours apart. (Mode 4 keeps its own test with the two-colour
// readers.)
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "read/ReadImage.h"

namespace lumeno::test {
namespace {

constexpr uint32_t Black = 0xFF000000, Red = 0xFFFF0000, Green = 0xFF00FF00, Yellow = 0xFFFFFF00,
                   Blue = 0xFF0000FF, Cyan = 0xFF00FFFF, White = 0xFFFFFFFF;

struct Mark {
  size_t Offset;
  uint8_t Value;
};

struct Pixel {
  int X, Y;
  uint32_t Colour;
};

struct Case {
  const char* Ext;
  size_t Size;
  int Width;
  int AspectX, AspectY;
  std::vector<Mark> Marks;
  std::vector<Pixel> Expected;
};

TEST(BbcScreens, CellsBitOrdersAndColoursOfEveryMode) {
  const Case cases[] = {
      // Mode 0: 80 cells of 8 bytes a character row (640 bytes).
      {"BB0", 20480, 640, 1, 2, {{8, 0x80}, {640 + 2, 0x01}, {20479, 0x01}},
       {{8, 0, White}, {9, 0, Black}, {7, 10, White}, {639, 255, White}, {0, 0, Black}}},
      // Mode 1: the high nibble holds the high bits of four pixels.
      {"BB1", 20480, 320, 1, 1, {{0, 0x88}, {8, 0x80}, {1, 0x08}, {640 + 16 + 3, 0x10}},
       {{0, 0, White}, {1, 0, Black}, {4, 0, Yellow}, {0, 1, Red}, {11, 11, Yellow}, {10, 11, Black}}},
      // Mode 2: the left pixel in bits 7 5 3 1, high bit first; 8-15 show
      // their first phase, the colour less 8.
      {"BB2", 20480, 160, 2, 1,
       {{0, 0xAA}, {8, 0x02}, {16, 0x08}, {24, 0x20}, {32, 0x14}, {40, 0x41}, {640 + 8 * 79 + 7, 0x82}},
       {{0, 0, White}, {1, 0, Black}, {2, 0, Red}, {4, 0, Green}, {6, 0, Blue}, {9, 0, Cyan},
        {10, 0, Black}, {11, 0, Red}, {158, 15, Red}, {159, 15, Black}}},
      // Mode 5: as mode 1 with 40 byte columns (320 bytes a character row);
      // 0x80 is colour 2 (yellow) here, where the Amstrad makes it 1.
      {"BB5", 10240, 160, 2, 1, {{0, 0x80}, {320 + 8 + 7, 0x01}},
       {{0, 0, Yellow}, {1, 0, Black}, {7, 15, Red}, {6, 15, Black}}},
  };
  for (const Case& c : cases) {
    Bytes file(c.Size, 0);
    for (const Mark& m : c.Marks) file[m.Offset] = m.Value;
    ResultCode code = ResultOk;
    const std::unique_ptr<TQBitmap> bmp = DecodeAs(file, c.Ext, &code);
    ASSERT_EQ(code, ResultOk) << c.Ext;
    ASSERT_EQ(bmp->Width, c.Width) << c.Ext;
    ASSERT_EQ(bmp->Height, 256) << c.Ext;
    EXPECT_EQ(bmp->AspectX, c.AspectX) << c.Ext;
    EXPECT_EQ(bmp->AspectY, c.AspectY) << c.Ext;
    for (const Pixel& p : c.Expected) EXPECT_EQ(bmp->GetPixel(p.X, p.Y), p.Colour) << c.Ext << " " << p.X << "," << p.Y;
    for (size_t size : {c.Size - 1, c.Size + 1, size_t(10240 + 20480) - c.Size})
      EXPECT_EQ(CodeAs(Bytes(size, 0), c.Ext), ResultCantOpen) << c.Ext << " " << size;
  }
}

}  // namespace
}  // namespace lumeno::test
