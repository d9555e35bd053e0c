// SPDX-License-Identifier: GPL-3.0-or-later
// The window frontend on Windows: linked into the programs that open one
// (platform/process/win32/module.cpp gives its entry).
#include <cstdio>

#include "platform/frontends/frontend_choice.h"
#include "platform/process/module.h"

const frontend *window_module_load(const frontend_host *host) {
    auto entry = reinterpret_cast<frontend_window_entry>(module_entry("the window", FRONTEND_WINDOW_ENTRY));
    if (!entry) return nullptr;
    const frontend *fe = entry(host);
    if (!fe)
        std::fprintf(stderr, "%s: the window module cannot be loaded: it does not take this program's calls\n",
                     program_invocation_short_name);
    return fe;
}
