// Saving the shown picture in one of the formats of the save table (the
// program's own writers and the standard encoders of BMP, JPEG, PNG and GIF).
// The writer of the extension writes into a new file in the target's folder
// as it goes (a text or raw output is never held whole in memory); only
// when it is complete does the new file replace the target, in one step, so
// a save that fails leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ByteStream.h"
#include "core/DisplayBitmap.h"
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

// Choices of the encoders that have any. The defaults give exactly what
// EncodeByExtension(key, picture) gives (the viewer's Save As); the
// converter asks for the faster zlib level. Writers without choices ignore
// them.
struct EncodeOptions {
  int PngLevel = 9;          // 0 to 9
  bool PngIndexed = false;   // a palette PNG when the picture has at most 256 colours
  int PngThreads = 0;        // deflating threads, 0: one per core (PngOptions::Threads)
  TWriteOptions Write;       // colour choice of the writers for machines with colour rules
};
ByteArr EncodeByExtension(const std::string& key, const TDisplayBitmap& picture,
                          const EncodeOptions& options);

// The same into out, which may write to its file as it goes
// (TQFile::ToDescriptor). Raises SaveError as EncodeByExtension does, and
// for an output that cannot be written.
void EncodeByExtension(const std::string& key, const TDisplayBitmap& picture,
                       const EncodeOptions& options, TQFile& out);

// A file being saved: a new file in the target's folder that a writer fills
// through Stream() as it goes, and that takes the target's place only when
// Publish is called, with the same care as WriteFileSafely. Until then the
// target is untouched; dropping the object without Publish (a failed
// encode) leaves nothing behind. A batch that learns the final name only
// later publishes under another name in the same folder (PublishAs).
class TSaveFile {
 public:
  // Raises SaveError when no new file can be made beside path.
  explicit TSaveFile(const std::string& path);
  ~TSaveFile();
  TSaveFile(const TSaveFile&) = delete;
  TSaveFile& operator=(const TSaveFile&) = delete;

  TQFile& Stream() { return Out; }
  // Flushes the stream, syncs the file and puts it at the path it was made
  // for; raises SaveError (the target then stays as it was).
  void Publish();
  // The same at path, which should lie in the same folder (elsewhere the
  // bytes are copied there).
  void PublishAs(const std::string& path);

 private:
  struct Pending;
  std::string Path;
  std::unique_ptr<Pending> File;
  TQFile Out;
};

// Writes picture to fileName in the format of key. Everything is checked and
// built before the target is touched; any failure raises SaveError and leaves
// an existing file byte for byte as it was. Returns true.
bool SaveByExtension(const std::string& fileName, const std::string& key,
                     const TDisplayBitmap& picture, const EncodeOptions& options = {});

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

// Writes the bytes into the file at path itself: an existing file is
// truncated and filled, keeping its place (inode), so that a program holding
// it open reads what was written; a missing one is created. For a file that
// another program made to receive the output and removes afterwards (a
// thumbnail host's temporary file): a failure may leave it cut short, so it
// is never the way to replace a file that holds anything of value. A new
// file that could not be written whole is removed. Raises SaveError.
void WriteFileInPlace(const std::string& path, const uint8_t* data, size_t size);
inline void WriteFileInPlace(const std::string& path, const ByteArr& bytes) {
  WriteFileInPlace(path, bytes.data(), bytes.size());
}

// false makes WriteFileSafely write through a hidden named file, as it does
// on file systems without unnamed files, so that tests reach that way too.
void UseUnnamedFiles(bool use);

}  // namespace lumeno
