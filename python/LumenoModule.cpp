// lumeno._lumeno: the format library for Python. Pictures are read through
// the read dispatcher and written through the save table, exactly as the
// viewer and lumeno-cli do; the package around it (lumeno/) adds the Pillow
// plug-in and the Dask conversion.
//
// Decoding, encoding and storing run without the interpreter lock, so
// Python threads decode in parallel. A decoded picture keeps its pixels in
// one block of RGBA bytes that numpy.asarray() and memoryview() share
// without a copy.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/FileTypes.h"
#include "cli/Commands.h"
#include "core/DisplayConversion.h"
#include "core/FileNames.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"
#include "read/ReadOptions.h"
#include "read/ReadTable.h"
#include "desktop/RegisteredExtensions.h"
#include "write/SaveImage.h"
#include "write/WriteOptions.h"
#include "write/SaveTable.h"

namespace py = pybind11;

namespace lumeno::python {

namespace {

// lumeno.Error, an OSError with the result code (None for a failed save)
// and the program's message.
PyObject* ErrorType = nullptr;

// Text that may hold a file name as the system stores it (any bytes, not
// always UTF-8), as Python shows such names: stray bytes as \udcXX escapes,
// which os.fsencode turns back into the same bytes.
py::str FileSystemText(const std::string& text) {
  PyObject* decoded = PyUnicode_DecodeFSDefaultAndSize(text.data(), py::ssize_t(text.size()));
  if (!decoded) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

// ValueError with a message that may name a file.
[[noreturn]] void RaiseValueError(const std::string& message) {
  PyErr_SetObject(PyExc_ValueError, FileSystemText(message).ptr());
  throw py::error_already_set();
}

[[noreturn]] void RaiseError(std::optional<int> code, const std::string& message) {
  const py::str text = FileSystemText(message);
  py::object error = py::reinterpret_borrow<py::object>(ErrorType)(text);
  error.attr("code") = code ? py::object(py::int_(*code)) : py::object(py::none());
  error.attr("message") = text;
  PyErr_SetObject(ErrorType, error.ptr());
  throw py::error_already_set();
}

// A decoded picture: its pixels as RGBA bytes, row after row, top row first
// (the library's ARGB words reordered once, right after decoding, so that
// the buffer is the layout numpy and Pillow call RGBA).
struct Picture {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t AspectX = 1;
  int32_t AspectY = 1;
  std::string Key;
  bool Opaque = true;
  PixelVector Pixels;
};

uint32_t RgbaWord(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t bytes[4] = {r, g, b, a};
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// ARGB words to RGBA bytes in place; true when every pixel is opaque.
bool ArgbToRgba(PixelVector& pixels) {
  uint32_t alphaAnd = 0xFF;
  for (uint32_t& p : pixels) {
    alphaAnd &= AlphaOf(p);
    p = RgbaWord(RedOf(p), GreenOf(p), BlueOf(p), AlphaOf(p));
  }
  return alphaAnd == 0xFF;
}

TDisplayBitmap PictureToBitmap(const Picture& picture) {
  TDisplayBitmap bitmap(picture.Width, picture.Height);
  const uint32_t* in = picture.Pixels.data();
  for (uint32_t& out : bitmap.Bits) {
    uint8_t b[4];
    std::memcpy(b, in++, 4);
    out = PackARGB(b[0], b[1], b[2], b[3]);
  }
  return bitmap;
}

// The pixels of an array of unsigned bytes (anything with the buffer
// protocol: numpy arrays, memoryviews): height x width x 4 (RGBA), x 3 (RGB),
// x 1 or height x width (gray), with any strides.
class ArrayPixels {
 public:
  explicit ArrayPixels(const py::buffer& array) : Info(array.request()) {
    if (Info.format != "B" && Info.format != "=B" && Info.format != "<B" && Info.format != "|B")
      throw py::type_error("lumeno: an array of unsigned bytes (uint8) is needed, not format '" +
                           Info.format + "'");
    if (Info.ndim == 2) {
      Channels = 1;
    } else if (Info.ndim == 3 && (Info.shape[2] == 1 || Info.shape[2] == 3 || Info.shape[2] == 4)) {
      Channels = int(Info.shape[2]);
    } else {
      throw py::value_error("lumeno: the array must be height x width x 4 (RGBA), x 3 (RGB) or "
                            "height x width (gray)");
    }
    if (Info.shape[0] < 1 || Info.shape[1] < 1) throw py::value_error("lumeno: the picture is empty");
    if (CheckPictureSize(Info.shape[1], Info.shape[0]) != ResultOk)
      throw py::value_error("lumeno: the picture is larger than the library takes");
  }

  // Runs without the interpreter lock: the buffer stays exported (and so
  // alive and of the same size) until Info is released.
  TDisplayBitmap ToBitmap() const {
    const int w = int(Info.shape[1]), h = int(Info.shape[0]);
    TDisplayBitmap bitmap(w, h);
    const auto* base = static_cast<const uint8_t*>(Info.ptr);
    const py::ssize_t sy = Info.strides[0], sx = Info.strides[1];
    const py::ssize_t sc = Info.ndim == 3 ? Info.strides[2] : 0;
    for (int y = 0; y < h; ++y) {
      uint32_t* out = bitmap.Scanline(y);
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = base + y * sy + x * sx;
        if (Channels == 4) out[x] = PackARGB(p[0], p[sc], p[2 * sc], p[3 * sc]);
        else if (Channels == 3) out[x] = PackARGB(p[0], p[sc], p[2 * sc], 255);
        else out[x] = PackARGB(p[0], p[0], p[0], 255);
      }
    }
    return bitmap;
  }

 private:
  py::buffer_info Info;
  int Channels = 4;
};

// The save key of an output name's extension (or of ext when given), as
// lumeno-cli takes it; ValueError when nothing writes it.
std::string KeyFor(const std::string& path, const std::optional<std::string>& ext) {
  std::string e = ext ? *ext : UpperExtension(path);
  if (!e.empty() && e[0] == '.') e.erase(0, 1);
  if (e.empty()) RaiseValueError("lumeno: no output format: " + path + " has no extension");
  const std::string key = cli::OutputKey(e);
  if (!CanSaveExtension(key))
    RaiseValueError("lumeno: cannot write ." + (ext ? e : BaseName(path).substr(BaseName(path).rfind('.') + 1)) +
                    " files");
  return key;
}

// The encoder options of a colour choice, as lumeno-cli's --colors gives them.
EncodeOptions OptionsFor(const std::string& colors) {
  const std::optional<ColorChoice> choice = ColorChoiceFromName(colors);
  if (!choice) throw py::value_error("lumeno: colors is \"fit\" or \"fixed\", not \"" + colors + "\"");
  EncodeOptions options;
  options.Colors = *choice;
  return options;
}

// The picture to encode, from a Picture or an array. The copy into the
// library's layout runs without the interpreter lock.
TDisplayBitmap BitmapOf(const py::object& source) {
  if (py::isinstance<Picture>(source)) {
    const Picture& picture = source.cast<const Picture&>();
    py::gil_scoped_release unlocked;
    return PictureToBitmap(picture);
  }
  if (!PyObject_CheckBuffer(source.ptr()))
    throw py::type_error("lumeno: a lumeno.Picture or an array of RGBA, RGB or gray bytes is needed");
  const ArrayPixels pixels(source.cast<py::buffer>());
  py::gil_scoped_release unlocked;
  return pixels.ToBitmap();
}

TReadOptions ReadOptionsOf(const py::object& options) {
  TReadOptions out;
  if (options.is_none()) return out;
  if (!py::isinstance<py::dict>(options))
    throw py::type_error("lumeno: options is a dict such as {\"c64_palette\": \"Pepto\"}");
  for (const auto& [name, value] : options.cast<py::dict>()) {
    const std::string key = py::str(name);
    if (key == "c64_palette") {
      const std::string palette = py::str(value);
      bool known = false;
      for (int i = 0; i < int(C64PaletteChoice::Count); ++i)
        known = known || C64PaletteName(C64PaletteChoice(i)) == palette;
      if (!known)
        throw py::value_error("lumeno: c64_palette is Default, Pepto, Colodore or Frodo, not " + palette);
      out.C64Palette = C64PaletteFromName(palette);
    } else if (key == "blend_interlaced") {
      out.BlendInterlaced = value.cast<bool>();
    } else {
      throw py::value_error("lumeno: unknown read option " + key +
                            " (c64_palette, blend_interlaced)");
    }
  }
  return out;
}

// The bytes of a bytes-like object, held exported (so alive and unchanged
// in size) while the reader runs without the interpreter lock.
class ContiguousBytes {
 public:
  explicit ContiguousBytes(const py::object& source) {
    if (PyObject_GetBuffer(source.ptr(), &View, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  ~ContiguousBytes() { PyBuffer_Release(&View); }
  ContiguousBytes(const ContiguousBytes&) = delete;
  ContiguousBytes& operator=(const ContiguousBytes&) = delete;
  const uint8_t* Data() const { return static_cast<const uint8_t*>(View.buf); }
  int64_t Size() const { return int64_t(View.len); }

 private:
  Py_buffer View{};
};

bool IsPath(const py::object& source) {
  return py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__");
}

// The bytes of a path as the system takes them (os.fsencode), so that names
// which are not UTF-8 reach their files.
std::string PathOf(const py::object& source) {
  const py::bytes path = py::module_::import("os").attr("fsencode")(source);
  return std::string(path);
}

std::string UpperKey(const std::optional<std::string>& ext) {
  if (!ext) return "";
  std::string e = *ext;
  if (!e.empty() && e[0] == '.') e.erase(0, 1);
  return UpperAscii(e);
}

Picture Read(const py::object& source, const std::optional<std::string>& ext, const py::object& options,
             std::optional<int64_t> maxPixels) {
  const TReadOptions readOptions = ReadOptionsOf(options);
  const std::string extension = UpperKey(ext);
  std::unique_ptr<TQBitmap> bmp;
  ResultCode code = ResultOk;
  TReadReport report;  // the limit a "too big" names
  std::string path;
  const int64_t limit = maxPixels ? *maxPixels : MaxPicturePixels;
  if (limit < 1) throw py::value_error("lumeno: max_pixels must be at least 1");
  if (IsPath(source)) {
    path = PathOf(source);
    py::gil_scoped_release unlocked;
    const TPixelLimitScope pixels(limit);
    code = ReadImageFile(path, extension, bmp, readOptions, &report);
  } else if (PyObject_CheckBuffer(source.ptr())) {
    // Bytes in memory are read as lumeno-cli reads standard input: the
    // same size caps as a file, no companion files, the format by ext (or
    // by signature when there is none).
    path = "-";
    const ContiguousBytes bytes(source);
    py::gil_scoped_release unlocked;
    const int64_t cap = FindStandardDecoder(extension) ? MaxStandardFileSize : MaxFileSize;
    if (bytes.Size() < 1) {
      code = ResultEmpty;
    } else if (bytes.Size() > cap) {
      code = ResultFileTooBig;
    } else {
      const TPixelLimitScope pixels(limit);
      try {
        TQFile f = TQFile::FromBytes(bytes.Data(), size_t(bytes.Size()));
        code = ReadImageStream(path, extension, f, bmp, readOptions, &report);
      } catch (const std::bad_alloc&) {
        code = ResultFileTooBig;
      }
    }
  } else {
    throw py::type_error("lumeno.read takes a path or bytes");
  }
  if (code != ResultOk) RaiseError(int(code), ResultMessage(code, path, report));

  Picture picture;
  {
    py::gil_scoped_release unlocked;
    picture.Width = bmp->Width;
    picture.Height = bmp->Height;
    picture.AspectX = bmp->AspectX;
    picture.AspectY = bmp->AspectY;
    picture.Key = extension.empty() ? UpperExtension(path) : extension;
    picture.Pixels = std::move(bmp->Pixels);
    bmp.reset();
    picture.Opaque = ArgbToRgba(picture.Pixels);
  }
  return picture;
}

void Write(const py::object& source, const py::object& pathObject, const std::string& colors,
           const std::optional<std::string>& ext) {
  const EncodeOptions options = OptionsFor(colors);
  const std::string path = PathOf(pathObject);
  const std::string key = KeyFor(path, ext);
  TDisplayBitmap bitmap = BitmapOf(source);
  std::string failure;
  {
    py::gil_scoped_release unlocked;
    try {
      TSaveFile file(path);
      EncodeByExtension(key, bitmap, options, file.Stream());
      file.Publish();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) RaiseError(std::nullopt, path + ": " + failure);
}

py::bytes Encode(const py::object& source, const std::string& ext, const std::string& colors) {
  const EncodeOptions options = OptionsFor(colors);
  const std::string key = KeyFor("", ext);
  TDisplayBitmap bitmap = BitmapOf(source);
  ByteArr bytes;
  std::string failure;
  {
    py::gil_scoped_release unlocked;
    try {
      bytes = EncodeByExtension(key, bitmap, options);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) RaiseError(std::nullopt, failure);
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// One file as "lumeno-cli convert SRC DST" makes it: the same decode, the
// same encoder choices (so the same bytes), the same safe store.
void Convert(const py::object& srcObject, const py::object& dstObject, const std::optional<std::string>& ext,
             const std::optional<std::string>& format, int threads, bool makeFolders) {
  const std::string src = PathOf(srcObject), dst = PathOf(dstObject);
  const std::string key = KeyFor(dst, ext);
  const std::string readAs = UpperKey(format);
  if (threads < 0) throw py::value_error("lumeno: threads must be 0 (one per core) or more");
  ResultCode code = ResultOk;
  TReadReport report;  // the limit a "too big" names
  std::string failure;
  {
    py::gil_scoped_release unlocked;
    std::unique_ptr<TQBitmap> bmp;
    code = ReadImageFile(src, readAs, bmp, {}, &report);
    if (code == ResultOk) {
      try {
        const TDisplayBitmap picture = BufferToBitmap(std::move(*bmp));
        bmp.reset();
        // lumeno-cli's defaults: zlib level 6, fitted colours, a palette PNG
        // for a picture of at most 256 colours.
        const EncodeOptions options{.Colors = ColorChoice::Fit, .PngLevel = cli::DefaultPngLevel,
                                    .PngIndexed = true, .PngThreads = threads};
        const ByteArr bytes = EncodeByExtension(key, picture, options);
        // The output's folder is made only for a picture that is stored,
        // as lumeno-cli makes it: a refused file leaves no empty folder.
        const std::filesystem::path parent = std::filesystem::path(dst).parent_path();
        std::error_code ec;
        if (makeFolders && !parent.empty()) std::filesystem::create_directories(parent, ec);
        WriteFileSafely(dst, bytes);
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
  }
  if (code != ResultOk) RaiseError(int(code), ResultMessage(code, src, report));
  if (!failure.empty()) RaiseError(std::nullopt, dst + ": " + failure);
}

// The type the installed MIME package (or the shared database) gives the
// extension: the package is written from the registration list, so an
// extension outside it has no type on the desktop.
std::optional<std::string> MimeTypeOf(const std::string& ext) {
  std::string upper = UpperAscii(ext);
  if (!upper.empty() && upper[0] == '.') upper.erase(0, 1);
  const auto registered = RegisteredExtensions();
  if (std::find(registered.begin(), registered.end(), upper) == registered.end()) return std::nullopt;
  const TFileType type = FileTypeOf(upper);
  if (type.MimeType.empty()) return std::nullopt;
  return type.MimeType;
}

// (table, key, extensions, description, MIME type) for every row that reads
// or writes something.
py::list Formats() {
  py::list rows;
  for (const ReadRow& row : ReadTable()) {
    if (!row.Reads()) continue;
    py::list extensions;
    std::string key;
    ForEachExtension(row.Extensions, [&](std::string_view e) {
      if (key.empty()) key = std::string(e);
      extensions.append(py::str(std::string(e)));
    });
    rows.append(py::make_tuple("read", key, py::tuple(extensions), std::string(row.Description),
                               MimeTypeOf(key)));
  }
  for (const SaveRow& row : SaveTable()) {
    if (!row.Writer) continue;
    const std::string key(row.Key);
    rows.append(py::make_tuple("write", key, py::make_tuple(key), std::string(row.Description),
                               MimeTypeOf(key)));
  }
  return rows;
}

bool IsPictureName(const py::object& nameObject) {
  const std::string ext = UpperExtension(PathOf(nameObject));
  return !ext.empty() && (FindReadRow(ext) || FindStandardDecoder(ext));
}

}  // namespace

}  // namespace lumeno::python

using namespace lumeno;
using namespace lumeno::python;

PYBIND11_MODULE(_lumeno, m) {
  m.doc() = "The readers and writers of Lumeno (the compiled part of the lumeno package).";
  ErrorType = PyErr_NewExceptionWithDoc(
      "lumeno.Error",
      "A picture that does not open (code: the result code) or cannot be saved (code: None); "
      "message: the program's message.",
      PyExc_OSError, nullptr);
  m.attr("Error") = py::handle(ErrorType);

  py::class_<Picture>(m, "Picture", py::buffer_protocol(),
                      "A decoded picture: height x width x 4 RGBA bytes through the buffer protocol "
                      "(numpy.asarray(picture) shares them without a copy).")
      .def_readonly("width", &Picture::Width, "Width in pixels.")
      .def_readonly("height", &Picture::Height, "Height in pixels.")
      .def_property_readonly(
          "aspect", [](const Picture& p) { return py::make_tuple(p.AspectX, p.AspectY); },
          "The shape of one pixel on the machine that showed it, (width, height): (1, 2) for "
          "pixels twice as tall as wide. The pixels themselves are not stretched.")
      .def_property_readonly("key", [](const Picture& p) { return FileSystemText(p.Key); },
                    "The format key the reader was chosen by: the upper-case extension (\"KOA\").")
      .def_readonly("opaque", &Picture::Opaque, "True when every pixel's alpha is 255.")
      .def_buffer([](Picture& p) {
        return py::buffer_info(p.Pixels.data(), 1, py::format_descriptor<uint8_t>::format(), 3,
                               {py::ssize_t(p.Height), py::ssize_t(p.Width), py::ssize_t(4)},
                               {py::ssize_t(p.Width) * 4, py::ssize_t(4), py::ssize_t(1)});
      })
      .def("__repr__", [](const Picture& p) {
        return "<lumeno.Picture " + p.Key + " " + std::to_string(p.Width) + "x" + std::to_string(p.Height) +
               (p.AspectX != p.AspectY ? " aspect " + std::to_string(p.AspectX) + ":" + std::to_string(p.AspectY)
                                       : std::string()) +
               ">";
      });

  m.def("read", &Read, py::arg("source"), py::arg("ext") = py::none(), py::arg("options") = py::none(),
        py::arg("max_pixels") = py::none(),
        "read(source, ext=None, options=None, max_pixels=None) -> Picture\n\n"
        "Decodes a picture file (a path) or a file's bytes. ext (\"koa\") replaces the file name's "
        "extension in choosing the reader; bytes without ext are recognised by their signature only. "
        "options: {\"c64_palette\": \"Default\"|\"Pepto\"|\"Colodore\"|\"Frodo\", \"blend_interlaced\": "
        "bool}. max_pixels refuses larger pictures (code 4) before they are allocated. "
        "Raises lumeno.Error (code, message) when the file does not open.");
  m.def("write", &Write, py::arg("picture"), py::arg("path"), py::arg("colors") = "fit",
        py::arg("ext") = py::none(),
        "write(picture, path, colors=\"fit\", ext=None)\n\n"
        "Writes a Picture or an array (height x width x 4/3 uint8, or height x width gray) in the "
        "format of path's extension (or ext). The file is built whole in memory and then replaces "
        "path in one step, so a failed save leaves an existing file as it was.");
  m.def("encode", &Encode, py::arg("picture"), py::arg("ext"), py::arg("colors") = "fit",
        "encode(picture, ext, colors=\"fit\") -> bytes\n\nThe complete file write() would store.");
  m.def("convert", &Convert, py::arg("src"), py::arg("dst"), py::arg("ext") = py::none(),
        py::arg("format") = py::none(), py::arg("threads") = 0, py::arg("make_folders") = false,
        "convert(src, dst, ext=None, format=None, threads=0, make_folders=False)\n\n"
        "One file as 'lumeno-cli convert SRC DST' makes it, byte for byte. ext replaces dst's "
        "extension as the format to write, format src's in choosing the reader; threads: PNG "
        "deflate threads (0: one per core); make_folders: make dst's folder once the picture is "
        "encoded. Raises lumeno.Error: code set when src does not open, None when dst cannot be "
        "written.");
  m.def("formats", &Formats, "Rows (table, key, extensions, description, mime_type) of the read and save tables.");
  m.def("mime_type", &MimeTypeOf, py::arg("ext"), "The MIME type of an extension, or None.");
  m.def("is_picture_name", &IsPictureName, py::arg("name"),
        "True when a reader takes files of this name's extension (the test of a folder walk).");
  m.def("output_key", [](const std::string& ext) { return cli::OutputKey(ext); }, py::arg("ext"),
        "The save key of an output extension (ppm -> PNM).");
  m.def("can_write", [](const std::string& ext) { return CanSaveExtension(cli::OutputKey(ext)); },
        py::arg("ext"), "True when files of this extension can be written.");
}
