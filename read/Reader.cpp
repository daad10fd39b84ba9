#include "read/Reader.h"

#include <new>

namespace lumeno {

ResultCode ReadNotYetSupported(const std::string&, TQFile&, TQBitmap&) { return ResultUnsupported; }

ResultCode RunReader(ReaderFn reader, const std::string& path, TQFile& f, TQBitmap& bmp) {
  return RunDecoder([&] { return reader(path, f, bmp); });
}

ResultCode RunDecoder(const std::function<ResultCode()>& decode) {
  try {
    return decode();
  } catch (const PictureTooLarge&) {
    return ResultTooLarge;
  } catch (const std::bad_alloc&) {
    NoteGuardRefusal();
    return ResultTooLarge;
  } catch (...) {
    // A run past the end of the file, a number that does not parse, or
    // anything else a malformed file provokes.
    return ResultCantOpen;
  }
}

}  // namespace lumeno
