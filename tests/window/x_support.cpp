// SPDX-License-Identifier: GPL-3.0-or-later
// Xvfb, background programs, xwd captures, PNG reading and a run-time
// loaded Xlib client for the window tests.
#include "window/x_support.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/test_support.h"

namespace {

using steady = std::chrono::steady_clock;

// Truncates towards zero, so 0.9 ms left reads as 0. Callers take 0 or less as expired.
int ms_left(steady::time_point deadline) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count());
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The bytes go through unsigned char because a plain char may be signed, and 0x80 would then
// spread ones over the higher bits. The caller makes sure that off + 3 lies inside s.
uint32_t be32(const std::string &s, size_t off) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data() + off);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Counts the zero bits below the lowest set bit: 0x00ff00 gives 8. The test of m itself ends the
// loop for an empty mask, which gives 0.
int mask_shift(uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) { m >>= 1; ++s; }
    return s;
}

}  // namespace

bool xvfb_start(xvfb_server &x, std::string *why, const char *screen) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
        if (why) *why = "Xvfb is not installed (apt-get install xvfb)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;  // the write end is Xvfb's -displayfd, kept across its exec
    x.run = start_background("/usr/bin/Xvfb",
                             {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                              screen, "-noreset"},
                             "", {}, {}, "", "");
    // With our copy of the write end left open, read would not see end of file when the server
    // dies early, and the loop would sit out the full 15 seconds.
    close(fds[1]);
    std::string num;
    auto deadline = steady::now() + std::chrono::seconds(15);
    // The number can arrive in pieces, so only the newline proves it complete: a lone "1" could be
    // the start of "12".
    while (x.run.pid > 0 && num.find('\n') == std::string::npos) {
        int left = ms_left(deadline);
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        char buf[32];
        ssize_t k = read(fds[0], buf, sizeof buf);
        if (k <= 0) break;
        num.append(buf, static_cast<size_t>(k));
    }
    close(fds[0]);
    // A timeout, an early end of file and a failed start all arrive here. After a timeout the
    // server may still be running, so the child is ended before the failure is reported.
    if (num.find('\n') == std::string::npos) {
        end_child(x.run, 0);
        if (why) *why = "Xvfb did not start";
        return false;
    }
    x.display = ":" + num.substr(0, num.find('\n'));
    return true;
}

void xvfb_stop(xvfb_server &x) {
    // Besides skipping a server that was not started, this keeps kill from getting 0 or -1, which
    // would signal our own process group or every process we may signal.
    if (x.run.pid <= 0) return;
    kill(x.run.pid, SIGTERM);
    end_child(x.run, 5000);
}

child_run start_background(const std::string &program, const std::vector<std::string> &args,
                           const std::string &cwd, const std::vector<std::string> &env,
                           const std::vector<std::string> &unset, const std::string &out_path,
                           const std::string &err_path) {
    child_spec spec;
    spec.program = program;
    spec.args = args;
    spec.cwd = cwd;
    spec.env = env;
    spec.unset = unset;
    spec.no_input = true;
    spec.out_file = out_path.empty() ? "/dev/null" : out_path;
    spec.err_file = err_path.empty() ? "/dev/null" : err_path;
    spec.timeout_seconds = 3600;  // bounded by the end_child that ends it
    return start_child(spec);
}

// Returns only when the tool's run is over, so the polling functions below look at their deadlines
// between runs and can overshoot them by one run.
std::string x_tool(const std::string &display, const std::string &tool,
                   const std::vector<std::string> &args, int *status) {
    // xdotool reads the text it types in the locale's encoding: under the C
    // locale (a root shell, CI) a kana in its argument would be dropped.
    run_result r = run_program(tool, args, "", "", {"DISPLAY=" + display, "LC_ALL=C.UTF-8"}, 20);
    if (status) *status = r.status;
    return r.out;
}

unsigned long wait_window(const std::string &display, const std::string &prefix, int timeout_ms,
                          pid_t pid) {
    auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<std::string> args = {"search"};
    // Without --all, xdotool accepts a window that meets any one of the conditions, so another
    // process's window with a matching name would do.
    if (pid > 0) args.insert(args.end(), {"--all", "--pid", std::to_string(pid)});
    // xdotool takes a regular expression: the prefix's own characters are escaped.
    std::string pattern = "^";
    // With the anchor, "a.b" becomes "^a\.b", which matches only titles that begin with those
    // three characters.
    for (char c : prefix) {
        if (std::strchr(".^$*+?()[]{}|\\", c)) pattern += '\\';
        pattern += c;
    }
    args.insert(args.end(), {"--onlyvisible", "--name", pattern});
    do {
        std::string out = x_tool(display, "/usr/bin/xdotool", args);
        // Reads the first id listed. Empty output converts to 0, which is no window's id and so
        // means none yet.
        unsigned long id = std::strtoul(out.c_str(), nullptr, 10);
        if (id) return id;
        sleep_ms(50);
    } while (ms_left(deadline) > 0);
    return 0;
}

std::string wait_title(const std::string &display, unsigned long window, const std::string &want, int timeout_ms) {
    auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    std::string t;
    // The title is read at least once, even with a timeout of 0.
    do {
        t = x_tool(display, "/usr/bin/xdotool", {"getwindowname", std::to_string(window)});
        if (!t.empty() && t.back() == '\n') t.pop_back();
        if (t == want) return t;
        sleep_ms(50);
    } while (ms_left(deadline) > 0);
    // Handing back the last title lets a failed comparison in a test show what the window really
    // said.
    return t;
}

bool capture_window(const std::string &display, unsigned long window, rgb_image &out) {
    std::string xwd = x_tool(display, "/usr/bin/xwd", {"-id", std::to_string(window), "-silent"});
    // The last header field read below ends at byte 80, so this check covers all the be32 calls.
    if (xwd.size() < 100) return false;
    const uint32_t header = be32(xwd, 0), format = be32(xwd, 8), w = be32(xwd, 16), h = be32(xwd, 20),
                   order = be32(xwd, 28), bpp = be32(xwd, 44), line = be32(xwd, 48),
                   rmask = be32(xwd, 56), gmask = be32(xwd, 60), bmask = be32(xwd, 64),
                   ncolors = be32(xwd, 76);
    if (format != 2 || bpp != 32 || w == 0 || h == 0) return false;  // ZPixmap, 32 bits per pixel
    // Pixels follow the header, whose stated size includes the window name, and a table of 12-byte
    // colour entries. A header of 107 bytes and 256 colours put the first pixel at 107 + 3072 =
    // 3179.
    size_t data = static_cast<size_t>(header) + static_cast<size_t>(ncolors) * 12;
    if (xwd.size() < data + static_cast<size_t>(line) * h) return false;
    out.w = static_cast<int>(w);
    out.h = static_cast<int>(h);
    out.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    const int rs = mask_shift(rmask), gs = mask_shift(gmask), bs = mask_shift(bmask);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Rows start line bytes apart, not w * 4, because a row may carry padding.
            const auto *p = reinterpret_cast<const unsigned char *>(xwd.data() + data + y * line + x * 4);
            // Order 0 means least significant byte first: the bytes 56 34 12 00 make 0x00123456,
            // and a red mask of 0xff0000 with shift 16 then takes out 0x12.
            uint32_t v = order == 0 ? (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]
                                    : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
            uint8_t *o = &out.rgb[(static_cast<size_t>(y) * w + x) * 3];
            o[0] = static_cast<uint8_t>((v & rmask) >> rs);
            o[1] = static_cast<uint8_t>((v & gmask) >> gs);
            o[2] = static_cast<uint8_t>((v & bmask) >> bs);
        }
    return true;
}

// Needs at least two captures, so a timeout of 0 gives false. A failed capture ends the wait at
// once, and out is written only on success.
bool capture_settled(const std::string &display, unsigned long window, rgb_image &out, int timeout_ms) {
    auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    rgb_image prev;
    if (!capture_window(display, window, prev)) return false;
    while (ms_left(deadline) > 0) {
        sleep_ms(300);
        rgb_image cur;
        if (!capture_window(display, window, cur)) return false;
        if (cur.w == prev.w && cur.h == prev.h && cur.rgb == prev.rgb) {
            out = std::move(cur);
            return true;
        }
        // The next capture is compared with this newest one, not the first, so a picture that has
        // changed can still settle.
        prev = std::move(cur);
    }
    return false;
}

// out must be a different object from from, since each settled capture overwrites it before the
// comparison. After a false return it may hold a picture equal to from.
bool capture_changed(const std::string &display, unsigned long window, const rgb_image &from,
                     rgb_image &out, int timeout_ms) {
    auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    while (ms_left(deadline) > 0) {
        // Passing on only the time left keeps the repeated waits within one timeout_ms.
        if (!capture_settled(display, window, out, ms_left(deadline))) return false;
        if (out.w != from.w || out.h != from.h || out.rgb != from.rgb) return true;
    }
    return false;
}

// A failure after the header has been read leaves out with the new size and incomplete pixels, so
// callers must check the result.
bool read_png(const std::string &path, rgb_image &out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // Set before PNG_IMAGE_SIZE, which depends on the format. libpng converts other colour types
    // to 8-bit RGB.
    img.format = PNG_FORMAT_RGB;
    out.w = static_cast<int>(img.width);
    out.h = static_cast<int>(img.height);
    // The zeros matter for a picture with alpha: with no background colour given, libpng blends it
    // onto what the buffer holds, here black.
    out.rgb.assign(PNG_IMAGE_SIZE(img), 0);
    bool ok = png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

// -1 means the window is too small to compare, as distinct from 0 for a full match. At scale 2,
// window pixel (5, 3) is checked against screen pixel (2, 1). Window pixels beyond the scaled
// screen are ignored.
long count_scaled_mismatch(const rgb_image &window, const rgb_image &screen, int scale) {
    if (window.w < screen.w * scale || window.h < screen.h * scale) return -1;
    long bad = 0;
    for (int y = 0; y < screen.h * scale; ++y)
        for (int x = 0; x < screen.w * scale; ++x)
            if (window.at(x, y) != screen.at(x / scale, y / scale)) ++bad;
    return bad;
}

// ---- Xlib, loaded at run time (the tests link no X library of their own) ----

struct x_client {
    void *lib = nullptr;
    Display *dpy = nullptr;
    int maps = 0;
    // These pointers have no value until x_connect fills them. It returns a client only when every
    // one was found.
    Display *(*open_display)(const char *);
    int (*close_display)(Display *);
    Window (*root)(Display *);
    Atom (*intern)(Display *, const char *, Bool);
    Status (*send)(Display *, Window, Bool, long, XEvent *);
    int (*flush)(Display *);
    int (*sync)(Display *, Bool);
    int (*select)(Display *, Window, long);
    int (*pending)(Display *);
    int (*next)(Display *, XEvent *);
    int (*keycodes)(Display *, int *, int *);
    KeySym *(*get_mapping)(Display *, KeyCode, int, int *);
    int (*change_mapping)(Display *, int, int, KeySym *, int);
    int (*free)(void *);
};

x_client *x_connect(const std::string &display) {
    void *lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto *c = new x_client;
    c->lib = lib;
    bool ok = true;
    // Casts each symbol to the type of the field it fills. One missing name clears ok for the
    // whole set.
    auto get = [&](auto &fn, const char *name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        if (!fn) ok = false;
    };
    get(c->open_display, "XOpenDisplay");
    get(c->close_display, "XCloseDisplay");
    get(c->root, "XDefaultRootWindow");
    get(c->intern, "XInternAtom");
    get(c->send, "XSendEvent");
    get(c->flush, "XFlush");
    get(c->sync, "XSync");
    get(c->select, "XSelectInput");
    get(c->pending, "XPending");
    get(c->next, "XNextEvent");
    get(c->keycodes, "XDisplayKeycodes");
    get(c->get_mapping, "XGetKeyboardMapping");
    get(c->change_mapping, "XChangeKeyboardMapping");
    get(c->free, "XFree");
    // The display is opened only with all symbols present. Otherwise dpy stays null, so a missing
    // symbol and an unreachable server share the cleanup below.
    if (ok) c->dpy = c->open_display(display.c_str());
    if (!c->dpy) {
        dlclose(lib);
        delete c;
        return nullptr;
    }
    return c;
}

void x_disconnect(x_client *c) {
    if (!c) return;
    // The connection closes before dlclose, because the closing function lives in that library.
    c->close_display(c->dpy);
    dlclose(c->lib);
    delete c;
}

// True means the event was sent, not that the window has closed: the program decides that for
// itself.
bool x_request_close(x_client *c, unsigned long window) {
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = c->intern(c->dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(c->intern(c->dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask and no propagation, the server delivers the event to the client
    // that created the window.
    bool ok = c->send(c->dpy, window, False, NoEventMask, &ev) != 0;
    // Xlib only buffers the request, so without the flush it might not leave until some later
    // call.
    c->flush(c->dpy);
    return ok;
}

bool x_map_keysym(x_client *c, unsigned long keysym) {
    int lo = 0, hi = 0, per = 0;
    c->keycodes(c->dpy, &lo, &hi);
    KeySym *map = c->get_mapping(c->dpy, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    if (!map || per <= 0) return false;
    int free_code = 0;
    // Looks from the highest keycode down for one with no symbol in any column. The map is flat,
    // per entries to a keycode: with lo 8 and per 7, column 2 of keycode 10 is entry 16. X
    // keycodes start at 8, so 0 can stand for none found.
    for (int code = hi; code >= lo && !free_code; --code) {
        bool used = false;
        for (int i = 0; i < per; ++i) used = used || map[(code - lo) * per + i] != NoSymbol;
        if (!used) free_code = code;
    }
    c->free(map);
    if (!free_code) return false;
    // Fills every column with the symbol, so the key gives it whatever modifiers are held.
    std::vector<KeySym> syms(static_cast<size_t>(per), static_cast<KeySym>(keysym));
    c->change_mapping(c->dpy, free_code, per, syms.data(), 1);
    // Waits until the server has handled the change, so a client started after the return sees it.
    c->sync(c->dpy, False);
    return true;
}

void x_watch_maps(x_client *c) {
    c->select(c->dpy, c->root(c->dpy), SubstructureNotifyMask);
    // Once this returns the selection is in force, so a window shown afterwards cannot be missed.
    c->sync(c->dpy, False);
}

// The count runs on from x_watch_maps and is not reset, so compare two calls to learn what
// appeared between them.
int x_maps_seen(x_client *c) {
    // The round trip brings in the events of windows already shown. The loop below then reads only
    // what is queued and cannot block.
    c->sync(c->dpy, False);
    while (c->pending(c->dpy) > 0) {
        XEvent ev;
        c->next(c->dpy, &ev);
        if (ev.type == MapNotify) ++c->maps;
    }
    return c->maps;
}

namespace {
// Kept at file level because an atexit handler takes no arguments and must still reach the server.
xvfb_server process_xvfb;
void stop_process_xvfb(void) { xvfb_stop(process_xvfb); }
}  // namespace

bool shared_xvfb(std::string *display, std::string *why) {
    static bool tried, ok;
    static std::string reason;
    // The first outcome stands for the whole process: after a failure, later calls return the same
    // reason without trying again.
    if (!tried) {
        tried = true;
        for (const char *tool : {"/usr/bin/xdotool", "/usr/bin/xwd"})
            if (access(tool, X_OK) != 0) reason = std::string(tool) + " is not installed (apt-get install xdotool x11-apps)";
        // A missing tool leaves a reason, and the server is then not started at all.
        ok = reason.empty() && xvfb_start(process_xvfb, &reason);
        if (ok) {
            // Programs started later inherit this display unless given another.
            setenv("DISPLAY", process_xvfb.display.c_str(), 1);
            std::atexit(stop_process_xvfb);
        }
    }
    if (display) *display = process_xvfb.display;
    if (why) *why = reason;
    return ok;
}
