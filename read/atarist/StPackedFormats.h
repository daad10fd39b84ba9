// Readers of the Atari ST formats that pack the screen or give each row its
// own palette: Spectrum 512 (SPU, SPC, SPS), Tiny (TNY, TN1-TN3), CrackArt
// (CA1-CA3), PhotoChrome (PCS), Multi Palette Picture (MPP), Imagic
// (IC1-IC3), ComputerEyes (CE1-CE3) and Paintworks (SC0-SC2, CL0-CL2,
// PG0-PG2).
//
// Every format is one row of a layout table: the signature and size that
// recognise it and the twist that unpacks its screen and palettes into one
// shared picture description (an interleaved ST screen with one palette or a
// palette per row, or finished pixels). One decoder walks the row and renders
// the description; two-screen formats are the average of their frames.
//
// These readers turn 3-bit colour levels into round(v x 255 / 7) and 4-bit
// STE levels into v x 17.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

enum class StPacked : uint8_t { SPU, SPC, SPS, TNY, CA, PCS, MPP, IC, CE, PWK, Count };

ResultCode ReadStPackedFormat(StPacked format, TQFile& f, TQBitmap& bmp);

template <StPacked Format>
ResultCode ReadStPacked(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  return ReadStPackedFormat(Format, f, bmp);
}

// SC2: a Paintworks screen when it carries its signature, else MSX screen 2.
ResultCode ReadSc2Picture(const std::string& path, TQFile& f, TQBitmap& bmp);

// Tests of a file's first bytes (head: up to its first 4 KiB). Tiny's test
// (a resolution byte) is too weak to name a misnamed file and stays out of
// the read table's signature column; the smooshed Spectrum 512 form shares
// the compressed form's signature, which the SPC row carries.
bool SniffSpectrumPacked(std::span<const uint8_t> head);  // SPC, SPS: "SP", 0
bool SniffTiny(std::span<const uint8_t> head);             // resolution byte 0..5
bool SniffCrackArt(std::span<const uint8_t> head);         // "CA", flag, resolution
bool SniffPhotoChrome(std::span<const uint8_t> head);      // 320, 200
bool SniffMultiPalette(std::span<const uint8_t> head);     // "MPP", mode 0..3
bool SniffImagic(std::span<const uint8_t> head);           // "IMDC"
bool SniffComputerEyes(std::span<const uint8_t> head);     // "EYES"
bool SniffPaintworks(std::span<const uint8_t> head);       // "ANvisionA" at 54

}  // namespace lumeno
