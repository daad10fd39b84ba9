// The scanner library, SANE, opened at run time (dlopen) so that the
// program runs without it and can tell what to install.
#pragma once

#include <sane/sane.h>

namespace lumeno {

// The library's entry points the scan uses.
struct TSaneApi {
  decltype(&sane_init) Init = nullptr;
  decltype(&sane_exit) Exit = nullptr;
  decltype(&sane_get_devices) GetDevices = nullptr;
  decltype(&sane_open) Open = nullptr;
  decltype(&sane_close) Close = nullptr;
  decltype(&sane_get_parameters) GetParameters = nullptr;
  decltype(&sane_start) Start = nullptr;
  decltype(&sane_read) Read = nullptr;
  decltype(&sane_cancel) Cancel = nullptr;
  decltype(&sane_strstatus) StrStatus = nullptr;
};

// The library named by SaneLibraryName (app/ScanImage.h) with every entry
// point found; nullptr when it cannot be loaded. Each name is loaded once
// for the rest of the run: its backends may leave threads and handlers
// behind that must not outlive its code.
const TSaneApi* LoadSane();

// sane_init and sane_exit around one command.
struct TSaneSession {
  const TSaneApi& Api;
  bool Open = false;
  explicit TSaneSession(const TSaneApi& api) : Api(api) {}
  ~TSaneSession() {
    if (Open) Api.Exit();
  }
};

}  // namespace lumeno
