// Saving the shown picture in one of the formats of the save table (the
// program's own writers and the standard encoders of BMP, JPEG, PNG and GIF).
// The writer of the extension writes into a new file in the target's folder
// as it goes (a text or raw output is never held whole in memory); only
// when it is complete does the new file replace the target, in one step, so
// a save that fails leaves the old file as it was.
#pragma once

#include <string>

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"
#include "core/SafeFile.h"
#include "write/SaveTable.h"
#include "write/WriteOptions.h"

namespace lumeno {

// True when a writer handles the key (upper case, no dot: "KOA"). The
// comparison is exact: "koa" and ".KOA" are not keys.
bool CanSaveExtension(const std::string& upperExt);

// The complete file the writer of key makes from picture. Raises SaveError
// for a key no writer handles and for an empty picture. The picture is not
// changed.
ByteArr EncodeByExtension(const std::string& key, const TDisplayBitmap& picture);

// Choices of the writers that have any (write/WriteOptions.h), made current
// while the writer runs. The defaults give exactly what
// EncodeByExtension(key, picture) gives (the viewer's Save As); the
// converter asks for the faster zlib level. Writers without choices ignore
// them.
using EncodeOptions = TWriteOptions;
ByteArr EncodeByExtension(const std::string& key, const TDisplayBitmap& picture,
                          const EncodeOptions& options);

// The same into out, which may write to its file as it goes
// (TQFile::ToDescriptor). Raises SaveError as EncodeByExtension does, and
// for an output that cannot be written.
void EncodeByExtension(const std::string& key, const TDisplayBitmap& picture,
                       const EncodeOptions& options, TQFile& out);

// Writes picture to fileName in the format of key. Everything is checked and
// built before the target is touched; any failure raises SaveError and leaves
// an existing file byte for byte as it was. Returns true.
bool SaveByExtension(const std::string& fileName, const std::string& key,
                     const TDisplayBitmap& picture, const EncodeOptions& options = {});

// The same with the key taken from the path's extension, upper-cased.
void SaveByExtension(const TDisplayBitmap& picture, const std::string& path);

}  // namespace lumeno
