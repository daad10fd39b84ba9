// Choices that change how some pictures are encoded. The defaults encode
// every picture as the program always has; the converter and the viewer let
// the user pick others.
//
// The options are part of the writer contract (write/WriterContract.h), and
// reach the writers as the read options reach the readers: the save
// dispatcher makes them current for the thread it runs on while one picture
// is encoded (TWriteOptionsScope), and a writer that has a choice asks
// CurrentWriteOptions().
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "read/ReadOptions.h"

namespace lumeno {

// How a writer for a machine with colour rules picks its colours.
enum class ColorChoice : uint8_t {
  Fixed,  // one fixed set of colours for every picture, gray levels mapped onto them
  Fit,    // the colours that render the picture best under the machine's rules
};

// How the pixels of a fitted picture take the colours chosen for their cell.
enum class DitherChoice : uint8_t {
  None,      // each pixel the nearest colour
  Bayer2,    // ordered dither with a 2 x 2, 4 x 4 or 8 x 8 threshold matrix
  Bayer4,
  Bayer8,
  Diffuse,   // error diffusion (Floyd and Steinberg's weights) within each cell's colours
};

// The side of an ordered dither's threshold matrix (2, 4 or 8; 0 for the
// other choices), and the threshold of pixel (x, y) in the recursive Bayer
// matrix of that side, from -0.5 to just below 0.5.
int BayerSide(DitherChoice choice);
float BayerThreshold(int x, int y, int side);

std::string_view ColorChoiceName(ColorChoice choice);
std::optional<ColorChoice> ColorChoiceFromName(std::string_view name);
std::string_view DitherChoiceName(DitherChoice choice);
std::optional<DitherChoice> DitherChoiceFromName(std::string_view name);

struct TWriteOptions {
  ColorChoice Colors = ColorChoice::Fixed;
  DitherChoice Dither = DitherChoice::None;
  // The palette a C64 picture is fitted to: the one its reader rendered it in
  // gives the picture back exactly.
  C64PaletteChoice C64Palette = C64PaletteChoice::Default;

  // The PNG writer's choices. The defaults are the viewer's Save As; the
  // converter asks for a faster level and, for pictures of at most 256
  // colours, a palette.
  int PngLevel = 9;          // deflate level, 0 to 9
  bool PngIndexed = false;   // a palette PNG when the picture has at most 256 colours
  int PngThreads = 0;        // deflating threads, 0: one per core

  bool operator==(const TWriteOptions&) const = default;
};

// The options of the picture being encoded on this thread; the defaults when
// no encode is under way.
const TWriteOptions& CurrentWriteOptions();

// Makes options current on this thread for its lifetime, and restores the
// previous ones at its end. options must outlive the scope.
class TWriteOptionsScope {
 public:
  explicit TWriteOptionsScope(const TWriteOptions& options);
  ~TWriteOptionsScope();
  TWriteOptionsScope(const TWriteOptionsScope&) = delete;
  TWriteOptionsScope& operator=(const TWriteOptionsScope&) = delete;

 private:
  const TWriteOptions* FPrevious;
};

}  // namespace lumeno
