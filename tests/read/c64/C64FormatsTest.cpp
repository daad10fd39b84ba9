// The C64 format readers. Every layout is written out here a second time,
// from the formats' own descriptions, and each reader must decode a file of
// noise exactly as the renderer shows the pieces found at those offsets: a
// piece read from a wrong offset, of a wrong length or in a wrong mode gives
// other pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "read/c64/C64Picture.h"

using namespace lumeno;

namespace {

// ---- Layouts, as the formats store them ----------------------------------

struct Piece {
  enum Kind { Block, OneByteForAll, Constant } How = Constant;
  int Value = 0;  // offset, or the constant
};
Piece At(int offset) { return {Piece::Block, offset}; }
Piece AllFrom(int offset) { return {Piece::OneByteForAll, offset}; }
Piece Const(int value) { return {Piece::Constant, value}; }

struct Pieces {
  Piece Bitmap, Screen, ColorRam, Background;
};

enum class Kind { Hires, HiresInverted, Multicolor, Interlaced };
enum class Pack { None, FE, C2, Drazlace };

struct FormatCase {
  std::string Ext;
  Kind Render;
  Pack Packing;
  int Min, Max;  // accepted size of the file (unpacked data when packed); -1: no limit
  ResultCode Refusal;
  Pieces First, Second;
};

const Pieces Koala{At(2), At(8002), At(9002), At(10002)};
const Pieces NoScreen{At(2), Const(1), Const(0), Const(0)};
const Pieces DrlEven{At(2050), At(1026), At(2), At(10050)};
const Pieces DrlOdd{At(10242), At(1026), At(2), At(10050)};
const Pieces Doodle{At(1026), At(2), Const(0), Const(0)};

const std::vector<FormatCase>& Cases() {
  static const std::vector<FormatCase> cases = {
      {"A64", Kind::Multicolor, Pack::None, 10242, 10242, 2, {At(2), At(8194), At(9218), At(10241)}, {}},
      {"WIG", Kind::Multicolor, Pack::None, 10242, 10242, 2, {At(2), At(8194), At(9218), At(10241)}, {}},
      {"CDU", Kind::Multicolor, Pack::None, 10277, 10277, 2, {At(275), At(8275), At(9275), At(10275)}, {}},
      {"CHE", Kind::Multicolor, Pack::None, 19432, 50000, 2, {At(2), At(16898), At(18434), At(19434)}, {}},
      {"CWG", Kind::Multicolor, Pack::None, 10007, 10007, 2, {At(2), At(8002), At(9002), At(10003)}, {}},
      {"DOL", Kind::Multicolor, Pack::None, 10242, 10242, 2, {At(2050), At(1026), At(2), At(2026)}, {}},
      {"BED", Kind::Multicolor, Pack::None, 10241, 10242, 2, {At(2050), At(1026), At(2), At(2026)}, {}},
      {"VID", Kind::Multicolor, Pack::None, 10050, 10050, 2, {At(2050), At(1026), At(2), At(2026)}, {}},
      {"DRZ", Kind::Multicolor, Pack::None, 10051, 10051, 2, {At(2050), At(1026), At(2), At(10050)}, {}},
      {"DRP", Kind::Multicolor, Pack::None, 10051, 10051, 2, {At(2050), At(1026), At(2), At(10050)}, {}},
      // FPT and MIL store no background: white, the paper of the multicolour
      // pictures the program writes.
      {"FPT", Kind::Multicolor, Pack::None, 10004, 10004, 2, {At(2), At(8002), At(9002), Const(1)}, {}},
      // Face Painter under its other name, with the background byte it stores.
      {"FCP", Kind::Multicolor, Pack::None, 10004, 10004, 2, {At(2), At(8002), At(9002), At(10002)}, {}},
      {"GIG", Kind::Multicolor, Pack::None, 10003, 10003, 2, Koala, {}},
      {"IPT", Kind::Multicolor, Pack::None, 10003, 10006, 2, Koala, {}},
      {"LRE", Kind::Multicolor, Pack::None, 10003, 10006, 2, Koala, {}},
      {"ISM", Kind::Multicolor, Pack::None, 10218, 10218, 2, {At(1026), At(9218), At(2), At(10217)}, {}},
      {"KOA", Kind::Multicolor, Pack::None, 10003, 10006, 2, Koala, {}},
      {"KLA", Kind::Multicolor, Pack::None, 10003, 10006, 2, Koala, {}},
      {"MIL", Kind::Multicolor, Pack::None, 10022, 10022, 2, {At(2022), At(22), At(1022), Const(1)}, {}},
      {"OCP", Kind::Multicolor, Pack::None, 10018, 10018, 2, {At(2), At(8002), At(9018), At(9003)}, {}},
      {"MPI", Kind::Multicolor, Pack::None, 10018, 10018, 2, {At(2), At(8002), At(9018), At(9003)}, {}},
      {"MPIC", Kind::Multicolor, Pack::None, 10018, 10018, 2, {At(2), At(8002), At(9018), At(9003)}, {}},
      {"P64", Kind::Multicolor, Pack::None, 10050, 10050, 2, {At(2050), At(1026), At(2), At(2049)}, {}},
      {"FLY", Kind::Multicolor, Pack::None, 10050, 10050, 2, {At(2050), At(1026), At(2), At(2049)}, {}},
      {"PI", Kind::Multicolor, Pack::None, 10242, 10242, 2, {At(2), At(8194), At(9218), At(8066)}, {}},
      {"BPL", Kind::Multicolor, Pack::None, 10242, 10242, 2, {At(2), At(8194), At(9218), At(8066)}, {}},
      {"PMG", Kind::Multicolor, Pack::None, 9000, 12000, 2, {At(116), At(8308), AllFrom(8119), At(8116)}, {}},
      {"RP", Kind::Multicolor, Pack::None, 9000, 12000, 2, {At(1026), At(2), At(9218), At(9217)}, {}},
      {"RPM", Kind::Multicolor, Pack::None, 10003, 10006, 2, Koala, {}},
      {"SAR", Kind::Multicolor, Pack::None, 10000, 12000, 2, {At(1026), At(2), At(9218), At(1010)}, {}},
      {"GG", Kind::Multicolor, Pack::FE, 10003, -1, 2, Koala, {}},
      {"AMI", Kind::Multicolor, Pack::C2, 10003, -1, 2, Koala, {}},
      {"DRL", Kind::Interlaced, Pack::None, 18242, 18242, 2, DrlEven, DrlOdd},
      {"DLP", Kind::Interlaced, Pack::Drazlace, 0, -1, 2, DrlEven, DrlOdd},
      {"MCI", Kind::Interlaced, Pack::None, 19434, 19434, 3,
       {At(1026), At(2), At(18434), At(1002)}, {At(9218), At(17410), At(18434), At(1002)}},
      {"DD", Kind::Hires, Pack::None, 9026, 9218, 2, Doodle, {}},
      {"DDP", Kind::Hires, Pack::None, 9026, 9218, 2, Doodle, {}},
      {"HET", Kind::Hires, Pack::None, 9026, 9218, 2, Doodle, {}},
      {"RPH", Kind::Hires, Pack::None, 9026, 9218, 2, Doodle, {}},
      {"HED", Kind::Hires, Pack::None, 9218, 9218, 2, {At(2), At(8194), Const(0), Const(0)}, {}},
      {"IPH", Kind::Hires, Pack::None, 9002, 9002, 2, {At(2), At(8002), Const(0), Const(0)}, {}},
      {"AAS", Kind::Hires, Pack::None, 9002, 9003, 2, {At(2), At(8002), Const(0), Const(0)}, {}},
      {"HRE", Kind::Hires, Pack::None, 9002, 9003, 2, {At(2), At(8002), Const(0), Const(0)}, {}},
      {"ISH", Kind::Hires, Pack::None, 9194, 9194, 2, {At(2), At(8194), Const(0), Const(0)}, {}},
      {"JJ", Kind::Hires, Pack::FE, 8000, 10000, 2, Doodle, {}},
      {"FGS", Kind::Hires, Pack::None, 8002, 8002, 2, NoScreen, {}},
      {"GCD", Kind::Hires, Pack::None, 8002, 10000, 2, NoScreen, {}},
      {"GIH", Kind::Hires, Pack::None, 8002, 8002, 2, NoScreen, {}},
      {"RPO", Kind::Hires, Pack::None, 8002, 8002, 2, NoScreen, {}},
      {"HIR", Kind::Hires, Pack::None, 8002, 8002, 2, NoScreen, {}},
      {"HBM", Kind::Hires, Pack::None, 8002, 8002, 2, NoScreen, {}},
      {"MON", Kind::Hires, Pack::None, 8000, 12000, 2, NoScreen, {}},
      {"HPI", Kind::HiresInverted, Pack::None, 8002, 8002, 2, NoScreen, {}},
  };
  return cases;
}

// ---- Data ------------------------------------------------------------------

ByteArr Noise(int size, uint64_t seed) {
  ByteArr out(size_t(std::max(size, 0)));
  uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
  for (uint8_t& b : out) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    b = uint8_t(s >> 24);
  }
  return out;
}

uint8_t ByteAt(const ByteArr& data, int offset) {
  return offset >= 0 && size_t(offset) < data.size() ? data[size_t(offset)] : 0;
}

// A single byte whose low nibble differs from its neighbours', so that a
// background or colour read one or two bytes off shows another colour.
void MakeDistinct(ByteArr& data, const Piece& piece) {
  if (piece.How == Piece::Constant || size_t(piece.Value) >= data.size()) return;
  for (int v = 0; v < 16; ++v) {
    bool clash = false;
    for (int d : {-2, -1, 1, 2}) clash = clash || (ByteAt(data, piece.Value + d) & 15) == v;
    if (!clash) {
      data[size_t(piece.Value)] = uint8_t((data[size_t(piece.Value)] & 0xF0) | v);
      return;
    }
  }
}

void Fill(const ByteArr& data, const Piece& piece, uint8_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    switch (piece.How) {
      case Piece::Block: out[i] = ByteAt(data, piece.Value + i); break;
      case Piece::OneByteForAll: out[i] = ByteAt(data, piece.Value); break;
      case Piece::Constant: out[i] = uint8_t(piece.Value); break;
    }
  }
}

std::unique_ptr<TC64Picture> Extract(const ByteArr& data, const Pieces& p) {
  auto pic = std::make_unique<TC64Picture>();
  Fill(data, p.Bitmap, pic->Bitmap.data(), C64BitmapSize);
  Fill(data, p.Screen, pic->Screen.data(), C64CellCount);
  Fill(data, p.ColorRam, pic->ColorRam.data(), C64CellCount);
  Fill(data, p.Background, &pic->Background, 1);
  return pic;
}

// The picture a reader must produce from the (unpacked) data.
TQBitmap Expected(const FormatCase& c, const ByteArr& data) {
  TQBitmap out;
  const auto first = Extract(data, c.First);
  switch (c.Render) {
    case Kind::Hires: RenderC64Hires(*first, out); break;
    case Kind::HiresInverted:
      RenderC64Hires(*first, out);
      for (uint32_t& p : out.Pixels) p ^= 0x00FFFFFF;
      break;
    case Kind::Multicolor: RenderC64Multicolor(*first, *first, false, out); break;
    case Kind::Interlaced: RenderC64Multicolor(*first, *Extract(data, c.Second), true, out); break;
  }
  return out;
}

// Packs data as escape, then count and value (or value and count) per run.
// Runs of four or more and every byte equal to the escape become runs.
ByteArr PackRuns(const ByteArr& data, uint8_t escape, bool valueFirst) {
  ByteArr out;
  for (size_t i = 0; i < data.size();) {
    size_t n = 1;
    while (i + n < data.size() && data[i + n] == data[i] && n < 255) ++n;
    if (n >= 4 || data[i] == escape) {
      const uint8_t count = uint8_t(data[i] == escape && n < 4 ? 1 : n);
      out.push_back(escape);
      out.push_back(valueFirst ? data[i] : count);
      out.push_back(valueFirst ? count : data[i]);
      i += count;
    } else {
      out.push_back(data[i++]);
    }
  }
  return out;
}

constexpr uint8_t DrazlaceEscape = 0x9B;

ByteArr DrazlaceFile(const ByteArr& unpacked, const std::string& signature = "DRAZLACE! 1.0") {
  ByteArr file(2 + signature.size() + 1);
  file[1] = 0x58;  // load address 0x5800
  std::copy(signature.begin(), signature.end(), file.begin() + 2);
  file.back() = DrazlaceEscape;
  // The unpacked stream starts with two filler bytes the file leaves out.
  const ByteArr body(unpacked.begin() + std::min<size_t>(2, unpacked.size()), unpacked.end());
  const ByteArr packed = PackRuns(body, DrazlaceEscape, false);
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

// The file holding the given (unpacked) data in the case's packing.
ByteArr FileOf(const FormatCase& c, const ByteArr& data) {
  switch (c.Packing) {
    case Pack::None: return data;
    case Pack::FE: return PackRuns(data, 0xFE, true);
    case Pack::C2: {
      ByteArr file = PackRuns(data, 0xC2, false);
      file.push_back(0xC2);
      file.push_back(0x00);  // end of data
      return file;
    }
    case Pack::Drazlace: return DrazlaceFile(data);
  }
  return data;
}

// Where Drazlace says how far the second picture stands to the right.
constexpr size_t DrazlaceShift = 10052;

// Noise with a few long runs, as real pictures have.
ByteArr PictureData(const FormatCase& c, int size, uint64_t seed) {
  ByteArr data = Noise(size, seed);
  for (int start : {300, 4000, 8500}) {
    for (int i = start; i < start + 600 && i < size; ++i) data[size_t(i)] = uint8_t(start);
  }
  if (c.Packing == Pack::Drazlace && size >= 2) data[0] = data[1] = 0x20;
  // Drazlace's second picture one pixel to the right.
  if (c.Render == Kind::Interlaced && c.Ext != "MCI" && size_t(size) > DrazlaceShift) data[DrazlaceShift] = 1;
  for (const Pieces* p : {&c.First, &c.Second}) {
    MakeDistinct(data, p->Background);
    if (p->ColorRam.How == Piece::OneByteForAll) MakeDistinct(data, p->ColorRam);
  }
  return data;
}

struct Decoded {
  ResultCode Code;
  std::unique_ptr<TQBitmap> Picture;
};

// Through the reader of the extension's row, as the dispatcher calls it.
Decoded ReadAs(const std::string& ext, const ByteArr& file) {
  const ReadRow* row = FindReadRow(ext);
  if (!row) return {255, nullptr};
  TQFile f = TQFile::FromBytes(file);
  auto bmp = std::make_unique<TQBitmap>();
  const ResultCode code = row->Reader("picture." + ext, f, *bmp);
  return {code, std::move(bmp)};
}

std::string Lower(std::string s) {
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Compares whole pictures, reporting the first differing pixel.
::testing::AssertionResult SamePicture(const TQBitmap& actual, const TQBitmap& expected) {
  if (actual.Width != expected.Width || actual.Height != expected.Height)
    return ::testing::AssertionFailure() << "size " << actual.Width << "x" << actual.Height;
  for (int x = 0; x < expected.Width; ++x)
    for (int y = 0; y < expected.Height; ++y)
      if (actual.GetPixel(x, y) != expected.GetPixel(x, y))
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << ": " << std::hex << actual.GetPixel(x, y)
               << " instead of " << expected.GetPixel(x, y);
  return ::testing::AssertionSuccess();
}

}  // namespace

// Every layout, at the smallest and the largest size it accepts (a file
// shorter than its last piece shows zeros for the missing bytes), read
// through the dispatcher under a lower-case file name.
TEST(C64Formats, EveryLayoutShowsThePiecesAtItsOffsets) {
  uint64_t seed = 1;
  for (const FormatCase& c : Cases()) {
    std::vector<int> sizes;
    if (c.Packing == Pack::None) {
      sizes = {c.Min};
      if (c.Max != c.Min) sizes.push_back(c.Max);
    } else {
      // Packed: data of the unpacked layout's natural size. The escape
      // unpackers read one byte past the data per run, which appends zeros;
      // these sizes leave room for them.
      sizes = {c.Ext == "GG" ? 10003 : c.Ext == "AMI" ? 10259 : c.Ext == "JJ" ? 9218 : 18242};
      if (c.Ext == "AMI") sizes.push_back(10003);
    }
    for (int size : sizes) {
      SCOPED_TRACE(c.Ext + " of " + std::to_string(size) + " bytes");
      const ByteArr data = PictureData(c, size, seed++);
      TQFile f = TQFile::FromBytes(FileOf(c, data));
      std::unique_ptr<TQBitmap> out;
      ASSERT_EQ(ReadImageStream("/pictures/noise." + Lower(c.Ext), "", f, out), ResultOk);
      ASSERT_NE(out, nullptr);
      EXPECT_TRUE(SamePicture(*out, Expected(c, data)));
    }
  }
}

TEST(C64Formats, SizeBoundsAreInclusive) {
  for (const FormatCase& c : Cases()) {
    struct Probe {
      int Size;
      bool Accepted;
    };
    std::vector<Probe> probes = {{c.Min, true}, {c.Min - 1, false}};
    if (c.Max >= 0) probes.insert(probes.end(), {{c.Max, true}, {c.Max + 1, false}});
    for (const Probe& p : probes) {
      if (p.Size < 1) continue;
      SCOPED_TRACE(c.Ext + " of " + std::to_string(p.Size) + " bytes");
      // No escape bytes and no runs: a packed file unpacks to exactly its data.
      ByteArr data = Noise(p.Size, uint64_t(p.Size));
      for (uint8_t& b : data)
        if (b == 0xFE || b == 0xC2) b = 0x11;
      if (c.Render == Kind::Interlaced && c.Ext != "MCI" && data.size() > DrazlaceShift) data[DrazlaceShift] = 1;
      const Decoded d = ReadAs(c.Ext, FileOf(c, data));
      EXPECT_EQ(d.Code, p.Accepted ? ResultCode(ResultOk) : c.Refusal);
      if (p.Accepted) {
        EXPECT_TRUE(SamePicture(*d.Picture, Expected(c, data)));
      }
    }
  }
}

TEST(C64Formats, MciOfAnotherSizeIsAnUnsupportedSubformat) {
  EXPECT_EQ(ReadAs("MCI", ByteArr(19433, 0)).Code, ResultSubformat);
  // The dispatcher keeps the reader's 3 when no standard decoder takes the file.
  TQFile f = TQFile::FromBytes(ByteArr(19433, 0));
  std::unique_ptr<TQBitmap> out;
  EXPECT_EQ(ReadImageStream("short.mci", "", f, out), ResultSubformat);
  EXPECT_EQ(ReadAs("DRL", ByteArr(18241, 0)).Code, ResultCantOpen);
}

TEST(C64Formats, KoalaLayoutIsSharedByItsSisterFormats) {
  const ByteArr file = Noise(10003, 77);
  const Decoded koala = ReadAs("KOA", file);
  ASSERT_EQ(koala.Code, ResultOk);
  for (const char* ext : {"KLA", "GIG", "IPT", "RPM"}) {
    const Decoded other = ReadAs(ext, file);
    ASSERT_EQ(other.Code, ResultOk) << ext;
    EXPECT_TRUE(SamePicture(*other.Picture, *koala.Picture)) << ext;
  }
}

TEST(C64Formats, PackedKoalaWithoutEscapesIsAKoalaFile) {
  // Every byte is a literal, up to and including the background byte at the
  // very end of a 10003-byte file.
  ByteArr file = Noise(10003, 5);
  for (uint8_t& b : file)
    if (b == 0xFE) b = 0x0E;
  file.back() = 0x0D;
  const Decoded gg = ReadAs("GG", file);
  const Decoded koala = ReadAs("KOA", file);
  ASSERT_EQ(gg.Code, ResultOk);
  ASSERT_EQ(koala.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*gg.Picture, *koala.Picture));
}

TEST(C64Formats, RunsExpandInThePackedFormats) {
  // GG: 0xFE, value, count. A picture of one run per piece.
  ByteArr gg = {0x00, 0x60};
  const auto run = [&](uint8_t value, int count) {
    for (; count > 0; count -= 250) gg.insert(gg.end(), {0xFE, value, uint8_t(std::min(count, 250))});
  };
  run(0x1B, 8000);  // every byte: pairs 0, 1, 2, 3
  run(0x5E, 1000);
  run(0x07, 1000);
  gg.push_back(0x03);  // background
  const Decoded d = ReadAs("GG", gg);
  ASSERT_EQ(d.Code, ResultOk);
  const uint32_t expected[] = {C64Color(3), C64Color(5), C64Color(14), C64Color(7)};
  for (int pair = 0; pair < 4; ++pair) {
    EXPECT_EQ(d.Picture->GetPixel(2 * pair, 0), expected[pair]) << pair;
    EXPECT_EQ(d.Picture->GetPixel(312 + 2 * pair + 1, 199), expected[pair]) << pair;
  }

  // AMI: 0xC2, count, value; 0xC2 0x00 ends the data, whatever follows.
  ByteArr ami = PackRuns(ByteArr(10259, 0x55), 0xC2, false);
  ami.insert(ami.end(), {0xC2, 0x00, 0x01, 0x02, 0x03});
  EXPECT_EQ(ReadAs("AMI", ami).Code, ResultOk);
  ami.insert(ami.end() - 5, 0x77);  // editor data past the background is ignored
  EXPECT_EQ(ReadAs("AMI", ami).Code, ResultOk);
  // Data that ends right after the background byte is a whole picture; one
  // byte less lacks the background.
  for (int size : {10003, 10002}) {
    ByteArr cut = PackRuns(ByteArr(size_t(size), 0x55), 0xC2, false);
    cut.insert(cut.end(), {0xC2, 0x00});
    EXPECT_EQ(ReadAs("AMI", cut).Code, size == 10003 ? ResultOk : ResultCantOpen) << size;
  }
}

TEST(C64Formats, InvertedHiresShowsWhiteInkOnBlack) {
  ByteArr file = Noise(8002, 9);
  file[2] = 0x80;  // top-left cell: first pixel set, the next clear
  const Decoded hir = ReadAs("HIR", file);
  const Decoded hpi = ReadAs("HPI", file);
  ASSERT_EQ(hir.Code, ResultOk);
  ASSERT_EQ(hpi.Code, ResultOk);
  // The top-left cell is drawn like every other cell.
  EXPECT_EQ(hir.Picture->GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(hir.Picture->GetPixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(hpi.Picture->GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(hpi.Picture->GetPixel(1, 0), 0xFF000000u);
  for (size_t i = 0; i < hir.Picture->Pixels.size(); ++i)
    ASSERT_EQ(hpi.Picture->Pixels[i], hir.Picture->Pixels[i] ^ 0x00FFFFFFu) << i;
}

TEST(C64Formats, DrazlaceSecondBitmapShowsInOddColumnsOnly) {
  ByteArr file(18242, 0);
  std::fill(file.begin() + 2, file.begin() + 1002, 0x07);  // colour RAM: 7
  file[10050] = 0x06;                                      // background: 6
  std::fill(file.begin() + 10242, file.end(), 0xFF);      // second bitmap: pair 3
  file[DrazlaceShift] = 1;                                 // one pixel to the right
  const Decoded d = ReadAs("DRL", file);
  ASSERT_EQ(d.Code, ResultOk);
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; y += 9)
      ASSERT_EQ(d.Picture->GetPixel(x, y), C64Color(x % 2 ? 7 : 6)) << x << "," << y;
}

TEST(C64Formats, DrazlacePackedTakesAnySignatureAndAnyLength) {
  ByteArr drl = Noise(18242, 3);
  drl[0] = drl[1] = 0x20;
  drl[DrazlaceShift] = 1;
  const Decoded plain = ReadAs("DRL", drl);
  ASSERT_EQ(plain.Code, ResultOk);
  for (const char* signature : {"DRAZLACE! 1.0", "SOMETHINGELSE"}) {
    const Decoded packed = ReadAs("DLP", DrazlaceFile(drl, signature));
    ASSERT_EQ(packed.Code, ResultOk) << signature;
    EXPECT_TRUE(SamePicture(*packed.Picture, *plain.Picture)) << signature;
  }
  // Only a header: every piece reads as 0, a black picture.
  const Decoded empty = ReadAs("DLP", DrazlaceFile({}));
  ASSERT_EQ(empty.Code, ResultOk);
  EXPECT_EQ(empty.Picture->GetPixel(160, 100), C64Color(0));
  EXPECT_EQ(ReadAs("DLP", {0x01}).Code, ResultOk);
}

// Sizes that real files come in beside the layouts' own.
TEST(C64Formats, PaddedAndHeaderlessFilesShowTheirLayout) {
  const ByteArr koala = Noise(10003, 41);
  const Decoded reference = ReadAs("KOA", koala);
  ASSERT_EQ(reference.Code, ResultOk);
  // Up to three bytes of padding are ignored; a fourth makes another layout.
  for (int padding = 1; padding <= 4; ++padding) {
    ByteArr padded = koala;
    padded.insert(padded.end(), size_t(padding), uint8_t(0x0E));
    for (const char* ext : {"KOA", "RPM", "IPT"}) {
      const Decoded d = ReadAs(ext, padded);
      SCOPED_TRACE(std::string(ext) + " with " + std::to_string(padding) + " bytes of padding");
      if (padding == 4) {
        EXPECT_EQ(d.Code, ResultCantOpen);
      } else {
        ASSERT_EQ(d.Code, ResultOk);
        EXPECT_TRUE(SamePicture(*d.Picture, *reference.Picture));
      }
    }
  }
  // Without the load address: the same picture from 10001 bytes.
  const ByteArr bare(koala.begin() + 2, koala.end());
  for (const char* ext : {"KOA", "KLA", "RPM", "IPT", "LRE"}) {
    const Decoded d = ReadAs(ext, bare);
    ASSERT_EQ(d.Code, ResultOk) << ext;
    EXPECT_TRUE(SamePicture(*d.Picture, *reference.Picture)) << ext;
  }
  EXPECT_EQ(ReadAs("GIG", bare).Code, ResultCantOpen);
  EXPECT_EQ(ReadAs("KOA", ByteArr(10000, 1)).Code, ResultCantOpen);

  // Doodle without the unused tail of its bitmap memory.
  const ByteArr doodle = Noise(9026, 42);
  ByteArr full = doodle;
  full.resize(9218, 0);
  const Decoded shortDd = ReadAs("DD", doodle);
  const Decoded fullDd = ReadAs("DD", full);
  ASSERT_EQ(shortDd.Code, ResultOk);
  ASSERT_EQ(fullDd.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*shortDd.Picture, *fullDd.Picture));
  EXPECT_EQ(ReadAs("DD", ByteArr(doodle.begin(), doodle.end() - 1)).Code, ResultCantOpen);
  full.resize(9346, 0);
  const Decoded dump = ReadAs("DD", full);
  ASSERT_EQ(dump.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*dump.Picture, *fullDd.Picture));
  EXPECT_EQ(ReadAs("DD", ByteArr(9345, 0)).Code, ResultCantOpen);

  // Art Studio hires with its six bytes of padding.
  ByteArr art = Noise(9009, 43);
  const Decoded padded = ReadAs("AAS", art);
  ASSERT_EQ(padded.Code, ResultOk);
  art.resize(9002);
  const Decoded iph = ReadAs("IPH", art);
  ASSERT_EQ(iph.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*padded.Picture, *iph.Picture));
  EXPECT_EQ(ReadAs("HRE", ByteArr(9005, 0)).Code, ResultCantOpen);
}

TEST(C64Formats, BitmapEditorIsDolphinEdWithoutItsLastByte) {
  const ByteArr dol = Noise(10242, 44);
  const Decoded full = ReadAs("DOL", dol);
  const Decoded bed = ReadAs("BED", ByteArr(dol.begin(), dol.end() - 1));
  ASSERT_EQ(full.Code, ResultOk);
  ASSERT_EQ(bed.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*bed.Picture, *full.Picture));
  EXPECT_EQ(ReadAs("DOL", ByteArr(dol.begin(), dol.end() - 1)).Code, ResultCantOpen);
}

TEST(C64Formats, VidcomAndFlyingColorsReadTheirOwnBackground) {
  ByteArr file(10050, 0);
  file[2026] = 0x02;  // Vidcom's background
  file[2049] = 0x05;  // Flying Colors' and Picasso's
  const Decoded vid = ReadAs("VID", file);
  const Decoded fly = ReadAs("FLY", file);
  ASSERT_EQ(vid.Code, ResultOk);
  ASSERT_EQ(fly.Code, ResultOk);
  // An empty bitmap shows the background everywhere (the screen cell
  // whose byte holds the other background byte is drawn in pair 0 too).
  EXPECT_EQ(vid.Picture->GetPixel(0, 0), C64Color(2));
  EXPECT_EQ(fly.Picture->GetPixel(0, 0), C64Color(5));
}

TEST(C64Formats, DrazlaceAndDrazpaintFilesArePackedWhenTheySaySo) {
  ByteArr drl = Noise(18242, 45);
  drl[0] = drl[1] = 0x20;
  drl[DrazlaceShift] = 1;
  std::fill(drl.begin() + 3000, drl.begin() + 9000, uint8_t(0x33));  // a long run
  const Decoded raw = ReadAs("DRL", drl);
  ASSERT_EQ(raw.Code, ResultOk);
  const ByteArr packed = DrazlaceFile(drl);
  ASSERT_LT(packed.size(), drl.size());
  const Decoded unpacked = ReadAs("DRL", packed);
  ASSERT_EQ(unpacked.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*unpacked.Picture, *raw.Picture));
  // A packed stream cut short does not reach the second bitmap's end: DRL
  // refuses it, DLP shows what there is.
  const ByteArr cut(packed.begin(), packed.begin() + long(packed.size() / 2));
  EXPECT_EQ(ReadAs("DRL", cut).Code, ResultCantOpen);
  EXPECT_EQ(ReadAs("DLP", cut).Code, ResultOk);
  // Another text at 2: a raw file, which must have the layout's size.
  EXPECT_EQ(ReadAs("DRL", DrazlaceFile(drl, "SOMETHINGELSE")).Code, ResultCantOpen);

  ByteArr drz = Noise(10051, 46);
  drz[0] = drz[1] = 0x20;
  const Decoded rawDrz = ReadAs("DRZ", drz);
  ASSERT_EQ(rawDrz.Code, ResultOk);
  for (const char* ext : {"DRZ", "DRP"}) {
    const Decoded d = ReadAs(ext, DrazlaceFile(drz, "DRAZPAINT 1.4"));
    ASSERT_EQ(d.Code, ResultOk) << ext;
    EXPECT_TRUE(SamePicture(*d.Picture, *rawDrz.Picture)) << ext;
  }
  EXPECT_EQ(ReadAs("DRZ", DrazlaceFile(drz, "DRAZLACE! 1.0")).Code, ResultCantOpen);
}

// ---- FLI: a screen bank per pixel row ---------------------------------------

namespace {

// Each FLI layout as its programs store it, and the colour of one pixel by
// the rules of the chip, worked out here pixel by pixel: a piece at a wrong
// offset, a wrong bank for a row, a wrong bit order or a wrong background
// gives other pixels in a file of noise.
struct FliCase {
  std::string Ext;
  int Size;
  bool Multicolor;
  int Bitmap, Screens, ColorRam;
  enum Backdrop { PerRow, OneByte, Black } Background;
  int BackgroundAt;
  int Rows;
};

const std::vector<FliCase>& FliCases() {
  static const std::vector<FliCase> cases = {
      {"BML", 17474, true, 0x2502, 0x502, 0x102, FliCase::PerRow, 2, 200},
      {"FLG", 17665, true, 0x2502, 0x502, 0x102, FliCase::PerRow, 2, 200},
      {"BML", 17666, true, 0x2502, 0x502, 0x102, FliCase::PerRow, 2, 200},
      {"FLI", 17474, true, 0x2502, 0x502, 0x102, FliCase::PerRow, 2, 200},
      {"FLI", 17665, true, 0x2502, 0x502, 0x102, FliCase::PerRow, 2, 200},
      {"FLI", 17409, true, 0x2402, 0x402, 2, FliCase::Black, 0, 200},
      {"FLI", 17218, true, 0x2402, 0x402, 2, FliCase::Black, 0, 200},
      {"FD2", 17218, true, 0x2402, 0x402, 2, FliCase::Black, 0, 200},
      {"FLI", 17219, true, 0x2402, 0x402, 2, FliCase::OneByte, 17218, 200},
      {"FLM", 17410, true, 0x2402, 0x402, 2, FliCase::OneByte, 0x4381, 200},
      {"FLI", 17410, true, 0x2402, 0x402, 2, FliCase::OneByte, 0x4381, 200},
      {"FED", 17665, true, 0x2502, 0x502, 0x102, FliCase::PerRow, 8, 200},
      {"AFL", 16385, false, 0x2002, 2, 0, FliCase::Black, 0, 200},
      {"HFC", 16386, false, 2, 0x2002, 0, FliCase::Black, 0, 112},
      {"HFD", 16386, false, 2, 0x2002, 0, FliCase::Black, 0, 112},
  };
  return cases;
}

uint32_t FliPixel(const FliCase& c, const ByteArr& d, int x, int y) {
  int background = 0;
  if (c.Background == FliCase::PerRow) background = ByteAt(d, c.BackgroundAt + y);
  if (c.Background == FliCase::OneByte) background = ByteAt(d, c.BackgroundAt);
  if (x < 24) return C64Color(background & 15);
  const int cell = (y / 8) * 40 + x / 8;
  const uint8_t bits = ByteAt(d, c.Bitmap + cell * 8 + y % 8);
  const uint8_t screen = ByteAt(d, c.Screens + (y % 8) * 1024 + cell);
  if (!c.Multicolor) return C64Color((bits >> (7 - x % 8)) & 1 ? screen >> 4 : screen & 15);
  switch ((bits >> (6 - 2 * ((x % 8) / 2))) & 3) {
    case 0: return C64Color(background & 15);
    case 1: return C64Color(screen >> 4);
    case 2: return C64Color(screen & 15);
    default: return C64Color(ByteAt(d, c.ColorRam + cell) & 15);
  }
}

::testing::AssertionResult ShowsEveryPixel(const TQBitmap& actual, int width, int height,
                                           const std::function<uint32_t(int, int)>& pixel) {
  if (actual.Width != width || actual.Height != height)
    return ::testing::AssertionFailure() << "size " << actual.Width << "x" << actual.Height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (actual.GetPixel(x, y) != pixel(x, y))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex
                                             << actual.GetPixel(x, y) << " instead of " << pixel(x, y);
  return ::testing::AssertionSuccess();
}

// Packs data for a reader that reads from the end of the file backwards and
// fills the data from its end: the runs of the reversed data, written
// backwards (so a run reads escape, count, value from the back).
ByteArr PackBackwards(const ByteArr& data, uint8_t escape) {
  ByteArr packed = PackRuns(ByteArr(data.rbegin(), data.rend()), escape, false);
  return ByteArr(packed.rbegin(), packed.rend());
}

constexpr uint8_t FliGraphEscape = 0xA5;

// A packed FLI Graph file: load address, escape byte, the end addresses
// and padding of its 16-byte header, then the packed data.
ByteArr PackedFliGraph(const ByteArr& raw) {
  ByteArr file = {0xF0, 0x38, FliGraphEscape, 0x00, 0x00, 0x3F, 0x7F};
  file.resize(18, 0xFF);
  const ByteArr body = PackBackwards(ByteArr(raw.begin() + 2, raw.end()), FliGraphEscape);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// A Zoomatic file: load address, the packed Koala data, the escape byte last.
ByteArr ZoomaticFile(const ByteArr& koala, uint8_t escape) {
  ByteArr file = {0x00, 0x60};
  const ByteArr body = PackBackwards(ByteArr(koala.begin() + 2, koala.end()), escape);
  file.insert(file.end(), body.begin(), body.end());
  file.push_back(escape);
  return file;
}

}  // namespace

TEST(C64Fli, EveryLayoutShowsEachRowThroughItsOwnBank) {
  uint64_t seed = 100;
  for (const FliCase& c : FliCases()) {
    SCOPED_TRACE(c.Ext + " of " + std::to_string(c.Size) + " bytes");
    const ByteArr file = Noise(c.Size, seed++);
    const Decoded d = ReadAs(c.Ext, file);
    ASSERT_EQ(d.Code, ResultOk);
    EXPECT_TRUE(ShowsEveryPixel(*d.Picture, 320, c.Rows, [&](int x, int y) { return FliPixel(c, file, x, y); }));
  }
}

TEST(C64Fli, SizesOutsideTheLayoutsAreRefused) {
  for (const auto& [ext, size] : std::vector<std::pair<std::string, int>>{
           {"FD2", 17219}, {"FD2", 17409}, {"FLM", 17409}, {"FED", 17664}, {"FED", 17474},
           {"AFL", 16384}, {"AFL", 16386}, {"HFC", 16385}, {"HFD", 16387}, {"BFLI", 33794},
           {"SHS", 14337}, {"SHS", 14339}}) {
    ByteArr file = Noise(size, uint64_t(size));
    if (file.size() > 2) file[2] = 'b';
    EXPECT_EQ(ReadAs(ext, file).Code, ResultCantOpen) << ext << " of " << size;
  }
}

// A bank changed alone changes only its own rows.
TEST(C64Fli, ABankColoursOnlyItsRows) {
  ByteArr file = Noise(17409, 7);
  const Decoded before = ReadAs("FLI", file);
  for (int i = 0; i < 1000; ++i) file[size_t(0x402 + 3 * 1024 + i)] ^= 0x11;
  const Decoded after = ReadAs("FLI", file);
  ASSERT_EQ(before.Code, ResultOk);
  ASSERT_EQ(after.Code, ResultOk);
  int changed = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 24; x < 320; ++x)
      if (before.Picture->GetPixel(x, y) != after.Picture->GetPixel(x, y)) {
        ASSERT_EQ(y % 8, 3) << x << "," << y;
        ++changed;
      }
  EXPECT_GT(changed, 1000);
}

// The same picture laid out by other programs shows the same pixels right of
// the 24 columns that FLI cannot colour; those show the background.
TEST(C64Fli, KoalaAndHiresPicturesRelaidAsFliShowTheSamePicture) {
  ByteArr koala = Noise(10003, 11);
  koala[10002] = 0x00;  // FLI Designer stores no background: black
  const Decoded original = ReadAs("KOA", koala);
  ASSERT_EQ(original.Code, ResultOk);

  ByteArr designer(17409, 0);
  std::copy(koala.begin() + 9002, koala.begin() + 10002, designer.begin() + 2);  // colour RAM
  for (int k = 0; k < 8; ++k)
    std::copy(koala.begin() + 8002, koala.begin() + 9002, designer.begin() + 0x402 + k * 1024);
  std::copy(koala.begin() + 2, koala.begin() + 8002, designer.begin() + 0x2402);

  koala[10002] = 0x0E;
  const Decoded withBackground = ReadAs("KOA", koala);
  ASSERT_EQ(withBackground.Code, ResultOk);
  ByteArr graph(17474, 0);
  std::fill(graph.begin() + 2, graph.begin() + 202, koala[10002]);
  std::copy(koala.begin() + 9002, koala.begin() + 10002, graph.begin() + 0x102);
  for (int k = 0; k < 8; ++k)
    std::copy(koala.begin() + 8002, koala.begin() + 9002, graph.begin() + 0x502 + k * 1024);
  std::copy(koala.begin() + 2, koala.begin() + 8002, graph.begin() + 0x2502);

  const ByteArr hires = Noise(9002, 12);
  const Decoded iph = ReadAs("IPH", hires);
  ASSERT_EQ(iph.Code, ResultOk);
  ByteArr afli(16385, 0);
  for (int k = 0; k < 8; ++k) std::copy(hires.begin() + 8002, hires.end(), afli.begin() + 2 + k * 1024);
  std::copy(hires.begin() + 2, hires.begin() + 8002, afli.begin() + 0x2002);

  struct Relaid {
    std::string Ext;
    const ByteArr& File;
    const TQBitmap& Original;
    int Background;
  };
  for (const Relaid& r : {Relaid{"FLI", designer, *original.Picture, 0}, Relaid{"FD2", ByteArr(designer.begin(), designer.begin() + 17218), *original.Picture, 0},
                          Relaid{"BML", graph, *withBackground.Picture, 0x0E},
                          Relaid{"FLG", PackedFliGraph(graph), *withBackground.Picture, 0x0E},
                          Relaid{"AFL", afli, *iph.Picture, 0}}) {
    SCOPED_TRACE(r.Ext);
    const Decoded d = ReadAs(r.Ext, r.File);
    ASSERT_EQ(d.Code, ResultOk);
    EXPECT_TRUE(ShowsEveryPixel(*d.Picture, 320, 200, [&](int x, int y) {
      return x < 24 ? C64Color(r.Background) : r.Original.GetPixel(x, y);
    }));
  }
}

TEST(C64Fli, PackedFliGraphUnpacksFromTheBack) {
  ByteArr raw = Noise(17474, 13);
  std::fill(raw.begin() + 3000, raw.begin() + 3700, uint8_t(0x44));  // runs of 255, 255, 190
  std::fill(raw.begin() + 9000, raw.begin() + 9256, uint8_t(0x21));   // a run of 256: count 0
  for (size_t i = 12000; i < 12010; ++i) raw[i] = FliGraphEscape;    // escape bytes as runs
  const Decoded plain = ReadAs("BML", raw);
  ASSERT_EQ(plain.Code, ResultOk);

  const ByteArr packed = PackedFliGraph(raw);
  ASSERT_LT(packed.size(), raw.size());
  for (const char* ext : {"BML", "FLG", "FLI"}) {
    const Decoded d = ReadAs(ext, packed);
    ASSERT_EQ(d.Code, ResultOk) << ext;
    EXPECT_TRUE(SamePicture(*d.Picture, *plain.Picture)) << ext;
  }
  // The run of 256 as one run with count 0, and nothing in front of the
  // data but the escape byte.
  ByteArr long256 = {0xF0, 0x38, FliGraphEscape};
  {
    ByteArr reversed(raw.begin() + 2, raw.end());
    std::reverse(reversed.begin(), reversed.end());
    ByteArr reading;  // in reading order
    for (size_t i = 0; i < reversed.size();) {
      if (i + 256 <= reversed.size() && std::all_of(reversed.begin() + long(i), reversed.begin() + long(i) + 256,
                                                      [&](uint8_t b) { return b == reversed[i]; })) {
        reading.insert(reading.end(), {FliGraphEscape, 0x00, reversed[i]});
        i += 256;
      } else if (reversed[i] == FliGraphEscape) {
        reading.insert(reading.end(), {FliGraphEscape, 0x01, FliGraphEscape});
        ++i;
      } else {
        reading.push_back(reversed[i++]);
      }
    }
    long256.insert(long256.end(), reading.rbegin(), reading.rend());
  }
  const Decoded d256 = ReadAs("BML", long256);
  ASSERT_EQ(d256.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*d256.Picture, *plain.Picture));
}

// Packed streams that lie are refused, not padded.
TEST(C64Fli, PackedStreamsThatLieAreRefused) {
  const ByteArr raw = Noise(17474, 14);
  ByteArr tight = {0xF0, 0x38, FliGraphEscape};
  const ByteArr body = PackBackwards(ByteArr(raw.begin() + 2, raw.end()), FliGraphEscape);
  tight.insert(tight.end(), body.begin(), body.end());
  ASSERT_EQ(ReadAs("BML", tight).Code, ResultOk);
  // One byte short: the data runs out before the first byte of the picture.
  ByteArr shortOne = tight;
  shortOne.erase(shortOne.begin() + 3);
  EXPECT_EQ(ReadAs("BML", shortOne).Code, ResultCantOpen);
  // A last run longer than the room left: 17470 literals, then a run of 5.
  ByteArr tooLong = {0xF0, 0x38, FliGraphEscape, 0x07, 0x05, FliGraphEscape};
  tooLong.insert(tooLong.end(), 17470, 0x11);
  EXPECT_EQ(ReadAs("BML", tooLong).Code, ResultCantOpen);
  tooLong[4] = 0x02;  // a run of 2 fills it exactly
  EXPECT_EQ(ReadAs("BML", tooLong).Code, ResultOk);
  // Runs of 256 past the room left: 193 + 68 * 256 = 17601 bytes.
  ByteArr over = {0xF0, 0x38, FliGraphEscape, 0x33};
  for (int i = 0; i < 68; ++i) over.insert(over.end(), {0x07, 0x00, FliGraphEscape});
  over.insert(over.end(), {0x07, 0xC1, FliGraphEscape});
  EXPECT_EQ(ReadAs("BML", over).Code, ResultCantOpen);
  // An escape at the very start of the data, with no count or value after it.
  EXPECT_EQ(ReadAs("BML", {0xF0, 0x38, FliGraphEscape, FliGraphEscape}).Code, ResultCantOpen);
  for (int size = 1; size < 6; ++size)
    EXPECT_EQ(ReadAs("BML", ByteArr(size_t(size), FliGraphEscape)).Code, ResultCantOpen) << size;

  // Zoomatic: the same rules, the escape byte last.
  const ByteArr koala = Noise(10003, 15);
  const ByteArr zom = ZoomaticFile(koala, 0x9C);
  const Decoded k = ReadAs("KOA", koala);
  const Decoded z = ReadAs("ZOM", zom);
  ASSERT_EQ(z.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*z.Picture, *k.Picture));
  ByteArr zomShort = zom;
  zomShort.erase(zomShort.begin() + 2);
  EXPECT_EQ(ReadAs("ZOM", zomShort).Code, ResultCantOpen);
  EXPECT_EQ(ReadAs("ZOM", {0x00, 0x60, 0x05, 0x00, 0x9C, 0x9C}).Code, ResultCantOpen);
}

TEST(C64Fli, ZoomaticRunsExpand) {
  // Koala data of one run per piece: bitmap pairs 0, 1, 2, 3, screen 0x5E,
  // colour RAM 7, background 3; read from the back, written backwards.
  const uint8_t e = 0x77;
  ByteArr reading = {0x03};  // the background, the last byte of the data
  const auto run = [&](uint8_t value, int count) {
    for (; count > 0; count -= 256) reading.insert(reading.end(), {e, uint8_t(count >= 256 ? 0 : count), value});
  };
  run(0x07, 1000);
  run(0x5E, 1000);
  run(0x1B, 8000);
  ByteArr file = {0x00, 0x60};
  file.insert(file.end(), reading.rbegin(), reading.rend());
  file.push_back(e);
  const Decoded d = ReadAs("ZOM", file);
  ASSERT_EQ(d.Code, ResultOk);
  const uint32_t expected[] = {C64Color(3), C64Color(5), C64Color(14), C64Color(7)};
  for (int pair = 0; pair < 4; ++pair) {
    EXPECT_EQ(d.Picture->GetPixel(2 * pair, 0), expected[pair]) << pair;
    EXPECT_EQ(d.Picture->GetPixel(312 + 2 * pair + 1, 199), expected[pair]) << pair;
  }
}

TEST(C64Fli, BigFliStacksTwoPicturesTheSecondReadTwentyFourCellsOn) {
  ByteArr file = Noise(33795, 16);
  file[2] = 'b';
  const Decoded d = ReadAs("BFLI", file);
  ASSERT_EQ(d.Code, ResultOk);
  EXPECT_TRUE(ShowsEveryPixel(*d.Picture, 320, 400, [&](int x, int row) {
    if (x < 24) return C64Color(0);
    const int y = row % 200;
    const int cell = (y / 8) * 40 + x / 8;
    const int i = row < 200 ? cell : (cell - 24 + 1024) % 1024;
    const int bitmap = row < 200 ? 0x2403 : 0x6403, banks = row < 200 ? 0x403 : 0x4403;
    const uint8_t bits = file[size_t(bitmap + i * 8 + y % 8)];
    const uint8_t screen = file[size_t(banks + (y % 8) * 1024 + i)];
    switch ((bits >> (6 - 2 * ((x % 8) / 2))) & 3) {
      case 0: return C64Color(0);
      case 1: return C64Color(screen >> 4);
      case 2: return C64Color(screen & 15);
      default: return C64Color(file[size_t(3 + i)] & 15);
    }
  }));
  const Decoded bfl = ReadAs("BFL", file);
  ASSERT_EQ(bfl.Code, ResultOk);
  EXPECT_TRUE(SamePicture(*bfl.Picture, *d.Picture));
  file[2] = 'B';
  EXPECT_EQ(ReadAs("BFLI", file).Code, ResultCantOpen);
}

TEST(C64Fli, SuperHiresStudioDrawsTwoSpriteLayersOverTheBitmap) {
  const ByteArr file = Noise(14338, 17);
  const Decoded d = ReadAs("SHS", file);
  ASSERT_EQ(d.Code, ResultOk);
  int front = 0, back = 0;
  EXPECT_TRUE(ShowsEveryPixel(*d.Picture, 320, 200, [&](int x, int y) {
    const int cell = (y / 8) * 40 + x / 8;
    const uint8_t bits = file[size_t(2 + cell * 8 + y % 8)];
    const uint8_t screen = file[size_t(0x3402 + cell)];
    const uint32_t base = C64Color((bits >> (7 - x % 8)) & 1 ? screen >> 4 : screen & 15);
    if (y < 17 || y > 184 || x < 16 || x >= 112) return base;
    const int sc = x / 8 - 2, s = sc / 3, sy = y - 17;
    const int o = (s * 8 + sy / 21) * 64 + (sy % 21) * 3 + sc % 3;
    const int bit = 0x80 >> (x % 8);
    if (file[size_t(0x2802 + o)] & bit) return ++front, C64Color(file[size_t(0x1F46 + s)] & 15);
    if (file[size_t(0x2002 + o)] & bit) return ++back, C64Color(file[size_t(0x1F42 + s)] & 15);
    return base;
  }));
  EXPECT_GT(front, 1000);
  EXPECT_GT(back, 1000);
}

// Drazlace's byte at 10052 places the second picture: 1 one pixel to the
// right (each double-wide pixel's right half), 0 over the first (the two
// mixed); no other place is known.
TEST(C64Formats, DrazlaceShiftBytePlacesTheSecondPicture) {
  ByteArr file(18242, 0);
  std::fill(file.begin() + 2, file.begin() + 1002, 0x07);  // colour RAM: 7
  file[10050] = 0x06;                                      // background: 6
  std::fill(file.begin() + 10242, file.end(), 0xFF);      // second bitmap: pair 3
  const uint32_t mixed = AverageARGB(C64Color(6), C64Color(7));
  for (const uint8_t shift : {0, 1}) {
    file[10052] = shift;
    for (const char* ext : {"DRL", "DLP"}) {
      SCOPED_TRACE(std::string(ext) + " shifted by " + std::to_string(shift));
      const Decoded d = ReadAs(ext, std::string(ext) == "DRL" ? file : DrazlaceFile(file));
      ASSERT_EQ(d.Code, ResultOk);
      for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 200; y += 9)
          ASSERT_EQ(d.Picture->GetPixel(x, y), shift == 0 ? mixed : C64Color(x % 2 ? 7 : 6)) << x << "," << y;
    }
  }
  for (const uint8_t shift : {2, 0x80, 0xFF}) {
    file[10052] = shift;
    EXPECT_EQ(ReadAs("DRL", file).Code, ResultSubformat) << int(shift);
    EXPECT_EQ(ReadAs("DLP", DrazlaceFile(file)).Code, ResultSubformat) << int(shift);
  }
}

// Packed Drazlace and Drazpaint files name their program: under another
// extension they still open by that name.
TEST(C64Formats, PackedDrazlaceAndDrazpaintOpenUnderAnotherName) {
  ByteArr drl = Noise(18242, 47);
  drl[0] = drl[1] = 0x20;
  drl[DrazlaceShift] = 1;
  ByteArr drz = Noise(10051, 48);
  drz[0] = drz[1] = 0x20;
  for (const auto& [file, ext] : {std::pair{DrazlaceFile(drl), "DLP"}, std::pair{DrazlaceFile(drz, "DRAZPAINT 1.4"), "DRZ"}}) {
    SCOPED_TRACE(ext);
    const Decoded named = ReadAs(ext, file);
    ASSERT_EQ(named.Code, ResultOk);
    TQFile f = TQFile::FromBytes(file);
    std::unique_ptr<TQBitmap> out;
    ASSERT_EQ(ReadImageStream("/pictures/misnamed.dat", "", f, out), ResultOk);
    EXPECT_TRUE(SamePicture(*out, *named.Picture));
  }
}
