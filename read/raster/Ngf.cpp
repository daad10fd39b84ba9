// Phone pictures: a gzip stream that holds "NGF" 2 0, four unused bytes, a
// 40-colour thumbnail of 186 x 131 pixels and then the picture itself, 256
// colours (red, green, blue) and 640 x 480 palette indices, rows from the top.
#include <zlib.h>

#include <algorithm>
#include <array>

#include "read/raster/RasterFormats.h"

namespace lumeno {

namespace {

constexpr int Width = 640, Height = 480;
constexpr int64_t PaletteAt = 24495, PixelsAt = 25263;
// Nothing past the picture is read, so inflating stops there: a small file
// of hostile runs cannot expand without bound.
constexpr int64_t DataEnd = PixelsAt + int64_t(Width) * Height;
constexpr int Chunk = 4096;

// The file's content as zlib's gzip reader delivers it: the members of a
// gzip stream one after another, inflated in chunks, or the bytes unchanged
// when the file does not start as gzip. A stream that is cut or damaged
// gives what was inflated before the fault; the picture then ends early.
ByteArr Inflate(const ByteArr& file, int64_t limit) {
  ByteArr out;
  if (file.size() < 2 || file[0] != 0x1F || file[1] != 0x8B) {
    out.assign(file.begin(), file.begin() + ptrdiff_t(std::min<int64_t>(int64_t(file.size()), limit)));
    return out;
  }
  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return out;
  zs.next_in = const_cast<Bytef*>(file.data());
  zs.avail_in = uInt(file.size());
  std::array<uint8_t, Chunk> chunk;
  while (int64_t(out.size()) < limit) {
    zs.next_out = chunk.data();
    zs.avail_out = Chunk;
    const int status = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), chunk.begin(), chunk.begin() + (Chunk - zs.avail_out));
    if (status == Z_STREAM_END) {
      // Another member may follow; anything else after the stream is ignored.
      if (zs.avail_in < 2 || zs.next_in[0] != 0x1F || zs.next_in[1] != 0x8B) break;
      if (inflateReset(&zs) != Z_OK) break;
      continue;
    }
    if (status != Z_OK) break;  // damaged, or the input ran out
  }
  inflateEnd(&zs);
  if (int64_t(out.size()) > limit) out.resize(size_t(limit));
  return out;
}

}  // namespace

ResultCode ReadNgf(const std::string& /*path*/, TQFile& f, TQBitmap& bmp) {
  TQFile data = TQFile::FromBytes(Inflate(f.Bytes(), DataEnd));
  if (data.ReadString(5) != std::string("NGF\x02\x00", 5)) return ResultCantOpen;
  data.Seek(PaletteAt);
  std::array<uint32_t, 256> palette{};
  for (uint32_t& colour : palette) {
    const int red = data.ReadByte(), green = data.ReadByte(), blue = data.ReadByte();
    colour = PackARGB(red, green, blue, 255);
  }
  bmp.SetSize(Width, Height);
  data.Seek(PixelsAt);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) bmp.SetPixel(x, y, palette[data.ReadByte()]);
  return ResultOk;
}

}  // namespace lumeno
