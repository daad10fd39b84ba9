/*
 * Looks up the scanner library's functions by symbol name and keeps the resulting table, shared by
 * callers, only when it is complete.
 */
#include "app/SaneLibrary.h"

#include <dlfcn.h>

#include <map>
#include <string>
#include <type_traits>

#include "app/ScanImage.h"

namespace lumeno {

const TSaneApi* LoadSane() {
  static std::map<std::string, TSaneApi> loaded;
  const std::string name = SaneLibraryName;
  if (auto it = loaded.find(name); it != loaded.end()) return &it->second;
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  // A failure is not remembered, so the next call tries again.
  if (!handle) return nullptr;
  TSaneApi api;
  bool all = true;
  // One missing symbol leaves all false, whatever later lookups find.
  auto get = [&](auto& function, const char* symbol) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
    all = all && function;
  };
  get(api.Init, "sane_init");
  get(api.Exit, "sane_exit");
  get(api.GetDevices, "sane_get_devices");
  get(api.Open, "sane_open");
  get(api.Close, "sane_close");
  get(api.GetParameters, "sane_get_parameters");
  get(api.Start, "sane_start");
  get(api.Read, "sane_read");
  get(api.Cancel, "sane_cancel");
  get(api.StrStatus, "sane_strstatus");
  if (!all) {
    dlclose(handle);
    return nullptr;
  }
  // Map nodes never move, so this pointer stays valid when other names are added.
  return &loaded.emplace(name, api).first->second;
}


}  // namespace lumeno
