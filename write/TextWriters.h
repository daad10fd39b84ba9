// The writers whose files are text: an HTML page drawing the picture as a
// table of coloured cells, comma-separated gray values, ASCII art, a VRML
// world with the picture as a pixel texture, and an X bitmap as C source.
// Their line ends are part of the format: CR LF for HTM, CSV and TXT, a lone
// CR for WRL, a line feed for the C source of XBM.
#pragma once

#include "write/WriterContract.h"

namespace lumeno {

void WriteHtmlTable(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteGrayCsv(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteAsciiArt(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteVrmlTexture(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);
void WriteXBitmap(const TDisplayBitmap& picture, TQBitmap& buffer, TQFile& out);

// The sizes the HTML table and the ASCII art scale a picture of width x
// height to: the table at most 512 cells wide, the art 160 characters wide
// with fewer lines than columns would keep the shape (characters are taller
// than wide). Neither is ever less than 1.
struct TextSize {
  int Width, Height;
};
TextSize HtmlTableSize(int width, int height);
TextSize AsciiArtSize(int width, int height);

}  // namespace lumeno
