// Character-mode pictures of the Atari 8-bit machines: a screen of
// characters drawn in a four-colour text mode, each character 4 pixels of
// 2 bits across and 8 lines tall, with the fonts or the cells stored beside
// the screen. Colour registers are palette entries; their lowest bit is not
// shown by the machine.
#include <array>

#include "core/Common.h"
#include "read/atari8/Atari8Formats.h"

namespace lumeno {

namespace {

// The whole file, with reads beyond its end giving 0.
class FileBytes {
 public:
  explicit FileBytes(TQFile& f) {
    f.Seek(0);
    Bytes = f.ReadBytes(int(f.Size()));
  }
  uint8_t operator[](int64_t offset) const {
    return offset >= 0 && offset < int64_t(Bytes.size()) ? Bytes[size_t(offset)] : 0;
  }
  int64_t Size() const { return int64_t(Bytes.size()); }

 private:
  ByteArr Bytes;
};

uint32_t RegisterColor(uint8_t value) { return AtariColor(value & 0xFE); }

// The 2-bit value of pixel x (0 to 3) of a character line.
int CharacterPixel(uint8_t line, int x) { return int(GetBits(line, (3 - x) * 2, 2)); }

}  // namespace

// ALL: 24 font numbers (one per character row), k fonts of 1024 bytes, the
// 40 x 24 screen and 5 colour registers. Value 0 of a character pixel shows
// register 4 (the background), 1 to 3 registers 0 to 2, and 3 register 3 in
// an inverse character (bit 7 set).
ResultCode ReadAtari8CharacterScreen(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  constexpr int64_t FontNumbers = 24, FontBytes = 1024, ScreenBytes = 960, Registers = 5;
  const int64_t size = f.Size();
  if (size % FontBytes != FontNumbers + ScreenBytes + Registers) return ResultCantOpen;

  const FileBytes file(f);
  const int64_t screen = size - ScreenBytes - Registers;
  std::array<uint8_t, 5> reg{};
  for (int i = 0; i < Registers; ++i) reg[size_t(i)] = file[size - Registers + i];
  constexpr int RegisterOfValue[4] = {4, 0, 1, 2};

  // One more row than the screen shows, left in the background.
  bmp.SetSize(320, 193);
  bmp.Fill(AtariColor(0));
  for (int y = 0; y < 192; ++y) {
    const int64_t font = FontNumbers + FontBytes * file[y / 8];
    if (font >= screen) return ResultCantOpen;
    for (int k = 0; k < 160; ++k) {
      const uint8_t c = file[screen + (y / 8) * 40 + k / 4];
      const int v = CharacterPixel(file[font + (c & 127) * 8 + y % 8], k % 4);
      const int r = (v == 3 && (c & 128)) ? 3 : RegisterOfValue[v];
      const uint32_t color = RegisterColor(reg[size_t(r)]);
      bmp.SetPixel(2 * k, y, color);
      bmp.SetPixel(2 * k + 1, y, color);
    }
  }
  return ResultOk;
}

// MCH: 30 rows of 40 cells, each cell a flag byte (bit 7: inverse) and 8
// character lines, then 5 colour tables of 240 bytes that give every
// pixel row its own register values. Value 3 in an inverse cell uses table 4.
ResultCode ReadAtari8CharacterRows(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  constexpr int64_t CellBytes = 9, Tables = 30 * 40 * CellBytes, TableBytes = 240;
  if (f.Size() != Tables + 5 * TableBytes) return ResultCantOpen;

  const FileBytes file(f);
  bmp.SetSize(160, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 160; ++x) {
      const int64_t cell = ((y / 8) * 40 + x / 4) * CellBytes;
      int v = CharacterPixel(file[cell + 1 + y % 8], x % 4);
      if (v == 3 && (file[cell] & 128)) v = 4;
      bmp.SetPixel(x, y, RegisterColor(file[Tables + TableBytes * v + y]));
    }
  return ResultOk;
}

}  // namespace lumeno
