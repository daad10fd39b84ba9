// GIF through giflib: the first frame as a viewer shows it before the
// animation starts. The canvas is the logical screen (grown to hold the frame
// should the frame stick out of it); what the frame does not cover is
// transparent, and the frame's transparent colour index gives alpha 0.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "read/standard/StandardDecoders.h"

namespace lumeno {

namespace {

struct GifSource {
  ByteSpan Data;
  size_t Pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const size_t n = std::min(size_t(count < 0 ? 0 : count), src->Data.size() - src->Pos);
  std::memcpy(out, src->Data.data() + src->Pos, n);
  src->Pos += n;
  return int(n);
}

struct GifCloser {
  GifFileType* Gif;
  ~GifCloser() {
    int err = 0;
    if (Gif) DGifCloseFile(Gif, &err);
  }
};

}  // namespace

ResultCode DecodeGif(ByteSpan data, TQBitmap& bmp) {
  GifSource src{data, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, ReadFromMemory, &err);
  if (!gif) return ResultUnsupported;
  GifCloser closer{gif};

  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return ResultUnsupported;
    if (type == TERMINATE_RECORD_TYPE) return ResultUnsupported;  // no picture at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return ResultUnsupported;
      // Graphic control: flags, delay (2 bytes), transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return ResultUnsupported;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif) == GIF_ERROR) return ResultUnsupported;
    const GifImageDesc& d = gif->Image;
    const int64_t canvasW = std::max<int64_t>(gif->SWidth, int64_t(d.Left) + d.Width);
    const int64_t canvasH = std::max<int64_t>(gif->SHeight, int64_t(d.Top) + d.Height);
    if (canvasW < 1 || canvasH < 1) return ResultUnsupported;
    if (const ResultCode code = CheckPictureSize(canvasW, canvasH)) return code;
    // The frame's pixels come from LZW codes of at most 12 bits, each naming
    // a string of at most 4096 pixels. The canvas around the frame costs
    // nothing in the file, but a logical screen far beyond anything the
    // file's codes could fill is a damaged header, not a picture: up to a
    // megapixel it is taken as it comes, beyond that it is held to the same
    // ratio as the frame.
    const int64_t framePixels = int64_t(d.Width) * d.Height;
    const int64_t left = int64_t(src.Data.size() - src.Pos);
    if (const ResultCode code = CheckPictureData(canvasW, canvasH, framePixels, left, 2731)) return code;
    constexpr int64_t FreeCanvas = int64_t(1) << 20;
    const int64_t canvasPixels = canvasW * canvasH;
    if (canvasPixels > FreeCanvas && canvasPixels > framePixels &&
        CheckPictureData(canvasW, canvasH, canvasPixels, left, 2731) != ResultOk)
      return ResultCantOpen;

    // A file without any colour table leaves the colours to the viewer: a
    // gray ramp over the index range.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
      if (map && i < map->ColorCount) {
        const GifColorType& c = map->Colors[i];
        palette[i] = PackARGB(c.Red, c.Green, c.Blue, 255);
      } else if (map) {
        palette[i] = PackARGB(0, 0, 0, 255);
      } else {
        palette[i] = PackARGB(i, i, i, 255);
      }
    }
    if (transparent >= 0) palette[transparent] &= 0x00FFFFFFu;

    bmp.SetSize(int(canvasW), int(canvasH));
    bmp.Fill(0);
    std::vector<GifPixelType> line(size_t(std::max(d.Width, 1)));
    auto readRow = [&](int y) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return false;
      // The frame may reach past the canvas: only its part inside is stored.
      const int row = d.Top + y;
      if (unsigned(row) >= unsigned(bmp.Height) || d.Left < 0) return true;
      uint32_t* out = bmp.Row(row) + d.Left;
      const int count = std::min(d.Width, bmp.Width - d.Left);
      for (int x = 0; x < count; ++x) out[x] = palette[line[size_t(x)]];
      return true;
    };
    if (d.Width > 0 && d.Height > 0) {
      if (d.Interlace) {
        static const int Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
          for (int y = Start[pass]; y < d.Height; y += Step[pass])
            if (!readRow(y)) return ResultUnsupported;
      } else {
        for (int y = 0; y < d.Height; ++y)
          if (!readRow(y)) return ResultUnsupported;
      }
    }
    return ResultOk;
  }
}

}  // namespace lumeno
