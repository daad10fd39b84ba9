/* One module of the gdk-pixbuf loader. The same file is installed once per
 * picture type, as lumeno-<name>.so: gdk-pixbuf gives a module one format
 * and never says which file or MIME type it is decoding, so the module's own
 * file name says which type it reads. Everything else is the shared decoder
 * in liblumeno-pixbuf.so beside it. */
#define _GNU_SOURCE  /* dladdr */
#include <dlfcn.h>
#include <string.h>

#include "pixbuf/PixbufDecoder.h"

static char Name[256];

/* The type named by this module's file name: lumeno-koa.so reads "koa". */
static const char* OwnName(void) {
  if (!Name[0]) {
    Dl_info self;
    if (dladdr((void*)&OwnName, &self) && self.dli_fname) {
      const char* base = strrchr(self.dli_fname, '/');
      base = base ? base + 1 : self.dli_fname;
      if (strncmp(base, "lumeno-", 7) == 0) base += 7;
      size_t length = strlen(base);
      if (length > 3 && strcmp(base + length - 3, ".so") == 0) length -= 3;
      if (length < sizeof Name) {
        memcpy(Name, base, length);
        Name[length] = '\0';
      }
    }
  }
  return Name;
}

static gpointer BeginLoad(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                          GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error) {
  return LumenoPixbufBeginLoad(OwnName(), size_func, prepared_func, updated_func, user_data, error);
}

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

void fill_vtable(GdkPixbufModule* module) {
  OwnName();
  module->begin_load = BeginLoad;
  module->load_increment = LumenoPixbufLoadIncrement;
  module->stop_load = LumenoPixbufStopLoad;
}

void fill_info(GdkPixbufFormat* info) { LumenoPixbufFillInfo(OwnName(), info); }
