// Pictures worked on at once share a memory budget: a later one waits for
// its large blocks while earlier ones hold the budget, the first one at work
// never waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/BigBlock.h"
#include "core/MemoryBudget.h"

namespace lumeno::test {
namespace {

constexpr size_t MiB = size_t(1) << 20;

TEST(MemoryBudget, LaterPicturesWaitWhileEarlierOnesHoldTheBudget) {
  TMemoryBudget budget(40 * MiB);
  std::atomic<bool> firstHolds{false}, firstDone{false}, secondGot{false};
  std::atomic<bool> secondGotBeforeFirstDone{false};
  std::thread first([&] {
    TMemoryBudget::TWork work(budget, 0);
    // The first picture may go beyond the budget: it never waits.
    PixelVector a(30 * MiB / 4), b(30 * MiB / 4);
    firstHolds = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    firstDone = true;
  });
  while (!firstHolds) std::this_thread::yield();
  std::thread second([&] {
    TMemoryBudget::TWork work(budget, 1);
    PixelVector c(30 * MiB / 4);
    secondGot = true;
    secondGotBeforeFirstDone = !firstDone;
  });
  first.join();
  second.join();
  EXPECT_TRUE(secondGot);
  EXPECT_FALSE(secondGotBeforeFirstDone) << "the second picture took its block while the first held the budget";
  EXPECT_GE(budget.Peak(), 60 * MiB);
  EXPECT_LT(budget.Peak(), 90 * MiB);
  EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MemoryBudget, SmallPicturesGoTogether) {
  TMemoryBudget budget(100 * MiB);
  std::atomic<int> holding{0}, most{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&, i] {
      TMemoryBudget::TWork work(budget, uint64_t(i));
      PixelVector block(10 * MiB / 4);
      const int now = ++holding;
      for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      --holding;
    });
  for (std::thread& w : workers) w.join();
  EXPECT_GE(most, 2) << "pictures within the budget should not wait for each other";
  EXPECT_EQ(budget.InUse(), 0u);
  // Outside a picture's work a block is counted, and never held back.
  PixelVector outside(120 * MiB / 4);
  EXPECT_EQ(budget.InUse(), 120 * MiB);
}

TEST(MemoryBudget, AvailableMemoryIsSomethingTheMachineHas) {
  const size_t available = AvailableMemory();
  EXPECT_GT(available, 16 * MiB);
  EXPECT_LT(available, size_t(1) << 50);
}

}  // namespace
}  // namespace lumeno::test
