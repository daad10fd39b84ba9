// Reading a picture file into a TQBitmap: the result codes, the reader
// contract shared by every format reader, and the dispatcher that picks the
// reader by the file's extension.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"

namespace lumeno {

using ResultCode = uint8_t;

enum : ResultCode {
  ResultOk = 0,
  ResultUnsupported = 1,  // unsupported format
  ResultCantOpen = 2,     // cannot be opened, or malformed
  ResultSubformat = 3,    // unsupported variant of a known format
  ResultTooLarge = 4,     // wider or taller than 3000 pixels
  ResultFileTooBig = 20,  // file larger than MaxFileSize
  ResultEmpty = 21,       // empty file
  ResultMissing = 22,     // no such file
};

// Files above this size are refused before anything is read.
constexpr int64_t MaxFileSize = 0xF00000;

// The reader contract: the file's path (for companion files and the standard
// decoders), the whole file as a stream positioned at 0, and a 1 x 1 buffer.
// On 0 the buffer is sized and filled; on any other code its content does not
// matter. A reader may leave the stream anywhere.
using ReaderFn = ResultCode (*)(const std::string& path, TQFile& f, TQBitmap& bmp);

// Size of the file in bytes, or -1 when nothing of that name exists
// (a directory counts as found).
int64_t FileSizeOf(const std::string& path);

// The upper-cased text after the last dot of the file name; empty without one.
std::string UpperExtension(const std::string& path);

// Reads path into out. extension, when not empty, replaces the file name's
// own. On any non-zero code out is empty. Errors raised inside a reader
// (StreamError, ConversionError) pass on to the caller.
ResultCode ReadImageFile(const std::string& path, const std::string& extension,
                         std::unique_ptr<TQBitmap>& out);

// Everything after the file has been read into memory: the table lookup, the
// reader, the two fall-backs and the final code. path supplies the extension
// (when extension is empty) and is handed to the readers.
ResultCode ReadImageStream(const std::string& path, const std::string& extension, TQFile& f,
                           std::unique_ptr<TQBitmap>& out);

// The viewer's message for a result code; name is the file name without its
// folder (a full path is cut to its name here).
std::string ResultMessage(ResultCode code, const std::string& path);

// The reader of rows whose family is not built yet.
ResultCode ReadNotYetSupported(const std::string& path, TQFile& f, TQBitmap& bmp);

}  // namespace lumeno
