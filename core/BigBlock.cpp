#include "core/BigBlock.h"

#include <sys/mman.h>

#include <cstdint>

#include "core/MemoryBudget.h"

namespace lumeno {

namespace {

constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t SmallPage = 4096;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* AllocateBigBlock(size_t bytes) {
  if (bytes > size_t(-1) - 2 * HugePage) throw std::bad_alloc();
  // The block ends at its last small page: a tail shorter than a huge page
  // stays in small pages rather than taking up to 2 MiB more than asked.
  const size_t length = RoundUp(bytes, SmallPage);
  // Map one huge page more than needed and give back the unaligned head and
  // tail, so the block starts on a 2 MiB boundary (the kernel backs only
  // aligned 2 MiB ranges with huge pages).
  const size_t mapped = length + HugePage;
  // Under a batch's memory budget the block may wait here for its share.
  TakeBudgetedMemory(length);
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    GiveBudgetedMemory(length);
    throw std::bad_alloc();
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + HugePage - 1) & ~uintptr_t(HugePage - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + mapped;
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(block, length, MADV_HUGEPAGE);  // refused where the kernel has none: fine
#endif
#ifdef MADV_POPULATE_WRITE
  // Every block is written in full right after (zeroed by the vector, then
  // decoded into): fault it in now in one call rather than page by page.
  // Older kernels answer EINVAL and the pages come on first touch instead.
  ::madvise(block, length, MADV_POPULATE_WRITE);
#endif
  return block;
}

void FreeBigBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  ::munmap(block, RoundUp(bytes, SmallPage));
  GiveBudgetedMemory(RoundUp(bytes, SmallPage));
}

}  // namespace lumeno
