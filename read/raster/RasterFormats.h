// Readers of plain raster formats of paint programs, ray tracers, palmtops,
// scanners, workstation packages and image tools: a short header (or none) gives the size, an
// optional palette follows, and the pixels are stored one row after another
// without compression. The formats differ only in numbers (where the size
// fields sit, what the palette looks like, how a pixel is stored), so each is
// one row of a layout table walked by one decoder; the few real twists (a
// palette from a companion file, a database header, a picture stored in
// character order) sit beside it.
//
// Beside them, three readers that choose among several decodings: DR Halo's
// CUT (run-length rows with a companion palette, or a small monochrome
// picture), the thumbnail stores of a portable media player (ITHMB) and a
// gzip-compressed phone picture (NGF).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// One per layout, named after its (first) extension.
enum class RasterFormat : uint8_t {
  // Direct colour.
  AAI,       // Dune image
  Rgb565,    // 565: "C565", 16-bit pixels
  IPI,
  IIM,       // "IS_IMAGE"
  ESM,       // "TMS"
  FMV,       // "<MakerVector5.0>", rows bottom-up at the end of the file
  HRZ,       // slow-scan television frame, 6-bit channels
  KRO,       // "KRO", RGB or RGBA
  MBM,       // palmtop multi-bitmap
  GBR,       // GIMP brush, 4 bytes a pixel
  PAT,       // GIMP pattern
  QRT,       // QRT, DIS: ray tracer rows in colour planes
  PTX,       // 16-bit 5:5:5 texture behind a 44-byte header
  AVS,       // X, AVS: alpha, red, green, blue per pixel
  YCbCr411,  // 411: 64 x 48 camera thumbnail
  // Palette.
  BOB,
  CEL,       // Animator cel, 6-bit palette
  PZ1,       // PZ1, CM
  KPS,       // palette from a companion file
  SKA,       // 256-colour palette behind the size
  PNT,       // the built-in palette, index 0 transparent
  GRF,       // GRF, GRFX: 4 bits a pixel
  Bmp2Bit,   // 2BP: a bitmap header and 2 bits a pixel
  // Gray.
  PDB,       // Palm database, 2 bits a pixel
  VOLLABEL,  // volume label picture, 8-bit gray
  Bw256,     // B_W, B&W: "B&W256", 8-bit gray
  JGP,       // 2 bits a pixel in character order
  Count
};

// Checks the file, sizes bmp and fills it. path is used to find a companion
// palette (KPS) and nothing else.
ResultCode ReadRasterFormat(RasterFormat format, const std::string& path, TQFile& f, TQBitmap& bmp);

// The reader of one layout, for the extension table.
template <RasterFormat Format>
ResultCode ReadRaster(const std::string& path, TQFile& f, TQBitmap& bmp) {
  return ReadRasterFormat(Format, path, f, bmp);
}

// DR Halo CUT: a 1188-byte file is a 96 x 99 monochrome picture; any other
// is a run-length compressed palette picture, its palette from the ".pal"
// file beside it (grays without one).
ResultCode ReadCut(const std::string& path, TQFile& f, TQBitmap& bmp);
// Its two layouts, in the order ReadCut tries them.
std::span<const ReadVariant> CutPictureVariants();
// The palette picture alone, whatever the file's size.
ResultCode ReadCutPalette(const std::string& path, TQFile& f, TQBitmap& bmp);

// Media player thumbnail store: a raw layout chosen by the file size, or the
// JPEG picture the file carries.
ResultCode ReadIthmb(const std::string& path, TQFile& f, TQBitmap& bmp);

// Phone picture: a gzip stream holding a thumbnail and a 640 x 480 picture
// of 256 colours.
ResultCode ReadNgf(const std::string& path, TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
