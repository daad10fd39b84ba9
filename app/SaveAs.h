// The pieces of the Save As command and of the picture tools (clipboard,
// colour count) that need no window: the Save dialog's file types, the
// writer key a chosen name leads to, and counting colours.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

#include "core/DisplayBitmap.h"

namespace lumeno {

// The Save dialog's file types, "DESCRIPTION (*.ext)", taken from the save
// table: the standard encoders first (BMP, JPG, PNG, GIF), then the
// portable anymaps and the slow-scan picture, then every other listed
// writer by key. Keys the table gives no description are not listed; they
// are still written when a name ends in them.
QStringList SaveDialogFilters();

// The save table key for a chosen file name: the extension, upper-cased and
// without its dot. ".jpeg" and ".jpe" name JPEG files as ".jpg" does and all
// three give "JPG". A name without extension (or ending in a dot) gives "",
// which no writer handles.
std::string SaveKeyForName(const QString& fileName);

// The number of distinct colours of the picture; alpha is ignored, so two
// pixels that differ only in alpha are one colour. One pass over the pixels
// into a bit set of all 2^24 colours.
int64_t CountColors(const TDisplayBitmap& picture);

}  // namespace lumeno
