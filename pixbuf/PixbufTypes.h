// The picture types the gdk-pixbuf loader offers, in terms of the read table
// and the MIME types the installed MIME package gives the extensions. No
// gdk-pixbuf here: the build step that lists the loader's modules uses the
// same answers as the loader.
//
// gdk-pixbuf tells a module nothing of the file it decodes, not its name nor
// which of the module's MIME types brought it there, while the readers are
// chosen by extension. So every type is a module of its own: one small file
// per type, named lumeno-<name>.so, that knows its type by its own name and
// hands the bytes to the one shared decoder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumeno {

struct TPixbufType {
  std::string Name;                     // lower case: the first extension of the type
  std::string MimeType;
  std::vector<std::string> Extensions;  // upper case, in the registration list's order
};

// Every MIME type of an extension the read dispatcher decodes, each once,
// except the types gdk-pixbuf's own loaders read (PNG, JPEG, GIF, TIFF, BMP,
// the netpbm family, Targa, ...): those stay with them. Extensions the MIME
// database gives to something that is no picture have no type and are left
// out, and so are the shared types of formats other than the ones read
// under their extensions.
const std::vector<TPixbufType>& PixbufTypes();

// The type of that name, or null.
const TPixbufType* FindPixbufType(std::string_view name);

// True for a MIME type that gdk-pixbuf reads with its own loaders or with
// the loaders commonly installed beside it (SVG, WebP, AVIF, HEIF, JPEG XL).
bool ReadByOtherLoaders(std::string_view mimeType);

}  // namespace lumeno
