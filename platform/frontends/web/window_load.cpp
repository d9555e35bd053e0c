// SPDX-License-Identifier: GPL-3.0-or-later
// The window in the page: the canvas frontend is linked into the module
// (web_frontend.cpp), so the window's module is that frontend; the page has
// no other module to load.
#include <cstdio>
#include <string>

#include "platform/frontends/frontend_choice.h"
#include "platform/process/platform_internal.h"

extern const frontend web_frontend;

void *frontend_module_entry(const char *file, const char *, std::string *why) {
    const std::string reason = std::string(file) + " is not part of the page";
    if (why) *why = reason;
    else std::fprintf(stderr, "the window module cannot be loaded: %s\n", reason.c_str());
    return nullptr;
}

const frontend *window_module_load(void) { return &web_frontend; }
