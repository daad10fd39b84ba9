// The GIMP 2.10 file plug-in: GIMP opens the pictures of the read table as
// an image of one layer, decoded by the program's own read dispatcher, so
// that old pictures can be retouched and saved in any format GIMP writes.
//
// GIMP keeps the formats it reads with its own plug-ins (PNG, JPEG, TIFF,
// PSD, PCX, Targa, the netpbm family, ...): their extensions are not
// registered here, so its loaders, which know more of those formats, stay
// the ones that open them.
#include <libgimp/gimp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop/FileTypes.h"
#include "plugin/PluginFormats.h"
#include "read/ReadImage.h"

namespace lumeno {
namespace {

constexpr const char* LoadProcedure = "file-lumeno-load";

// The extensions GIMP 2.10's own load procedures register.
bool GimpReadsItself(const std::string& ext) {
  static const char* const theirs[] = {
      "bmp", "bw", "cel", "dds", "fit", "fits", "gbr", "gif", "gih", "ico", "icb", "jpe", "jpeg",
      "jpg", "pat", "pbm", "pam", "pcc", "pcx", "pdf", "pfm", "pgm", "pix", "png", "pnm", "ppm",
      "ps", "psd", "psp", "raw", "rgb", "rgba", "rwl", "sgi", "svg", "tga", "tif", "tiff", "vda",
      "vst", "webp", "xbm", "xcf", "xpm", "xwd"};
  return std::any_of(std::begin(theirs), std::end(theirs), [&](const char* e) { return ext == e; });
}

// The extensions this plug-in opens, lower case, and the MIME types the
// installed MIME package defines for them. Types the desktop shares with
// other programs are not claimed: GIMP finds those files by extension.
void Handled(std::string& extensions, std::string& mimeTypes) {
  std::vector<std::string> types;
  for (const std::string& ext : PluginExtensions()) {
    if (GimpReadsItself(ext)) continue;
    extensions += (extensions.empty() ? "" : ",") + ext;
    const TFileType type = FileTypeOf(ext);
    if (type.Own && std::find(types.begin(), types.end(), type.MimeType) == types.end())
      types.push_back(type.MimeType);
  }
  for (const std::string& t : types) mimeTypes += (mimeTypes.empty() ? "" : ",") + t;
}

void Query() {
  static const GimpParamDef arguments[] = {
      {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
       const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }")},
      {GIMP_PDB_STRING, const_cast<gchar*>("filename"), const_cast<gchar*>("The name of the file to load")},
      {GIMP_PDB_STRING, const_cast<gchar*>("raw-filename"), const_cast<gchar*>("The name entered")},
  };
  static const GimpParamDef results[] = {
      {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Output image")},
  };
  gimp_install_procedure(LoadProcedure, "Loads pictures of home computers and other old formats",
                         "Opens the picture formats that Lumeno reads (Commodore 64, Atari, Amiga, "
                         "MSX, calculators, workstations, ...) as an image of one layer.",
                         "Lumeno", "Lumeno", "2027", "Lumeno picture", nullptr, GIMP_PLUGIN,
                         G_N_ELEMENTS(arguments), G_N_ELEMENTS(results), arguments, results);
  std::string extensions, mimeTypes;
  Handled(extensions, mimeTypes);
  gimp_register_file_handler_mime(LoadProcedure, mimeTypes.c_str());
  gimp_register_load_handler(LoadProcedure, extensions.c_str(), "");
}

// The picture at path as a new image; -1 with the viewer's message for the
// result code on failure.
gint32 Load(const char* path, std::string& message) {
  std::unique_ptr<TQBitmap> picture;
  const ResultCode code = ReadImageFile(path, "", picture);
  if (code != ResultOk) {
    message = ResultMessage(code, path);
    return -1;
  }
  const int w = picture->Width, h = picture->Height;
  bool alpha = false;
  for (int y = 0; y < h && !alpha; ++y) {
    const uint32_t* row = picture->Row(y);
    alpha = std::any_of(row, row + w, [](uint32_t p) { return AlphaOf(p) != 255; });
  }
  // GIMP's own 8-bit rows: R, G, B (and A), a byte each.
  const int channels = alpha ? 4 : 3;
  std::vector<guchar> bytes(size_t(w) * size_t(h) * size_t(channels));
  guchar* out = bytes.data();
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = picture->Row(y);
    for (int x = 0; x < w; ++x) {
      *out++ = RedOf(row[x]);
      *out++ = GreenOf(row[x]);
      *out++ = BlueOf(row[x]);
      if (alpha) *out++ = AlphaOf(row[x]);
    }
  }
  picture.reset();

  const gint32 image = gimp_image_new(w, h, GIMP_RGB);
  if (image < 0) {
    message = "GIMP could not make an image of " + std::to_string(w) + " x " + std::to_string(h);
    return -1;
  }
  gimp_image_set_filename(image, path);
  const gint32 layer = gimp_layer_new(image, "Background", w, h, alpha ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE,
                                      100.0, gimp_image_get_default_new_layer_mode(image));
  gimp_image_insert_layer(image, layer, -1, 0);
  GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
  const GeglRectangle all = {0, 0, w, h};
  gegl_buffer_set(buffer, &all, 0, babl_format(alpha ? "R'G'B'A u8" : "R'G'B' u8"), bytes.data(),
                  GEGL_AUTO_ROWSTRIDE);
  g_object_unref(buffer);
  return image;
}

void Run(const gchar* name, gint count, const GimpParam* params, gint* resultCount, GimpParam** results) {
  static GimpParam values[2];
  static std::string message;
  *results = values;
  *resultCount = 1;
  values[0].type = GIMP_PDB_STATUS;
  values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
  if (std::strcmp(name, LoadProcedure) != 0 || count < 2) return;
  gegl_init(nullptr, nullptr);
  const gint32 image = Load(params[1].data.d_string, message);
  *resultCount = 2;
  if (image < 0) {
    values[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
    values[1].type = GIMP_PDB_STRING;
    values[1].data.d_string = const_cast<gchar*>(message.c_str());
    return;
  }
  values[0].data.d_status = GIMP_PDB_SUCCESS;
  values[1].type = GIMP_PDB_IMAGE;
  values[1].data.d_image = image;
}

}  // namespace
}  // namespace lumeno

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, lumeno::Query, lumeno::Run};

MAIN()
