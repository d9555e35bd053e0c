// SPDX-License-Identifier: GPL-3.0-or-later
// The window system on POSIX: the drivers of a visible display, and whether
// a window manager runs on the window's X11 display (fullscreen without one
// is done by the window itself).
#include "platform/frontends/window/window_host.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

const char *window_host_program_name(void) { return program_invocation_short_name; }

bool window_host_wake_pipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

const char *const WINDOW_DISPLAY_DRIVERS[] = {"x11", "wayland", "KMSDRM"};
const int WINDOW_DISPLAY_DRIVER_COUNT = 3;

// True unless the window is on X11 and no window manager runs there: an
// EWMH window manager names its check window in the root's
// _NET_SUPPORTING_WM_CHECK. Xlib is the one SDL has loaded already.
bool window_manager_present(SDL_Window *win) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    void *xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return true;
    auto intern = reinterpret_cast<Atom (*)(Display *, const char *, Bool)>(dlsym(xlib, "XInternAtom"));
    auto root_of = reinterpret_cast<Window (*)(Display *)>(dlsym(xlib, "XDefaultRootWindow"));
    auto get_prop = reinterpret_cast<int (*)(Display *, Window, Atom, long, long, Bool, Atom, Atom *, int *,
                                             unsigned long *, unsigned long *, unsigned char **)>(
        dlsym(xlib, "XGetWindowProperty"));
    auto x_free = reinterpret_cast<int (*)(void *)>(dlsym(xlib, "XFree"));
    bool present = true;
    if (intern && root_of && get_prop && x_free) {
        Display *d = info.info.x11.display;
        Atom check = intern(d, "_NET_SUPPORTING_WM_CHECK", True);
        present = false;
        if (check != None) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char *data = nullptr;
            if (get_prop(d, root_of(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                    Success &&
                data) {
                present = type == XA_WINDOW && count == 1;
                x_free(data);
            }
        }
    }
    dlclose(xlib);
    return present;
}


namespace {

using x_error_handler = int (*)(Display *, XErrorEvent *);
x_error_handler xlib_default;  // Xlib's handler, which prints the error and ends the process
volatile bool tearing_down;

int guard(Display *d, XErrorEvent *e) {
    if (tearing_down || !xlib_default) return 0;
    return xlib_default(d, e);
}

}  // namespace

void window_host_before_video(void) {
    const char *display = getenv("DISPLAY");
    if (xlib_default || !display || !*display) return;
    // The library SDL loads for its X11 driver: loaded now, once, so the
    // guard stands under SDL's own handler.
    void *xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (!xlib) return;
    auto set = reinterpret_cast<x_error_handler (*)(x_error_handler)>(dlsym(xlib, "XSetErrorHandler"));
    if (set) xlib_default = set(guard);
}

void window_host_quiet_teardown(void) { tearing_down = true; }
