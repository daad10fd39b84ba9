/* The shared decoder behind every module of the gdk-pixbuf loader
 * (liblumeno-pixbuf.so). A module is lumeno-<name>.so; it passes its name,
 * and the decoder knows the type, the MIME type and the extension whose
 * reader decodes the bytes. */
#pragma once

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Describes the type of that name to gdk-pixbuf-query-loaders. */
void LumenoPixbufFillInfo(const char* name, GdkPixbufFormat* info);

/* gdk-pixbuf's incremental loading: the bytes are gathered (up to the size
 * the read dispatcher takes for the type) and decoded when the host closes
 * the loader. */
gpointer LumenoPixbufBeginLoad(const char* name, GdkPixbufModuleSizeFunc size_func,
                               GdkPixbufModulePreparedFunc prepared_func,
                               GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data,
                               GError** error);
gboolean LumenoPixbufLoadIncrement(gpointer context, const guchar* buf, guint size, GError** error);
gboolean LumenoPixbufStopLoad(gpointer context, GError** error);

#ifdef __cplusplus
}
#endif
