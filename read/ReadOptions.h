// Choices that change how some pictures are decoded. The defaults decode
// every picture as the program always has; the viewer lets the user pick
// others, and every other caller (the converter, thumbnailers) keeps the
// defaults.
//
// The options reach the readers without changing the reader contract: the
// read dispatcher makes them current for the thread it runs on while the
// readers of one file run (TReadOptionsScope), and a reader that has a choice
// asks CurrentReadOptions(). Nothing is shared between threads, so several
// threads may decode at once, each with options of its own.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumeno {

// The colours a C64 picture is shown in. The machine's chip makes its colours
// as analogue video signals, so every palette is a measurement or an estimate;
// these are the ones C64 users know by name.
enum class C64PaletteChoice : uint8_t {
  Default,   // the program's own palette
  Pepto,     // the PAL measurement of 2001
  Colodore,  // the revised measurement of 2017
  Frodo,     // the bright palette of an early emulator
  Count
};

// The name of a palette, as menus and settings show it ("Pepto"); and the
// palette of a name (Default when none matches).
std::string_view C64PaletteName(C64PaletteChoice choice);
C64PaletteChoice C64PaletteFromName(std::string_view name);

struct TReadOptions {
  C64PaletteChoice C64Palette = C64PaletteChoice::Default;
  // Formats made of two pictures that the machine showed in turn, so fast
  // that the eye mixed them: true mixes them as the eye did, false shows the
  // first picture alone.
  bool BlendInterlaced = true;

  bool operator==(const TReadOptions&) const = default;
};

// The options of the file being read on this thread; the defaults when no
// read is under way.
const TReadOptions& CurrentReadOptions();

// Makes options current on this thread for its lifetime, and restores the
// previous ones at its end. options must outlive the scope.
class TReadOptionsScope {
 public:
  explicit TReadOptionsScope(const TReadOptions& options);
  ~TReadOptionsScope();
  TReadOptionsScope(const TReadOptionsScope&) = delete;
  TReadOptionsScope& operator=(const TReadOptionsScope&) = delete;

 private:
  const TReadOptions* FPrevious;
};

}  // namespace lumeno
