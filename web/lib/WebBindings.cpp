// The functions the page calls in the WebAssembly module. The page writes
// the files the user dropped into the module's memory file system (one
// folder, so that a picture finds the palette or interlace file dropped with
// it), opens one by its path through the same read dispatcher as the viewer,
// and takes the decoded pixels as RGBA bytes for a canvas. Saving goes the
// other way: RGBA bytes from the page, through the save table's writer of a
// key, to the bytes of the file. Strings returned stay valid until the next
// call of the same function.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "core/DisplayConversion.h"
#include "core/FileNames.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"
#include "read/standard/StandardFormats.h"
#include "write/SaveImage.h"
#include "write/SaveTable.h"

using namespace lumeno;

namespace {

struct TOpened {
  int Width = 0;
  int Height = 0;
  int AspectX = 1;
  int AspectY = 1;
  ByteArr Rgba;
};

TOpened Opened;
ByteArr Encoded;
std::string Text;

const char* Hold(std::string s) {
  Text = std::move(s);
  return Text.c_str();
}

}  // namespace

extern "C" {

// Reads the file at path with the C64 palette (the order of C64PaletteChoice)
// and the blending of interlaced pictures; returns the result code. On 0 the
// picture is held for lumeno_width, lumeno_rgba and the others.
EMSCRIPTEN_KEEPALIVE int lumeno_open(const char* path, int c64Palette, int blendInterlaced) {
  Opened = TOpened();
  TReadOptions options;
  if (c64Palette >= 0 && c64Palette < int(C64PaletteChoice::Count))
    options.C64Palette = C64PaletteChoice(c64Palette);
  options.BlendInterlaced = blendInterlaced != 0;
  std::unique_ptr<TQBitmap> bmp;
  ResultCode code = ReadImageFile(path, std::string(), bmp, options);
  // TIFF has no decoder in this build, nor in the browser: such a file is of
  // a format the page does not read, whether it is sound or not (the
  // fall-backs would call it one that cannot be opened).
  const std::string ext = UpperExtension(path);
  const ReadRow* row = FindReadRow(ext);
  if (code != ResultOk && code < ResultFileTooBig && row && !row->HasOwnReader() &&
      FindStandardDecoder(ext) == WholeStream<DecodeTiff>)
    code = ResultUnsupported;
  if (code != ResultOk || !bmp) return code;
  try {
    Opened.Width = bmp->Width;
    Opened.Height = bmp->Height;
    Opened.AspectX = bmp->AspectX;
    Opened.AspectY = bmp->AspectY;
    const size_t n = size_t(bmp->Width) * size_t(bmp->Height);
    Opened.Rgba.resize(n * 4);
    uint8_t* out = Opened.Rgba.data();
    for (size_t i = 0; i < n; ++i, out += 4) {
      const uint32_t p = bmp->Pixels[i];
      out[0] = uint8_t(p >> 16);
      out[1] = uint8_t(p >> 8);
      out[2] = uint8_t(p);
      out[3] = uint8_t(p >> 24);
    }
  } catch (const std::bad_alloc&) {
    Opened = TOpened();
    return ResultTooLarge;
  }
  return ResultOk;
}

// The largest file of this name that the read dispatcher takes: more for the
// extensions that a standard decoder reads, as there. Larger ones are not
// copied into the module; only the browser's decoders may still take them.
EMSCRIPTEN_KEEPALIVE int lumeno_size_cap(const char* name) {
  return int(FindStandardDecoder(UpperExtension(name)) ? MaxStandardFileSize : MaxFileSize);
}

EMSCRIPTEN_KEEPALIVE int lumeno_width() { return Opened.Width; }
EMSCRIPTEN_KEEPALIVE int lumeno_height() { return Opened.Height; }
EMSCRIPTEN_KEEPALIVE int lumeno_aspect_x() { return Opened.AspectX; }
EMSCRIPTEN_KEEPALIVE int lumeno_aspect_y() { return Opened.AspectY; }
EMSCRIPTEN_KEEPALIVE const uint8_t* lumeno_rgba() { return Opened.Rgba.data(); }

// The names of the C64 palettes, one a line, in the order lumeno_open takes.
EMSCRIPTEN_KEEPALIVE const char* lumeno_c64_palettes() {
  std::string names;
  for (int i = 0; i < int(C64PaletteChoice::Count); ++i)
    names += std::string(C64PaletteName(C64PaletteChoice(i))) + "\n";
  return Hold(names);
}

// The viewer's message for a result code.
EMSCRIPTEN_KEEPALIVE const char* lumeno_message(int code, const char* path) {
  return Hold(ResultMessage(ResultCode(code), path));
}

// What the read table says of the file's extension ("Koala Painter (C64)"),
// empty when its row has no description or there is none.
EMSCRIPTEN_KEEPALIVE const char* lumeno_format(const char* path) {
  const ReadRow* row = FindReadRow(UpperExtension(path));
  return Hold(row && row->Reads() ? std::string(row->Description) : std::string());
}

// The save table's keys that a writer of this build handles and that the
// Save dialog offers, one "KEY<TAB>description" a line. The standard encoders
// come along marked with a third field "standard" so that the page can hand
// the formats the browser encodes to the browser.
EMSCRIPTEN_KEEPALIVE const char* lumeno_save_keys() {
  std::string list;
  for (const SaveRow& row : SaveTable()) {
    // The viewer's Save list, then the writers added after it.
    const std::string_view text = row.Description.empty() ? row.Addition : row.Description;
    if (!row.Writer || text.empty()) continue;
    list += std::string(row.Key) + "\t" + std::string(text) + (row.Standard ? "\tstandard" : "") + "\n";
  }
  return Hold(list);
}

// Makes the file of key from width x height RGBA bytes; returns its size, or
// -1 with the reason in lumeno_error. The bytes are at lumeno_encoded.
EMSCRIPTEN_KEEPALIVE int lumeno_encode(const char* key, const uint8_t* rgba, int width, int height) {
  Encoded.clear();
  try {
    TDisplayBitmap picture(width, height);
    const size_t n = size_t(picture.Width) * size_t(picture.Height);
    for (size_t i = 0; i < n; ++i, rgba += 4)
      picture.Bits[i] = uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    // Formats with a machine's colour rules get fitted colours, as
    // lumeno-cli gives them.
    EncodeOptions options;
    options.Colors = ColorChoice::Fit;
    Encoded = EncodeByExtension(key, picture, options);
    Text.clear();
    return int(Encoded.size());
  } catch (const std::exception& e) {
    Encoded.clear();
    Hold(e.what());
    return -1;
  }
}

EMSCRIPTEN_KEEPALIVE const uint8_t* lumeno_encoded() { return Encoded.data(); }
EMSCRIPTEN_KEEPALIVE const char* lumeno_error() { return Text.c_str(); }

}  // extern "C"
