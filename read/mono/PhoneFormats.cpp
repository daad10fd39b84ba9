// Operator logos, group graphics and picture messages of mobile phones.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/Common.h"
#include "read/mono/MonoFormats.h"
#include "read/mono/OneBitRows.h"
#include "read/shared/Checks.h"

namespace lumeno {

namespace {

// The Nokia PC suites' digit formats: the size as little-endian words, then
// one character per pixel, "0" or "1", row after row.
struct DigitLayout {
  std::string_view Tag;
  int WidthAt;  // the height follows the width
  int Start;
  uint32_t Zero, One;
};

ResultCode ReadDigits(const DigitLayout& layout, TQFile& f, TQBitmap& bmp) {
  if (!BytesAt(f, 0, layout.Tag)) return ResultCantOpen;
  f.Seek(layout.WidthAt);
  const int width = f.ReadWord();
  const int height = f.ReadWord();
  const ResultCode code =
      CheckHeaderPicture(width, height, int64_t(width) * height, f.Size() - layout.Start);
  if (code != ResultOk) return code;
  bmp.SetSize(width, height);
  f.Seek(layout.Start);
  // A file cut short: its missing pixels are "0".
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), uint8_t('0'));
    f.ReadBlock(row.data(), width);
    for (int x = 0; x < width; ++x) {
      if (row[size_t(x)] != '0' && row[size_t(x)] != '1') return ResultCantOpen;
      bmp.SetPixel(x, y, row[size_t(x)] == '1' ? layout.One : layout.Zero);
    }
  }
  return ResultOk;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An OTB file is either the bitmap's bytes or those bytes as hexadecimal
// digit pairs (as phone tools exchange them); the text always begins with
// the digits of the info byte, "00". Spaces and line ends between the pairs
// are ignored, a lone digit at the end is dropped. Empty when the text holds
// anything but digits.
bool OtbBytes(TQFile& f, ByteArr& bytes) {
  f.Seek(0);
  const std::string text = f.ReadString(int(f.Size()));
  if (text.size() < 2 || text[0] != '0' || text[1] != '0') {
    bytes.assign(text.begin(), text.end());
    return true;
  }
  std::string digits;
  for (const char c : text) {
    if (IsSpace(c)) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  bytes.clear();
  for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(uint8_t(HexToInt(digits.substr(i, 2))));
  return true;
}

}  // namespace

ResultCode ReadNokiaPictureMessage(const std::string&, TQFile& f, TQBitmap& bmp) {
  if (!BytesAt(f, 0, "NPM")) return ResultCantOpen;
  // A text of L bytes at 5, one more byte, then the size, always 72 x 28.
  f.Seek(4);
  const int textLength = f.ReadByte();
  f.Seek(6 + textLength);
  const int width = f.ReadByte();
  const int height = f.ReadByte();
  if (width != 72 || height != 28) return ResultCantOpen;
  OneBitRows rows;
  rows.Start = 11 + textLength;
  rows.Width = 72;
  rows.Height = 28;
  rows.BytesPerRow = 9;
  DrawOneBitRows(f, rows, bmp);
  return ResultOk;
}

ResultCode ReadOtaBitmap(const std::string&, TQFile& f, TQBitmap& bmp) {
  ByteArr bytes;
  if (!OtbBytes(f, bytes)) return ResultCantOpen;
  TQFile data = TQFile::FromBytes(bytes);
  // The info byte 0 says: one picture, size in single bytes; the depth must
  // be one bit. Anything else is a layout this reader does not know.
  const int info = data.ReadByte();
  const int width = data.ReadByte();
  const int height = data.ReadByte();
  const int depth = data.ReadByte();
  if (info != 0 || depth != 1) return ResultCantOpen;
  OneBitRows rows;
  rows.Start = 4;
  rows.BytesPerRow = PaddedBytes(width);
  const ResultCode code =
      CheckHeaderPicture(width, height, rows.BytesPerRow * height, data.Size() - rows.Start);
  if (code != ResultOk) return code;
  rows.Width = width;
  rows.Height = height;
  rows.Clear = MonoPhoneGreen;
  DrawOneBitRows(data, rows, bmp);
  return ResultOk;
}

ResultCode ReadNokiaGroupGraphic(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDigits({std::string_view("NGG\0", 4), 6, 16, MonoWhite, MonoBlack}, f, bmp);
}

ResultCode ReadNokiaOperatorLogo(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadDigits({std::string_view("NOL\0", 4), 10, 20, MonoBlack, MonoWhite}, f, bmp);
}

}  // namespace lumeno
