// The SDL2 window frontend: shows the composed screen in a window scaled by a
// whole factor, and turns key presses and input-method text into key bytes.
//
// The graphics start only checks that a display answers; the window itself
// appears at the first key wait, so that a run that ends before it (usage,
// the hidden option) leaves its text in the terminal and flashes no window.
// A frame is composed and presented only when the screen changed (the
// block's serial, the text plane's serial) or the window needs it, and the
// key wait sleeps in SDL_WaitEvent.
#include "platform/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/bgi.h"
#include "platform/compose.h"
#include "platform/font.h"
#include "platform/platform_internal.h"
#include "platform/screen.h"
#include "platform/sjis.h"
#include "platform/title.h"
#include "platform/window/window_input.h"

namespace {

constexpr int DEFAULT_SCALE = 2;
constexpr int MAX_SCALE = 16;
constexpr const char SCALE_ENV[] = "MORVENTA_SCALE";
constexpr const char LATENCY_ENV[] = "MORVENTA_LATENCY_LOG";
// The displays that a user can see and type into. SDL would otherwise fall
// back to its offscreen driver and open a window no key can reach.
constexpr const char *DISPLAY_DRIVERS[] = {"x11", "wayland", "KMSDRM"};

using clock_type = std::chrono::steady_clock;

bool video_up;        // SDL's video is initialised (graphics started)
pid_t video_owner;    // the process that started it; a forked child must not tear it down
SDL_Window *win;
SDL_Renderer *ren;
SDL_Texture *tex;
std::string shown_title;

bool text_on;             // a line field reads: committed text is taken
std::deque<uint8_t> pending;  // bytes of a key or a commit not yet handed out
SDL_Rect input_rect;      // where the input method was last told the cursor is
bool input_rect_valid;

// What the window shows: the serials of the last composed frame.
bool frame_valid;         // the texture holds a composed frame
uint32_t shown_gfx_serial, shown_text_serial;
bool content_dirty;       // compose again (screen_changed, composition text)
bool view_dirty;          // present again (exposed, resized)

// The input method's composition, drawn at the text cursor.
std::string preedit;  // UTF-8
int preedit_start, preedit_length;

// Key-to-present latency (MORVENTA_LATENCY_LOG).
bool latency_on;
std::string latency_path;
bool latency_pending;           // a key was handed out; its present is due
clock_type::time_point latency_start;
std::vector<double> latency_ms;
long latency_keys, latency_unshown;
std::string latency_renderer;  // the SDL renderer that presented, for the figures

// A terminating signal in the key wait cannot do the exit work itself: it
// may have cut into the compositor or SDL while they hold a lock. It leaves
// a byte in the wake pipe; the waker thread turns the byte into an SDL
// event, which ends SDL_WaitEvent, and the key wait ends the process at its
// next turn, where no lock is held.
int wake_pipe[2] = {-1, -1};
Uint32 wake_event;  // SDL's number for the waker's event

void wake_key_wait(void) {  // runs in the signal handler
    char b = 1;
    ssize_t ignored = write(wake_pipe[1], &b, 1);
    (void)ignored;
}

void waker(void) {
    for (;;) {
        char b;
        ssize_t n = read(wake_pipe[0], &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        SDL_Event ev;
        SDL_zero(ev);
        ev.type = wake_event;
        SDL_PushEvent(&ev);
    }
}

// Once per process, after SDL's events are up: the pipe and the waker.
bool start_waker(void) {
    static bool started;
    if (started) return true;
    wake_event = SDL_RegisterEvents(1);
    if (wake_event == static_cast<Uint32>(-1) || pipe2(wake_pipe, O_CLOEXEC) != 0) return false;
    std::thread(waker).detach();
    started = true;
    return true;
}

// The factor asked for: MORVENTA_SCALE, else the default.
int window_scale(void) {
    const char *s = std::getenv(SCALE_ENV);
    if (!s || !*s) return DEFAULT_SCALE;
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno || *end || v < 1 || v > MAX_SCALE) {
        std::fprintf(stderr, "morventa: %s=%s is not a whole number from 1 to %d; using %d\n",
                     SCALE_ENV, s, MAX_SCALE, DEFAULT_SCALE);
        return DEFAULT_SCALE;
    }
    return static_cast<int>(v);
}

std::string wanted_title(void) {
    std::string t = program_invocation_short_name;
    const char *name = frontend_title();
    if (name && *name) t += std::string(" - ") + name;
    return t;
}

void destroy_renderer(void) {
    if (tex) SDL_DestroyTexture(tex);
    if (ren) SDL_DestroyRenderer(ren);
    tex = nullptr;
    ren = nullptr;
    frame_valid = false;
}

bool create_renderer(void) {
    ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!ren) return false;
    // Nearest filtering: whole-factor scaling keeps every pixel square and sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                            SCREEN_W, SCREEN_H);
    if (!tex) {
        destroy_renderer();
        return false;
    }
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(ren, &info) == 0 && info.name) latency_renderer = info.name;
    frame_valid = false;
    view_dirty = true;
    return true;
}

bool create_window(void) {
    // The factor asked for, made smaller when the window would not fit the screen.
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable.w = usable.h = 0;
    int scale = window_initial_scale(window_scale(), usable.w, usable.h);
    shown_title = wanted_title();
    // Made hidden and shown once the renderer exists: an OpenGL renderer has
    // SDL make the window anew, and a window shown at once would flash up,
    // vanish and come back as another window.
    win = SDL_CreateWindow(shown_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                           SCREEN_W * scale, SCREEN_H * scale,
                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!win || !create_renderer()) {
        std::fprintf(stderr, "morventa: the window could not be opened: %s\n", SDL_GetError());
        if (win) SDL_DestroyWindow(win);
        win = nullptr;
        return false;
    }
    SDL_SetWindowMinimumSize(win, SCREEN_W / 4, SCREEN_H / 4);
    SDL_ShowWindow(win);
    if (text_on) SDL_StartTextInput();
    else SDL_StopTextInput();
    return true;
}

// The composition text over the composed frame, from the text cursor on:
// white glyphs on black, underlined; the selected part reversed.
void draw_preedit(uint32_t *px, int pitch) {
    int row = text.row, col = text.col;
    const char *s = preedit.c_str();
    int index = 0;
    while (*s && row < TEXT_ROWS) {
        int len;
        long cp = window_utf8_next(s, &len);
        s += len;
        uint8_t b[2];
        int n = cp < 0 ? 0 : unicode_to_sjis(static_cast<uint32_t>(cp), b);
        int width = n == 1 ? 1 : 2;
        if (col + width > TEXT_COLS) {
            ++row;
            col = 0;
            if (row >= TEXT_ROWS) break;
        }
        bool selected = index >= preedit_start && index < preedit_start + preedit_length;
        uint32_t fg = selected ? 0x000000 : 0xffffff, bg = selected ? 0xffffff : 0x000000;
        const uint8_t *g1 = n == 1 ? glyph_single(b[0]) : nullptr;
        const uint16_t *g2 = n == 2 ? glyph_double(b[0], b[1]) : n == 0 ? glyph_double_box() : nullptr;
        for (int y = 0; y < CELL_H; ++y) {
            uint32_t *line = px + static_cast<size_t>(row * CELL_H + y) * pitch + col * CELL_W;
            for (int x = 0; x < width * CELL_W; ++x) {
                bool on = g1 ? (g1[y] >> (7 - x)) & 1 : (g2[y] >> (15 - x)) & 1;
                if (y == CELL_H - 1) on = true;  // underline
                line[x] = on ? fg : bg;
            }
        }
        if (preedit_length == 0 && index == preedit_start)  // the caret: a bar at the left
            for (int y = 0; y < CELL_H; ++y)
                px[static_cast<size_t>(row * CELL_H + y) * pitch + col * CELL_W] = 0xffffff;
        col += width;
        ++index;
    }
}

// Composes the frame when the screen changed, presents it when anything
// the window shows changed. True when it presented.
bool present_if_needed(void) {
    if (!ren || !gfx) return false;
    const uint32_t gs = gfx->serial, ts = text_serial;
    bool compose = !frame_valid || content_dirty || gs != shown_gfx_serial || ts != shown_text_serial;
    if (!compose && !view_dirty) return false;
    if (compose) {
        void *pixels;
        int pitch;
        if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) return false;
        auto *px = static_cast<uint32_t *>(pixels);
        compose_xrgb32(px, pitch / 4);
        if (text_on && !preedit.empty()) draw_preedit(px, pitch / 4);
        SDL_UnlockTexture(tex);
        shown_gfx_serial = gs;
        shown_text_serial = ts;
        frame_valid = true;
        content_dirty = false;
    }
    int ow, oh;
    if (SDL_GetRendererOutputSize(ren, &ow, &oh) != 0) return false;
    SDL_Rect dst = window_fit(ow, oh);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, &dst);
    SDL_RenderPresent(ren);
    view_dirty = false;
    return true;
}

// Tells the input method where the text cursor is, in window coordinates,
// so that its composition and candidates appear there.
void place_text_input(void) {
    int ow, oh, ww, wh;
    if (!ren || SDL_GetRendererOutputSize(ren, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    SDL_GetWindowSize(win, &ww, &wh);
    SDL_Rect dst = window_fit(ow, oh);
    int row = std::clamp(text.row, 0, TEXT_ROWS - 1), col = std::clamp(text.col, 0, TEXT_COLS - 1);
    auto to_win_x = [&](int sx) { return (dst.x + sx * dst.w / SCREEN_W) * ww / ow; };
    auto to_win_y = [&](int sy) { return (dst.y + sy * dst.h / SCREEN_H) * wh / oh; };
    SDL_Rect r;
    r.x = to_win_x(col * CELL_W);
    r.y = to_win_y(row * CELL_H);
    r.w = to_win_x(SCREEN_W) - r.x;
    r.h = to_win_y((row + 1) * CELL_H) - r.y;
    // The input method is told only of a move: with some it is a round trip.
    if (input_rect_valid && SDL_RectEquals(&r, &input_rect)) return;
    input_rect = r;
    input_rect_valid = true;
    SDL_SetTextInputRect(&r);
}

// True unless the window is on X11 and no window manager runs there: an
// EWMH window manager names its check window in the root's
// _NET_SUPPORTING_WM_CHECK. Xlib is the one SDL has loaded already.
bool window_manager_present(void) {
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

// Fullscreen without a window manager, which would carry out SDL's request:
// the window itself moved and sized to cover its display, and put back.
bool own_fullscreen;
SDL_Rect windowed_rect;

void toggle_fullscreen(void) {
    view_dirty = true;
    if (own_fullscreen) {
        own_fullscreen = false;
        SDL_SetWindowSize(win, windowed_rect.w, windowed_rect.h);
        SDL_SetWindowPosition(win, windowed_rect.x, windowed_rect.y);
        return;
    }
    bool full = SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN;
    if (full || window_manager_present()) {
        SDL_SetWindowFullscreen(win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(win);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_GetWindowPosition(win, &windowed_rect.x, &windowed_rect.y);
    SDL_GetWindowSize(win, &windowed_rect.w, &windowed_rect.h);
    own_fullscreen = true;
    SDL_SetWindowPosition(win, bounds.x, bounds.y);
    SDL_SetWindowSize(win, bounds.w, bounds.h);
}

void queue_bytes(const std::string &bytes) {
    if (bytes.empty()) return;
    pending.insert(pending.end(), bytes.begin(), bytes.end());
    if (latency_on && !latency_pending) {
        latency_start = clock_type::now();
        latency_pending = true;
    }
}

// True when the next queued event is the text of the key press just taken:
// SDL queues a key's text right behind its press while text input is on.
bool text_follows(void) {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_TEXTINPUT;
}

void handle_key(const SDL_KeyboardEvent &k) {
    int b = window_key_byte(k.keysym.sym, k.keysym.scancode, k.keysym.mod);
    if (b == KEY_FULLSCREEN) {
        if (!k.repeat) toggle_fullscreen();
        return;
    }
    if (b == KEY_NONE) return;
    // While a line field reads, a printable key arrives as its text; a press
    // queued before the field turned text input on has none and counts itself.
    if (text_on && b >= 0x20 && text_follows()) return;
    queue_bytes(std::string(1, static_cast<char>(b)));
}

void set_preedit(const char *s, int start, int length) {
    if (!text_on) return;
    preedit = s ? s : "";
    preedit_start = start;
    preedit_length = length;
    content_dirty = true;
}

void handle_event(SDL_Event &ev) {
    switch (ev.type) {
    case SDL_QUIT:
        std::exit(0);  // the window was closed: end as Ctrl-C in a field does
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: std::exit(0);
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: view_dirty = true; break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET: frame_valid = false; break;
    case SDL_RENDER_DEVICE_RESET:
        destroy_renderer();
        create_renderer();
        break;
    case SDL_KEYDOWN: handle_key(ev.key); break;
    case SDL_TEXTINPUT:
        if (text_on) {
            std::string bytes;
            window_text_sjis(ev.text.text, bytes);
            queue_bytes(bytes);
        }
        break;
    case SDL_TEXTEDITING: set_preedit(ev.edit.text, ev.edit.start, ev.edit.length); break;
    case SDL_TEXTEDITING_EXT:
        set_preedit(ev.editExt.text, ev.editExt.start, ev.editExt.length);
        SDL_free(ev.editExt.text);
        break;
    default: break;
    }
}

void latency_record(bool presented) {
    if (!latency_pending) return;
    latency_pending = false;
    ++latency_keys;
    if (!presented) {
        ++latency_unshown;
        return;
    }
    std::chrono::duration<double, std::milli> d = clock_type::now() - latency_start;
    latency_ms.push_back(d.count());
}

void latency_write(void) {
    if (!latency_on || latency_path.empty()) return;
    std::FILE *f = std::fopen(latency_path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "morventa: cannot write %s: %s\n", latency_path.c_str(), std::strerror(errno));
        return;
    }
    std::vector<double> v = latency_ms;
    std::sort(v.begin(), v.end());
    // Nearest rank: the smallest value with at least p percent at or below it.
    auto pct = [&](double p) {
        if (v.empty()) return 0.0;
        size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size()) + 0.999999);
        return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
    };
    std::fprintf(f, "keys %ld\npresented %zu\nnot_presented %ld\n", latency_keys, v.size(), latency_unshown);
    std::fprintf(f, "renderer %s\n", latency_renderer.empty() ? "none" : latency_renderer.c_str());
    std::fprintf(f, "p50_ms %.3f\np95_ms %.3f\nmax_ms %.3f\n", pct(50), pct(95), v.empty() ? 0.0 : v.back());
    std::fclose(f);
}

void teardown_window(void) {
    own_fullscreen = false;
    destroy_renderer();
    if (win) SDL_DestroyWindow(win);
    win = nullptr;
    pending.clear();
    preedit.clear();
}

// Normal process end: give the display back. Not run on a signal, where the
// display's own clean-up (the server closing our connection) suffices.
void window_process_end(void) {
    if (!video_up || getpid() != video_owner) return;
    signal_wake = nullptr;
    teardown_window();
    SDL_Quit();
    video_up = false;
}

// Wayland's socket lives in XDG_RUNTIME_DIR unless WAYLAND_DISPLAY is a
// path; without either, the attempt only prints an error of the library's.
bool wayland_reachable(void) {
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    const char *name = std::getenv("WAYLAND_DISPLAY");
    return (dir && *dir) || (name && name[0] == '/');
}

int window_open(void) {
    if (video_up) return grOk;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the platform owns SIGINT and SIGTERM
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    const char *chosen = std::getenv("SDL_VIDEODRIVER");
    bool ok = false;
    if (chosen && *chosen) {
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;  // a driver named on purpose
    } else {
        for (const char *name : DISPLAY_DRIVERS) {
            if (std::strcmp(name, "wayland") == 0 && !wayland_reachable()) continue;
            // Overrides an empty SDL_VIDEODRIVER, which SDL would read as "any".
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                ok = true;
                break;
            }
        }
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (!ok) return grNotDetected;
    SDL_StopTextInput();  // SDL starts with text input on; command keys come as key presses
    video_up = true;
    // Without the waker a signal in the key wait ends the process at once,
    // without the dumps, rather than risk a lock held by what it cut into.
    if (start_waker()) signal_wake = wake_key_wait;
    static bool hooked;
    if (!hooked) {
        hooked = true;
        std::atexit(window_process_end);
        const char *lp = std::getenv(LATENCY_ENV);
        latency_on = lp && *lp;
        latency_path = latency_on ? lp : "";
    }
    video_owner = getpid();
    return grOk;
}

void window_close(void) {
    if (!video_up) return;
    signal_wake = nullptr;
    teardown_window();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_up = false;
}

int window_read_key(void) {
    if (!video_up) return -1;
    if (!win && !create_window()) return -1;
    for (;;) {
        platform_end_if_signalled();
        if (!pending.empty()) {
            uint8_t b = pending.front();
            pending.pop_front();
            return b;
        }
        latency_record(present_if_needed());
        std::string t = wanted_title();
        if (t != shown_title) {
            SDL_SetWindowTitle(win, t.c_str());
            shown_title = t;
        }
        if (text_on) place_text_input();
        SDL_Event ev;
        if (!SDL_WaitEvent(&ev)) {
            std::fprintf(stderr, "morventa: the window's events failed: %s\n", SDL_GetError());
            return -1;
        }
        handle_event(ev);
    }
}

void window_text_input(bool on) {
    if (on == text_on) return;
    text_on = on;
    if (!preedit.empty()) content_dirty = true;
    preedit.clear();
    if (!video_up) return;
    input_rect_valid = false;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void window_changed(void) { content_dirty = true; }

void window_at_exit(bool) {
    if (getpid() == video_owner) latency_write();
}

}  // namespace

const frontend window_frontend = {"window",          window_open,   window_close,  window_read_key,
                                  window_text_input, window_changed, window_at_exit};
