// Readers of pictures shown in two colours (and one in four grays): screen
// captures of graphing calculators, logos and picture messages of mobile
// phones, palmtop pictures, and screen dumps and paint-program files of 8-bit
// and 16-bit machines. Most store one bit a pixel; a few store more and show
// two colours all the same (IPLab's and the Degas brush's byte a pixel, the
// phones' digit a pixel, Sketch-PadDles' two bits a pixel), and HR's
// two-plane kind gives four grays.
//
// Most of them are plain rows of packed bits behind a tag or at an exact
// file size; those are rows of one layout table walked by one decoder
// (MonoLayout). The members that store their pixels in an order of their own
// (character cells, interleaved lines, paired pixels, digits, run-length
// streams) have small readers beside it; all of them draw through the shared
// row decoder where their data allows.
#pragma once

#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// The formats of plain rows, one or more table rows each.
enum class MonoLayout : uint8_t {
  // Graphing calculators: a tag, the picture at the end of the file.
  TI73, TI82, TI83, TI85, TI86, TI92, TI92Sized, V2I,
  // Phone logo with its size in the header; palmtop screen.
  NLM, PGF,
  // Screen dumps and paint programs.
  GFB, DOO, DA4, SUH, SD2, PSC, PA3, HS2, PSAB, MAX, P41, KFX, VBM, MSP,
  Count
};

// Checks the tag or size of the layout's rows and decodes the first that
// matches; 2 when none does.
ResultCode ReadMonoLayout(MonoLayout layout, TQFile& f, TQBitmap& bmp);

template <MonoLayout Layout>
ResultCode ReadMono(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadMonoLayout(Layout, f, bmp);
}

// Phones.
ResultCode ReadNokiaPictureMessage(const std::string& path, TQFile& f, TQBitmap& bmp);  // NPM
ResultCode ReadOtaBitmap(const std::string& path, TQFile& f, TQBitmap& bmp);            // OTB
ResultCode ReadNokiaGroupGraphic(const std::string& path, TQFile& f, TQBitmap& bmp);    // NGG
ResultCode ReadNokiaOperatorLogo(const std::string& path, TQFile& f, TQBitmap& bmp);    // NOL

// Run-length packed.
ResultCode ReadPortfolioPacked(const std::string& path, TQFile& f, TQBitmap& bmp);     // PGC
ResultCode ReadPortfolioAnimation(const std::string& path, TQFile& f, TQBitmap& bmp);  // PGX2
ResultCode ReadMacPaint(const std::string& path, TQFile& f, TQBitmap& bmp);            // MAC
ResultCode ReadStadPacked(const std::string& path, TQFile& f, TQBitmap& bmp);          // PAC
ResultCode ReadPagefox(const std::string& path, TQFile& f, TQBitmap& bmp);  // PG GB BS BIN

// Orders and sizes of their own.
ResultCode ReadNewsroomPhoto(const std::string& path, TQFile& f, TQBitmap& bmp);    // NSR
ResultCode ReadGephardHires(const std::string& path, TQFile& f, TQBitmap& bmp);     // GHG
ResultCode ReadIpLab(const std::string& path, TQFile& f, TQBitmap& bmp);            // IPL
ResultCode ReadHr(const std::string& path, TQFile& f, TQBitmap& bmp);               // HR
ResultCode ReadSketchPad(const std::string& path, TQFile& f, TQBitmap& bmp);        // SKP
ResultCode ReadDegasBrush(const std::string& path, TQFile& f, TQBitmap& bmp);       // BRU
ResultCode ReadSxs(const std::string& path, TQFile& f, TQBitmap& bmp);              // SXS
ResultCode ReadAppleHires(const std::string& path, TQFile& f, TQBitmap& bmp);       // HGR
ResultCode ReadFutureOsWallpaper(const std::string& path, TQFile& f, TQBitmap& bmp);  // HGB

}  // namespace lumeno
