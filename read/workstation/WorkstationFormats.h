// Readers of the picture formats of workstations, image-processing packages,
// prepress and game consoles: the visualisation image file, the X window
// dump, the AVS image, the Scitex continuous-tone file, two 16-bit texture
// formats and the small headers of 8-bit gray or indexed pictures.
#pragma once

#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/Common.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// The small headers followed by one byte, one 16-bit word or one 32-bit
// pixel per pixel: one table, one decoder.
enum class HeaderedRaster : uint8_t {
  Ptx,       // 16-bit texture behind a 44-byte header
  VolLabel,  // 8-bit gray volume label picture
  Bw256,     // "B&W256" gray picture
  Ska,       // 8-bit indexed with a 256-colour palette
  Pnt,       // 8-bit indexed with the built-in palette
  Avs,       // alpha, red, green, blue per pixel
};

template <HeaderedRaster Format>
ResultCode ReadHeaderedRaster(const std::string& path, TQFile& f, TQBitmap& bmp);

ResultCode ReadViff(const std::string& path, TQFile& f, TQBitmap& bmp);             // VIFF
ResultCode ReadXWindowDump(const std::string& path, TQFile& f, TQBitmap& bmp);      // XWD
ResultCode ReadScitex(const std::string& path, TQFile& f, TQBitmap& bmp);           // SCT
ResultCode ReadConsoleTexture(const std::string& path, TQFile& f, TQBitmap& bmp);  // TIM

// A 16-bit texel with red in bits 0-4, green in 5-9 and blue in 10-14, each
// shifted to the top of its byte.
inline uint32_t LowRed555(uint32_t w, int alpha) {
  return PackARGB(int(GetBits(w, 0, 5)) << 3, int(GetBits(w, 5, 5)) << 3, int(GetBits(w, 10, 5)) << 3, alpha);
}

}  // namespace lumeno
