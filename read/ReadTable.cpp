// The extension table of the read dispatcher. One row per reader, in the
// order the rows are tested; the first row holding the extension wins. A row
// whose family is not built yet points at ReadNotYetSupported. After the
// description come the optional columns a row has, in any order: the
// standard decoder that serves it, LargeFiles, and the format's signature
// test (Sniff<Name>, beside its reader).
#include "read/ReadTable.h"

#include <algorithm>
#include <array>
#include <string>

#include "read/amiga/IffReader.h"
#include "read/apple/AppleFormats.h"
#include "read/atari8/Atari8Formats.h"
#include "read/atarist/AtariStFormats.h"
#include "read/atarist/FalconFormats.h"
#include "read/atarist/GemImage.h"
#include "read/atarist/MultiVariantFormats.h"
#include "read/bbc/BbcFormats.h"
#include "read/atarist/StPackedFormats.h"
#include "read/c64/C64Formats.h"
#include "read/cpc/CpcFormats.h"
#include "read/dds/DdsReader.h"
#include "read/eightbit/EightBitFormats.h"
#include "read/mono/MonoFormats.h"
#include "read/msx/MagReader.h"
#include "read/msx/MsxFormats.h"
#include "read/pc/Targa.h"
#include "read/pc/WindowsBitmap.h"
#include "read/pnm/PortableAnymap.h"
#include "read/pnm/RadPicture.h"
#include "read/pnm/VrmlTexture.h"
#include "read/pnm/XBitmap.h"
#include "read/raster/RasterFormats.h"
#include "read/raw/RawFormats.h"
#include "read/standard/StandardDecoders.h"
#include "read/standard/StandardFormats.h"
#include "read/text/TextFormats.h"
#include "read/workstation/WorkstationFormats.h"
#include "read/zx/ZxFormats.h"

namespace lumeno {

namespace {

// Fills the reader column of rows whose extension is known but whose pictures are not decoded,
// such as PSP and GED. It is a real function, whereas StandardOnly below is null and leaves the
// row to the decoder in its standard column. Giving a row StandardOnly without such a decoder
// would leave it with nothing to call.
constexpr auto NotYet = ReadNotYetSupported;
// No reader of the program's own: the standard decoder of the row reads it.
constexpr ReaderFn StandardOnly = nullptr;
// The row's reader takes files as large as the standard decoders do.
constexpr bool LargeFiles = true;

// clang-format off
constexpr ReadRow Rows[] = {
    {1, "2BP", ReadRaster<RasterFormat::Bmp2Bit>, "Bitmap of 2 bits a pixel, 4 colours"},
    {2, "411", ReadRaster<RasterFormat::YCbCr411>, "YCbCr 4:1:1 thumbnail (64 x 48)"},
    {3, "4MI", ReadAtari8Shape<Atari8Shape::Missiles4>, "Missile shapes (Atari 8-bit)"},
    {4, "4PL", ReadAtari8Shape<Atari8Shape::Players4>, "Player shapes (Atari 8-bit)"},
    {5, "565", ReadRaster<RasterFormat::Rgb565>, "RGB 5:6:5 raster"},
    {6, "73I", ReadMono<MonoLayout::TI73>, "TI-73 picture"},
    {7, "82I", ReadMono<MonoLayout::TI82>, "TI-82 picture"},
    {8, "8XI 83I", ReadMono<MonoLayout::TI83>, "TI-83 and TI-83 Plus picture"},
    {9, "85I", ReadMono<MonoLayout::TI85>, "TI-85 picture"},
    {10, "86I", ReadMono<MonoLayout::TI86>, "TI-86 picture"},
    {11, "92I", ReadMono<MonoLayout::TI92Sized>, "TI-92 picture of any size"},
    {12, "9XI", ReadMono<MonoLayout::TI92>, "TI-92 screen picture"},
    {13, "A64", ReadC64<C64Format::A64>, "Wigmore Artist 64 (C64)", C64Sizes<C64Format::A64>},
    {14, "AAI", ReadRaster<RasterFormat::AAI>, "Dune AAI image"},
    {15, "BKG", ReadAtari8Screen<Atari8Screen::BKG>, "Four-colour background picture (Atari 8-bit)"},
    {16, "BOB", ReadRaster<RasterFormat::BOB>, "256-colour raster with size header"},
    {17, "CDU", ReadC64<C64Format::CDU>, "CDU-Paint (C64)", C64Sizes<C64Format::CDU>},
    {18, "CEL", ReadRaster<RasterFormat::CEL>, "Autodesk Animator cel", WholeStream<DecodeCel>},
    {19, "CHE", ReadC64<C64Format::CHE>, "Cheese (C64)", C64Sizes<C64Format::CHE>},
    {20, "CIP", ReadCiscoPhoneImage, "IP phone picture (XML, 4 grays)"},
    {21, "PZ1 CM", ReadRaster<RasterFormat::PZ1>, "Palette raster with size header"},
    {22, "CPR", ReadAtari8Screen<Atari8Screen::CPR>, "Packed monochrome screen (Atari 8-bit)"},
    {23, "CSV", ReadCsv, "Comma-separated gray values"},
    {24, "CUT", ReadCut, "Cut Creator (96 x 99) or Dr. Halo CUT (palette from .pal)", CutPictureVariants},
    {25, "CWG", ReadC64<C64Format::CWG>, "Create with Garfield (C64)", C64Sizes<C64Format::CWG>},
    {26, "DD", ReadC64<C64Format::DD>, "Doodle (C64)", C64Sizes<C64Format::DD>},
    {27, "DDS", ReadDds, "DirectDraw Surface (DXT1/BC1, DXT3/BC2, DXT5/BC3, uncompressed)", SniffDds},
    {28, "QRT DIS", ReadRaster<RasterFormat::QRT>, "Ray tracer RGB picture"},
    {29, "DLP", ReadC64<C64Format::DLP>, "Drazlace, packed (C64)", SniffDrazlace},
    {30, "DOL", ReadC64<C64Format::DOL>, "Dolphin Ed (C64)", C64Sizes<C64Format::DOL>},
    {31, "DOO", ReadMono<MonoLayout::DOO>, "Doodle (Atari ST)"},
    {32, "DRG", ReadAtari8Screen<Atari8Screen::DRG>, "Monochrome 320 x 160 screen (Atari 8-bit)"},
    {33, "DRL", ReadC64<C64Format::DRL>, "Drazlace (C64)", C64Sizes<C64Format::DRL>},
    {34, "DRZ", ReadC64<C64Format::DRZ>, "Drazpaint (C64)", C64Sizes<C64Format::DRZ>, SniffDrazpaint},
    {35, "ESM", ReadRaster<RasterFormat::ESM>, "ESM RGB raster"},
    {36, "FGS", ReadC64<C64Format::FGS>, "FGS hires bitmap (C64)", C64Sizes<C64Format::FGS>},
    {37, "FTS FITS", ReadFits, "Flexible Image Transport System (astronomy)", SniffFits},
    {38, "FMV", ReadRaster<RasterFormat::FMV>, "MakerVector RGB raster"},
    {39, "FNT", ReadAtari8Screen<Atari8Screen::FNT>, "Character set (Atari 8-bit)"},
    {40, "FPT", ReadC64<C64Format::FPT>, "Face Painter (C64)", C64Sizes<C64Format::FPT>},
    {41, "G10", ReadAtari8Screen<Atari8Screen::G10>, "Nine-colour screen (Atari 8-bit)"},
    {42, "GBR", ReadRaster<RasterFormat::GBR>, "GIMP brush"},
    {43, "GCD", ReadC64<C64Format::GCD>, "Gigacad hires bitmap (C64)", C64Sizes<C64Format::GCD>},
    {44, "GFB", ReadMono<MonoLayout::GFB>, "GF25 monochrome bitmap"},
    {45, "GG", ReadC64<C64Format::GG>, "Koala Painter, packed (C64)"},
    {46, "GHG", ReadGephardHires, "Gephard Hires"},
    {47, "GIG", ReadC64<C64Format::GIG>, "Gigapaint Multicolor (C64)", C64Sizes<C64Format::GIG>},
    {48, "GIH", ReadC64<C64Format::GIH>, "Gigapaint Hires (C64)", C64Sizes<C64Format::GIH>},
    {49, "AGP", ReadAtari8Agp, "Multi-mode graphics picture (Atari 8-bit)"},
    {50, "GR7", ReadAtari8Screen<Atari8Screen::GR7>, "Four-colour screen with registers (Atari 8-bit)"},
    {51, "GR8", ReadAtari8Screen<Atari8Screen::GR8>, "Monochrome 320 x 192 screen (Atari 8-bit)"},
    {52, "GR9", ReadAtari8Screen<Atari8Screen::GR9>, "Sixteen-gray screen (Atari 8-bit)"},
    {53, "GRF GRFX", ReadRaster<RasterFormat::GRF>, "GRFX 16-colour raster"},
    {54, "H", ReadGimpHeader, "GIMP C source header"},
    {55, "HIR HBM", ReadC64<C64Format::HIR>, "Hires bitmap (C64)", C64Sizes<C64Format::HIR>},
    {56, "HED", ReadC64<C64Format::HED>, "Hi-Eddi (C64)", C64Sizes<C64Format::HED>},
    {57, "HR", ReadHr, "HR monochrome or four-gray screen"},
    {58, "HRZ", ReadRaster<RasterFormat::HRZ>, "Slow-scan television frame"},
    {59, "HTM HTML", ReadHtmlTable, "HTML table of coloured cells"},
    {60, "IIM", ReadRaster<RasterFormat::IIM>, "IIM RGB raster"},
    {61, "INP", ReadAtari8Screen<Atari8Screen::INP>, "Two-frame interlaced picture (Atari 8-bit)"},
    {62, "IPH", ReadC64<C64Format::IPH>, "Interpaint Hires (C64)", C64Sizes<C64Format::IPH>},
    {63, "IPI", ReadRaster<RasterFormat::IPI>, "IPI RGB raster"},
    {64, "IPL", ReadIpLab, "IPLab picture, black and white"},
    {65, "IPT", ReadC64<C64Format::IPT>, "Interpaint Multicolor (C64)", C64Sizes<C64Format::IPT>},
    {66, "ISH", ReadC64<C64Format::ISH>, "Image System Hires (C64)", C64Sizes<C64Format::ISH>},
    {67, "ISM", ReadC64<C64Format::ISM>, "Image System Multicolor (C64)", C64Sizes<C64Format::ISM>},
    {68, "ITHMB", ReadIthmb, "Media player thumbnail store"},
    {69, "JGP", ReadRaster<RasterFormat::JGP>, "JGP 4-gray picture (256 x 64)"},
    {70, "JJ", ReadC64<C64Format::JJ>, "Doodle, packed (C64)"},
    {71, "KOA KLA", ReadC64<C64Format::KOA>, "Koala Painter (C64)", C64Sizes<C64Format::KOA>},
    {72, "KPS", ReadRaster<RasterFormat::KPS>, "KPS 256-colour raster (palette from .pal)"},
    {73, "KRO", ReadRaster<RasterFormat::KRO>, "KRO raw RGB or RGBA raster"},
    {74, "LBM ACBM IFF ILBM", ReadIff, "IFF ILBM, PBM and ACBM (Amiga)", SniffIff},
    {75, "ALL", ReadAtari8CharacterScreen, "Character-mode picture with fonts (Atari 8-bit)"},
    {76, "LUM", ReadAtari8Screen<Atari8Screen::LUM>, "Sixteen-luminance picture (Atari 8-bit)"},
    {77, "MAC", ReadMacPaint, "MacPaint"},
    {78, "MBG", ReadAtari8Screen<Atari8Screen::MBG>, "Monochrome 512 x 256 picture (Atari 8-bit)"},
    {79, "MBM", ReadRaster<RasterFormat::MBM>, "Palmtop multi-bitmap (24-bit)"},
    {80, "MCH", ReadAtari8CharacterRows, "Character picture with row colours (Atari 8-bit)"},
    {81, "MCI", ReadC64<C64Format::MCI>, "True Paint interlace (C64)", C64Sizes<C64Format::MCI>},
    {82, "MGP", ReadAtari8Screen<Atari8Screen::MGP>, "Four-colour picture with a colour ramp (Atari 8-bit)"},
    {83, "AMI", ReadC64<C64Format::AMI>, "Amica Paint (C64)"},
    {84, "MIC", ReadAtari8Screen<Atari8Screen::MIC>, "Four-colour 320 x 192 picture (Atari 8-bit)"},
    {85, "MIL", ReadC64<C64Format::MIL>, "Micro Illustrator (C64)", C64Sizes<C64Format::MIL>},
    {86, "MIS", ReadAtari8Shape<Atari8Shape::Missile>, "Missile shape (Atari 8-bit)"},
    {87, "MON", ReadC64<C64Format::MON>, "Mono Magic (C64)", C64Sizes<C64Format::MON>},
    {88, "MONO", ReadHeaderless<HeaderlessFormat::MONO>, "Raw monochrome bitmap", HeaderlessSizes<HeaderlessFormat::MONO>},
    {89, "MTV", ReadMtv, "MTV ray tracer picture"},
    {90, "NEO", ReadNeo, "NEOchrome (Atari ST)"},
    {91, "NGF", ReadNgf, "Phone picture, gzip-compressed"},
    {92, "NGG", ReadNokiaGroupGraphic, "Nokia group graphic"},
    {93, "NLM", ReadMono<MonoLayout::NLM>, "Nokia Logo Manager bitmap"},
    {94, "NOL", ReadNokiaOperatorLogo, "Nokia operator logo"},
    {95, "NPM", ReadNokiaPictureMessage, "Nokia picture message"},
    {96, "NSR", ReadNewsroomPhoto, "The Newsroom photo"},
    {97, "OCP", ReadC64<C64Format::OCP>, "Advanced Art Studio (C64)", C64Sizes<C64Format::OCP>},
    {98, "OTB", ReadOtaBitmap, "On-the-air bitmap (Nokia)"},
    {99, "P64", ReadC64<C64Format::P64>, "Picasso 64 (C64)", C64Sizes<C64Format::P64>},
    {100, "PAM", ReadPam, "Portable arbitrary map", SniffPam},
    {101, "PAT", ReadRaster<RasterFormat::PAT>, "GIMP pattern"},
    {102, "PC1", ReadDegasPackedLow, "Degas Elite compressed, low resolution (Atari ST)"},
    {103, "PCL", ReadPclRaster, "Printer raster (PCL)"},
    {104, "PCX", StandardOnly, "ZSoft PCX", WholeStream<DecodePcx>},
    {105, "PDB", ReadRaster<RasterFormat::PDB>, "Palm database image, 4 grays"},
    {106, "PFM", ReadPfm, "Portable float map"},
    {107, "PGC", ReadPortfolioPacked, "Portfolio picture, packed (Atari Portfolio)"},
    {108, "PGF", ReadMono<MonoLayout::PGF>, "Portfolio picture (Atari Portfolio)"},
    {109, "PGX", ReadPgx, "JPEG 2000 test picture (gray)"},
    {110, "PGX2", ReadPortfolioAnimation, "Portfolio animation, first frame (Atari Portfolio)"},
    {111, "PI", ReadC64<C64Format::PI>, "Blazing Paddles (C64)", C64Sizes<C64Format::PI>},
    {112, "PI2", ReadDegasMedium, "Degas, medium resolution (Atari ST)"},
    {113, "PI3", ReadDegasHigh, "Degas, high resolution (Atari ST)"},
    {114, "PIC", ReadPicPicture, "Monochrome, gray or IFF PIC picture (Atari ST)", PicPictureVariants},
    {115, "PIX", ReadPixtContainer, "PIXT bit-plane container (Atari ST)"},
    {116, "PLA", ReadAtari8Shape<Atari8Shape::Player>, "Player shape (Atari 8-bit)"},
    {117, "PMG", ReadC64<C64Format::PMG>, "Paint Magic (C64)", C64Sizes<C64Format::PMG>},
    {118, "RPPM RPGM RPBM PPM PBM PGM PNM", ReadAnymap, "Portable anymap (bitmap, graymap, pixmap)"},
    {119, "PNT", ReadPntPicture, "8-bit indexed picture, built-in palette; Apple IIgs packed picture"},
    {120, "PS1", ReadPs1, "Indexed low-resolution picture (Atari ST)"},
    {121, "PSA PSB", ReadMono<MonoLayout::PSAB>, "Print Shop graphic"},
    {122, "PSD PDD", StandardOnly, "Photoshop document", WholeStream<DecodePsd>, SniffPsd},
    {123, "PTX", ReadRaster<RasterFormat::PTX>, "16-bit texture"},
    {124, "RAD", ReadRad, "RAD picture (RGBE)"},
    {125, "RAW", ReadHeaderless<HeaderlessFormat::RAW>, "Headerless raw picture, by size", HeaderlessSizes<HeaderlessFormat::RAW>},
    {126, "BW RGBA SGI RGB", StandardOnly, "SGI image", WholeStream<DecodeSgi>},
    {127, "RP", ReadC64<C64Format::RP>, "Rainbow Painter (C64)", C64Sizes<C64Format::RP>},
    {128, "RPM", ReadC64<C64Format::RPM>, "Run Paint (C64)", C64Sizes<C64Format::RPM>},
    {129, "ART", ReadArtPicture, "ART picture (Atari ST, Atari 8-bit or C64 hires)", ArtPictureVariants},
    {130, "SAR", ReadC64<C64Format::SAR>, "Saracen Paint (C64)", C64Sizes<C64Format::SAR>},
    {131, "SCT", ReadScitex, "Scitex continuous tone"},
    {132, "SHC", ReadAtari8Screen<Atari8Screen::SHC>, "Two-plane gray screen"},
    {133, "SHP", ReadAtari8Screen<Atari8Screen::SHP>, "Four-colour 160 x 96 screen with registers (Atari 8-bit)"},
    {134, "SKA", ReadRaster<RasterFormat::SKA>, "8-bit indexed picture with palette"},
    {135, "SXS", ReadSxs, "SXS monochrome picture"},
    {136, "TARGA TGA TPIC VDA ICB VST WIN", ReadTarga, "Truevision Targa", nullptr, LargeFiles},
    {137, "OZT", ReadTargaPrefixed, "Targa behind a 4-byte prefix"},
    {138, "TIM", ReadConsoleTexture, "PlayStation texture"},
    {139, "V2I", ReadMono<MonoLayout::V2I>, "TI-92 Plus and Voyage 200 picture"},
    {140, "BM VBM", ReadMono<MonoLayout::VBM>, "VDC bitmap (C128)"},
    {141, "VIFF", ReadViff, "Khoros visualisation image"},
    {142, "VOLLABEL", ReadRaster<RasterFormat::VOLLABEL>, "Volume label picture"},
    {143, "X AVS", ReadRaster<RasterFormat::AVS>, "AVS image"},
    {144, "WND", ReadAtari8Window, "Four-colour window (Atari 8-bit)"},
    {145, "WRL", ReadWrl, "VRML pixel texture"},
    {146, "XBM", ReadXbm, "X bitmap"},
    {147, "XGA", ReadFalconScreen, "High-colour screen (Atari Falcon)"},
    {148, "XWD", ReadXWindowDump, "X window dump"},
    {149, "SYS BMP", ReadWindowsBitmap, "Windows bitmap", LargeFiles, SniffWindowsBitmap},
    {150, "PG GB BS BIN", ReadPagefox, "Pagefox (C64)"},
    {151, "KFX", ReadMono<MonoLayout::KFX>, "KFX (Atari 8-bit)"},
    {152, "SC8 SR8 GE8", ReadMsxScreen8, "MSX screen 8"},
    {153, "SKP", ReadSketchPad, "Sketch-PadDles (Atari 8-bit)"},
    {154, "DAP", ReadHeaderless<HeaderlessFormat::DAP>, "Indexed 320 x 240 screen", HeaderlessSizes<HeaderlessFormat::DAP>},
    {155, "B_W B&W", ReadRaster<RasterFormat::Bw256>, "B&W256 gray picture"},
    {156, "RWL RWH", ReadHeaderless<HeaderlessFormat::RWL>, "Inverted gray screen", HeaderlessSizes<HeaderlessFormat::RWL>},
    {157, "SXG", ReadSxgPicture, "4/8-bit picture with a 15-bit palette"},
    {158, "HGR", ReadAppleHires, "Apple II high-resolution screen, monochrome"},
    {159, "BRU", ReadDegasBrush, "Degas Elite brush (Atari ST)"},
    {160, "DA4", ReadMono<MonoLayout::DA4>, "PaintShop, 640 x 800 (Atari ST)"},
    {161, "PA3", ReadMono<MonoLayout::PA3>, "Pablo Paint (Atari ST)"},
    {162, "PAC", ReadStadPacked, "STAD, packed (Atari ST)"},
    {163, "SS4 SCS4", ReadSamMode4, "Mode 4 screen (SAM Coupé)"},
    {164, "BB4", ReadBbcScreen<BbcMode::Mode4>, "Mode 4 screen (BBC Micro)"},
    {165, "MAX", ReadMaxPicture, "XL-Paint MAX (Atari 8-bit), Maki-chan graphics"},
    {166, "P41", ReadMono<MonoLayout::P41>, "P41 monochrome picture"},
    {167, "MSP", ReadMono<MonoLayout::MSP>, "Microsoft Paint (Windows 1)"},
    {168, "PSC", ReadMono<MonoLayout::PSC>, "PaintShop (Atari ST)"},
    {169, "SUH", ReadMono<MonoLayout::SUH>, "SUH monochrome picture"},
    {170, "SD2", ReadMono<MonoLayout::SD2>, "SD2 monochrome picture"},
    {171, "GL5", ReadMsxScreen<MsxScreen::GL5>, "MSX 16-colour picture with size header"},
    {172, "SR5", ReadMsxScreen<MsxScreen::SR5>, "MSX screen 5, palette file"},
    {173, "SC5", ReadMsxScreen<MsxScreen::SC5>, "MSX screen 5"},
    {174, "SCA", ReadMsxScreen10, "MSX screen 10/11"},
    {175, "SCC SRS", ReadMsxScreen12, "MSX screen 12"},
    {176, "SC6", ReadMsxScreen<MsxScreen::SC6>, "MSX screen 6"},
    {177, "GL6", ReadMsxScreen<MsxScreen::GL6>, "MSX 4-colour picture with size header"},
    {178, "SC7", ReadMsxScreen<MsxScreen::SC7>, "MSX screen 7"},
    {179, "SC2", ReadSc2Picture, "MSX screen 2 or Paintworks screen (Atari ST)"},
    {180, "SC3", ReadMsxScreen3, "MSX screen 3"},
    {181, "PL5 PL7 PL8", ReadMsxPaletteSwatches, "MSX palette"},
    {182, "PI1", ReadDegasLow, "Degas, low resolution (Atari ST)"},
    {183, "PC2", ReadDegasPackedMedium, "Degas Elite compressed, medium resolution (Atari ST)"},
    {184, "PC3", ReadDegasPackedHigh, "Degas Elite compressed, high resolution (Atari ST)"},
    {185, "ICN", ReadTaggedMonoIcon, "Tagged monochrome picture (Atari ST)"},
    {186, "SGX", ReadSpriteSheet, "Sprite sheet"},
    {187, "HS2", ReadMono<MonoLayout::HS2>, "HS2 monochrome picture"},
    {188, "HPI", ReadC64<C64Format::HPI>, "HPI inverted hires bitmap (C64)", C64Sizes<C64Format::HPI>},
    {189, "GOD", ReadFalconGod, "High-colour picture with header (Atari Falcon)"},
    {190, "FTC", ReadFalconFtc, "High-colour picture, 384 x 240 (Atari Falcon)"},
    {191, "HGB", ReadFutureOsWallpaper, "FutureOS wallpaper (Amstrad CPC)"},
    {192, "PAL", ReadPaletteSwatches, "Palette swatches"},
    {193, "DU2", ReadBlendMedium, "Blend picture, medium resolution (Atari STE)"},
    {194, "DU1 DUO", ReadBlendLow, "Blend picture, low resolution (Atari STE)"},
    {195, "WZL", ReadBitmapScrambled, "Windows bitmap with a scrambled first block"},
    {196, "OZB", ReadBitmapPrefixed, "Windows bitmap behind a 4-byte prefix"},
    {197, "YUV", ReadHeaderless<HeaderlessFormat::YUV>, "YUV 4:2:2 frame, by size", HeaderlessSizes<HeaderlessFormat::YUV>},
    {198, "GIF", StandardOnly, "GIF", ReadGif, SniffGif},
    // Other programs' names for layouts read above, and their sizes.
    {199, "BED", ReadC64<C64Format::BED>, "Bitmap Editor (C64)", C64Sizes<C64Format::BED>},
    {200, "VID", ReadC64<C64Format::VID>, "Vidcom 64 (C64)", C64Sizes<C64Format::VID>},
    {201, "FCP", ReadC64<C64Format::FCP>, "Face Painter (C64)", C64Sizes<C64Format::FCP>},
    {202, "AAS HRE", ReadC64<C64Format::AAS>, "Art Studio hires, Interpaint hires (C64)", C64Sizes<C64Format::AAS>},
    {203, "DDP HET RPH", ReadC64<C64Format::DD>, "Doodle, Hires-Editor, Run Paint hires (C64)", C64Sizes<C64Format::DD>},
    {204, "RPO", ReadC64<C64Format::GIH>, "Run Paint mono (C64)", C64Sizes<C64Format::GIH>},
    {205, "FLY", ReadC64<C64Format::P64>, "Flying Colors (C64)", C64Sizes<C64Format::P64>},
    {206, "BPL", ReadC64<C64Format::PI>, "Blazing Paddles (C64)", C64Sizes<C64Format::PI>},
    {207, "MPI MPIC", ReadC64<C64Format::OCP>, "Advanced Art Studio (C64)", C64Sizes<C64Format::OCP>},
    {208, "WIG", ReadC64<C64Format::A64>, "Wigmore Artist 64 (C64)", C64Sizes<C64Format::A64>},
    {209, "LRE", ReadC64<C64Format::IPT>, "Interpaint Multicolor (C64)", C64Sizes<C64Format::IPT>},
    {210, "DRP", ReadC64<C64Format::DRZ>, "Drazpaint (C64)", C64Sizes<C64Format::DRZ>},
    {211, "GE5", ReadMsxScreen<MsxScreen::SC5>, "MSX screen 5 (Graph Saurus)"},
    {212, "GE7", ReadMsxScreen<MsxScreen::SC7>, "MSX screen 7 (Graph Saurus)"},
    {213, "GRP", ReadMsxScreen2, "MSX screen 2"},
    {214, "SH5", ReadMsxScreen<MsxScreen::GL5>, "MSX 16-colour picture with size header"},
    {215, "SH6", ReadMsxScreen<MsxScreen::GL6>, "MSX 4-colour picture with size header"},
    {216, "SCB SRA", ReadMsxScreen10, "MSX screen 10/11"},
    {217, "YJK", ReadMsxScreen12, "MSX screen 12"},
    // The C64 FLI pictures and the remaining C64 editors.
    {218, "BML FLG", ReadC64<C64Format::BML>, "FLI Graph (C64)"},
    {219, "FLI", ReadC64Fli, "FLI Designer, Flimatic or FLI Graph (C64)"},
    {220, "FD2", ReadC64<C64Format::FD2>, "FLI Designer 2 (C64)"},
    {221, "FLM", ReadC64<C64Format::FLM>, "Flimatic (C64)"},
    {222, "FED", ReadC64<C64Format::FED>, "FLI Editor (C64)"},
    {223, "AFL", ReadC64<C64Format::AFL>, "AFLI-Editor (C64)"},
    {224, "HFC HFD", ReadC64<C64Format::HFC>, "Hires FLI Designer (C64)"},
    {225, "BFL BFLI", ReadC64<C64Format::BFL>, "Big FLI (C64)"},
    {226, "ZOM", ReadC64<C64Format::ZOM>, "Zoomatic (C64)"},
    {227, "SHS", ReadC64<C64Format::SHS>, "Super Hires Studio (C64)"},
    // MSX screen 4, the size-headed screens 7 and 8, and Maki-chan graphics.
    {228, "SC4", ReadMsxScreen4, "MSX screen 4"},
    {229, "GL7 SH7", ReadMsxScreen<MsxScreen::GL7>, "MSX screen 7 picture with size header"},
    {230, "GL8 SH8", ReadMsxGl8, "MSX screen 8 picture with size header"},
    {231, "MAG MKI", ReadMag, "Maki-chan graphics", SniffMag},
    // Apple II and IIgs screens.
    {232, "DHR DHGR A2FC", ReadDoubleHires, "Double high-resolution screen (Apple IIe)"},
    {233, "SHR A2GS", ReadAppleScreen<AppleScreen::SuperHires>, "Super high-resolution screen (Apple IIgs)"},
    {234, "3200 SH3", ReadAppleScreen<AppleScreen::Brooks>, "3200-colour screen (Apple IIgs)"},
    {235, "3201", ReadAppleScreen<AppleScreen::Packed3201>, "3200-colour screen, packed (Apple IIgs)", SniffPacked3201},
    {236, "APF GS IIGS", ReadAppleScreen<AppleScreen::Preferred>, "Apple Preferred Format (Apple IIgs)", SniffPreferred},
    // The BBC Micro's other modes, the Amstrad CPC's windows and screens.
    {237, "BB0", ReadBbcScreen<BbcMode::Mode0>, "Mode 0 screen (BBC Micro)"},
    {238, "BB1", ReadBbcScreen<BbcMode::Mode1>, "Mode 1 screen (BBC Micro)"},
    {239, "BB2", ReadBbcScreen<BbcMode::Mode2>, "Mode 2 screen (BBC Micro)"},
    {240, "BB5", ReadBbcScreen<BbcMode::Mode5>, "Mode 5 screen (BBC Micro)"},
    // WIN is Targa's first: a WIN that is no Targa comes here by its signature.
    {241, "WIN", ReadCpcWindow, "Art Studio window (Amstrad CPC)", SniffCpcWindow},
    // ZX Spectrum and Timex screens. SCR is also the Amstrad CPC's: the
    // reader tells the machines apart by the file's size.
    {242, "SCR", ReadScrBySize, "Screen by size (ZX Spectrum, Timex, Amstrad CPC)", SniffCpcScreen},
    // Atari ST pictures with packed screens or a palette per row.
    {243, "SPU", ReadStPacked<StPacked::SPU>, "Spectrum 512 (Atari ST)"},
    {244, "SPC", ReadStPacked<StPacked::SPC>, "Spectrum 512 compressed (Atari ST)", SniffSpectrumPacked},
    {245, "SPS", ReadStPacked<StPacked::SPS>, "Spectrum 512 smooshed (Atari ST)"},
    {246, "TNY TN1 TN2 TN3", ReadStPacked<StPacked::TNY>, "Tiny (Atari ST)"},
    {247, "CA1 CA2 CA3", ReadStPacked<StPacked::CA>, "CrackArt (Atari ST)", SniffCrackArt},
    {248, "IMG", ReadGemImage, "GEM Bit Image and XIMG, or ZX Spectrum gigascreen", SniffGemImage},
    {249, "PCS", ReadStPacked<StPacked::PCS>, "PhotoChrome (Atari ST)", SniffPhotoChrome},
    {250, "MPP", ReadStPacked<StPacked::MPP>, "Multi Palette Picture (Atari ST)", SniffMultiPalette},
    {251, "IC1 IC2 IC3", ReadStPacked<StPacked::IC>, "Imagic (Atari ST)", SniffImagic},
    {252, "CE1 CE2 CE3", ReadStPacked<StPacked::CE>, "ComputerEyes (Atari ST)", SniffComputerEyes},
    {253, "SC0 SC1 CL0 CL1 CL2 PG0 PG1 PG2", ReadStPacked<StPacked::PWK>, "Paintworks (Atari ST)",
     SniffPaintworks},
    // The other ZX Spectrum screens (a gigascreen IMG comes through the GEM
    // reader, which hands it on by its size).
    {254, "MLT", ReadZx<ZxFormat::Multicolour>, "Multicolour 8 x 1 screen (ZX Spectrum)"},
    {255, "MC", ReadZx<ZxFormat::LinearMulticolour>, "Multicolour 8 x 1 screen, linear (ZX Spectrum)"},
    {256, "IFL", ReadZx<ZxFormat::Ifl>, "Multicolour 8 x 2 screen (ZX Spectrum)"},
    {257, "BSC", ReadZx<ZxFormat::BorderScreen>, "Screen with its border (ZX Spectrum)"},
    {258, "ATR", ReadZx<ZxFormat::Attributes>, "Attributes only (ZX Spectrum)"},
    {259, "CH$", ReadZx<ZxFormat::CharacterCells>, "Character cells (ZX Spectrum)", SniffZxCharacterCells},
    // Behind the dispatcher's list: extensions that only the standard
    // fall-back reads. Camera JPEGs carry an Exif header and no "JFIF" text,
    // which the marker test of the JPEG fall-back would turn away, so the
    // JPEG extensions are decoded as JPEG by their name.
    {0, "TIF TIFF", StandardOnly, "TIFF", WholeStream<DecodeTiff>, SniffTiff},
    {0, "PCC", StandardOnly, "ZSoft PCX", WholeStream<DecodePcx>},
    {0, "PCD", StandardOnly, "Kodak Photo CD", WholeStream<DecodePhotoCd>},
    {0, "RLA RPF", StandardOnly, "Wavefront RLA", WholeStream<DecodeRla>},
    // The layout of these two is not established well enough here to decode
    // them faithfully.
    {0, "PSP", NotYet, "Paint Shop Pro image"},
    {0, "GED", NotYet, "Arts & Letters thumbnail"},
    {0, "PNG APNG", StandardOnly, "PNG", WholeBytes<DecodePng>, SniffPng},
    {0, "JPG JPEG JPE JFIF JFI", StandardOnly, "JPEG", WholeBytes<DecodeJpeg>, SniffJpeg},
    // Offered for registration with the desktop, read by nothing yet: GP is
    // a format the program writes, SCR the screen-saver file it makes (SCR
    // pictures are read by a numbered row; here it keeps its place in the
    // registration list).
    {0, "GP RKA SCR", NotYet, "Offered for registration, not read"},
};
// clang-format on

}  // namespace

// Hands out the array itself, not a copy, so a pointer to a row stays good for the whole run and
// two of them can be compared by address, as ReadImageFileAs does with a candidate's row. The
// order is part of the meaning: the lookups by extension and by signature both stop at the first
// row that fits. The number in front of a row is no key, since the rows at the end share 0.
std::span<const ReadRow> ReadTable() { return Rows; }

// Compares whole words of the list, so "H" fits the row "H" but not "HTM HTML", and "PI" does not
// fit "PI1"; a plain substring search would mix them up. Case counts as well: the table's lists
// are in capitals, so "bmp" is not found in "SYS BMP" until the caller has raised it to upper
// case.
bool ExtensionListHas(std::string_view list, std::string_view ext) {
  bool found = false;
  // The callback returns nothing and so cannot end the walk early; a hit has to survive the words
  // after it. Looking for "SYS" in "SYS BMP", the first word sets found and the "found ||" keeps
  // it set when "BMP" fails to match. With a plain assignment only the last word of a list could
  // ever be found.
  ForEachExtension(list, [&](std::string_view e) { found = found || e == ext; });
  return found;
}

namespace {
// One counter for each thread: lookups on other threads do not disturb a count taken around a
// single open, and raising it needs no lock.
thread_local uint64_t Walks = 0;
}  // namespace

// The number of FindReadRow calls on this thread since it started, hits and misses alike. It is
// never reset, so the useful figure is the difference between two readings. ReadImageFile, for
// instance, looks its row up once and then passes the pointer on to the size check and to
// TryReaders, so that neither has to search the table again.
uint64_t ReadTableWalks() { return Walks; }

// Expects the extension in capitals and without its dot. The first row that lists it wins, which
// matters for the two extensions that stand in two rows: "WIN" gives the Targa row, so the Art
// Studio window row is reached through its signature test, and "SCR" gives the screen reader's
// row, not the placeholder row at the table's end. Moving rows about can therefore change which
// reader an extension gets.
const ReadRow* FindReadRow(std::string_view ext) {
  // Counted before the search, so that an extension without a row costs a walk in the count just
  // as it does in time. Going through the table to build the signature and size lists is not
  // counted.
  ++Walks;
  // The loop variable has to stay a reference, because the address returned must be that of the
  // table's own row; a copy would be gone on return. The search is linear and splits each list on
  // the way: "2BP" is found at once, while "PNG" is compared with the words of more than 250 rows
  // first. That is the reason to look a row up once and pass the pointer along.
  for (const ReadRow& row : Rows)
    if (ExtensionListHas(row.Extensions, ext)) return &row;
  // A null row is an ordinary answer and does not end an open. The dispatcher then skips the
  // extension's reader and standard decoder, but still tries the JFIF marker and the formats
  // recognised by signature or size, and MaxFileSizeFor gives the smaller cap.
  return nullptr;
}

// The rows that have a signature test, as pointers into the table and in table order. That order
// is the order of trial: TryOtherFormats takes the signature candidates in it and stops at the
// first reader that succeeds or finds the picture too large. A new row's place therefore decides
// which of two formats is tried first when both tests accept the same bytes.
std::span<const ReadRow* const> SignatureRows() {
  // Built by the lambda on the first call and kept from then on. The language runs the initialiser
  // of a local static once even when several threads arrive together, so parallel reads can share
  // the list without a lock, and nothing changes it afterwards because it is const.
  static const std::vector<const ReadRow*> rows = [] {
    std::vector<const ReadRow*> list;
    // Must be a reference here too, since the address of each row is stored and used long after
    // the loop. Rows without a test are left out, which makes the DDS row the first entry and the
    // JPEG row the last, with PNG just before it.
    for (const ReadRow& row : Rows)
      if (row.Sniff) list.push_back(&row);
    return list;
  }();
  // The span owns nothing and only points into the vector. It stays valid after the return because
  // the vector is static; with an ordinary local one the caller would be reading freed memory.
  return rows;
}

// The rows of formats that can be told by the file's size, again in table order. A size is much
// weaker evidence than a signature, as unrelated files can have the same length. For that reason
// the dispatcher comes to these rows last, and its automatic attempts use them just for a file
// whose extension no reader takes.
std::span<const ReadRow* const> SizeRows() {
  // A list of its own, filled on the first call under the same once-only rule as the signature
  // list. The two are independent, and a row with both columns, such as Drazpaint's DRZ, stands in
  // both.
  static const std::vector<const ReadRow*> rows = [] {
    std::vector<const ReadRow*> list;
    // Nothing is merged here: rows that give another program's extension to the same layout bring
    // the same reader and sizes again, as A64 and WIG do. Code that runs the readers in this list
    // has to drop the repeats itself, which ListReadCandidates promises with "each reader once".
    for (const ReadRow& row : Rows)
      if (row.Sizes) list.push_back(&row);
    return list;
  }();
  // Valid for as long as the program runs, like the rows the pointers lead to, so a caller may
  // keep the span between files.
  return rows;
}

// Names the format that a file's first bytes point to, without running a reader. A hit means that
// the row's test accepted the head, not that the picture can be decoded. The extension plays no
// part, so a PNG saved as "photo.tga" can still be recognised by its bytes.
const ReadRow* FindRowBySignature(std::span<const uint8_t> head) {
  // The first test that accepts ends the search, so a later row that would accept the same head is
  // never asked. This differs from TryOtherFormats, which goes on to the next candidate when a
  // reader fails.
  for (const ReadRow* row : SignatureRows())
    if (row->Sniffs(head)) return row;
  // Reached when no test accepts the head. Many formats in the table have no signature column at
  // all, Degas and Koala Painter among them, so null does not mean that the file is unreadable.
  return nullptr;
}

// The extension that stands for the whole row wherever a single one is shown. The order of the
// words in a list thus matters even though a lookup treats them alike: the Windows bitmap row "SYS
// BMP" goes by "SYS".
std::string_view FirstExtension(const ReadRow& row) {
  // For "8XI 83I" the space is found at 3, and the first three characters, "8XI", are taken. A
  // list of one word, such as "DDS", has no space: find gives npos, and substr cuts that down to
  // the length of the text, so the whole word comes back without a special case. The result is a
  // view into the row's own text and allocates nothing.
  return row.Extensions.substr(0, row.Extensions.find(' '));
}

// An extension stands in one row only (a test checks it), so the row's own
// standard decoder is the extension's.
ReaderFn FindStandardDecoder(std::string_view ext) {
  // Costs a full lookup. Code that already holds the row should read its Standard column directly,
  // as StandardFormatFallback does.
  const ReadRow* row = FindReadRow(ext);
  // Null has two meanings that the caller cannot tell apart: the extension has no row, or its row
  // has no standard decoder, as with "DDS". A row with a reader of its own can have a decoder as
  // well: "CEL" gives WholeStream<DecodeCel>, which the dispatcher tries when the row's reader
  // fails.
  return row ? row->Standard : nullptr;
}

// Answers from the name alone and opens no file, so true does not promise that a given file will
// decode. Unlike FindReadRow it takes any mix of cases, but the dot must already be off: ".png"
// becomes ".PNG", which no list contains, and gives false.
bool CanReadExtension(std::string_view extension) {
  // The lists are in capitals and are compared exactly, so "Jpg" has to become "JPG" first. The
  // copy lives until the function returns, longer than the lookup that views it, and the row found
  // keeps no reference to it.
  const std::string upper = UpperAscii(std::string(extension));
  // A file name without an extension ends here, before the table is searched, and so does not add
  // to the count of walks either.
  if (upper.empty()) return false;
  const ReadRow* row = FindReadRow(upper);
  // Finding a row is not enough, because some extensions are listed with the placeholder reader
  // only; "PSP" has a row, and the row's Reads() has the last word. For "SCR" the question goes to
  // the screen reader's row, which comes before the placeholder row that lists it too.
  return row && row->Reads();
}

// The largest file, in bytes, that may be opened for this row. ReadWholeFile applies it to the
// size on disk and once more to the opened stream, and a file of exactly this size still passes.
// It takes a row, not an extension, so that an open which has its row need not search again.
int64_t MaxFileSizeFor(const ReadRow* row) {
  // The null test comes first, so an extension without a row gets the smaller cap. A file of
  // 20,000,000 bytes is over 0xF00000 (15,728,640) and is refused as DDS, but passes as PNG
  // through the Standard column and as BMP through LargeFiles, both capped at 268,435,456. CEL
  // passes as well because it has a decoder, yet TryReaders then keeps the file from the row's own
  // reader and gives it to that decoder alone.
  return row && (row->Standard || row->LargeFiles) ? MaxStandardFileSize : MaxFileSize;
}

// For callers that have only the extension; each call searches the table. The text must be in
// capitals already: "png" finds no row and would get the smaller cap in place of the one for
// "PNG".
int64_t MaxFileSizeFor(std::string_view ext) { return MaxFileSizeFor(FindReadRow(ext)); }

}  // namespace lumeno
