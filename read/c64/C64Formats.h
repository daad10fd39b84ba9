// Readers of the Commodore 64 paint-program formats. Each file is a dump of
// the machine's bitmap video memory (bitmap, screen matrix, colour RAM,
// background) in the arrangement of the program that saved it, sometimes
// run-length packed. Every format is one row of a layout table; one decoder
// walks the row, so adding a format means adding a row here and in the read
// table.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// One per layout, named after its (first) extension.
enum class C64Format : uint8_t {
  // Multicolour, one picture.
  A64, CDU, CHE, CWG, DOL, DRZ, FPT, GIG, IPT, ISM, KOA, MIL, OCP, P64, PI, PMG, RP, RPM, SAR,
  // Multicolour layouts of other programs that differ from one above only
  // in a size or the place of the background byte.
  BED, VID, FCP,
  // Multicolour, one picture, packed.
  GG, AMI, ZOM,
  // Multicolour, two pictures interlaced.
  DRL, DLP, MCI,
  // Hires.
  DD, HED, IPH, ISH, JJ, AAS,
  // Hires without a screen matrix.
  FGS, GCD, GIH, HIR, MON, HPI,
  // Hires with two sprite layers over part of the picture.
  SHS,
  // FLI, multicolour: a screen bank per pixel row. FLIBG is FLI Designer's
  // layout with a background byte after the bitmap.
  BML, FLI, FD2, FLM, FED, FLIBG, BFL,
  // FLI, hires.
  AFL, HFC,
  Count
};

// Checks the size, gathers the pieces of the layout and renders them into
// bmp (320 pixels wide, 200 rows for all but a few FLI layouts) in the palette the options choose; an interlaced
// layout shows its two pictures mixed, or only the first when the options
// say not to blend. Returns 0, or the row's code for a size it refuses.
ResultCode ReadC64Format(C64Format format, TQFile& f, TQBitmap& bmp,
                         const TReadOptions& options = {});

// Big FLI files say so with a 'b' after the load address. One letter is
// too weak a signature to pick the format of a misnamed file: the reader
// checks it beside the file's exact size.
bool SniffBigFli(std::span<const uint8_t> head);
// Packed Drazlace and Drazpaint files carry their program's name after the
// load address ("DRAZLACE! 1.0", "DRAZPAINT 1.4").
bool SniffDrazlace(std::span<const uint8_t> head);
bool SniffDrazpaint(std::span<const uint8_t> head);

// The .FLI extension, which several FLI programs use: the file's size picks
// the layout (FLI Designer, Flimatic, FLI Graph raw or packed).
ResultCode ReadC64Fli(const std::string& path, TQFile& f, TQBitmap& bmp);

// The reader of one layout, for the extension table: the options of the
// read under way.
template <C64Format Format>
ResultCode ReadC64(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadC64Format(Format, f, bmp, CurrentReadOptions());
}

// How a file's size fits a layout that is known by its size: one of its
// exact sizes (its only size, the second size or the size without a load
// address), or inside its accepted range. Packed layouts, whose files come
// in any size, fit no size.
SizeMatch C64SizeFit(C64Format format, int64_t fileSize);

// The same for the read table's Sizes column.
template <C64Format Format>
SizeMatch C64Sizes(int64_t fileSize) {
  return C64SizeFit(Format, fileSize);
}

}  // namespace lumeno
