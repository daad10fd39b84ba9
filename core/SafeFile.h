// Replacing a file safely: the new bytes go to a new file beside the target,
// are synced to the disk and take the target's place in one step, so a write
// that fails, or a program that is killed, leaves the old file whole. Every
// way the program writes a file it means to keep (a save, a conversion, a
// batch, a screen saver) goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ByteStream.h"
#include "core/SaveError.h"

namespace lumeno {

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
  // bytes are copied there). With syncFolder false the folder's new entry
  // is left for the caller to sync (SyncFolder), once for many files.
  void PublishAs(const std::string& path, bool syncFolder = true);
  // Flushes the stream and puts the file's bytes on the disk now, so that
  // publishing it later only gives it its name. A batch's workers do this
  // side by side; raises SaveError.
  void Sync();

 private:
  struct Pending;
  std::string Path;
  bool FSynced = false;
  std::unique_ptr<Pending> File;
  TQFile Out;
};

// Makes the entries of a folder durable (fsync of the folder); false when
// the folder cannot be opened or synced.
bool SyncFolder(const std::string& folder);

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
