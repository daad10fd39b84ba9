#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Common.h"
#include "read/shared/Checks.h"
#include "read/shared/TextParsing.h"
#include "read/text/TextFormats.h"
#include "read/text/TextRaster.h"

namespace lumeno {

// FITS: a header of 80-character cards ("NAME    = value / comment") in
// blocks of 2880 bytes, ended by the card END; the data starts with the next
// block. BITPIX gives the samples: 8 unsigned bytes, 16 and 32 signed
// integers, -32 and -64 floating point, all most significant byte first, each
// meaning BZERO + BSCALE x sample. NAXIS1 is the width, NAXIS2 the height,
// NAXIS3 the number of planes; rows are stored from the bottom up.

namespace {

constexpr int CardSize = 80;
constexpr int BlockSize = 2880;
// Large headers run to many blocks; the END card is looked for in the first
// hundred.
constexpr int MaxCards = 100 * BlockSize / CardSize;

struct TFitsCard {
  std::string Name;
  std::string Value;
};

// The value of a card without its comment: the text after "=" up to a "/"
// that is not inside a quoted string.
std::string CardValue(const std::string& card, size_t equals) {
  std::string value;
  bool quoted = false;
  for (size_t i = equals + 1; i < card.size(); ++i) {
    if (card[i] == '\'') quoted = !quoted;
    if (card[i] == '/' && !quoted) break;
    value += card[i];
  }
  return TrimChars(value, "");
}

// Floating-point values may be written with a D exponent.
double CardNumber(std::string text) {
  std::replace(text.begin(), text.end(), 'D', 'E');
  return DecimalToDouble(text);
}

}  // namespace

ResultCode ReadFits(const std::string&, TQFile& f, TQBitmap& bmp) {
  std::vector<TFitsCard> cards;
  int64_t dataStart = BlockSize;
  for (int n = 0; n < MaxCards; ++n) {
    f.Seek(int64_t(n) * CardSize);
    if (f.Eof()) break;
    const std::string card = f.ReadString(CardSize);
    if (TrimChars(card.substr(0, 8), "") == "END") {
      dataStart = (int64_t(n) * CardSize / BlockSize + 1) * BlockSize;
      break;
    }
    const size_t equals = card.find('=');
    if (card.rfind("HISTORY", 0) == 0 || card.rfind("COMMENT", 0) == 0 || equals == std::string::npos)
      continue;
    cards.push_back({TrimChars(card.substr(0, equals), ""), CardValue(card, equals)});
  }
  auto value = [&cards](const std::string& name) {
    const auto it = std::find_if(cards.begin(), cards.end(), [&](const TFitsCard& c) { return c.Name == name; });
    return it == cards.end() ? std::string() : it->Value;
  };
  if (value("SIMPLE").empty()) return ResultCantOpen;

  const int width = DecimalToInt(value("NAXIS1"));
  const int height = DecimalToInt(value("NAXIS2"));
  const std::string bitsText = value("BITPIX");
  const int bits = bitsText.empty() ? 8 : DecimalToInt(bitsText);
  const int sampleBytes = std::abs(bits) / 8;
  if (bits != 8 && bits != 16 && bits != 32 && bits != -32 && bits != -64) return ResultSubformat;
  const std::string planesText = value("NAXIS3");
  const int planes = !planesText.empty() && DecimalToInt(planesText) == 3 ? 3 : 1;
  const std::string zeroText = value("BZERO"), scaleText = value("BSCALE");
  const double zero = zeroText.empty() ? 0.0 : CardNumber(zeroText);
  const double scale = scaleText.empty() ? 1.0 : CardNumber(scaleText);

  // The sides are checked before the byte count is formed from them, so that
  // it cannot overflow.
  if (width < 1 || height < 1) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;
  const int64_t planeBytes = int64_t(width) * height * sampleBytes;
  if (const ResultCode code = CheckHeaderPicture(width, height, planeBytes * planes, f.Size() - dataStart);
      code != ResultOk)
    return code;

  // One stored row of one plane as numbers; samples past the end of the
  // file read as 0.
  std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(sampleBytes));
  std::vector<double> row(static_cast<size_t>(width));
  auto readRow = [&](int plane, int stored) {
    std::fill(raw.begin(), raw.end(), uint8_t(0));
    f.Seek(dataStart + plane * planeBytes + int64_t(stored) * width * sampleBytes);
    f.ReadBlock(raw.data(), int(raw.size()));
    for (size_t x = 0; x < row.size(); ++x) {
      const uint8_t* at = raw.data() + x * size_t(sampleBytes);
      uint64_t u = 0;
      for (int i = 0; i < sampleBytes; ++i) u = u << 8 | at[i];
      double v = 0;
      switch (bits) {
        case 8: v = double(u); break;
        case 16: v = double(int16_t(uint16_t(u))); break;
        case 32: v = double(int32_t(uint32_t(u))); break;
        case -32: v = double(std::bit_cast<float>(uint32_t(u))); break;
        case -64: v = std::bit_cast<double>(u); break;
      }
      // Bytes are shown as stored; wider samples by what they mean.
      row[x] = bits == 8 ? v : zero + scale * v;
    }
  };

  // Samples wider than a byte are spread from the smallest to the largest
  // value of the picture (all planes together) onto 0 .. 255.
  double low = 0, high = 255;
  if (bits != 8) {
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (int p = 0; p < planes; ++p)
      for (int s = 0; s < height; ++s) {
        readRow(p, s);
        for (const double v : row)
          if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
      }
  }
  auto level = [&](double v) {
    if (bits == 8) return int(v);
    if (!std::isfinite(v) || !(high > low)) return 0;
    return std::clamp(int(std::lround((v - low) * 255.0 / (high - low))), 0, 255);
  };

  bmp.SetSize(width, height);
  std::vector<uint32_t> pixels(static_cast<size_t>(width));
  for (int s = 0; s < height; ++s) {
    const int y = height - 1 - s;
    for (int p = 0; p < planes; ++p) {
      readRow(p, s);
      for (int x = 0; x < width; ++x) {
        const uint32_t l = uint32_t(level(row[size_t(x)]));
        if (planes == 1) pixels[size_t(x)] = 0xFF000000u | l << 16 | l << 8 | l;
        else if (p == 0) pixels[size_t(x)] = 0xFF000000u | l << 16;
        else pixels[size_t(x)] |= l << (p == 1 ? 8 : 0);
      }
    }
    for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, pixels[size_t(x)]);
  }
  return ResultOk;
}

bool SniffFits(std::span<const uint8_t> head) { return BytesAt(head, 0, "SIMPLE  ="); }

}  // namespace lumeno
