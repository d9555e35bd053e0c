// Choosing the frontend from MORVENTA_VIDEO: the registered window frontend
// ("window" or unset), headless, or none (any other value: the graphics
// start fails as on a machine without the display).
#include "platform/frontend.h"

#include <cstdlib>
#include <cstring>

#include "platform/bgi.h"
#include "platform/platform_internal.h"

namespace {

int no_display_open(void) { return grNotDetected; }
int no_display_read_key(void) { return -1; }
void nothing(void) {}
void nothing_on(bool) {}

// What stands for a display that is not there.
const frontend no_display_frontend = {
    "none", no_display_open, nothing, no_display_read_key, nothing_on, nothing, nothing_on,
};

const frontend *window_fe;  // registered by the programs that show windows
const frontend *chosen;     // null: choose at the next active_frontend()

const frontend *choose(void) {
    const char *v = getenv("MORVENTA_VIDEO");
    if (!v || !*v || strcmp(v, "window") == 0) return window_fe ? window_fe : &headless_frontend;
    if (strcmp(v, "headless") == 0) return &headless_frontend;
    return &no_display_frontend;
}

}  // namespace

void frontend_register_window(const frontend *fe) {
    window_fe = fe;
    chosen = nullptr;
}

void frontend_choose(void) { chosen = nullptr; }

const frontend *active_frontend(void) {
    if (!chosen) chosen = choose();
    return chosen;
}

void screen_changed(void) {
    if (graphics_state() != GRAPHICS_OPEN) return;
    const frontend *fe = active_frontend();
    if (fe->changed) fe->changed();
}
