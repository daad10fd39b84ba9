// Both PC readers at once, for the read dispatcher's signature test of
// Windows bitmaps; everything else includes read/pc/Targa.h or
// read/pc/WindowsBitmap.h. Goes when the dispatcher asks the read table's
// rows for signatures.
#pragma once

#include "read/pc/Targa.h"
#include "read/pc/WindowsBitmap.h"
