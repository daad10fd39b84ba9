#include "read/pnm/RadPicture.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Common.h"
#include "read/shared/TextParsing.h"
#include "read/shared/Checks.h"

namespace lumeno {

// Each pixel is three mantissas sharing an exponent byte. The resolution
// line "-Y 480 +X 640" names the axis of the scan lines first: its sign says
// in which direction the scan lines follow (-Y: from the top down), the
// second axis the direction of the pixels within a scan line (+X: left to
// right). Its seven other orientations turn or mirror the picture; with X
// first the scan lines are columns.
//
// A scan line of 8 to 32767 pixels may be run-length encoded: the bytes 2, 2
// and its length (big-endian) start it, then the four components follow one
// after another, each as runs (a count above 128: count - 128 copies of the
// next byte) and literals (a count up to 128: that many bytes). Older files
// repeat the previous pixel instead: a pixel 1, 1, 1, n repeats it n times,
// shifted left by 8 more bits for each such pixel in a row. A flat scan line
// is four bytes a pixel and reads through the same path.

namespace {

struct TResolution {
  bool Found = false;
  bool ColumnsFirst = false;  // X is the scan-line axis
  bool SlowReversed = false;  // the first scan line is the bottom row / right column
  bool FastReversed = false;  // a scan line starts at the bottom / at the right
  int Width = 0;
  int Height = 0;
};

// "-Y 26 +X 128" and the seven other combinations of signs and order.
TResolution ParseResolution(const std::string& line) {
  TResolution r;
  const std::vector<std::string> items = SplitItems(line);
  if (items.size() != 4) return r;
  auto axis = [](const std::string& item) -> char {
    if (item.size() != 2 || (item[0] != '-' && item[0] != '+')) return 0;
    return item[1] == 'X' || item[1] == 'Y' ? item[1] : 0;
  };
  const char first = axis(items[0]), second = axis(items[2]);
  if (first == 0 || second == 0 || first == second) return r;
  for (const std::string* n : {&items[1], &items[3]})
    for (const char c : *n)
      if (!IsDigit(uint8_t(c))) return r;
  const int slow = DecimalToInt(items[1]);
  const int fast = DecimalToInt(items[3]);
  r.Found = true;
  r.ColumnsFirst = first == 'X';
  // Y counts upwards, so "-Y" runs from the top; X counts rightwards.
  r.SlowReversed = r.ColumnsFirst ? items[0][0] == '-' : items[0][0] == '+';
  r.FastReversed = r.ColumnsFirst ? items[2][0] == '+' : items[2][0] == '-';
  r.Width = r.ColumnsFirst ? slow : fast;
  r.Height = r.ColumnsFirst ? fast : slow;
  return r;
}

// Header lines of a Radiance file are few; a file that has not reached its
// resolution line after this many is not one.
constexpr int MaxHeaderLines = 1000;

using TRgbe = std::array<uint8_t, 4>;

// One scan line of length pixels into line; false when its runs are
// damaged (a zero count, a run past the end of the line).
bool ReadScanLine(TQFile& f, std::vector<TRgbe>& line, TRgbe& previous) {
  const size_t length = line.size();
  TRgbe first{};
  f.ReadBlock(first.data(), 4);
  if (length >= 8 && length <= 0x7FFF && first[0] == 2 && first[1] == 2 && (first[2] & 0x80) == 0) {
    if ((size_t(first[2]) << 8 | first[3]) != length) return false;
    for (int c = 0; c < 4; ++c)
      for (size_t x = 0; x < length;) {
        if (f.Eof()) return true;  // cut short: the rest reads as 0
        int count = f.ReadByte();
        if (count > 128) {
          count -= 128;
          if (x + size_t(count) > length) return false;
          const uint8_t v = f.ReadByte();
          for (int i = 0; i < count; ++i) line[x++][size_t(c)] = v;
        } else {
          if (count == 0 || x + size_t(count) > length) return false;
          for (int i = 0; i < count; ++i) line[x++][size_t(c)] = f.ReadByte();
        }
      }
    previous = line[length - 1];
    return true;
  }

  int shift = 0;
  TRgbe pixel = first;
  for (size_t x = 0; x < length;) {
    if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
      const uint64_t count = shift < 32 ? uint64_t(pixel[3]) << shift : 0;
      if (count > length - x) return false;
      for (uint64_t i = 0; i < count; ++i) line[x++] = previous;
      shift += 8;
    } else {
      line[x++] = previous = pixel;
      shift = 0;
    }
    if (x < length) {
      if (f.Eof()) return true;
      f.ReadBlock(pixel.data(), 4);
    }
  }
  return true;
}

}  // namespace

ResultCode ReadRad(const std::string&, TQFile& f, TQBitmap& bmp) {
  // The resolution line ends the header: the line after the empty line
  // that closes a Radiance header, or, in the short form, the first line
  // that reads as one.
  f.Seek(0);
  TResolution res;
  for (int n = 0; n < MaxHeaderLines && !f.Eof() && !res.Found; ++n) {
    const std::string line = f.ReadLine(4096);
    res = ParseResolution(line);
    if (line.empty() && n > 0) {
      res = ParseResolution(f.ReadLine(4096));
      if (!res.Found) return ResultCantOpen;
    }
  }
  if (!res.Found || res.Width <= 0 || res.Height <= 0) return ResultCantOpen;
  if (BeyondReaderSide(res.Width, res.Height)) return ResultTooLarge;
  // Runs of old files repeat a pixel without bound, so the file's size says
  // nothing about the picture's; the side limit keeps the buffer small, and
  // decoding stops at the end of the file.
  if (const ResultCode code = CheckPictureSize(res.Width, res.Height); code != ResultOk) return code;

  // channel = mantissa * 255 * 2^(e - 136), rounded half to even; values
  // above 255 (bright pixels) are clamped rather than wrapped.
  std::array<double, 256> factor{};
  for (int e = 0; e < 256; ++e) factor[size_t(e)] = std::ldexp(255.0, e - 136);
  auto channel = [&](uint8_t m, uint8_t e) {
    const double v = std::nearbyint(m * factor[e]);
    return v >= 255.0 ? 255 : int(v);
  };

  bmp.SetSize(res.Width, res.Height);
  const int lines = res.ColumnsFirst ? res.Width : res.Height;
  std::vector<TRgbe> line(size_t(res.ColumnsFirst ? res.Height : res.Width));
  TRgbe previous{};
  for (int s = 0; s < lines && !f.Eof(); ++s) {
    line.assign(line.size(), TRgbe{});
    if (!ReadScanLine(f, line, previous)) return ResultCantOpen;
    const int slow = res.SlowReversed ? lines - 1 - s : s;
    for (size_t i = 0; i < line.size(); ++i) {
      const int fast = res.FastReversed ? int(line.size() - 1 - i) : int(i);
      const TRgbe& p = line[i];
      bmp.SetPixel(res.ColumnsFirst ? slow : fast, res.ColumnsFirst ? fast : slow,
                   PackARGB(channel(p[0], p[3]), channel(p[1], p[3]), channel(p[2], p[3]), 255));
    }
  }
  return ResultOk;
}

}  // namespace lumeno
