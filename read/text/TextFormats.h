// Pictures written as text (comma-separated gray values, an HTML table of
// coloured cells, the C header of a paint program, the XML document of an IP
// phone) and pictures whose binary pixels follow a text header (portable
// arbitrary map, FITS, the MTV ray-tracer output, portable float map, the
// PGX test pictures of an image codec, a printer-language raster).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

// Text pictures.
ResultCode ReadCsv(const std::string& path, TQFile& f, TQBitmap& bmp);             // CSV
ResultCode ReadHtmlTable(const std::string& path, TQFile& f, TQBitmap& bmp);       // HTM HTML
ResultCode ReadGimpHeader(const std::string& path, TQFile& f, TQBitmap& bmp);      // H
ResultCode ReadCiscoPhoneImage(const std::string& path, TQFile& f, TQBitmap& bmp); // CIP

// Binary pixels behind a text header.
ResultCode ReadPam(const std::string& path, TQFile& f, TQBitmap& bmp);             // PAM
ResultCode ReadFits(const std::string& path, TQFile& f, TQBitmap& bmp);            // FTS FITS
ResultCode ReadMtv(const std::string& path, TQFile& f, TQBitmap& bmp);             // MTV
ResultCode ReadPfm(const std::string& path, TQFile& f, TQBitmap& bmp);             // PFM
ResultCode ReadPgx(const std::string& path, TQFile& f, TQBitmap& bmp);             // PGX
ResultCode ReadPclRaster(const std::string& path, TQFile& f, TQBitmap& bmp);       // PCL

// Signature tests: a FITS primary header's first card, "SIMPLE  =", and the
// "P7" line that opens a PAM.
bool SniffFits(std::span<const uint8_t> head);
bool SniffPam(std::span<const uint8_t> head);

}  // namespace lumeno
