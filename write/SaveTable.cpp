// The extension table of the save dispatcher: the four common formats, which
// the standard encoders write, then every key the program writes itself, in
// the order the dispatcher tests them. The keys are distinct, so the order
// only keeps the list easy to compare. A row without a writer (nullptr) is
// refused like an unknown key.
#include "write/SaveTable.h"

#include <array>

#include "write/C64Writers.h"
#include "write/MonoWriters.h"
#include "write/PaletteWriters.h"
#include "write/RasterWriters.h"
#include "write/TextWriters.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno {

namespace {

// A standard encoder in the writer's shape: it needs no scratch buffer.
template <void (*Encode)(const TDisplayBitmap&, TQFile&)>
void WriteStandard(const TDisplayBitmap& picture, TQBitmap& /*buffer*/, TQFile& out) {
  // Encode is a template argument, not a runtime value, so each encoder gets its own plain
  // function whose address fits the Writer field of a row; a lambda with a capture could not be
  // stored there. The encoder reads the picture directly and the scratch buffer stays as the
  // caller made it. Nothing is caught here: a StreamError from an encoder passes through to
  // EncodeByExtension, which turns it into a SaveError naming the key.
  Encode(picture, out);
}

// The PNG encoder with the choices of the encode under way: level, palette
// and threads.
void WritePng(const TDisplayBitmap& picture, TQBitmap& /*buffer*/, TQFile& out) {
  const TWriteOptions& o = CurrentWriteOptions();
  SavePNG(picture, out, PngOptions{o.PngLevel, o.PngIndexed, o.PngThreads});
}

// Names the last value in the rows of the standard encoders, where a bare true would say little.
// It is separate from the field SaveRow::Standard, whose default of false applies to the rows that
// leave the value out, so a new row for a standard encoder must state it as well as the number 0.
// The array size below counts both groups, 6 + 82: a row added without raising it does not
// compile, while a size raised without a row leaves an entry at the end with an empty key and no
// writer.
constexpr bool Standard = true;

// clang-format off
constexpr std::array<SaveRow, 6 + 88> Rows = {{
    // The standard encoders. .jpeg and .jpe are written as JPEG too; the Save dialog
    // offers only .jpg, so those rows have no description.
    {0, "BMP", WriteStandard<SaveBMP>, "BMP - Windows Bitmap", Standard},
    {0, "JPG", WriteStandard<SaveJPG>, "JPG - JPEG/JFIF", Standard},
    {0, "JPEG", WriteStandard<SaveJPG>, "", Standard},
    {0, "JPE", WriteStandard<SaveJPG>, "", Standard},
    {0, "PNG", WritePng, "PNG - Portable Network Graphics", Standard},
    {0, "GIF", WriteStandard<SaveGIF>, "GIF - CompuServe GIF", Standard},
    // The program's own writers.
    {1, "PNM", WriteRaster<"PNM">, "PNM - Portable Image"},
    {2, "HRZ", WriteRaster<"HRZ">, "HRZ - Slowscan"},
    {3, "PBM", WriteMono<"PBM">, "PBM - Portable Bitmmap"},
    {4, "PGM", WriteRaster<"PGM">, "PGM - Portable Grayscale"},
    {5, "DA4", WriteMono<"DA4">, "DA4 - PaintShop"},
    {6, "PG", WriteMono<"PG">, "PG - Pagefox"},
    {7, "OTB", WriteMono<"OTB">, "OTB - On-the-air Bitmap"},
    {8, "NLM", WriteMono<"NLM">, "NLM - Nokia Logo Manager"},
    {9, "MON", WriteC64<"MON">, ""},
    {10, "ISH", WriteC64<"ISH">, "ISH - Image System"},
    {11, "KOA", WriteC64<"KOA">, "KOA - Koala Painter"},
    {12, "HTM", WriteHtmlTable, "HTM - HTML Table"},
    {13, "CSV", WriteGrayCsv, "CSV - Comma Separated Grayscale"},
    {14, "PCX", WriteRaster<"PCX">, "PCX - ZSoft Publisher Paintbrush"},
    {15, "TXT", WriteAsciiArt, "TXT - ASCII Art"},
    {16, "WRL", WriteVrmlTexture, "WRL - VRML v2.0 Texture"},
    {17, "XBM", WriteXBitmap, "XBM - X-Bitmap"},
    {18, "RWL", WriteRaster<"RWL">, "RWL - IMG Scan"},
    {19, "BRU", WriteMono<"BRU">, "BRU - DEGAS Elite brush"},
    {20, "B_W", WriteRaster<"B_W">, "B_W - ImageLab"},
    {21, "VOLLABEL", WriteRaster<"VOLLABEL">, ""},
    {22, "GR9", WriteRaster<"GR9">, ""},
    {23, "LUM", WriteRaster<"LUM">, ""},
    {24, "DRG", WriteMono<"DRG">, "DRG - Atari CAD"},
    {25, "DOO", WriteMono<"DOO">, "DOO - Doodle"},
    {26, "CUT", WriteMono<"CUT">, "CUT - Cut Creator"},
    {27, "GP", WriteMono<"GP">, "GP - Atari GP"},
    {28, "PI3", WriteMono<"PI3">, "PI3 - Degas/Degas Elite"},
    {29, "SKP", WriteMono<"SKP">, "SKP - Sketch-PadDles"},
    {30, "KFX", WriteMono<"KFX">, "KFX - Atari KFX"},
    {31, "GFB", WriteMono<"GFB">, ""},
    {32, "MAX", WriteMono<"MAX">, "MAX - XL-Paint MAX"},
    {33, "P41", WriteMono<"P41">, "P41 - P41"},
    {34, "PSC", WriteMono<"PSC">, "PSC - PaintShop (compressed)"},
    {35, "VBM", WriteMono<"VBM">, ""},
    {36, "GHG", WriteMono<"GHG">, "GHG - Gephard Hires"},
    {37, "MBG", WriteMono<"MBG">, "MBG - Mad Designer"},
    {38, "PSA", WriteMono<"PSA">, "PSA - Print Shop"},
    {39, "PSB", WriteMono<"PSB">, "PSB - Print Shop"},
    {40, "DD", WriteC64<"DD">, "DD - Doodle"},
    {41, "FGS", WriteC64<"FGS">, ""},
    {42, "GCD", WriteC64<"GCD">, ""},
    {43, "GIH", WriteC64<"GIH">, ""},
    {44, "HBM", WriteC64<"HBM">, ""},
    {45, "HIR", WriteC64<"HIR">, ""},
    {46, "HED", WriteC64<"HED">, "HED - Hi-Eddi"},
    {47, "IPH", WriteC64<"IPH">, "IPH - Interpaint"},
    {48, "BB4", WriteMono<"BB4">, "BB4 - Mode 4"},
    {49, "NGG", WriteMono<"NGG">, "NGG - Nokia Group Graphics"},
    {50, "NOL", WriteMono<"NOL">, "NOL - Nokia Operator Logo"},
    {51, "AAI", WriteRaster<"AAI">, "AAI - Dune Image"},
    {52, "AVS", WriteRaster<"AVS">, "AVS - Stardent AVS X"},
    {53, "IIM", WriteRaster<"IIM">, "IIM - InShape IIM"},
    {54, "MTV", WriteRaster<"MTV">, "MTV - MTB Ray-Tracer"},
    {55, "VST", WriteRaster<"VST">, "VST - Vista"},
    {56, "IPI", WriteRaster<"IPI">, "IPI - IPI"},
    {57, "565", WriteRaster<"565">, "565 - OLPC 565"},
    {58, "XGA", WriteRaster<"XGA">, "XGA - Atari Falcon XGA"},
    {59, "PAT", WriteRaster<"PAT">, "PAT - Gimp Pattern"},
    {60, "PSD", WriteRaster<"PSD">, "PSD - Adobe Photoshop"},
    {61, "DIS", WriteRaster<"DIS">, "DIS - DKB Ray-Tracer"},
    {62, "RAD", WriteRaster<"RAD">, "RAD - Bio-Rad"},
    {63, "GBR", WriteRaster<"GBR">, "GBR - Gimp Brush"},
    {64, "A64", WriteC64<"A64">, ""},
    {65, "CDU", WriteC64<"CDU">, "CDU - CDU-Paint"},
    {66, "CHE", WriteC64<"CHE">, ""},
    {67, "CWG", WriteC64<"CWG">, "CWG - Create with Garfield"},
    {68, "DOL", WriteC64<"DOL">, "DOL - Dolphin Ed"},
    {69, "DRZ", WriteC64<"DRZ">, "DRZ - Drazpaint"},
    {70, "FPT", WriteC64<"FPT">, ""},
    {71, "GIG", WriteC64<"GIG">, "GIG - Gigapaint Multicolor"},
    {72, "IPT", WriteC64<"IPT">, "IPT - Interpaint Multicolor"},
    {73, "ISM", WriteC64<"ISM">, ""},
    {74, "MIL", WriteC64<"MIL">, ""},
    {75, "OCP", WriteC64<"OCP">, "OCP - Advanced Art Studio"},
    {76, "P64", WriteC64<"P64">, "P64 - Picasso 64"},
    {77, "PI", WriteC64<"PI">, "PI - Blazing Paddles"},
    {78, "PMG", WriteC64<"PMG">, "PMG - Paint Magic"},
    {79, "RP", WriteC64<"RP">, ""},
    {80, "RPM", WriteC64<"RPM">, "RPM - Run Paint"},
    {81, "SAR", WriteC64<"SAR">, "SAR - Saracen Paint"},
    {82, "HGB", WriteMono<"HGB">, "HGB - FutureOS Wallpaper"},
    // Colour writers added to the original set: each chooses its colours
    // under its machine's rules.
    {83, "PI1", WriteDegasLow, "", false, "PI1 - Degas low resolution (Atari ST)"},
    {84, "NEO", WriteNeochrome, "", false, "NEO - NEOchrome (Atari ST)"},
    {85, "MIC", WriteMicroPainter, "", false, "MIC - Micro Painter (Atari 8-bit)"},
    {86, "SC2", WriteMsxScreen2, "", false, "SC2 - MSX screen 2"},
    {87, "SC5", WriteMsxScreen5, "", false, "SC5 - MSX screen 5"},
    {88, "IFF", WriteIlbm, "", false, "IFF - Amiga IFF ILBM"},
}};
// clang-format on

}  // namespace

// The span refers to the constant array itself, without a copy, so it and pointers to its rows
// stay valid for the whole run of the program. A position in it is not the row's Number: the six
// standard rows come first, so PNM, number 1, is at index 6 and HGB, number 82, at index 87.
std::span<const SaveRow> SaveTable() { return Rows; }

// A linear search, enough for 88 rows and one lookup per save. The key is only compared, never
// kept, so it may view a temporary string; the result points into the table and outlives it. A row
// that is found may still have no writer, so a caller must test Writer before the call, as
// WriterRow does in the save code.
const SaveRow* FindSaveRow(std::string_view key) {
  // The loop variable has to be a reference: with a copy, the address returned would be that of a
  // local that is gone after the return. The comparison covers length and characters, so "PI"
  // passes over the PI3 row and stops at number 77. Of two rows with equal keys the second would
  // never be reached.
  for (const SaveRow& row : Rows)
    if (row.Key == key) return &row;
  // Reached for an unknown key, and also for "koa" or an empty key, since no row holds either.
  // WriterRow passes the null on, which makes CanSaveExtension answer false and EncodeByExtension
  // raise SaveError before any file is opened.
  return nullptr;
}

}  // namespace lumeno
