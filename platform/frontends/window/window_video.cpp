// SPDX-License-Identifier: GPL-3.0-or-later
// Starting SDL's video on a visible display, and MORVENTA_SCALE read.
#include "platform/frontends/window/window_video.h"

#include "platform/frontends/window/window_host.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char SCALE_ENV[] = "MORVENTA_SCALE";

// Wayland's socket lives in XDG_RUNTIME_DIR unless WAYLAND_DISPLAY is a
// path; without either, the attempt only prints an error of the library's.
bool wayland_reachable(void) {
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    const char *name = std::getenv("WAYLAND_DISPLAY");
    return (dir && *dir) || (name && name[0] == '/');
}

}  // namespace

bool window_video_start(void) {
    window_host_before_video();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const char *chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;  // a driver named on purpose
    bool ok = false;
    for (int i = 0; i < WINDOW_DISPLAY_DRIVER_COUNT; i++) {
        const char *name = WINDOW_DISPLAY_DRIVERS[i];
        if (std::strcmp(name, "wayland") == 0 && !wayland_reachable()) continue;
        // Overrides an empty SDL_VIDEODRIVER, which SDL would read as "any".
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            ok = true;
            break;
        }
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return ok;
}

int window_scale_asked(const char *program) {
    const char *s = std::getenv(SCALE_ENV);
    if (!s || !*s) return 0;
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno || *end || v < 1 || v > WINDOW_MAX_SCALE) {
        std::fprintf(stderr, "%s: %s=%s is not a whole number from 1 to %d; using %d\n", program, SCALE_ENV, s,
                     WINDOW_MAX_SCALE, WINDOW_DEFAULT_SCALE);
        return WINDOW_DEFAULT_SCALE;
    }
    return static_cast<int>(v);
}

window_borders window_frame_of(SDL_Window *win) {
    window_borders b{0, 0, 0, 0};
    if (SDL_GetWindowBordersSize(win, &b.top, &b.left, &b.bottom, &b.right) != 0) return window_borders{0, 0, 0, 0};
    return b;
}

window_borders window_frame_once_shown(SDL_Window *win) {
    window_borders b = window_frame_of(win);
    if (b.top || b.left || b.bottom || b.right || !window_manager_present(win)) return b;
    // The manager's frame extents arrive as a property change: events are
    // pumped (kept in SDL's queue for the program) until they do.
    for (int waited = 0; waited < FRAME_WAIT_MS; waited += 10) {
        SDL_PumpEvents();
        b = window_frame_of(win);
        if (b.top || b.left || b.bottom || b.right) return b;
        SDL_Delay(10);
    }
    return b;
}
