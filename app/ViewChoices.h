// The "View choices" of the main menu: how pictures of old machines are
// shown. Every choice is off (or its default) at first, which shows every
// picture exactly as the program always has; each one is remembered in the
// settings file.
#pragma once

#include "read/ReadOptions.h"

namespace lumeno {

struct TViewChoices {
  // Stretch the picture by the shape of its machine's pixels (display only).
  bool PixelAspect = false;
  // Show a picture smaller than the view at the largest whole zoom step that
  // fits (display only).
  bool EnlargeSmall = false;
  // The choices the decoding itself takes: the C64 palette and whether the
  // two pictures of an interlaced format are mixed.
  TReadOptions Read;
  // Save formats with a machine's colour rules (C64 multicolour and hires)
  // in the colours that render the picture best, in the chosen C64
  // palette, instead of the one fixed set (an addition: off by default).
  bool FittedColors = false;
};

// How much a picture is stretched along each axis to show pixels of
// aspectX : aspectY (width : height). Only ever stretched, never squeezed,
// so no pixel is lost: 1 : 2 doubles the height, 2 : 1 the width. A value
// below 1 counts as 1.
struct TPixelStretch {
  double X = 1.0, Y = 1.0;
};
TPixelStretch PixelStretch(int aspectX, int aspectY);

// The largest whole-number step of the zoom ladder (1, 2, 3, ... 8, 12, 16)
// at which a shown size of shownW x shownH fits a view of viewW x viewH; the
// step of scale 1 when even that does not fit.
int ZoomIndexToEnlarge(double shownW, double shownH, int viewW, int viewH);

}  // namespace lumeno
