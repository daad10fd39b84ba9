/*
 * Keeps a per-thread pointer to the write options in force and translates colour and dither
 * choices to and from their names. A scope object swaps the pointer in and puts the old one back
 * when it ends, so scopes nest like a stack. Both directions of the name lookup search the same
 * tables, so a new choice needs just one row there.
 */
#include "write/WriteOptions.h"

#include <array>
#include <utility>

namespace lumeno {

namespace {

// Borrowed, not owned. A newly started thread begins with null and so sees the defaults, not its
// parent's options.
thread_local const TWriteOptions* Current = nullptr;

constexpr std::array<std::pair<ColorChoice, std::string_view>, 2> ColorNames = {{
    {ColorChoice::Fixed, "fixed"},
    {ColorChoice::Fit, "fit"},
}};

constexpr std::array<std::pair<DitherChoice, std::string_view>, 5> DitherNames = {{
    {DitherChoice::None, "none"},
    {DitherChoice::Bayer2, "bayer2"},
    {DitherChoice::Bayer4, "bayer4"},
    {DitherChoice::Bayer8, "bayer8"},
    {DitherChoice::Diffuse, "diffuse"},
}};

template <typename Choice, size_t N>
std::string_view NameOf(const std::array<std::pair<Choice, std::string_view>, N>& names, Choice c) {
  for (const auto& [choice, name] : names)
    if (choice == c) return name;
  // A value without a row gets the first row's name, so row order matters.
  return names[0].second;
}

template <typename Choice, size_t N>
std::optional<Choice> ChoiceOf(const std::array<std::pair<Choice, std::string_view>, N>& names,
                               std::string_view name) {
  // The match is exact, case included: "Bayer4" finds nothing.
  for (const auto& [choice, n] : names)
    if (n == name) return choice;
  return std::nullopt;
}

}  // namespace

int BayerSide(DitherChoice choice) {
  switch (choice) {
    case DitherChoice::Bayer2: return 2;
    case DitherChoice::Bayer4: return 4;
    case DitherChoice::Bayer8: return 8;
    default: return 0;
  }
}

float BayerThreshold(int x, int y, int side) {
  // side must not be 0, which BayerSide returns for None and Diffuse.
  x %= side, y %= side;
  int order = 0;
  for (int bit = side / 2; bit > 0; bit /= 2) order = order * 4 + ((x & bit) ? 2 : 0) + (((x ^ y) & bit) ? 1 : 0);
  // The half centres the steps around zero: side 2 gives -0.375, -0.125, 0.125 and 0.375.
  return (float(order) + 0.5f) / float(side * side) - 0.5f;
}

std::string_view ColorChoiceName(ColorChoice choice) { return NameOf(ColorNames, choice); }
std::optional<ColorChoice> ColorChoiceFromName(std::string_view name) { return ChoiceOf(ColorNames, name); }
std::string_view DitherChoiceName(DitherChoice choice) { return NameOf(DitherNames, choice); }
std::optional<DitherChoice> DitherChoiceFromName(std::string_view name) { return ChoiceOf(DitherNames, name); }

const TWriteOptions& CurrentWriteOptions() {
  static const TWriteOptions defaults;
  return Current ? *Current : defaults;
}

// FPrevious is saved before the body overwrites Current.
TWriteOptionsScope::TWriteOptionsScope(const TWriteOptions& options) : FPrevious(Current) {
  Current = &options;
}

TWriteOptionsScope::~TWriteOptionsScope() { Current = FPrevious; }

}  // namespace lumeno
