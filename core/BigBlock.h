// Storage for the program's large blocks: the pixels of a decoded picture,
// the display bitmap, the bytes of a file held in memory. A block of a few
// MB taken from the ordinary heap is faulted in 4 KiB page by page as it is
// first written, and those faults cost more than decoding into it. Blocks
// from BigBlockThreshold up are mapped on their own, aligned to 2 MiB and
// offered to the kernel for transparent huge pages, then faulted in with one
// call; where the kernel has no huge pages or refuses the advice, they are
// plain anonymous mappings and nothing else changes. Smaller blocks come from
// operator new as before.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace lumeno {

constexpr size_t BigBlockThreshold = size_t(2) << 20;

// bytes >= BigBlockThreshold: a zero-filled mapping (raises std::bad_alloc
// when none can be made). FreeBigBlock takes the same byte count back.
void* AllocateBigBlock(size_t bytes);
void FreeBigBlock(void* block, size_t bytes) noexcept;

template <class T>
struct TBigBlockAllocator {
  using value_type = T;

  TBigBlockAllocator() noexcept = default;
  template <class U>
  TBigBlockAllocator(const TBigBlockAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
    if (bytes < BigBlockThreshold) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(AllocateBigBlock(bytes));
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < BigBlockThreshold) ::operator delete(p);
    else FreeBigBlock(p, bytes);
  }

  template <class U>
  bool operator==(const TBigBlockAllocator<U>&) const noexcept { return true; }
};

// The pixel store of TQBitmap and TDisplayBitmap (one type, so the two swap
// their blocks without copying).
using PixelVector = std::vector<uint32_t, TBigBlockAllocator<uint32_t>>;

// Vectors of the same elements compare by content whatever their allocators
// (a pixel store against a plain list of expected values).
template <class T, class A, class B>
bool operator==(const std::vector<T, A>& a, const std::vector<T, B>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace lumeno
