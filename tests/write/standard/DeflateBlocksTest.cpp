// The deflate block walker against zlib's inflater: for streams from
// libdeflate and from zlib (stored, fixed and dynamic blocks, one block and
// hundreds, flush markers between them) the walker must find the block ends
// exactly where inflate, stopping at each block boundary, finds them.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "write/standard/DeflateBlocks.h"

namespace lumeno::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The bit after each block of a raw deflate stream, as inflate reports it
// when asked to stop at block boundaries; empty when it does not inflate.
std::vector<uint64_t> InflateBlockEnds(const Bytes& stream, size_t expectedLength) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return {};
  Bytes out(expectedLength + 1);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = uInt(stream.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  std::vector<uint64_t> ends;
  for (;;) {
    const int status = inflate(&z, Z_BLOCK);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const uint64_t at = uint64_t(z.total_in) * 8 - uint64_t(z.data_type & 7);
    // After the final block's end inflate is asked once more, to report the
    // stream's end; that answer counts the last byte whole.
    if (status == Z_OK && (z.data_type & 128) && at > 0 && (ends.empty() || ends.back() != at)) ends.push_back(at);
    if (status == Z_STREAM_END) {
      const bool whole = z.total_out == expectedLength;
      inflateEnd(&z);
      return whole ? ends : std::vector<uint64_t>{};
    }
  }
  inflateEnd(&z);
  return {};
}

Bytes WithLibdeflate(const Bytes& data, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_deflate_compress_bound(c, data.size()));
  out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// zlib, raw, with a small memory level for many blocks, and flushCount
// sync flushes spread over the data (each an empty stored block).
Bytes WithZlib(const Bytes& data, int level, int strategy, int flushCount) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 2, strategy);
  Bytes out(deflateBound(&z, uLong(data.size())) + 64 + 8 * size_t(flushCount));
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const size_t step = data.size() / size_t(flushCount + 1) + 1;
  for (size_t at = 0; at < data.size() || at == 0; at += step) {
    const size_t take = std::min(step, data.size() - at);
    z.next_in = const_cast<Bytef*>(data.data() + at);
    z.avail_in = uInt(take);
    const bool last = at + take >= data.size();
    deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (last) break;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Inputs that lead to each kind of block: nothing, one byte, noise (stored),
// long runs, short text-like repeats, a smooth gradient with noise in its
// low bits (like filtered photographs), and a mix of all in one stream.
std::vector<std::pair<std::string, Bytes>> Inputs() {
  std::mt19937 rng(11);
  std::vector<std::pair<std::string, Bytes>> inputs;
  inputs.push_back({"empty", {}});
  inputs.push_back({"one byte", {42}});
  Bytes noise(300000);
  for (uint8_t& b : noise) b = uint8_t(rng());
  inputs.push_back({"noise", noise});
  Bytes runs;
  while (runs.size() < 500000) runs.insert(runs.end(), 1 + rng() % 3000, uint8_t(rng() % 4));
  inputs.push_back({"runs", runs});
  Bytes words;
  const char* vocabulary[] = {"deflate ", "block ", "Huffman ", "stored ", "a ", "\n", "end-of-block "};
  while (words.size() < 400000) {
    const std::string w = vocabulary[rng() % 7];
    words.insert(words.end(), w.begin(), w.end());
  }
  inputs.push_back({"words", words});
  Bytes photo(1200000);
  for (size_t i = 0; i < photo.size(); ++i) photo[i] = uint8_t((i / 3 % 1600) / 7 + (i / 4800) % 50 + rng() % 5);
  inputs.push_back({"photo-like", photo});
  Bytes mix;
  for (const auto& [name, data] : inputs) mix.insert(mix.end(), data.begin(), data.end());
  inputs.push_back({"mix", mix});
  return inputs;
}

void ExpectSameBlocks(const Bytes& stream, size_t length) {
  const std::vector<uint64_t> expected = InflateBlockEnds(stream, length);
  ASSERT_FALSE(expected.empty()) << "not a stream inflate accepts";
  std::vector<DeflateBlock> blocks;
  ASSERT_TRUE(ScanDeflateBlocks(stream.data(), stream.size(), blocks));
  std::vector<uint64_t> ends;
  for (size_t i = 0; i < blocks.size(); ++i) {
    ends.push_back(blocks[i].End);
    EXPECT_EQ(blocks[i].Final, i + 1 == blocks.size());
    EXPECT_EQ(blocks[i].Start, i ? blocks[i - 1].End : 0u);
  }
  EXPECT_EQ(ends, expected);
  EXPECT_EQ((blocks.back().End + 7) / 8, stream.size());  // nothing follows the final block
}

TEST(ScanDeflateBlocks, FindsTheBlockEndsInflateFindsInLibdeflateStreams) {
  for (const auto& [name, data] : Inputs())
    for (int level : {0, 1, 3, 6, 9, 12}) {
      SCOPED_TRACE(name + " at libdeflate level " + std::to_string(level));
      ExpectSameBlocks(WithLibdeflate(data, level), data.size());
    }
}

TEST(ScanDeflateBlocks, FindsTheBlockEndsInflateFindsInZlibStreams) {
  const std::pair<int, int> settings[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY},
                                          {9, Z_FILTERED},        {6, Z_HUFFMAN_ONLY},      {6, Z_RLE},
                                          {6, Z_FIXED}};
  std::set<int> types;
  for (const auto& [name, data] : Inputs())
    for (const auto& [level, strategy] : settings)
      for (int flushes : {0, 5}) {
        SCOPED_TRACE(name + " at zlib level " + std::to_string(level) + ", strategy " + std::to_string(strategy) +
                     ", flushes " + std::to_string(flushes));
        const Bytes stream = WithZlib(data, level, strategy, flushes);
        ExpectSameBlocks(stream, data.size());
        std::vector<DeflateBlock> blocks;
        ScanDeflateBlocks(stream.data(), stream.size(), blocks);
        for (const DeflateBlock& b : blocks) types.insert(b.Type);
      }
  EXPECT_EQ(types, (std::set<int>{0, 1, 2}));  // every kind of block was walked
}

// Cut short, a stream is refused, never read beyond its end; bytes that are
// no deflate stream are refused or walked, never a crash.
TEST(ScanDeflateBlocks, RefusesCutStreamsAndSurvivesGarbage) {
  const std::vector<std::pair<std::string, Bytes>> inputs = Inputs();
  std::vector<DeflateBlock> blocks;
  for (const Bytes& stream : {WithLibdeflate(inputs[4].second, 6), WithZlib(inputs[3].second, 6, Z_FIXED, 2),
                              WithLibdeflate(inputs[2].second, 1)}) {
    for (size_t cut = 0; cut < stream.size(); cut += 1 + cut / 16) {
      const Bytes part(stream.begin(), stream.begin() + std::ptrdiff_t(cut));
      EXPECT_FALSE(ScanDeflateBlocks(part.data(), part.size(), blocks)) << cut << " of " << stream.size();
    }
  }
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    Bytes garbage(1 + rng() % 200);
    for (uint8_t& b : garbage) b = uint8_t(rng());
    ScanDeflateBlocks(garbage.data(), garbage.size(), blocks);
  }
}

}  // namespace
}  // namespace lumeno::test
