// Readers of the Atari ST paint program files: Degas (plain and compressed),
// NEOchrome, the indexed multi-picture PS1 and the two double-screen blend
// formats DU1/DUO and DU2.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadDegasLow(const std::string& path, TQFile& f, TQBitmap& bmp);      // PI1
ResultCode ReadDegasMedium(const std::string& path, TQFile& f, TQBitmap& bmp);   // PI2
ResultCode ReadDegasHigh(const std::string& path, TQFile& f, TQBitmap& bmp);     // PI3
ResultCode ReadDegasPackedLow(const std::string& path, TQFile& f, TQBitmap& bmp);     // PC1
ResultCode ReadDegasPackedMedium(const std::string& path, TQFile& f, TQBitmap& bmp);  // PC2
ResultCode ReadDegasPackedHigh(const std::string& path, TQFile& f, TQBitmap& bmp);    // PC3
ResultCode ReadNeo(const std::string& path, TQFile& f, TQBitmap& bmp);           // NEO
ResultCode ReadPs1(const std::string& path, TQFile& f, TQBitmap& bmp);           // PS1
ResultCode ReadBlendLow(const std::string& path, TQFile& f, TQBitmap& bmp);      // DU1, DUO
ResultCode ReadBlendMedium(const std::string& path, TQFile& f, TQBitmap& bmp);   // DU2

}  // namespace lumeno
