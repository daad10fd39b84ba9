// The block structure of a raw deflate stream (RFC 1951), found without
// inflating it: the PNG writer needs to know where the last block of a
// piece starts and where its end-of-block code ends, to join pieces
// deflated apart into one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumeno {

struct DeflateBlock {
  uint64_t Start = 0;  // bit of the block's BFINAL flag, counted from the first byte's lowest bit
  uint64_t End = 0;    // first bit after the block: after its end-of-block code, or a stored block's data
  int Type = 0;        // BTYPE: 0 stored, 1 fixed Huffman codes, 2 dynamic
  bool Final = false;
};

// Walks the blocks of the raw deflate stream in data[0 .. size) up to and
// including the one marked final, decoding the Huffman codes only to step
// over the symbols. False when the stream is malformed or ends early; the
// blocks found up to there are in blocks either way.
bool ScanDeflateBlocks(const uint8_t* data, size_t size, std::vector<DeflateBlock>& blocks);

}  // namespace lumeno
