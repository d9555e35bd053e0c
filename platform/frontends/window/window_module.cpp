// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the window module (morventa-window.so): the programs find the
// window frontend's table by this name after loading the module, and hand it
// the table of their calls. On Windows the window is linked in and the
// table goes unused: the calls are the program's own.
#include "platform/frontends/window/window.h"

extern "C" __attribute__((visibility("default"))) const frontend *morventa_window_frontend_v2(const frontend_host *host) {
    if (!host || host->version != FRONTEND_HOST_VERSION || host->size < sizeof(frontend_host)) return nullptr;
#ifndef _WIN32
    window_host = host;
#endif
    return &window_frontend;
}
