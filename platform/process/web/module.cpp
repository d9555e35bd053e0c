// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' modules in the page: there are no module files, only the
// parts linked into the page's module. The canvas frontend gives its entry
// at start (platform/frontends/web/web_frontend.cpp) and is the window
// module's; any other is told on standard error, as a module that does
// not load.
#include "platform/process/module.h"

#include <cstdio>
#include <cstring>

#include "platform/process/host.h"
#include "platform/process/web/linked_entries.h"

void *web_window_entry;

void *module_entry(const char *file, const char *entry, std::string *why) {
    void *fn = std::strcmp(entry, "morventa_window_frontend_v2") == 0 ? web_window_entry : nullptr;
    if (fn) return fn;
    const std::string what = std::strstr(file, "window") ? std::string("the window module")
                                                          : std::string("the module ") + file;
    const std::string reason = std::string(file) + " is not part of the page";
    if (why) *why = reason;
    else std::fprintf(stderr, "%s: %s cannot be loaded: %s\n", host_program_name(), what.c_str(), reason.c_str());
    return nullptr;
}
