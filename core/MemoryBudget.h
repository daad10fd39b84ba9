// Sharing the machine's memory among pictures worked on at once. A batch
// that decodes and writes several pictures in parallel would, with large
// pictures, ask for more memory than the machine has; under a budget the
// large blocks (pixels, display bitmaps: everything TBigBlockAllocator
// hands out) are counted, and a picture that would go beyond the budget
// waits until others have given theirs back. The picture started first
// never waits, so the batch always moves on: with large pictures fewer are
// in flight, down to one at a time, and at worst the batch takes the memory
// one picture alone would take beyond the budget.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumeno {

class TMemoryBudget {
 public:
  // Puts the budget of bytes in force for the process while the object
  // lives; one budget at a time.
  explicit TMemoryBudget(size_t bytes);
  ~TMemoryBudget();
  TMemoryBudget(const TMemoryBudget&) = delete;
  TMemoryBudget& operator=(const TMemoryBudget&) = delete;

  // While a scope lives, the calling thread works on the picture of the
  // given order (pictures are numbered as they are started, the first 0);
  // its large blocks wait for the budget unless it is the lowest order at
  // work. Blocks taken by a thread outside such a scope never wait.
  class TWork {
   public:
    TWork(TMemoryBudget& budget, uint64_t order);
    ~TWork();
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

   private:
    TMemoryBudget& Budget;
    uint64_t Order;
  };

  // Bytes of large blocks held now, and the most held at once.
  size_t InUse() const;
  size_t Peak() const;

  struct State;

 private:
  State* S;
};

// The memory a batch of threads more threads may count on: what the system
// can still give (MemAvailable), held to the control group's limit and the
// address-space limit of the process where they are lower. Under an
// address-space limit every thread to come takes its stack and its own
// heap's reserve out of it before any picture does.
size_t AvailableMemory(int threads = 0);

// Called by the big-block storage for every block of BigBlockThreshold
// bytes or more: Take may wait (see TMemoryBudget); Give never does.
void TakeBudgetedMemory(size_t bytes);
void GiveBudgetedMemory(size_t bytes) noexcept;

}  // namespace lumeno
