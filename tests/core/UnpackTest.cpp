// The run-length unpackers: one table of (packed bytes, budget, expected
// output, where the source is left), plus the failure and safety paths.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "HexBytes.h"
#include "core/Unpack.h"

namespace lumeno::test {
namespace {

using Unpacker = std::function<void(TQFile& src, TQFile& dst, int budget, int64_t maxOutput)>;

Unpacker PackBits(int unit) {
  return [unit](TQFile& s, TQFile& d, int b, int64_t m) { UnpackPackBits(s, d, b, unit, m); };
}
Unpacker Targa(int unit) {
  return [unit](TQFile& s, TQFile& d, int b, int64_t m) { UnpackTargaRle(s, d, b, unit, m); };
}
Unpacker Sgi(int unit) {
  return [unit](TQFile& s, TQFile& d, int b, int64_t m) { UnpackSgiRle(s, d, b, unit, m); };
}
const Unpacker Pcx = [](TQFile& s, TQFile& d, int b, int64_t m) { UnpackPcxRle(s, d, b, m); };
const Unpacker Pgc = [](TQFile& s, TQFile& d, int b, int64_t m) { UnpackPgcRle(s, d, b, m); };
const Unpacker Cpr = [](TQFile& s, TQFile& d, int b, int64_t m) { UnpackCprRle(s, d, b, m); };
const Unpacker EscC2 = [](TQFile& s, TQFile& d, int b, int64_t m) { UnpackEscapeC2(s, d, b, m); };
const Unpacker EscFE = [](TQFile& s, TQFile& d, int b, int64_t m) { UnpackEscapeFE(s, d, b, m); };
Unpacker EscCountValue(uint8_t escape) {
  return [escape](TQFile& s, TQFile& d, int b, int64_t m) {
    UnpackEscapeCountValue(s, d, b, escape, m);
  };
}

constexpr int WholeInput = -1;  // budget = input length
constexpr int64_t AnyPosition = -1;

struct UnpackCase {
  const char* Name;
  Unpacker Unpack;
  ByteArr Input;
  int Budget;
  ByteArr Expected;
  int64_t SourceLeftAt = AnyPosition;  // the source's position afterwards
  int64_t MaxOutput = UnpackOutputLimit;
};

std::ostream& operator<<(std::ostream& os, const UnpackCase& c) { return os << c.Name; }

ByteArr CprLongLiteral() {
  // One literal of 9000 bytes takes the counter to 9003, past the format's
  // 9000: the run after it is never read, whatever the budget.
  return Hex("80 2328") + Run(9000, 0x41) + Hex("05 42");
}

const UnpackCase Cases[] = {
    // PackBits: -128 no-op, -127..-1 repeat 1 - c, 0..127 literal c + 1 units.
    {"PackBitsStopsWithOneByteUnread", PackBits(1), Hex("FE AA 02 01 02 03 80"), WholeInput,
     Hex("AA AA AA 01 02 03"), 6},
    {"PackBitsUnit2Repeat", PackBits(2), Hex("FF 12 34"), WholeInput, Hex("12 34 12 34"), 3},
    {"PackBitsUnit2Literal", PackBits(2), Hex("01 12 34 56 78"), WholeInput, Hex("12 34 56 78")},
    {"PackBitsMinus128IsNoOp", PackBits(1), Hex("80 01 41 42"), WholeInput, Hex("41 42"), 4},
    {"PackBitsLongestRun", PackBits(1), Hex("81 07"), WholeInput, Run(128, 0x07)},
    {"BudgetOfOneReadsNothing", PackBits(1), Hex("01 41 42"), 1, {}, 0},
    {"BudgetOfZeroReadsNothing", Pcx, Hex("41"), 0, {}, 0},
    // Targa: 128..255 repeat m - 127 units, 0..127 literal m + 1 units.
    {"TargaUnit3Repeat", Targa(3), Hex("81 01 02 03"), WholeInput, Hex("01 02 03 01 02 03")},
    {"TargaLiteral", Targa(1), Hex("02 41 42 43 FF 44"), WholeInput,
     Hex("41 42 43") + Run(128, 0x44)},
    // SGI: 0..128 repeat m units, 129..255 literal m - 128 units.
    {"SgiRepeatAndLiteral", Sgi(1), Hex("03 7F 82 01 02"), WholeInput, Hex("7F 7F 7F 01 02")},
    {"SgiZeroIsNotTheEnd", Sgi(1), Hex("00 11 02 22"), WholeInput, Hex("22 22"), 4},
    {"Sgi128Repeats128Times", Sgi(1), Hex("80 33"), WholeInput, Run(128, 0x33)},
    {"SgiUnit2", Sgi(2), Hex("02 AB CD 81 01 02"), WholeInput, Hex("AB CD AB CD 01 02")},
    // PCX: top two bits set = repeat the next byte m and 63 times.
    {"PcxRunAfterLiteralByte", Pcx, Hex("07 C3 55"), 4, Hex("07 55 55 55")},
    {"PcxRunOfZero", Pcx, Hex("C0 55 01"), 4, Hex("01")},
    {"PcxRepeatPastEndGivesZeros", Pcx, Hex("C3"), 2, Hex("00 00 00")},
    // PGC: 128..255 repeat m - 128 times, 0..127 literal m bytes.
    {"PgcZeroCopiesNothingAndCountsOne", Pgc, Hex("00 81 41 02 42 43"), WholeInput,
     Hex("41 42 43"), 6},
    // CPR: 128 + BE count literal, 129..255 literal, 0 + BE count repeat, 1..127 repeat.
    {"CprLongLiteral", Cpr, Hex("80 00 03 41 42 43"), WholeInput, Hex("41 42 43")},
    {"CprLongRepeat", Cpr, Hex("00 01 00 5A"), WholeInput, Run(256, 0x5A)},
    {"CprShortLiteralAndRepeat", Cpr, Hex("83 41 42 43 02 44"), WholeInput,
     Hex("41 42 43 44 44")},
    {"CprZeroLengthLiteral", Cpr, Hex("80 00 00 01 41"), WholeInput, Hex("41")},
    {"CprStopsAbove9000", Cpr, CprLongLiteral(), 20000, Run(9000, 0x41), 9003},
    // Escape family: a run costs the counter 2 for three bytes read.
    {"EscapeC2StopsAtEndMarker", EscC2, Hex("10 C2 04 33 20 C2 00 41 41"), WholeInput,
     Hex("10 33 33 33 33 20")},
    {"EscapeC2RunCountsTwo", EscC2, Hex("41 C2 02 42 43"), 4, Hex("41 42 42"), 4},
    {"EscapeFE", EscFE, Hex("FE 33 04"), WholeInput, Hex("33 33 33 33")},
    {"EscapeFEZeroCount", EscFE, Hex("FE 33 00 41"), WholeInput, Hex("41")},
    {"EscapeCountValueSpacesFirst", EscCountValue(0xFE), Hex("FE 33 04"), WholeInput,
     Hex("20 20") + Run(0x33, 0x04)},
    {"EscapeCountValueEmptyBudget", EscCountValue(0x9B), Hex("41"), 0, Hex("20 20")},
    {"EscapeCountValueOtherEscape", EscCountValue(0x9B), Hex("41 9B 03 42 FE 00"), 6,
     Hex("20 20 41 42 42 42 FE 00"), 6},
    // The safety stop: checked before each control byte, so the run that
    // crosses the limit completes and nothing follows it.
    {"MaxOutputStopsPcx", Pcx, Hex("FF 11 FF 22 FF 33"), WholeInput,
     Run(63, 0x11) + Run(63, 0x22), 4, 100},
    {"MaxOutputStopsLiterals", PackBits(1), Hex("01 41 42 01 43 44"), WholeInput, Hex("41 42"), 3,
     2},
    {"MaxOutputZeroWritesNothing", Targa(1), Hex("81 41"), WholeInput, {}, 0, 0},
};

class UnpackTable : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackTable, ExpandsAsDocumented) {
  const UnpackCase& c = GetParam();
  TQFile src = TQFile::FromBytes(c.Input);
  TQFile dst(TQFile::MemoryPath, "rw");
  const int budget = c.Budget == WholeInput ? int(c.Input.size()) : c.Budget;
  c.Unpack(src, dst, budget, c.MaxOutput);
  EXPECT_EQ(dst.Bytes(), c.Expected);
  if (c.SourceLeftAt != AnyPosition) {
    EXPECT_EQ(src.Position(), c.SourceLeftAt);
  }
}

INSTANTIATE_TEST_SUITE_P(Unpackers, UnpackTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Unpack, ShortLiteralRaisesStreamError) {
  struct {
    const char* Name;
    Unpacker Unpack;
    ByteArr Input;
  } const shorts[] = {
      {"PackBits", PackBits(1), Hex("05 41 42")},
      {"PackBitsUnit", PackBits(3), Hex("00 41 42")},
      {"Targa", Targa(2), Hex("01 41 42 43")},
      {"Sgi", Sgi(1), Hex("83 41")},
      {"Pgc", Pgc, Hex("03 41")},
      {"Cpr", Cpr, Hex("80 00 05 41")},
      {"CprShort", Cpr, Hex("84 41")},
  };
  for (const auto& s : shorts) {
    TQFile src = TQFile::FromBytes(s.Input);
    TQFile dst(TQFile::MemoryPath, "rw");
    EXPECT_THROW(s.Unpack(src, dst, 100, UnpackOutputLimit), StreamError) << s.Name;
  }
}

TEST(Unpack, AppendsAtTheDestinationPosition) {
  TQFile src = TQFile::FromBytes(Hex("FE AA"));
  TQFile dst(TQFile::MemoryPath, "rw");
  dst.WriteText("xyz");
  dst.Seek(1);
  UnpackPackBits(src, dst, 2, 1);
  EXPECT_EQ(dst.Bytes(), Hex("78 AA AA AA"));
  EXPECT_EQ(dst.Position(), 4);
}

TEST(Unpack, HostileRunsStopAtTheDefaultOutputLimit) {
  // 2 MiB of "repeat 128 times" would expand to 128 MiB.
  ByteArr input;
  for (int i = 0; i < (1 << 20); ++i) {
    input.push_back(0x81);
    input.push_back(0x00);
  }
  TQFile src = TQFile::FromBytes(input);
  TQFile dst(TQFile::MemoryPath, "rw");
  UnpackPackBits(src, dst, int(input.size()), 1);
  EXPECT_GE(dst.Size(), UnpackOutputLimit);
  EXPECT_LE(dst.Size(), UnpackOutputLimit + 128);
  EXPECT_LT(src.Position(), int64_t(input.size()));
}

}  // namespace
}  // namespace lumeno::test
