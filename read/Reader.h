// The reader contract that every format reader keeps, and the one failure
// path that runs a reader: whatever it throws becomes a result code.
#pragma once

#include <functional>
#include <string>

#include "core/ByteStream.h"
#include "core/ImageBuffer.h"
#include "core/ResultCode.h"

namespace lumeno {

// The reader contract: the file's path (for companion files and the standard
// decoders), the whole file as a stream positioned at 0, and a 1 x 1 buffer.
// On 0 the buffer is sized and filled; on any other code its content does not
// matter. A reader may leave the stream anywhere.
using ReaderFn = ResultCode (*)(const std::string& path, TQFile& f, TQBitmap& bmp);

// The reader of rows whose family is not built yet.
ResultCode ReadNotYetSupported(const std::string& path, TQFile& f, TQBitmap& bmp);

// The one failure path of reading: runs a reader (or a decoder with the
// reader contract) and turns whatever it throws into its result code. A
// stream error or a number that does not parse is a malformed file (2); a
// size beyond the memory guard, or memory that could not be had, is too large
// (4). Readers whose format allows short files catch the stream error of a
// cut run themselves and return the picture decoded so far.
ResultCode RunReader(ReaderFn reader, const std::string& path, TQFile& f, TQBitmap& bmp);
// The same for a decoder called with choices of its own (a reduced size, an
// offset into the file).
ResultCode RunDecoder(const std::function<ResultCode()>& decode);

}  // namespace lumeno
