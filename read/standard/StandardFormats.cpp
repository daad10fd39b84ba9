#include "read/standard/StandardFormats.h"

namespace lumeno {

// The standard decoders are not wired in yet.
ResultCode ReadGif(const std::string&, TQFile&, TQBitmap&) { return ResultUnsupported; }
ResultCode StandardFormatFallback(const std::string&, TQFile&, TQBitmap&) { return ResultUnsupported; }
ResultCode JpegFallback(const std::string&, TQFile&, TQBitmap&) { return ResultCantOpen; }

namespace {
constexpr StandardFormatRow Rows[] = {
    {"CEL", "Autodesk Animator cel", false},
    {"BW RGB RGBA SGI", "SGI image", false},
    {"TIF TIFF", "TIFF", false},
    {"PCX PCC", "ZSoft PCX", false},
    {"PCD", "Kodak Photo CD", false},
    {"RLA RPF", "Wavefront RLA", false},
    {"PSD PDD", "Photoshop document", false},
    {"PSP", "Paint Shop Pro image", false},
    {"PNG", "PNG", false},
    {"GED", "Arts & Letters thumbnail", false},
    {"JPG JPEG JPE JFIF JFI", "JPEG", false},
};
}  // namespace

std::span<const StandardFormatRow> StandardFormatTable() { return Rows; }

}  // namespace lumeno
