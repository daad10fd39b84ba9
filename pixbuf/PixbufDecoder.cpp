#include "pixbuf/PixbufDecoder.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "core/DisplayConversion.h"
#include "core/Resample.h"
#include "pixbuf/PixbufTypes.h"
#include "read/ReadImage.h"
#include "read/ReadTable.h"

namespace lumeno {
namespace {

// One load: where the host wants to hear of the picture, and the bytes so far.
struct TPixbufLoad {
  std::string Extension;  // upper case: picks the reader
  int64_t Cap = MaxFileSize;
  GdkPixbufModuleSizeFunc SizeFunc;
  GdkPixbufModulePreparedFunc PreparedFunc;
  GdkPixbufModuleUpdatedFunc UpdatedFunc;
  gpointer UserData;
  ByteArr Bytes;
};

void Fail(GError** error, int code, const std::string& message) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, code, message.c_str());
}

// A list gdk-pixbuf keeps for the life of the process (the query program
// writes it out and ends).
gchar** StringList(const std::vector<std::string>& items) {
  gchar** list = g_new0(gchar*, items.size() + 1);
  for (size_t i = 0; i < items.size(); ++i) list[i] = g_strdup(items[i].c_str());
  return list;
}

// The pixbuf of the picture at width x height (already the picture's size,
// or smaller when the host asked for less), RGB, or RGBA when any pixel is
// not opaque. Null when it cannot be allocated.
GdkPixbuf* ToPixbuf(const TQBitmap& picture, int width, int height) {
  TDisplayBitmap scaled;
  const bool resample = width != picture.Width || height != picture.Height;
  if (resample) scaled = Resample(ViewOf(picture), width, height, ResampleKernel::Mitchell);
  auto row = [&](int y) { return resample ? scaled.Scanline(y) : picture.Row(y); };
  bool alpha = false;
  for (int y = 0; y < height && !alpha; ++y) {
    const uint32_t* p = row(y);
    alpha = std::any_of(p, p + width, [](uint32_t c) { return AlphaOf(c) != 255; });
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  if (!pixbuf) return nullptr;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    const uint32_t* p = row(y);
    guchar* out = pixels + size_t(y) * size_t(stride);
    for (int x = 0; x < width; ++x) {
      *out++ = RedOf(p[x]);
      *out++ = GreenOf(p[x]);
      *out++ = BlueOf(p[x]);
      if (alpha) *out++ = AlphaOf(p[x]);
    }
  }
  return pixbuf;
}

gboolean Finish(TPixbufLoad& load, GError** error) {
  if (load.Bytes.empty()) {
    Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, ResultMessage(ResultEmpty, "picture"));
    return FALSE;
  }
  TQFile f = TQFile::FromBytes(load.Bytes);
  load.Bytes = ByteArr();
  // No file name reaches a module: the readers see standard input, so a
  // picture that needs a companion file beside it is read without one.
  std::unique_ptr<TQBitmap> picture;
  const ResultCode code = ReadImageStream("-", load.Extension, f, picture);
  if (code != ResultOk) {
    Fail(error, code == ResultTooLarge ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
         ResultMessage(code, "picture." + load.Extension));
    return FALSE;
  }
  // The host says what it wants now that the size is known: nothing (it
  // only asked for the size), the picture, or a smaller one, which is made
  // here so that only its pixels are allocated. A larger one is gdk-pixbuf's
  // to scale.
  int width = picture->Width, height = picture->Height;
  if (load.SizeFunc) load.SizeFunc(&width, &height, load.UserData);
  if (width <= 0 || height <= 0) {
    Fail(error, GDK_PIXBUF_ERROR_FAILED, "No pixels were asked for");
    return FALSE;
  }
  if (width > picture->Width || height > picture->Height) width = picture->Width, height = picture->Height;
  GdkPixbuf* pixbuf = ToPixbuf(*picture, width, height);
  picture.reset();
  if (!pixbuf) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, ResultMessage(ResultTooLarge, "picture." + load.Extension));
    return FALSE;
  }
  if (load.PreparedFunc) load.PreparedFunc(pixbuf, nullptr, load.UserData);
  if (load.UpdatedFunc) load.UpdatedFunc(pixbuf, 0, 0, width, height, load.UserData);
  g_object_unref(pixbuf);
  return TRUE;
}

}  // namespace
}  // namespace lumeno

using namespace lumeno;

extern "C" void LumenoPixbufFillInfo(const char* name, GdkPixbufFormat* info) {
  const TPixbufType* type = FindPixbufType(name ? name : "");
  static GdkPixbufModulePattern noSignature[] = {{nullptr, nullptr, 0}};
  std::vector<std::string> extensions;
  if (type)
    for (const std::string& ext : type->Extensions) {
      std::string lower = ext;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
      extensions.push_back(lower);
    }
  info->name = g_strdup(("lumeno-" + std::string(name ? name : "")).c_str());
  info->signature = noSignature;
  info->domain = nullptr;
  info->description = g_strdup(type ? (type->Extensions.front() + " picture").c_str() : "unknown picture");
  info->mime_types = StringList(type ? std::vector<std::string>{type->MimeType} : std::vector<std::string>{});
  info->extensions = StringList(extensions);
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = g_strdup("Lumeno");
}

extern "C" gpointer LumenoPixbufBeginLoad(const char* name, GdkPixbufModuleSizeFunc size_func,
                                          GdkPixbufModulePreparedFunc prepared_func,
                                          GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data,
                                          GError** error) {
  const TPixbufType* type = FindPixbufType(name ? name : "");
  if (!type) {
    Fail(error, GDK_PIXBUF_ERROR_UNKNOWN_TYPE, std::string("No picture type \"") + (name ? name : "") + "\"");
    return nullptr;
  }
  try {
    auto* load = new TPixbufLoad{type->Extensions.front(), MaxFileSize, size_func, prepared_func,
                                 updated_func, user_data, {}};
    load->Cap = MaxFileSizeFor(load->Extension);
    return load;
  } catch (const std::exception&) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Out of memory");
    return nullptr;
  }
}

extern "C" gboolean LumenoPixbufLoadIncrement(gpointer context, const guchar* buf, guint size, GError** error) {
  auto* load = static_cast<TPixbufLoad*>(context);
  // The same cap as for a file on disk: a longer stream is refused as the
  // read dispatcher refuses such a file, before it is all held in memory.
  if (int64_t(load->Bytes.size()) + int64_t(size) > load->Cap) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, ResultMessage(ResultFileTooBig, "picture." + load->Extension));
    return FALSE;
  }
  try {
    load->Bytes.insert(load->Bytes.end(), buf, buf + size);
  } catch (const std::exception&) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Out of memory");
    return FALSE;
  }
  return TRUE;
}

extern "C" gboolean LumenoPixbufStopLoad(gpointer context, GError** error) {
  std::unique_ptr<TPixbufLoad> load(static_cast<TPixbufLoad*>(context));
  if (!load) return FALSE;
  try {
    return Finish(*load, error);
  } catch (const std::exception&) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Out of memory");
    return FALSE;
  }
}
