// FITS primary images: header cards in 2880-byte blocks, then samples of 8
// to 64 bits from the bottom row up.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PeerPictures.h"
#include "read/text/TextFormats.h"

namespace lumeno::test {
namespace {

// "NAME    = value / comment" padded to 80 characters.
std::string Card(const std::string& name, const std::string& value, const std::string& comment = "") {
  std::string card = name;
  card.resize(8, ' ');
  card += "= " + std::string(20 - std::min<size_t>(20, value.size()), ' ') + value;
  if (!comment.empty()) card += " / " + comment;
  card.resize(80, ' ');
  return card;
}

std::string EndCard() {
  std::string card = "END";
  card.resize(80, ' ');
  return card;
}

// The cards, END, padding to the next block, then the data.
Bytes Fits(const std::vector<std::string>& cards, const Bytes& data) {
  std::string header;
  for (const auto& c : cards) header += c;
  header += EndCard();
  header.resize((header.size() + 2879) / 2880 * 2880, ' ');
  return Concat(Text(header), data);
}

std::vector<std::string> Header(int bitpix, int w, int h, const std::vector<std::string>& more = {}) {
  std::vector<std::string> cards = {Card("SIMPLE", "T", "file does conform to FITS standard"),
                                    Card("BITPIX", std::to_string(bitpix), "number of bits per data pixel"),
                                    Card("NAXIS", "2"), Card("NAXIS1", std::to_string(w), "length of data axis 1"),
                                    Card("NAXIS2", std::to_string(h), "length of data axis 2")};
  cards.insert(cards.end(), more.begin(), more.end());
  return cards;
}

ResultCode CodeOf(const Bytes& file) {
  TQFile f = TQFile::FromBytes(file);
  TQBitmap bmp;
  return RunReader(ReadFits, "", f, bmp);
}

TEST(Fits, BytesFromTheBottomRowUp) {
  ExpectPixels(Decode(ReadFits, Fits(Header(8, 3, 2), {1, 2, 3, 4, 5, 6})),
               {{Gray(4), Gray(5), Gray(6)}, {Gray(1), Gray(2), Gray(3)}});
  // The data starts at 2880 however few the cards; a card that merely holds
  // the letters END does not end the header; samples past the end read 0.
  std::vector<std::string> cards = {Card("SIMPLE", "T"), Card("EXTEND", "T", "may contain extensions"),
                                    Card("BITPIX", "8"), Card("NAXIS1", "2"), Card("NAXIS2", "2")};
  ExpectPixels(Decode(ReadFits, Fits(cards, {1, 2, 3})), {{Gray(3), Gray(0)}, {Gray(1), Gray(2)}});
  // A header longer than one block moves the data to the next block.
  std::vector<std::string> many = Header(8, 1, 1);
  for (int i = 0; i < 40; ++i) many.push_back("COMMENT   filler card " + std::to_string(i) + std::string(50, ' '));
  for (auto& c : many) c.resize(80, ' ');
  const Bytes twoBlocks = Fits(many, {77});
  ASSERT_EQ(twoBlocks.size(), 5761u);
  ExpectPixels(Decode(ReadFits, twoBlocks), {{Gray(77)}});
  // Bytes are shown as stored, whatever BZERO says.
  ExpectPixels(Decode(ReadFits, Fits(Header(8, 1, 1, {Card("BZERO", "-128")}), {77})), {{Gray(77)}});
}

TEST(Fits, WideSamplesSpreadFromMinimumToMaximum) {
  Bytes be16;
  for (const int v : {-100, 0, 100, 200}) Be16(be16, v & 0xFFFF);
  ExpectPixels(Decode(ReadFits, Fits(Header(16, 4, 1), be16)), {{Gray(0), Gray(85), Gray(170), Gray(255)}});
  // A negative scale turns the order round; BZERO moves nothing.
  ExpectPixels(Decode(ReadFits, Fits(Header(16, 4, 1, {Card("BSCALE", "-2.0D0"), Card("BZERO", "3.2768E+04")}), be16)),
               {{Gray(255), Gray(170), Gray(85), Gray(0)}});

  Bytes be32;
  for (const int v : {-70000, 0, 70000}) Be32(be32, uint32_t(v));
  ExpectPixels(Decode(ReadFits, Fits(Header(32, 3, 1), be32)), {{Gray(0), Gray(128), Gray(255)}});

  // Not-a-number samples show black and take no part in the range.
  Bytes f32;
  for (const float v : {0.5f, std::numeric_limits<float>::quiet_NaN(), 1.5f, 1.0f})
    Be32(f32, std::bit_cast<uint32_t>(v));
  ExpectPixels(Decode(ReadFits, Fits(Header(-32, 4, 1), f32)), {{Gray(0), Gray(0), Gray(255), Gray(128)}});
  Bytes f64;
  for (const double v : {-1.0, 1.0}) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    Be32(f64, uint32_t(bits >> 32)), Be32(f64, uint32_t(bits));
  }
  ExpectPixels(Decode(ReadFits, Fits(Header(-64, 2, 1), f64)), {{Gray(0), Gray(255)}});
}

TEST(Fits, ThreePlanesAreRedGreenBlue) {
  const std::vector<std::string> rgb = {Card("NAXIS3", "3")};
  ExpectPixels(Decode(ReadFits, Fits(Header(8, 2, 1, rgb), {10, 20, 30, 40, 50, 60})),
               {{PackARGB(10, 30, 50, 255), PackARGB(20, 40, 60, 255)}});
  // Wide planes share one range.
  Bytes be16;
  for (const int v : {0, 10, 20, 30, 40, 51}) Be16(be16, v);
  ExpectPixels(Decode(ReadFits, Fits(Header(16, 2, 1, rgb), be16)),
               {{PackARGB(0, 100, 200, 255), PackARGB(50, 150, 255, 255)}});
}

TEST(Fits, Refused) {
  EXPECT_EQ(CodeOf(Fits({Card("NAXIS1", "1"), Card("NAXIS2", "1")}, {1})), ResultCantOpen);  // no SIMPLE
  EXPECT_EQ(CodeOf(Fits({Card("SIMPLE", ""), Card("NAXIS1", "1"), Card("NAXIS2", "1")}, {1})), ResultCantOpen);
  EXPECT_EQ(CodeOf(Fits({Card("SIMPLE", "T"), Card("NAXIS1", "1")}, {1})), ResultCantOpen);  // no height
  EXPECT_EQ(CodeOf(Fits(Header(8, 0, 1), {1})), ResultCantOpen);
  EXPECT_EQ(CodeOf(Fits(Header(64, 1, 1), Bytes(8, 0))), ResultSubformat);
  EXPECT_EQ(CodeOf(Fits(Header(8, 60000, 60000), {1})), ResultTooLarge);
  EXPECT_EQ(CodeOf(Fits(Header(8, 1000, 1000), {1})), ResultCantOpen);  // nowhere near the data
}

// ImageMagick writes gray bytes, 16-bit planes and floating-point planes; all
// decode to the source picture (which holds 0 and 255 in every channel, so
// the spreading from minimum to maximum keeps its values).
TEST(Fits, PeerFiles) {
  REQUIRE_PEER_TOOL("convert");
  TempDir dir;
  const TSourcePicture src = RandomPicture(12, 7, 17);
  WriteFileBytes(dir.File("a.ppm"), src.Ppm());
  WriteFileBytes(dir.File("g.pgm"), src.Pgm());
  // ImageMagick 6.9.11-60 of Debian's security updates exits with 1 after
  // writing a complete FITS file: each file is judged by what it holds.
  RunIn(dir, "{ convert g.pgm -depth 8 g8.fits; test -s g8.fits; } && "
             "{ convert a.ppm -depth 16 c16.fits; test -s c16.fits; } && "
             "{ convert a.ppm -define quantum:format=floating-point -depth 32 f32.fits; test -s f32.fits; }");
  ExpectNear(DecodeFile(ReadFits, dir.File("g8.fits")), 12, 7, 0, [&](int x, int y) { return Gray(src.At(x, y, 0)); },
             "8-bit gray");
  const auto rgb = [&](int x, int y) { return PackARGB(src.At(x, y, 0), src.At(x, y, 1), src.At(x, y, 2), 255); };
  ExpectNear(DecodeFile(ReadFits, dir.File("c16.fits")), 12, 7, 1, rgb, "16-bit colour");
  ExpectNear(DecodeFile(ReadFits, dir.File("f32.fits")), 12, 7, 1, rgb, "floating-point colour");
}

TEST(Fits, BothExtensions) {
  for (const char* ext : {"fts", "FITS"}) {
    TQFile f = TQFile::FromBytes(Fits(Header(8, 1, 1), {5}));
    std::unique_ptr<TQBitmap> bmp;
    ASSERT_EQ(ReadImageStream(std::string("x.") + ext, "", f, bmp), ResultOk) << ext;
    EXPECT_EQ(bmp->GetPixel(0, 0), Gray(5));
  }
}

}  // namespace
}  // namespace lumeno::test
