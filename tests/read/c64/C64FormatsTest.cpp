// The C64 format readers. Every layout is written out here a second time,
// from the formats' own descriptions, and each reader must decode a file of
// noise exactly as the renderer shows the pieces found at those offsets: a
// piece read from a wrong offset, of a wrong length or in a wrong mode gives
// other pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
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

// Noise with a few long runs, as real pictures have.
ByteArr PictureData(const FormatCase& c, int size, uint64_t seed) {
  ByteArr data = Noise(size, seed);
  for (int start : {300, 4000, 8500}) {
    for (int i = start; i < start + 600 && i < size; ++i) data[size_t(i)] = uint8_t(start);
  }
  if (c.Packing == Pack::Drazlace && size >= 2) data[0] = data[1] = 0x20;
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
  const Decoded d = ReadAs("DRL", file);
  ASSERT_EQ(d.Code, ResultOk);
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; y += 9)
      ASSERT_EQ(d.Picture->GetPixel(x, y), C64Color(x % 2 ? 7 : 6)) << x << "," << y;
}

TEST(C64Formats, DrazlacePackedTakesAnySignatureAndAnyLength) {
  ByteArr drl = Noise(18242, 3);
  drl[0] = drl[1] = 0x20;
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
