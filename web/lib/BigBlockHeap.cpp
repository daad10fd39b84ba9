// Big blocks for WebAssembly, whose linear memory has no pages to map or to
// give back one by one: a zero-filled block from the heap.
#include "core/BigBlock.h"

#include <cstdlib>

namespace lumeno {

void* AllocateBigBlock(size_t bytes) {
  void* block = std::calloc(1, bytes);
  if (!block) throw std::bad_alloc();
  return block;
}

void FreeBigBlock(void* block, size_t) noexcept { std::free(block); }

}  // namespace lumeno
