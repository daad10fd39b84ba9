/*
 * Keeps a fixed, compile-time table of file extensions and hands it out as a read-only view, with
 * no search, filtering or removal of duplicates on the way. The array's size is written out, so it
 * must change together with the entries: one entry too many does not compile, while one too few
 * compiles and leaves an empty extension at the end.
 */
#include "read/RegisteredExtensions.h"

#include <array>

namespace lumeno {

namespace {

// clang-format off
constexpr std::array<std::string_view, 250> Extensions = {
    "2BP", "411", "4MI", "4PL", "565", "73I", "82I", "83I", "85I", "86I", "8XI", "92I", "9XI",
    "A64", "AAI", "ALL", "AMI", "APNG", "ART", "AVS", "B&W", "B_W", "BB4", "BKG", "BM", "BMP",
    "BOB", "BRU", "BS", "BW", "BW", "CDU", "CEL", "CHE", "CIP", "CM", "CPR", "CSV", "CUT",
    "CUT", "CWG", "DA4", "DAP", "DD", "DDS", "DIS", "DLP", "DOL", "DOO", "DRG", "DRL", "DRZ",
    "DU1", "DU2", "DUO", "ESM", "FGS", "FITS", "FMV", "FNT", "FPT", "FTC", "FTS", "G10", "GB",
    "GBR", "GCD", "GE8", "GED", "GFB", "GG", "GHG", "GIF", "GIG", "GIH", "GL5", "GL6", "GOD",
    "GP", "GR7", "GR8", "GR9", "GRF", "GRFX", "H", "HBM", "HED", "HGB", "HGR", "HIR", "HPI",
    "HR", "HRZ", "HS2", "HTM", "HTML", "ICB", "IFF", "IIM", "ILBM", "INP", "IPH", "IPI", "IPL",
    "IPT", "ISH", "ISM", "ITHMB", "JFI", "JFIF", "JGP", "JJ", "JPE", "JPEG", "JPG", "KFX",
    "KLA", "KOA", "KPS", "KRO", "LBM", "LUM", "MAC", "MAX", "MBG", "MBM", "MCH", "MCI", "MGP",
    "MIC", "MIL", "MIS", "MON", "MONO", "MSP", "MTV", "NEO", "NGF", "NGG", "NLM", "NOL", "NPM",
    "NSR", "OCP", "OTB", "OZB", "OZT", "P41", "P64", "PA3", "PAC", "PAM", "PAT", "PBM", "PC1",
    "PC2", "PC3", "PCC", "PCD", "PCL", "PCX", "PDB", "PFM", "PG", "PGC", "PGF", "PGM", "PGX",
    "PI", "PI1", "PI2", "PI3", "PIC", "PIX", "PL5", "PLA", "PMG", "PNG", "PNM", "PNT", "PPM",
    "PS1", "PSA", "PSB", "PSC", "PSD", "PSP", "PTX", "PZ1", "QRT", "RAD", "RAW", "RGB", "RGBA",
    "RKA", "RP", "RPBM", "RPGM", "RPM", "RPPM", "RWH", "RWL", "SAR", "SC2", "SC3", "SC5",
    "SC6", "SC7", "SC8", "SCA", "SCC", "SCR", "SCS4", "SCT", "SD2", "SGI", "SGX", "SHC", "SHP",
    "SKA", "SKP", "SR5", "SR8", "SRS", "SS4", "SUH", "SXG", "SXS", "SYS", "TARGA", "TGA",
    "TIF", "TIFF", "TIM", "TPIC", "V2I", "VBM", "VDA", "VIFF", "VOLLABEL", "VST", "WIN", "WND",
    "WRL", "WZL", "X", "XBM", "XGA", "XWD", "YUV",
};
// clang-format on

}  // namespace

// The span points straight into the constant array, so nothing is allocated and the view stays
// valid for the whole run. Callers must not binary search it with plain string comparison: B_W
// stands before BB4, although '_' (0x5F) compares above 'B' (0x42).
std::span<const std::string_view> RegisteredExtensions() { return Extensions; }

}  // namespace lumeno
