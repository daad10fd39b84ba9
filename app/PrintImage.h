// Printing the shown picture: one page, the picture enlarged or reduced to
// fill the page up to a margin in one dimension, centred, its aspect ratio
// kept.
#pragma once

#include <QRect>
#include <QSize>

#include "core/DisplayBitmap.h"

class QPrinter;

namespace lumeno {

// Device units left free across and down the page: half of it on each side
// once the picture is centred.
inline constexpr int PrintMargin = 200;

// The document name print queues show for a job of the program.
inline constexpr const char* PrintDocumentName = "Lumeno Desktop";

// Landscape for a picture wider than high; square and tall pictures print
// portrait.
bool PrintLandscape(QSize picture);

// Where a picture of the given size is drawn on a printable area of page
// device units: scaled by the smaller of the two factors (page - margin) /
// picture, each side rounded to the nearest integer (halves to even), and
// centred with the left and top offsets truncated toward zero. An empty
// picture gives an empty rectangle.
QRect PrintRect(QSize page, QSize picture);

// Prints bitmap on one page of printer, which is set up already (the print
// dialog's choice, or a PDF file): sets the orientation and the document
// name, draws the picture into PrintRect of the printable area and ends the
// job. False when there is nothing to print or the job could not start.
bool PrintBitmap(QPrinter& printer, const TDisplayBitmap& bitmap);

}  // namespace lumeno
