// Scanning through SANE. The library is loaded when the user first scans,
// so the program runs without it and can tell what to install. A scan runs
// in a worker thread (reading from a scanner blocks) while a small dialog
// shows its progress and offers to cancel it; the first page becomes the
// shown picture. The library's loader is app/SaneLibrary.*, the page is
// put together by TScanAssembler (app/ScanAssembler.*).
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "app/ScanAssembler.h"
#include "core/DisplayBitmap.h"

class QWidget;

namespace lumeno {

// The file the scanner library is loaded from. Tests point it at a name
// that does not exist to see the program without SANE.
inline std::string SaneLibraryName = "libsane.so.1";

// The warning shown when the library cannot be loaded.
inline constexpr const char* SaneMissingText =
    "Please install SANE for your scanner (on Debian and Ubuntu the package libsane1)";

// A device as the library lists it.
struct TScanDevice {
  QString Name;    // what the device is opened by
  QString Vendor;
  QString Model;
  QString Type;
};

// Lets the user pick a scanner and scans one page while a dialog shows the
// progress and offers to cancel. The page, or an empty bitmap when the
// scan was cancelled, nothing was chosen, the library is missing (after a
// warning) or parent went away meanwhile. A failed scan throws with its
// message. One scan runs at a time: a second call meanwhile returns empty.
TDisplayBitmap ScanPage(QWidget* parent);

}  // namespace lumeno
