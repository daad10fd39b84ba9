// The freedesktop thumbnail cache, shared with file managers: PNG files in
// $XDG_CACHE_HOME/thumbnails (by default ~/.cache/thumbnails), normal/ for
// pictures of at most 128 x 128 and large/ for 256 x 256, each named by the
// MD5 of the picture's file URI and carrying that URI and the file's
// modification time (Thumb::URI, Thumb::MTime). An entry whose time differs
// from the file's is stale and not used.
#pragma once

#include <QString>

#include "core/DisplayBitmap.h"

namespace lumeno {

// The cache's folder, from $XDG_CACHE_HOME or ~/.cache.
QString ThumbnailCacheFolder();
// The file URI of an absolute path, percent-encoded as the cache names it.
QString ThumbnailUri(const QString& path);
// The entry of path in the folder for size ("normal" or "large").
QString CachedThumbnailPath(const QString& path, const char* size);

// The current entry of path (normal first, then large); false when there is
// none, it is stale or unreadable.
bool LoadCachedThumbnail(const QString& path, TDisplayBitmap& picture);
// Stores picture (at most 128 x 128) as the normal entry of path: written to
// a new file beside it and renamed, readable by the user only.
bool StoreCachedThumbnail(const QString& path, const TDisplayBitmap& picture);

// The size of a normal entry.
inline constexpr int CachedThumbnailSide = 128;

}  // namespace lumeno
