// SPDX-License-Identifier: GPL-3.0-or-later
// The window frontend: the entry of the module morventa-window.so, found as
// every module of ours is (platform/process/module.h; on Windows the window
// is linked in and the entry is the program's own), handed the program's
// calls.
#include <cstdio>

#include "platform/frontends/frontend_choice.h"
#include "platform/process/host.h"
#include "platform/process/module.h"

// The module's file as the loader takes it (CMake sets it for the host).
#ifndef MV_WINDOW_MODULE_FILE
#define MV_WINDOW_MODULE_FILE "morventa-window.so"
#endif

const frontend *window_module_load(const frontend_host *host) {
    auto entry = reinterpret_cast<frontend_window_entry>(module_entry(MV_WINDOW_MODULE_FILE, FRONTEND_WINDOW_ENTRY));
    if (!entry) return nullptr;
    const frontend *fe = entry(host);
    if (!fe)
        std::fprintf(stderr, "%s: the window module cannot be loaded: it does not take this program's calls\n",
                     host_program_name());
    return fe;
}
