// Atari picture files whose extension is shared by several unrelated layouts,
// and the general "PIXT" bitplane container.
//
// ART: the file size picks the layout: a C64 hires picture (9009 bytes), an
// ST low-resolution screen with its palette behind it (32512), a four-colour
// Atari 8-bit picture (3206), GFA Artist screens with colour cycling off
// (32032) and on (34360), a Palette Master screen with palettes changing
// down the rows (36864), otherwise a monochrome picture with its size in a
// header.
// PIC: the 640 x 400 monochrome ST screen (32000 bytes), a tagged monochrome
// picture, an 8-bit gray picture with a check word, or an IFF file, tried in
// that order. ICN files hold only the tagged picture.
// PIX: the "PIXT" container, 1 to 32 bits a pixel.
#pragma once

#include <span>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

ResultCode ReadArtPicture(const std::string& path, TQFile& f, TQBitmap& bmp);      // ART
ResultCode ReadPicPicture(const std::string& path, TQFile& f, TQBitmap& bmp);      // PIC
ResultCode ReadTaggedMonoIcon(const std::string& path, TQFile& f, TQBitmap& bmp);  // ICN
ResultCode ReadPixtContainer(const std::string& path, TQFile& f, TQBitmap& bmp);   // PIX

// The layouts of ART and PIC in the order their readers try them.
std::span<const ReadVariant> ArtPictureVariants();
std::span<const ReadVariant> PicPictureVariants();

}  // namespace lumeno
