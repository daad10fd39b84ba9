// The formats whose binary samples follow a text header. Where the header,
// once parsed, is a TSampleRaster (PAM, MTV, PGX, PCL), a format is one row
// of a table: its signature, its header parser and the largest side it
// takes; one decoder walks the table. The portable float map, whose samples
// are floating-point numbers, keeps its own decoder beside it, as FITS does
// in its own file.
#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Common.h"
#include "read/shared/Checks.h"
#include "read/shared/TextParsing.h"
#include "read/text/TextFormats.h"
#include "read/text/TextRaster.h"

namespace lumeno {

namespace {

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); });
  return text;
}

// "W H": the width up to the first space, the height after it.
std::pair<std::string, std::string> SplitAtSpace(const std::string& line) {
  const size_t space = line.find(' ');
  if (space == std::string::npos) return {line, std::string()};
  return {line.substr(0, space), line.substr(space + 1)};
}

// The sample layouts of the arbitrary map, by tuple type.
struct TTupleType {
  std::string_view Name;
  SampleLayout Layout;
};
constexpr std::array<TTupleType, 6> TupleTypes = {{
    {"BLACKANDWHITE", SampleLayout::BlackWhite},
    {"BLACKANDWHITE_ALPHA", SampleLayout::BlackWhiteAlpha},
    {"GRAYSCALE", SampleLayout::Gray},
    {"GRAYSCALE_ALPHA", SampleLayout::GrayAlpha},
    {"RGB", SampleLayout::Rgb},
    {"RGB_ALPHA", SampleLayout::RgbAlpha},
}};

// PAM: "P7", then lines of a name and a value (WIDTH, HEIGHT, DEPTH, MAXVAL,
// TUPLTYPE) up to "ENDHDR"; the samples of each pixel follow, most
// significant byte first when the maximum needs two bytes.
// The first line is read whole even when it is no PAM's: a file refused here
// is offered to the JPEG fall-back from where this test leaves the stream.
bool PamSignature(TQFile& f) {
  f.Seek(0);
  const std::string magic = ReadTextLine(f);
  return magic.size() >= 2 && magic[0] == 'P' && magic[1] == '7';
}

ResultCode PamHeader(TQFile& f, TSampleRaster& r) {
  f.Seek(0);
  ReadTextLine(f);  // "P7"

  std::vector<std::pair<std::string, std::string>> fields;
  bool ended = false;
  for (int n = 0; n < 100 && !f.Eof(); ++n) {
    const std::string line = ReadTextLine(f);
    if (line.empty() || line[0] == '#') continue;
    if (line == "ENDHDR") {
      ended = true;
      break;
    }
    const std::string item = TrimChars(line, "");
    const size_t blank = item.find_first_of(" \t");
    const std::string name = UpperCase(item.substr(0, blank));
    fields.emplace_back(name, blank == std::string::npos ? std::string() : TrimChars(item.substr(blank), ""));
  }
  if (!ended) return ResultCantOpen;
  // The first line of a name counts; a name that is missing reads as empty.
  auto value = [&fields](std::string_view name) {
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& p) { return p.first == name; });
    return it == fields.end() ? std::string() : it->second;
  };

  const std::string tupleType = UpperCase(value("TUPLTYPE"));
  const auto type = std::find_if(TupleTypes.begin(), TupleTypes.end(),
                                 [&](const TTupleType& t) { return t.Name == tupleType; });
  if (type == TupleTypes.end()) return ResultSubformat;

  r.Width = DecimalToInt(value("WIDTH"));
  r.Height = DecimalToInt(value("HEIGHT"));
  const std::string maxText = value("MAXVAL");
  r.MaxValue = maxText.empty() ? 255 : DecimalToInt(maxText);
  if (r.MaxValue < 0 || r.MaxValue > 65535) return ResultCantOpen;
  r.SampleBytes = r.MaxValue > 255 ? 2 : 1;
  r.Layout = type->Layout;
  r.Start = f.Position();
  return ResultOk;
}

// MTV: "W H" on the first line, then red, green, blue bytes row by row from
// the top.
ResultCode MtvHeader(TQFile& f, TSampleRaster& r) {
  f.Seek(0);
  const auto [widthText, heightText] = SplitAtSpace(ReadTextLine(f));
  r.Width = NumberOrZero(widthText);
  r.Height = NumberOrZero(heightText);
  r.Layout = SampleLayout::Rgb;
  r.Start = f.Position();
  return ResultOk;
}

// PGX: "PG ML " (samples most significant byte first) or "PG LM ", the sign
// and bit depth ("+8", "+ 16", "8"), width and height on one line, then one
// gray sample a pixel, two bytes when the depth is above 8.
bool PgxSignature(TQFile& f) { return BytesAt(f, 0, "PG ML ") || BytesAt(f, 0, "PG LM "); }

ResultCode PgxHeader(TQFile& f, TSampleRaster& r) {
  f.Seek(0);
  const std::string tag = f.ReadString(6);
  const std::vector<std::string> items = SplitItems(ReadTextLine(f));
  if (items.size() < 3) return ResultCantOpen;

  r.Width = DecimalToInt(items[items.size() - 2]);
  r.Height = DecimalToInt(items[items.size() - 1]);
  std::string signAndDepth;
  for (size_t i = 0; i + 2 < items.size(); ++i) signAndDepth += items[i];
  signAndDepth = TrimChars(signAndDepth, "+-");
  const int depth = signAndDepth.empty() ? 8 : NumberOrZero(signAndDepth);
  if (depth < 1 || depth > 16) return ResultSubformat;
  r.SampleBytes = depth > 8 ? 2 : 1;
  r.MaxValue = (1 << depth) - 1;
  r.LittleEndian = tag == "PG LM ";
  r.Start = f.Position();
  return ResultOk;
}

// PCL: the raster a printer driver writes: escape sequences set the width
// ("r...s") and height ("...T"); after the transfer command ("W") the rows
// follow from the bottom up, three bytes a pixel and seven bytes of the
// next row's command between them.
ResultCode PclHeader(TQFile& f, TSampleRaster& r) {
  constexpr char Esc = 0x1B;
  f.Seek(1);
  for (int i = 0; i < 6; ++i) f.ReadUntil(Esc);
  f.ReadUntil('r');
  r.Width = DecimalToInt(f.ReadUntil('s'));
  r.Height = DecimalToInt(f.ReadUntil('T'));
  for (int i = 0; i < 5; ++i) f.ReadUntil(Esc);
  f.ReadUntil('W');
  r.Layout = SampleLayout::Rgb;
  r.BottomUp = true;
  r.RowGap = 7;
  r.Start = f.Position();
  return ResultOk;
}

// The formats of the table.
enum class SampleRasterFormat : uint8_t { Pam, Mtv, Pgx, Pcl, Count };

struct TSampleRasterRow {
  SampleRasterFormat Format;
  bool (*Signature)(TQFile& f);                     // nullptr: none
  ResultCode (*Header)(TQFile& f, TSampleRaster& r);  // fills the raster from the header
  // The largest side taken: the memory guard's for the formats that have
  // always taken any size, the readers' 3000 for those that kept to it.
  int MaxSide;
};

using R = SampleRasterFormat;
constexpr std::array<TSampleRasterRow, size_t(R::Count)> SampleRasterRows = {{
    {R::Pam, PamSignature, PamHeader, int(MaxPictureSide)},
    {R::Mtv, nullptr, MtvHeader, MaxReaderSide},
    {R::Pgx, PgxSignature, PgxHeader, int(MaxPictureSide)},
    {R::Pcl, nullptr, PclHeader, MaxReaderSide},
}};
static_assert(RowsFollowTheEnum(SampleRasterRows, &TSampleRasterRow::Format),
              "one row per SampleRasterFormat, in its order");

ResultCode ReadSampleRasterFormat(SampleRasterFormat format, TQFile& f, TQBitmap& bmp) {
  const TSampleRasterRow& row = SampleRasterRows[size_t(format)];
  if (row.Signature && !row.Signature(f)) return ResultCantOpen;
  TSampleRaster r;
  if (const ResultCode code = row.Header(f, r); code != ResultOk) return code;
  if (const ResultCode code = CheckSampleRaster(r, f.Size(), row.MaxSide); code != ResultOk) return code;
  DrawSampleRaster(f, r, bmp);
  return ResultOk;
}

}  // namespace

ResultCode ReadPam(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadSampleRasterFormat(R::Pam, f, bmp);
}
ResultCode ReadMtv(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadSampleRasterFormat(R::Mtv, f, bmp);
}
ResultCode ReadPgx(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadSampleRasterFormat(R::Pgx, f, bmp);
}
ResultCode ReadPclRaster(const std::string&, TQFile& f, TQBitmap& bmp) {
  return ReadSampleRasterFormat(R::Pcl, f, bmp);
}

// One field of a PFM header: whitespace, then the characters up to the next
// whitespace, which is consumed with it (a CR LF line end as one). A field
// longer than any number is no header: empty.
namespace {

std::string PfmField(TQFile& f) {
  while (!f.Eof() && IsBlank(f.Bytes()[size_t(f.Position())])) f.ReadByte();
  std::string field;
  while (!f.Eof()) {
    const uint8_t c = f.ReadByte();
    if (IsBlank(c)) {
      if (c == '\r' && !f.Eof() && f.Bytes()[size_t(f.Position())] == '\n') f.ReadByte();
      break;
    }
    if (field.size() >= 64) return std::string();
    field += char(c);
  }
  return field;
}

}  // namespace

// PFM: "PF" (colour) or "Pf" (gray), the width, the height and the scale,
// whose sign gives the byte order of the 32-bit floating-point samples
// (negative: little endian). The four are fields separated by whitespace,
// on three lines as a rule, though some writers put the width and the
// height on lines of their own; one whitespace character ends the header.
// Rows are stored from the bottom up; 1.0 is full intensity.
ResultCode ReadPfm(const std::string&, TQFile& f, TQBitmap& bmp) {
  f.Seek(0);
  if (f.Size() < 3 || !IsBlank(f.Bytes()[2])) return ResultCantOpen;
  const std::string kind = f.ReadString(2);
  if (kind != "PF" && kind != "Pf") return ResultCantOpen;
  const int width = DecimalToInt(PfmField(f));
  const int height = DecimalToInt(PfmField(f));
  const bool littleEndian = std::signbit(DecimalToDouble(PfmField(f)));
  const int channels = kind == "PF" ? 3 : 1;

  // The sides are checked before the byte count is formed from them, so that
  // it cannot overflow.
  if (width < 1 || height < 1) return ResultCantOpen;
  if (const ResultCode code = CheckPictureSize(width, height); code != ResultOk) return code;
  const int64_t rowBytes = int64_t(width) * channels * 4;
  if (const ResultCode code = CheckHeaderPicture(width, height, rowBytes * height, f.Remaining()); code != ResultOk)
    return code;

  auto level = [littleEndian](const uint8_t* at) {
    uint32_t bits;
    std::memcpy(&bits, at, 4);
    if (!littleEndian) bits = SwapDWord(bits);
    const float v = std::bit_cast<float>(bits) * 255.0f;
    if (!(v > 0.0f)) return 0;  // NaN as well
    return v >= 255.0f ? 255 : int(std::nearbyint(v));
  };

  bmp.SetSize(width, height);
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  for (int stored = 0; stored < height; ++stored) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    f.ReadBlock(row.data(), int(rowBytes));
    const int y = height - 1 - stored;
    for (int x = 0; x < width; ++x) {
      const uint8_t* at = row.data() + size_t(x) * size_t(channels) * 4;
      if (channels == 3) {
        bmp.SetPixel(x, y, PackARGB(level(at), level(at + 4), level(at + 8), 255));
      } else {
        const int g = level(at);
        bmp.SetPixel(x, y, PackARGB(g, g, g, 255));
      }
    }
  }
  return ResultOk;
}

bool SniffPam(std::span<const uint8_t> head) { return BytesAt(head, 0, "P7\n"); }

}  // namespace lumeno
