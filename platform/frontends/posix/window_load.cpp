// SPDX-License-Identifier: GPL-3.0-or-later
// The window frontend on POSIX: the module morventa-window.so, found as every
// module of ours is (platform/process/module.h).
#include <cstdio>

#include "platform/frontends/frontend_choice.h"
#include "platform/process/module.h"

#ifndef MV_WINDOW_MODULE_NAME
#define MV_WINDOW_MODULE_NAME "morventa-window.so"
#endif

const frontend *window_module_load(const frontend_host *host) {
    auto entry = reinterpret_cast<frontend_window_entry>(module_entry(MV_WINDOW_MODULE_NAME, FRONTEND_WINDOW_ENTRY));
    if (!entry) return nullptr;
    const frontend *fe = entry(host);
    if (!fe)
        std::fprintf(stderr, "%s: the window module cannot be loaded: it does not take this program's calls\n",
                     program_invocation_short_name);
    return fe;
}
