// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' modules on Windows: linked into the programs that use them
// (morventa and zq.exe the window frontend, fadeview its player), SDL with
// them, so there is no module file to find or to plant. The linked-in parts
// give their entries at start (platform/frontends/win32/linked_window.cpp,
// linked_player.cpp); an entry the program was built without is told on
// standard error, as a module that does not load.
#include "platform/process/module.h"

#include <cstdio>
#include <cstring>

#include "platform/process/win32/linked_entries.h"
#include "platform/process/host.h"

linked_entries win32_linked;

void *module_entry(const char *file, const char *entry, std::string *why) {
    void *fn = nullptr;
    if (std::strcmp(entry, "morventa_window_frontend_v2") == 0) fn = win32_linked.window_frontend;
    else if (std::strcmp(entry, "fadeview_play_window_v2") == 0) fn = win32_linked.fadeview_player;
    if (!fn && why) *why = std::string(file) + " is not part of this program";
    else if (!fn)
        std::fprintf(stderr, "%s: the window module cannot be loaded: %s is not part of this program\n",
                     host_program_name(), file);
    return fn;
}
