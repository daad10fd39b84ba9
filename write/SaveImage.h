// Saving the shown picture in one of the formats of the save table (the
// program's own writers and the standard encoders of BMP, JPEG, PNG and GIF).
// The writer of the extension builds the whole file in memory; only then is
// it stored, through a new file in the target's folder that replaces the
// target in one step, so a save that fails leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"
#include "write/SaveTable.h"

namespace lumeno {

// True when a writer handles the key (upper case, no dot: "KOA"). The
// comparison is exact: "koa" and ".KOA" are not keys.
bool CanSaveExtension(const std::string& upperExt);

// The complete file the writer of key makes from picture. Raises SaveError
// for a key no writer handles and for an empty picture. The picture is not
// changed.
ByteArr EncodeByExtension(const std::string& key, const TDisplayBitmap& picture);

// Choices of the encoders that have any. The defaults give exactly what
// EncodeByExtension(key, picture) gives (the viewer's Save As); the
// converter asks for the faster zlib level. Writers without choices ignore
// them.
struct EncodeOptions {
  int PngLevel = 9;          // 0 to 9
  bool PngIndexed = false;   // a palette PNG when the picture has at most 256 colours
  int PngThreads = 0;        // deflating threads, 0: one per core (PngOptions::Threads)
};
ByteArr EncodeByExtension(const std::string& key, const TDisplayBitmap& picture,
                          const EncodeOptions& options);

// Writes picture to fileName in the format of key. Everything is checked and
// built before the target is touched; any failure raises SaveError and leaves
// an existing file byte for byte as it was. Returns true.
bool SaveByExtension(const std::string& fileName, const std::string& key,
                     const TDisplayBitmap& picture);

// The same with the key taken from the path's extension, upper-cased.
void SaveByExtension(const TDisplayBitmap& picture, const std::string& path);

// Replaces (or creates) the file at path with the bytes: they go to a new
// file in the same folder, are flushed to the disk, and the new file takes
// the target's place in one step. The new file has no name while it is
// written where the file system allows it, so even a killed program leaves
// nothing behind; elsewhere it is a hidden file, removed on every failure,
// and a save removes those that saves killed before their end left in the
// folder (their process no longer runs).
// A symbolic link is followed, so the file it points to is replaced; an
// existing file's permissions are kept. A file the user may not write
// ("Permission denied") is left alone, as cp leaves it. A device or pipe
// (/dev/stdout) is written directly, as it cannot be replaced. On any failure
// the target is untouched and SaveError carries the system's reason.
void WriteFileSafely(const std::string& path, const uint8_t* data, size_t size);
inline void WriteFileSafely(const std::string& path, const ByteArr& bytes) {
  WriteFileSafely(path, bytes.data(), bytes.size());
}

// false makes WriteFileSafely write through a hidden named file, as it does
// on file systems without unnamed files, so that tests reach that way too.
void UseUnnamedFiles(bool use);

}  // namespace lumeno
