// Gray reduction and Floyd-Steinberg dithering for the writers whose formats
// hold one, two or four bits of gray. Everything works in place on the
// writer's buffer. After ToGray the running value of a pixel (its gray level
// plus the error diffused into it) lives in its red byte; writers read the
// result from red, green and blue carry no meaning for them afterwards.
#pragma once

#include <cstdint>

#include "core/ImageBuffer.h"

namespace lumeno {

// Red, green and blue become (red + green + blue) div 3; alpha stays.
void ToGray(TQBitmap& buffer);

// 255 above 255, 0 below 0, otherwise the value truncated toward zero.
int ClampToByte(double value);

// Adds the Floyd-Steinberg shares of error (7/16 right, 3/16 down-left,
// 5/16 down, 1/16 down-right) to the red byte of the neighbours that lie
// inside the picture. Shares are exact sixteenths, clamped only at the end.
void DiffuseError(TQBitmap& buffer, int x, int y, int error);

// ToGray, then every pixel black (0) or white (255; from 128 up) with error
// diffusion, rows top to bottom, each row left to right.
void DitherToMono(TQBitmap& buffer);

// ToGray, then every pixel rounded down to one of a power-of-two number of
// levels with error diffusion: 3 or 4 levels keep 0, 64, 128, 192; 5 to 16
// keep multiples of 16; and so on. Above 128 levels only the gray step runs.
void ReduceGrayLevels(TQBitmap& buffer, uint16_t levels);

}  // namespace lumeno
