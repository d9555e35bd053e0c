// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the frontend from MORVENTA_VIDEO: the window ("window" or unset),
// headless, or none (any other value: the graphics start fails as on a
// machine without the display); loading the window module; and what the
// machine offers its frontends.
#include "platform/frontends/frontend.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/compose.h"
#include "platform/machine/font.h"
#include "platform/process/platform_internal.h"
#include "platform/machine/screen.h"
#include "platform/dos/sjis.h"

static_assert(FRONTEND_SCREEN_W == SCREEN_W && FRONTEND_SCREEN_H == SCREEN_H);
static_assert(FRONTEND_TEXT_COLS == TEXT_COLS && FRONTEND_TEXT_ROWS == TEXT_ROWS);
static_assert(FRONTEND_CELL_W == CELL_W && FRONTEND_CELL_H == CELL_H);

// The module's file, and its folder relative to the programs' folder once
// installed (bin/ to lib/morventa/frontend/); beside the programs in the build tree.
#ifndef MV_WINDOW_MODULE_NAME
#define MV_WINDOW_MODULE_NAME "morventa-window.so"
#endif
#ifndef MV_WINDOW_MODULE_DIR
#define MV_WINDOW_MODULE_DIR "../lib/morventa/frontend"
#endif
constexpr const char WINDOW_ENTRY[] = "morventa_window_frontend_v1";  // the module's function giving its table

namespace {

int no_display_open(void) { return FRONTEND_NO_DISPLAY; }
int no_display_read_key(void) { return -1; }
void nothing(void) {}
void nothing_on(bool) {}

// What stands for a display that is not there.
const frontend no_display_frontend = {
    "none", no_display_open, nothing, no_display_read_key, nothing_on, nothing_on,
};

const frontend *window_fe;  // registered stand-in for the window
bool module_wanted;         // the program shows windows through the module
bool module_tried;          // the load was attempted (once per process)
const frontend *module_fe;  // the module's frontend, null when it did not load
const frontend *chosen;     // null: choose at the next active_frontend()

// The folder of our own executable, by the kernel's link: never the working
// folder or a search path, which another user could plant a module in.
std::string own_folder(void) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos || path[0] != '/' ? "" : path.substr(0, slash + 1);
}

const frontend *load_module(void) {
    if (module_tried) return module_fe;
    module_tried = true;
    std::string dir = own_folder();
    if (dir.empty()) {
        std::fprintf(stderr, "%s: the window module cannot be found: no path to the program\n",
                     program_invocation_short_name);
        return nullptr;
    }
    std::string error;
    for (const std::string &path : {dir + MV_WINDOW_MODULE_NAME, dir + MV_WINDOW_MODULE_DIR "/" MV_WINDOW_MODULE_NAME}) {
        if (access(path.c_str(), F_OK) != 0) continue;
        void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            error = dlerror();
            continue;
        }
        using entry_fn = const frontend *(*)(void);
        if (auto entry = reinterpret_cast<entry_fn>(dlsym(h, WINDOW_ENTRY)))
            if (const frontend *fe = entry()) return module_fe = fe;
        error = path + ": not a morventa window module";
        dlclose(h);
    }
    if (error.empty()) error = "no " MV_WINDOW_MODULE_NAME " beside the program";
    std::fprintf(stderr, "%s: the window module cannot be loaded: %s\n", program_invocation_short_name,
                 error.c_str());
    return nullptr;
}

const frontend *choose(void) {
    const char *v = getenv("MORVENTA_VIDEO");
    if (!v || !*v || strcmp(v, "window") == 0) {
        if (window_fe) return window_fe;
        if (!module_wanted) return &headless_frontend;
        // Without the module the window is a display that is not there.
        const frontend *fe = load_module();
        return fe ? fe : &no_display_frontend;
    }
    if (strcmp(v, "headless") == 0) return &headless_frontend;
    return &no_display_frontend;
}

}  // namespace

void frontend_use_window_module(void) {
    module_wanted = true;
    chosen = nullptr;
}

void frontend_register_window(const frontend *fe) {
    window_fe = fe;
    chosen = nullptr;
}

void frontend_choose(void) { chosen = nullptr; }

const frontend *frontend_chosen(void) { return chosen; }

const frontend *active_frontend(void) {
    if (!chosen) chosen = choose();
    return chosen;
}

frontend_serials frontend_screen_serials(void) {
    // The displayer bumps the block's serial from its own process.
    return {__atomic_load_n(&gfx->serial, __ATOMIC_ACQUIRE), text_serial};
}

void frontend_compose(uint32_t *out, int pitch) { compose_xrgb32(out, pitch); }

void frontend_cursor(int *row, int *col) {
    *row = text.row;
    *col = text.col;
}

int frontend_glyph(uint32_t code_point, uint16_t rows[FRONTEND_CELL_H]) {
    uint8_t b[2];
    int n = unicode_to_sjis(code_point, b);
    if (n == 1) {
        const uint8_t *g = glyph_single(b[0]);
        for (int y = 0; y < CELL_H; y++) rows[y] = static_cast<uint16_t>(g[y] << 8);
        return 1;
    }
    const uint16_t *g = n == 2 ? glyph_double(b[0], b[1]) : glyph_double_box();
    std::memcpy(rows, g, sizeof(uint16_t) * CELL_H);
    return 2;
}

void frontend_set_signal_wake(void (*wake)(void)) { signal_wake = wake; }

void frontend_end_if_signalled(void) { platform_end_if_signalled(); }
