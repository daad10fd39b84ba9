// Reading a picture file into a TQBitmap: the caps, and the dispatcher that
// picks the reader by the file's extension (the reader contract itself is in
// read/Reader.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/ByteStream.h"
#include "core/FileNames.h"
#include "core/ImageBuffer.h"
#include "core/ResultCode.h"
#include "read/ReadOptions.h"
#include "read/Reader.h"

namespace lumeno {

// Files above this size are refused before anything is read, except those
// that go to a standard decoder (PNG, JPEG, TIFF, ...) or to the Windows
// bitmap and Targa readers: camera pictures and what this program writes
// itself are often larger, so they may reach MaxStandardFileSize and are
// bounded by the memory guard instead (MaxFileSizeFor gives the cap).
constexpr int64_t MaxFileSize = 0xF00000;
constexpr int64_t MaxStandardFileSize = int64_t(256) << 20;

// Size of the file in bytes, or -1 when nothing of that name exists
// (a directory counts as found).
int64_t FileSizeOf(const std::string& path);

// What a read tells beside its code, for the message of a failure: after
// code 4, the side of the largest square picture the limit that refused it
// takes (a format reader's own MaxReaderSide, or the memory guard's
// GuardSquareSide when the guard refused it). After code 0, the format that
// read the file (for the status bar), its reader, and whether that is the
// extension's own (its reader, the variant that reader takes, its standard
// decoder) or another format's.
struct TReadReport {
  int MaxSide = MaxReaderSide;
  std::string Format;
  ReaderFn Used = nullptr;
  bool ByExtension = true;
};

// Reads path into out. extension, when not empty, replaces the file name's
// own, for the table and the fall-backs alike. On any non-zero code out is
// empty. Nothing is thrown: whatever goes wrong inside a reader ends as a
// result code. options are current for the readers while they run. report,
// when given, is filled for the message of a failure.
ResultCode ReadImageFile(const std::string& path, const std::string& extension,
                         std::unique_ptr<TQBitmap>& out, const TReadOptions& options = {},
                         TReadReport* report = nullptr);

// Everything after the file has been read into memory: the table lookup, the
// reader, the two fall-backs and the final code. path supplies the extension
// (when extension is empty) and is handed to the readers.
ResultCode ReadImageStream(const std::string& path, const std::string& extension, TQFile& f,
                           std::unique_ptr<TQBitmap>& out, const TReadOptions& options = {},
                           TReadReport* report = nullptr);

// The size a thumbnail is resampled to. KeepAspect: the picture scaled to
// fit inside Width x Height with its aspect ratio (rounded, at least 1
// pixel), a picture that already fits keeping its size; otherwise stretched to
// exactly Width x Height.
struct ThumbnailBox {
  int Width = 0;
  int Height = 0;
  bool KeepAspect = true;
  std::pair<int, int> SizeFor(int width, int height) const;
};

// Reads path for a thumbnail of the box: as ReadImageFile, except that a JPEG
// may come back reduced (libjpeg's DCT scaling) to the smallest size at least
// as large as its thumbnail that gives a thumbnail of the same size. The time
// and memory of the read then follow the reduced picture, and so does the
// memory guard: a JPEG too large to be decoded whole still gives its
// thumbnail when its reduced size is within the guard.
ResultCode ReadImageForThumbnail(const std::string& path, const std::string& extension,
                                 const ThumbnailBox& box, std::unique_ptr<TQBitmap>& out,
                                 const TReadOptions& options = {}, TReadReport* report = nullptr);

// The viewer's message for a result code; name is the file name without its
// folder (a full path is cut to its name here). The message of code 4 names
// the limit of the report ("Max supported is 3000x3000" by default).
std::string ResultMessage(ResultCode code, const std::string& path, const TReadReport& report = {});

}  // namespace lumeno
