// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on Windows: linked into the programs that open one (morventa
// and zq.exe the frontend, fadeview its player), SDL with them, so there is
// no module file to find or to plant. The linked-in parts give their
// entries at start (linked_window.cpp, linked_player.cpp); an entry the
// program was built without is told on standard error, as a module that
// does not load.
#include <cstdio>
#include <cstring>

#include "platform/frontends/frontend_choice.h"
#include "platform/frontends/win32/linked_entries.h"
#include "platform/process/platform_internal.h"

linked_entries win32_linked;

void *frontend_module_entry(const char *file, const char *entry, std::string *why) {
    void *fn = nullptr;
    if (std::strcmp(entry, "morventa_window_frontend_v1") == 0) fn = win32_linked.window_frontend;
    else if (std::strcmp(entry, "fadeview_play_window_v1") == 0) fn = win32_linked.fadeview_player;
    if (!fn && why) *why = std::string(file) + " is not part of this program";
    else if (!fn)
        std::fprintf(stderr, "%s: the window module cannot be loaded: %s is not part of this program\n",
                     program_invocation_short_name, file);
    return fn;
}

const frontend *window_module_load(void) {
    using entry_fn = const frontend *(*)(void);
    auto entry = reinterpret_cast<entry_fn>(frontend_module_entry("the window", "morventa_window_frontend_v1"));
    return entry ? entry() : nullptr;
}
