// libtiff is loaded when the first TIFF is decoded, not when the program
// starts. With its own dependencies (WebP, Zstandard, LZMA, LERC, JBIG,
// libdeflate and the C++ runtime) it is the largest part of what the
// dynamic loader maps and relocates at start-up, and nearly every run of
// lumeno-cli or the viewer's thumbnailing decodes no TIFF at all.
//
// The functions the TIFF decoder calls are defined here under libtiff's own
// names and forward to the library's, found by dlsym in the handle of the
// loaded library (never in the global scope, so a program that links
// libtiff itself is not disturbed). Without the library TIFFClientOpenExt
// answers nullptr, as for a file libtiff cannot open, and the decoder
// reports the picture as unreadable; every other function is only reached
// with a TIFF* that a successful open gave.
#include <dlfcn.h>
#include <tiffio.h>

#include <cstdarg>

namespace {

#ifndef LUMENO_TIFF_LIBRARY
#define LUMENO_TIFF_LIBRARY "libtiff.so.6"
#endif

void* Library() {
  // Function-local statics are initialised once, also with several
  // decoding threads.
  static void* const handle = dlopen(LUMENO_TIFF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

void* Symbol(const char* name) {
  void* const handle = Library();
  return handle ? dlsym(handle, name) : nullptr;
}

template <typename Fn>
Fn Find(const char* name) {
  return reinterpret_cast<Fn>(Symbol(name));
}

template <typename T>
T Zero() {
  return T{};
}

}  // namespace

// A forwarder: the real function, or the zero of its result type where the
// library or the function is missing.
#define LUMENO_TIFF_FORWARD(Ret, Name, Params, Args)                  \
  extern "C" Ret Name Params {                                       \
    static const auto real = Find<decltype(&::Name)>(#Name);         \
    if (!real) return Zero<Ret>();                                   \
    return real Args;                                                \
  }
#define LUMENO_TIFF_FORWARD_VOID(Name, Params, Args)          \
  extern "C" void Name Params {                              \
    static const auto real = Find<decltype(&::Name)>(#Name); \
    if (real) real Args;                                     \
  }

LUMENO_TIFF_FORWARD(TIFF*, TIFFClientOpenExt,
                    (const char* name, const char* mode, thandle_t data, TIFFReadWriteProc readProc,
                     TIFFReadWriteProc writeProc, TIFFSeekProc seekProc, TIFFCloseProc closeProc,
                     TIFFSizeProc sizeProc, TIFFMapFileProc mapProc, TIFFUnmapFileProc unmapProc,
                     TIFFOpenOptions* options),
                    (name, mode, data, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                     unmapProc, options))
LUMENO_TIFF_FORWARD_VOID(TIFFClose, (TIFF * tif), (tif))
LUMENO_TIFF_FORWARD(TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), ())
LUMENO_TIFF_FORWARD_VOID(TIFFOpenOptionsFree, (TIFFOpenOptions * options), (options))
LUMENO_TIFF_FORWARD_VOID(TIFFOpenOptionsSetMaxSingleMemAlloc,
                         (TIFFOpenOptions * options, tmsize_t max), (options, max))
LUMENO_TIFF_FORWARD_VOID(TIFFOpenOptionsSetErrorHandlerExtR,
                         (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data),
                         (options, handler, data))
LUMENO_TIFF_FORWARD_VOID(TIFFOpenOptionsSetWarningHandlerExtR,
                         (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data),
                         (options, handler, data))
LUMENO_TIFF_FORWARD(int, TIFFVGetField, (TIFF * tif, uint32_t tag, va_list ap), (tif, tag, ap))
LUMENO_TIFF_FORWARD(int, TIFFVGetFieldDefaulted, (TIFF * tif, uint32_t tag, va_list ap), (tif, tag, ap))
LUMENO_TIFF_FORWARD(int, TIFFIsTiled, (TIFF * tif), (tif))
LUMENO_TIFF_FORWARD(uint32_t, TIFFNumberOfStrips, (TIFF * tif), (tif))
LUMENO_TIFF_FORWARD(uint32_t, TIFFNumberOfTiles, (TIFF * tif), (tif))
LUMENO_TIFF_FORWARD(uint64_t, TIFFTileSize64, (TIFF * tif), (tif))
LUMENO_TIFF_FORWARD(uint64_t, TIFFVStripSize64, (TIFF * tif, uint32_t rows), (tif, rows))
LUMENO_TIFF_FORWARD(uint64_t, TIFFScanlineSize64, (TIFF * tif), (tif))
LUMENO_TIFF_FORWARD(uint64_t, TIFFGetStrileOffset, (TIFF * tif, uint32_t strile), (tif, strile))
LUMENO_TIFF_FORWARD(uint64_t, TIFFGetStrileByteCount, (TIFF * tif, uint32_t strile), (tif, strile))
LUMENO_TIFF_FORWARD(int, TIFFRGBAImageOK, (TIFF * tif, char message[1024]), (tif, message))
LUMENO_TIFF_FORWARD(int, TIFFReadRGBAImageOriented,
                    (TIFF * tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation,
                     int stop),
                    (tif, width, height, raster, orientation, stop))

// The two field getters take their results through variable arguments;
// libtiff's va_list forms do the work.
extern "C" int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  const int found = TIFFVGetField(tif, tag, ap);
  va_end(ap);
  return found;
}

extern "C" int TIFFGetFieldDefaulted(TIFF* tif, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  const int found = TIFFVGetFieldDefaulted(tif, tag, ap);
  va_end(ap);
  return found;
}
