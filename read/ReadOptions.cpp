/*
 * Keeps one pointer per thread to the options in force, which a scope swaps in and later puts
 * back, and turns palette choices into names and back.
 */
#include "read/ReadOptions.h"

#include <array>

namespace lumeno {

namespace {

const TReadOptions DefaultOptions{};

// One per thread: a read on one thread never sees another thread's options.
thread_local const TReadOptions* Current = &DefaultOptions;

constexpr std::array<std::string_view, size_t(C64PaletteChoice::Count)> PaletteNames = {
    "Default", "Pepto", "Colodore", "Frodo"};

}  // namespace

std::string_view C64PaletteName(C64PaletteChoice choice) {
  // Count, or a number beyond it, gives "Default" instead of an index past the array.
  return size_t(choice) < PaletteNames.size() ? PaletteNames[size_t(choice)] : PaletteNames[0];
}

C64PaletteChoice C64PaletteFromName(std::string_view name) {
  for (size_t i = 0; i < PaletteNames.size(); ++i)
    if (PaletteNames[i] == name) return C64PaletteChoice(i);
  return C64PaletteChoice::Default;
}

const TReadOptions& CurrentReadOptions() { return *Current; }

// Keeps the address and makes no copy, so a temporary passed here would dangle once its statement
// ends.
TReadOptionsScope::TReadOptionsScope(const TReadOptions& options) : FPrevious(Current) {
  Current = &options;
}

TReadOptionsScope::~TReadOptionsScope() { Current = FPrevious; }

}  // namespace lumeno
