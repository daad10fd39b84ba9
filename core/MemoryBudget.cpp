#include "core/MemoryBudget.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace lumeno {

struct TMemoryBudget::State {
  size_t Budget = 0;
  std::mutex Lock;
  std::condition_variable Changed;
  size_t InUse = 0, Peak = 0;
  std::multiset<uint64_t> Working;  // the orders of the pictures at work
};

namespace {

// The budget in force, if any. Blocks taken while none is in force are not
// counted; one of them given back under a budget takes the count no lower
// than 0.
std::atomic<TMemoryBudget::State*> current{nullptr};
thread_local bool working = false;
thread_local uint64_t workOrder = 0;

}  // namespace

TMemoryBudget::TMemoryBudget(size_t bytes) : S(new State) {
  S->Budget = bytes;
  current.store(S);
}

TMemoryBudget::~TMemoryBudget() {
  current.store(nullptr);
  // Threads that took blocks under it have ended their work (the batch joins
  // them first); nothing waits on the state any more.
  delete S;
}

size_t TMemoryBudget::InUse() const {
  std::lock_guard<std::mutex> held(S->Lock);
  return S->InUse;
}

size_t TMemoryBudget::Peak() const {
  std::lock_guard<std::mutex> held(S->Lock);
  return S->Peak;
}

TMemoryBudget::TWork::TWork(TMemoryBudget& budget, uint64_t order) : Budget(budget), Order(order) {
  {
    std::lock_guard<std::mutex> held(Budget.S->Lock);
    Budget.S->Working.insert(order);
  }
  working = true;
  workOrder = order;
}

TMemoryBudget::TWork::~TWork() {
  working = false;
  {
    std::lock_guard<std::mutex> held(Budget.S->Lock);
    Budget.S->Working.erase(Budget.S->Working.find(Order));
  }
  // The lowest order may have changed: a waiting picture may now go first.
  Budget.S->Changed.notify_all();
}

void TakeBudgetedMemory(size_t bytes) {
  TMemoryBudget::State* s = current.load();
  if (!s) return;
  std::unique_lock<std::mutex> held(s->Lock);
  if (working) {
    s->Changed.wait(held, [&] {
      const bool first = s->Working.empty() || *s->Working.begin() >= workOrder;
      return first || s->InUse + bytes <= s->Budget;
    });
  }
  s->InUse += bytes;
  s->Peak = std::max(s->Peak, s->InUse);
}

void GiveBudgetedMemory(size_t bytes) noexcept {
  TMemoryBudget::State* s = current.load();
  if (!s) return;
  {
    std::lock_guard<std::mutex> held(s->Lock);
    s->InUse -= std::min(s->InUse, bytes);
  }
  s->Changed.notify_all();
}

size_t AvailableMemory(int threads) {
  size_t available = size_t(-1);
  // The kernel's estimate of what can be had without swapping.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  size_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") {
      available = kib * 1024;
      break;
    }
  }
  // A control group's limit (cgroup v2) less what the group uses already.
  std::ifstream maxFile("/sys/fs/cgroup/memory.max"), usedFile("/sys/fs/cgroup/memory.current");
  std::string max;
  size_t used = 0;
  if (maxFile >> max && max != "max" && usedFile >> used) {
    const size_t limit = size_t(std::stoull(max));
    available = std::min(available, limit > used ? limit - used : 0);
  }
  // The address space the process may still map.
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
    std::ifstream status("/proc/self/status");
    size_t vm = 0;
    while (status >> key) {
      if (key == "VmSize:") {
        status >> vm;
        break;
      }
      std::getline(status, unit);
    }
    // A thread's stack, and the reserve of the heap arena the C library
    // gives each thread (64 MiB on 64-bit systems).
    struct rlimit stack {};
    const size_t stackBytes =
        ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY ? size_t(stack.rlim_cur) : size_t(8) << 20;
    const size_t mapped = vm * 1024 + size_t(std::max(threads, 0)) * (stackBytes + (size_t(64) << 20));
    available = std::min<size_t>(available, as.rlim_cur > mapped ? as.rlim_cur - mapped : 0);
  }
  return available;
}

}  // namespace lumeno
