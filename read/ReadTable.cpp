// The extension table of the read dispatcher. One row per reader, in the
// order the rows are tested; the first row holding the extension wins. A row
// whose family is not built yet points at ReadNotYetSupported; a row that a
// standard decoder serves names it in its last column.
#include "read/ReadTable.h"
#include "read/RegisteredExtensions.h"

#include <algorithm>
#include <array>
#include <string>

#include "read/amiga/IffReader.h"
#include "read/atarist/AtariStFormats.h"
#include "read/c64/C64Formats.h"
#include "read/dds/DdsReader.h"
#include "read/msx/MsxFormats.h"
#include "read/pc/TargaBitmap.h"
#include "read/pnm/AnymapFormats.h"
#include "read/raster/RasterFormats.h"
#include "read/raw/RawFormats.h"
#include "read/standard/StandardDecoders.h"
#include "read/standard/StandardFormats.h"

namespace lumeno {

namespace {

constexpr auto NotYet = ReadNotYetSupported;
// No reader of the program's own: the standard decoder of the row reads it.
constexpr ReaderFn StandardOnly = nullptr;

// clang-format off
constexpr ReadRow Rows[] = {
    {1, "2BP", ReadRaster<RasterFormat::Bmp2Bit>, "Bitmap of 2 bits a pixel, 4 colours"},
    {2, "411", ReadRaster<RasterFormat::YCbCr411>, "YCbCr 4:1:1 thumbnail (64 x 48)"},
    {3, "4MI", NotYet, ""},
    {4, "4PL", NotYet, ""},
    {5, "565", ReadRaster<RasterFormat::Rgb565>, "RGB 5:6:5 raster"},
    {6, "73I", NotYet, ""},
    {7, "82I", NotYet, ""},
    {8, "8XI 83I", NotYet, ""},
    {9, "85I", NotYet, ""},
    {10, "86I", NotYet, ""},
    {11, "92I", NotYet, ""},
    {12, "9XI", NotYet, ""},
    {13, "A64", ReadC64<C64Format::A64>, "Wigmore Artist 64 (C64)"},
    {14, "AAI", ReadRaster<RasterFormat::AAI>, "Dune AAI image"},
    {15, "BKG", NotYet, ""},
    {16, "BOB", ReadRaster<RasterFormat::BOB>, "256-colour raster with size header"},
    {17, "CDU", ReadC64<C64Format::CDU>, "CDU-Paint (C64)"},
    {18, "CEL", ReadRaster<RasterFormat::CEL>, "Autodesk Animator cel", WholeStream<DecodeCel>},
    {19, "CHE", ReadC64<C64Format::CHE>, "Cheese (C64)"},
    {20, "CIP", NotYet, ""},
    {21, "PZ1 CM", ReadRaster<RasterFormat::PZ1>, "Palette raster with size header"},
    {22, "CPR", NotYet, ""},
    {23, "CSV", NotYet, ""},
    {24, "CUT", ReadCut, "Cut Creator (96 x 99) or Dr. Halo CUT (palette from .pal)"},
    {25, "CWG", ReadC64<C64Format::CWG>, "Create with Garfield (C64)"},
    {26, "DD", ReadC64<C64Format::DD>, "Doodle (C64)"},
    {27, "DDS", ReadDds, "DirectDraw Surface (DXT1, DXT3, DXT5)"},
    {28, "QRT DIS", ReadRaster<RasterFormat::QRT>, "Ray tracer RGB picture"},
    {29, "DLP", ReadC64<C64Format::DLP>, "Drazlace, packed (C64)"},
    {30, "DOL", ReadC64<C64Format::DOL>, "Dolphin Ed (C64)"},
    {31, "DOO", NotYet, ""},
    {32, "DRG", NotYet, ""},
    {33, "DRL", ReadC64<C64Format::DRL>, "Drazlace (C64)"},
    {34, "DRZ", ReadC64<C64Format::DRZ>, "Drazpaint (C64)"},
    {35, "ESM", ReadRaster<RasterFormat::ESM>, "ESM RGB raster"},
    {36, "FGS", ReadC64<C64Format::FGS>, "FGS hires bitmap (C64)"},
    {37, "FTS FITS", NotYet, ""},
    {38, "FMV", ReadRaster<RasterFormat::FMV>, "MakerVector RGB raster"},
    {39, "FNT", NotYet, ""},
    {40, "FPT", ReadC64<C64Format::FPT>, "Face Painter (C64)"},
    {41, "G10", NotYet, ""},
    {42, "GBR", ReadRaster<RasterFormat::GBR>, "GIMP brush"},
    {43, "GCD", ReadC64<C64Format::GCD>, "Gigacad hires bitmap (C64)"},
    {44, "GFB", NotYet, ""},
    {45, "GG", ReadC64<C64Format::GG>, "Koala Painter, packed (C64)"},
    {46, "GHG", NotYet, ""},
    {47, "GIG", ReadC64<C64Format::GIG>, "Gigapaint Multicolor (C64)"},
    {48, "GIH", ReadC64<C64Format::GIH>, "Gigapaint Hires (C64)"},
    {49, "AGP", NotYet, ""},
    {50, "GR7", NotYet, ""},
    {51, "GR8", NotYet, ""},
    {52, "GR9", NotYet, ""},
    {53, "GRF GRFX", ReadRaster<RasterFormat::GRF>, "GRFX 16-colour raster"},
    {54, "H", NotYet, ""},
    {55, "HIR HBM", ReadC64<C64Format::HIR>, "Hires bitmap (C64)"},
    {56, "HED", ReadC64<C64Format::HED>, "Hi-Eddi (C64)"},
    {57, "HR", NotYet, ""},
    {58, "HRZ", ReadRaster<RasterFormat::HRZ>, "Slow-scan television frame"},
    {59, "HTM HTML", NotYet, ""},
    {60, "IIM", ReadRaster<RasterFormat::IIM>, "IIM RGB raster"},
    {61, "INP", NotYet, ""},
    {62, "IPH", ReadC64<C64Format::IPH>, "Interpaint Hires (C64)"},
    {63, "IPI", ReadRaster<RasterFormat::IPI>, "IPI RGB raster"},
    {64, "IPL", NotYet, ""},
    {65, "IPT", ReadC64<C64Format::IPT>, "Interpaint Multicolor (C64)"},
    {66, "ISH", ReadC64<C64Format::ISH>, "Image System Hires (C64)"},
    {67, "ISM", ReadC64<C64Format::ISM>, "Image System Multicolor (C64)"},
    {68, "ITHMB", ReadIthmb, "Media player thumbnail store"},
    {69, "JGP", ReadRaster<RasterFormat::JGP>, "JGP 4-gray picture (256 x 64)"},
    {70, "JJ", ReadC64<C64Format::JJ>, "Doodle, packed (C64)"},
    {71, "KOA KLA", ReadC64<C64Format::KOA>, "Koala Painter (C64)"},
    {72, "KPS", ReadRaster<RasterFormat::KPS>, "KPS 256-colour raster (palette from .pal)"},
    {73, "KRO", ReadRaster<RasterFormat::KRO>, "KRO raw RGB or RGBA raster"},
    {74, "LBM ACBM IFF ILBM", ReadIff, "IFF ILBM, PBM and ACBM (Amiga)"},
    {75, "ALL", NotYet, ""},
    {76, "LUM", NotYet, ""},
    {77, "MAC", NotYet, ""},
    {78, "MBG", NotYet, ""},
    {79, "MBM", ReadRaster<RasterFormat::MBM>, "Palmtop multi-bitmap (24-bit)"},
    {80, "MCH", NotYet, ""},
    {81, "MCI", ReadC64<C64Format::MCI>, "True Paint interlace (C64)"},
    {82, "MGP", NotYet, ""},
    {83, "AMI", ReadC64<C64Format::AMI>, "Amica Paint (C64)"},
    {84, "MIC", NotYet, ""},
    {85, "MIL", ReadC64<C64Format::MIL>, "Micro Illustrator (C64)"},
    {86, "MIS", NotYet, ""},
    {87, "MON", ReadC64<C64Format::MON>, "Mono Magic (C64)"},
    {88, "MONO", NotYet, ""},
    {89, "MTV", NotYet, ""},
    {90, "NEO", ReadNeo, "NEOchrome (Atari ST)"},
    {91, "NGF", ReadNgf, "Phone picture, gzip-compressed"},
    {92, "NGG", NotYet, ""},
    {93, "NLM", NotYet, ""},
    {94, "NOL", NotYet, ""},
    {95, "NPM", NotYet, ""},
    {96, "NSR", NotYet, ""},
    {97, "OCP", ReadC64<C64Format::OCP>, "Advanced Art Studio (C64)"},
    {98, "OTB", NotYet, ""},
    {99, "P64", ReadC64<C64Format::P64>, "Picasso 64 (C64)"},
    {100, "PAM", NotYet, ""},
    {101, "PAT", ReadRaster<RasterFormat::PAT>, "GIMP pattern"},
    {102, "PC1", ReadDegasPackedLow, "Degas Elite compressed, low resolution (Atari ST)"},
    {103, "PCL", NotYet, ""},
    {104, "PCX", StandardOnly, "ZSoft PCX", WholeStream<DecodePcx>},
    {105, "PDB", ReadRaster<RasterFormat::PDB>, "Palm database image, 4 grays"},
    {106, "PFM", NotYet, ""},
    {107, "PGC", NotYet, ""},
    {108, "PGF", NotYet, ""},
    {109, "PGX", NotYet, ""},
    {110, "PGX2", NotYet, ""},
    {111, "PI", ReadC64<C64Format::PI>, "Blazing Paddles (C64)"},
    {112, "PI2", ReadDegasMedium, "Degas, medium resolution (Atari ST)"},
    {113, "PI3", ReadDegasHigh, "Degas, high resolution (Atari ST)"},
    {114, "PIC", NotYet, ""},
    {115, "PIX", NotYet, ""},
    {116, "PLA", NotYet, ""},
    {117, "PMG", ReadC64<C64Format::PMG>, "Paint Magic (C64)"},
    {118, "RPPM RPGM RPBM PPM PBM PGM PNM", ReadAnymap, "Portable anymap (bitmap, graymap, pixmap)"},
    {119, "PNT", NotYet, ""},
    {120, "PS1", ReadPs1, "Indexed low-resolution picture (Atari ST)"},
    {121, "PSA PSB", NotYet, ""},
    {122, "PSD PDD", StandardOnly, "Photoshop document", WholeStream<DecodePsd>},
    {123, "PTX", NotYet, ""},
    {124, "RAD", ReadRad, "RAD picture (RGBE)"},
    {125, "RAW", ReadHeaderless<HeaderlessFormat::RAW>, "Headerless raw picture, by size"},
    {126, "BW RGBA SGI RGB", StandardOnly, "SGI image", WholeStream<DecodeSgi>},
    {127, "RP", ReadC64<C64Format::RP>, "Rainbow Painter (C64)"},
    {128, "RPM", ReadC64<C64Format::RPM>, "Run Paint (C64)"},
    {129, "ART", NotYet, ""},
    {130, "SAR", ReadC64<C64Format::SAR>, "Saracen Paint (C64)"},
    {131, "SCT", NotYet, ""},
    {132, "SHC", NotYet, ""},
    {133, "SHP", NotYet, ""},
    {134, "SKA", NotYet, ""},
    {135, "SXS", NotYet, ""},
    {136, "TARGA TGA TPIC VDA ICB VST WIN", ReadTarga, "Truevision Targa"},
    {137, "OZT", ReadTargaPrefixed, "Targa behind a 4-byte prefix"},
    {138, "TIM", NotYet, ""},
    {139, "V2I", NotYet, ""},
    {140, "BM VBM", NotYet, ""},
    {141, "VIFF", NotYet, ""},
    {142, "VOLLABEL", NotYet, ""},
    {143, "X AVS", NotYet, ""},
    {144, "WND", NotYet, ""},
    {145, "WRL", ReadWrl, "VRML pixel texture"},
    {146, "XBM", ReadXbm, "X bitmap"},
    {147, "XGA", NotYet, ""},
    {148, "XWD", NotYet, ""},
    {149, "SYS BMP", ReadWindowsBitmap, "Windows bitmap"},
    {150, "PG GB BS BIN", NotYet, ""},
    {151, "KFX", NotYet, ""},
    {152, "SC8 SR8 GE8", ReadMsxScreen8, "MSX screen 8"},
    {153, "SKP", NotYet, ""},
    {154, "DAP", ReadHeaderless<HeaderlessFormat::DAP>, "Indexed 320 x 240 screen"},
    {155, "B_W B&W", NotYet, ""},
    {156, "RWL RWH", ReadHeaderless<HeaderlessFormat::RWL>, "Inverted gray screen"},
    {157, "SXG", NotYet, ""},
    {158, "HGR", NotYet, ""},
    {159, "BRU", NotYet, ""},
    {160, "DA4", NotYet, ""},
    {161, "PA3", NotYet, ""},
    {162, "PAC", NotYet, ""},
    {163, "SS4 SCS4", NotYet, ""},
    {164, "BB4", NotYet, ""},
    {165, "MAX", NotYet, ""},
    {166, "P41", NotYet, ""},
    {167, "MSP", NotYet, ""},
    {168, "PSC", NotYet, ""},
    {169, "SUH", NotYet, ""},
    {170, "SD2", NotYet, ""},
    {171, "GL5", ReadMsxScreen<MsxScreen::GL5>, "MSX 16-colour picture with size header"},
    {172, "SR5", ReadMsxScreen<MsxScreen::SR5>, "MSX screen 5, palette file"},
    {173, "SC5", ReadMsxScreen<MsxScreen::SC5>, "MSX screen 5"},
    {174, "SCA", ReadMsxScreen10, "MSX screen 10/11"},
    {175, "SCC SRS", ReadMsxScreen12, "MSX screen 12"},
    {176, "SC6", ReadMsxScreen<MsxScreen::SC6>, "MSX screen 6"},
    {177, "GL6", ReadMsxScreen<MsxScreen::GL6>, "MSX 4-colour picture with size header"},
    {178, "SC7", ReadMsxScreen<MsxScreen::SC7>, "MSX screen 7"},
    {179, "SC2", ReadMsxScreen2, "MSX screen 2"},
    {180, "SC3", ReadMsxScreen3, "MSX screen 3"},
    {181, "PL5 PL7 PL8", ReadMsxPaletteSwatches, "MSX palette"},
    {182, "PI1", ReadDegasLow, "Degas, low resolution (Atari ST)"},
    {183, "PC2", ReadDegasPackedMedium, "Degas Elite compressed, medium resolution (Atari ST)"},
    {184, "PC3", ReadDegasPackedHigh, "Degas Elite compressed, high resolution (Atari ST)"},
    {185, "ICN", NotYet, ""},
    {186, "SGX", NotYet, ""},
    {187, "HS2", NotYet, ""},
    {188, "HPI", ReadC64<C64Format::HPI>, "HPI inverted hires bitmap (C64)"},
    {189, "GOD", NotYet, ""},
    {190, "FTC", NotYet, ""},
    {191, "HGB", NotYet, ""},
    {192, "PAL", NotYet, ""},
    {193, "DU2", ReadBlendMedium, "Blend picture, medium resolution (Atari STE)"},
    {194, "DU1 DUO", ReadBlendLow, "Blend picture, low resolution (Atari STE)"},
    {195, "WZL", ReadBitmapScrambled, "Windows bitmap with a scrambled first block"},
    {196, "OZB", ReadBitmapPrefixed, "Windows bitmap behind a 4-byte prefix"},
    {197, "YUV", ReadHeaderless<HeaderlessFormat::YUV>, "YUV 4:2:2 frame, by size"},
    {198, "GIF", StandardOnly, "GIF", ReadGif},
    // Behind the dispatcher's list: extensions that only the standard
    // fall-back reads. Camera JPEGs carry an Exif header and no "JFIF" text,
    // which the marker test of the JPEG fall-back would turn away, so the
    // JPEG extensions are decoded as JPEG by their name.
    {0, "TIF TIFF", StandardOnly, "TIFF", WholeBytes<DecodeTiff>},
    {0, "PCC", StandardOnly, "ZSoft PCX", WholeStream<DecodePcx>},
    {0, "PCD", StandardOnly, "Kodak Photo CD", WholeStream<DecodePhotoCd>},
    {0, "RLA RPF", StandardOnly, "Wavefront RLA", WholeStream<DecodeRla>},
    // The layout of these two is not established well enough here to decode
    // them faithfully.
    {0, "PSP", NotYet, "Paint Shop Pro image"},
    {0, "GED", NotYet, "Arts & Letters thumbnail"},
    {0, "PNG APNG", StandardOnly, "PNG", WholeBytes<DecodePng>},
    {0, "JPG JPEG JPE JFIF JFI", StandardOnly, "JPEG", WholeBytes<DecodeJpeg>},
    // Offered for registration with the desktop, read by nothing yet: GP is
    // a format the program writes, SCR the screen-saver file it makes.
    {0, "GP RKA SCR", NotYet, ""},
};
// clang-format on

}  // namespace

std::span<const ReadRow> ReadTable() { return Rows; }

bool ExtensionListHas(std::string_view list, std::string_view ext) {
  bool found = false;
  ForEachExtension(list, [&](std::string_view e) { found = found || e == ext; });
  return found;
}

const ReadRow* FindReadRow(std::string_view ext) {
  for (const ReadRow& row : Rows)
    if (ExtensionListHas(row.Extensions, ext)) return &row;
  return nullptr;
}

ReaderFn FindStandardDecoder(std::string_view ext) {
  for (const ReadRow& row : Rows)
    if (row.Standard && ExtensionListHas(row.Extensions, ext)) return row.Standard;
  return nullptr;
}

namespace {

// Extensions the registration list does not offer: names that other
// programs' files commonly carry (BIN, PAL), and second names of a row that
// the list leaves to the first (ACBM, PDD, PL7, ...).
constexpr std::string_view NotRegistered = "ACBM AGP BIN ICN PAL PDD PGX2 PL7 PL8 RLA RPF";

// The order of the registration list: punctuation before digits before
// letters, then by character.
bool ListOrder(std::string_view a, std::string_view b) {
  auto rank = [](char c) {
    if (c >= '0' && c <= '9') return 1;
    if (c >= 'A' && c <= 'Z') return 2;
    return 0;
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return rank(x) != rank(y) ? rank(x) < rank(y) : x < y;
  });
}

}  // namespace

std::span<const std::string_view> RegisteredExtensions() {
  // The table's extensions, sorted. The list has always shown BW and CUT
  // twice, each copy an item of its own; users check them by place, so the
  // doubles stay.
  static const std::vector<std::string_view> list = [] {
    std::vector<std::string_view> all;
    for (const ReadRow& row : Rows)
      ForEachExtension(row.Extensions, [&](std::string_view e) {
        if (!ExtensionListHas(NotRegistered, e) && std::find(all.begin(), all.end(), e) == all.end())
          all.push_back(e);
      });
    all.push_back("BW");
    all.push_back("CUT");
    std::stable_sort(all.begin(), all.end(), ListOrder);
    return all;
  }();
  return list;
}

}  // namespace lumeno
