/*
 * Encodes a picture as a one-image GIF through giflib. SaveGIF reduces the picture to palette
 * indices with QuantizePicture and feeds them to giflib row by row. WriteToMemory gathers the
 * encoded bytes in a local array, which goes to out only once closing has succeeded too.
 */
#include <gif_lib.h>

#include <cstring>

#include "write/standard/Quantize.h"
#include "write/standard/StandardEncoders.h"

namespace lumeno {

namespace {

// UserData is the ByteArr handed to EGifOpen. The catch is needed because an exception must not
// unwind through giflib's C frames.
int WriteToMemory(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<ByteArr*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + size);
  } catch (...) {
    return 0;  // giflib reports the short write as an error
  }
  return size;
}

}  // namespace

void SaveGIF(const TDisplayBitmap& picture, TQFile& out) {
  TDisplayBitmap one(1, 1);
  const TDisplayBitmap& p = picture.Empty() ? one : picture;
  if (p.Width > 0xFFFF || p.Height > 0xFFFF) throw StreamError("picture too large for GIF");
  const TIndexedPicture indexed = QuantizePicture(p, 256);

  // The colour table holds a power of two entries, at least 2.
  int bits = 1;
  while ((1 << bits) < int(indexed.Palette.size())) ++bits;
  // Zero-filled so that the padding up to a power of two is defined: 5 colours need 8 entries, the
  // last three black.
  GifColorType colours[256] = {};
  for (size_t i = 0; i < indexed.Palette.size(); ++i) {
    const uint32_t v = indexed.Palette[i];
    colours[i] = {GifByteType(v >> 16), GifByteType(v >> 8), GifByteType(v)};
  }
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours);
  if (!map) throw StreamError("GIF encoding failed");

  ByteArr bytes;
  int err = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteToMemory, &err);
  bool ok = gif != nullptr;
  if (ok) {
    ok = EGifPutScreenDesc(gif, p.Width, p.Height, 8, 0, map) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, p.Width, p.Height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < p.Height; ++y)
      ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.Index.data() + size_t(y) * size_t(p.Width)),
                       p.Width) == GIF_OK;
    // Closing writes the trailer, so its result counts as well; it runs even after a failed row.
    if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
  }
  GifFreeMapObject(map);
  if (!ok) throw StreamError("GIF encoding failed");
  out.WriteBlock(bytes);
}

}  // namespace lumeno
