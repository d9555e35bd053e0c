// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 window frontend: shows the composed screen in a window scaled by a
// whole factor, and turns key presses and input-method text into key bytes.
//
// The graphics start only checks that a display answers; the window itself
// appears at the first key wait, so that a run that ends before it (usage,
// the hidden option) leaves its text in the terminal and flashes no window.
// A frame is composed and presented only when the screen changed (its
// serials, polled at each turn of the key wait) or the window needs it, and
// the key wait sleeps in SDL_WaitEvent. Everything it uses of the machine
// comes through frontend.h.
#include "platform/frontends/window/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontends/frontend.h"
#include "platform/frontends/window/window_host.h"
#include "platform/frontends/window/window_input.h"
#include "platform/frontends/window/window_pointer.h"
#include "platform/frontends/window/window_video.h"

namespace {

constexpr const char LATENCY_ENV[] = "MORVENTA_LATENCY_LOG";
constexpr int SCREEN_W = FRONTEND_SCREEN_W;
constexpr int SCREEN_H = FRONTEND_SCREEN_H;
constexpr int TEXT_COLS = FRONTEND_TEXT_COLS;
constexpr int TEXT_ROWS = FRONTEND_TEXT_ROWS;
constexpr int CELL_W = FRONTEND_CELL_W;
constexpr int CELL_H = FRONTEND_CELL_H;

using clock_type = std::chrono::steady_clock;

// Everything the window frontend holds between calls.
struct window_state {
    bool video_up;            // SDL's video is initialised (graphics started)
    pid_t video_owner;        // the process that started it; a forked child must not tear it down
    SDL_Window *win;          // the window, null until the first key wait
    SDL_Renderer *ren;        // its renderer
    SDL_Texture *tex;         // the composed frame, 640 x 400 XRGB
    std::string shown_title;  // the title the window has now

    bool text_on;                 // a line field reads: committed text is taken
    SDL_Rect input_rect;          // where the input method was last told the cursor is
    bool input_rect_valid;        // input_rect was told since text input last started

    bool frame_valid;             // the texture holds a composed frame
    frontend_serials shown;       // the screen's serials when that frame was composed
    bool content_dirty;           // compose again (composition text changed)
    bool view_dirty;              // present again (exposed, resized)

    std::string preedit;          // the input method's composition, UTF-8, drawn at the text cursor
    int preedit_start;            // its caret or selection start, in characters
    int preedit_length;           // the selection's length, 0 for a caret

    bool latency_on;                  // MORVENTA_LATENCY_LOG is set
    std::string latency_path;         // its file
    bool latency_pending;             // a key was handed out; its present is due
    clock_type::time_point latency_start;  // when that key was queued
    std::vector<double> latency_ms;   // key-to-present times of the presented keys
    long latency_keys;                // keys handed out
    long latency_unshown;             // of them, those whose wait presented nothing
    std::string latency_renderer;     // the SDL renderer that presented, for the figures

    int wake_pipe[2] = {-1, -1};  // a signal's byte in the key wait, to the waker thread
    bool waker_started;           // the pipe and the waker exist (once per process)
    bool env_read;                // MORVENTA_LATENCY_LOG was read (once per process)
    Uint32 wake_event;            // SDL's number for the waker's event

    bool own_fullscreen;      // fullscreen done by moving the window (no window manager)
    SDL_Rect windowed_rect;   // where the window was before that
};

// Never destroyed: loaded as a module, a static object's destructor would be
// registered after the exit work and run before it, while at_exit still
// needs the figures.
window_state &ws = *new window_state();

// A terminating signal in the key wait cannot do the exit work itself: it
// may have cut into the compositor or SDL while they hold a lock. It leaves
// a byte in the wake pipe; the waker thread turns the byte into an SDL
// event, which ends SDL_WaitEvent, and the key wait ends the process at its
// next turn, where no lock is held.
void wake_key_wait(void) {  // runs in the signal handler
    char b = 1;
    ssize_t ignored = write(ws.wake_pipe[1], &b, 1);
    (void)ignored;
}

void waker(void) {
    for (;;) {
        char b;
        ssize_t n = read(ws.wake_pipe[0], &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        SDL_Event ev;
        SDL_zero(ev);
        ev.type = ws.wake_event;
        SDL_PushEvent(&ev);
    }
}

// Once per process, after SDL's events are up: the pipe and the waker.
bool start_waker(void) {
    if (ws.waker_started) return true;
    ws.wake_event = SDL_RegisterEvents(1);
    if (ws.wake_event == static_cast<Uint32>(-1) || !window_host_wake_pipe(ws.wake_pipe)) return false;
    std::thread(waker).detach();
    ws.waker_started = true;
    return true;
}

std::string wanted_title(void) {
    std::string t = window_host_program_name();
    const char *name = frontend_title();
    if (name && *name) t += std::string(" - ") + name;
    return t;
}

void destroy_renderer(void) {
    if (ws.tex) SDL_DestroyTexture(ws.tex);
    if (ws.ren) SDL_DestroyRenderer(ws.ren);
    ws.tex = nullptr;
    ws.ren = nullptr;
    ws.frame_valid = false;
}

bool create_renderer(void) {
    ws.ren = SDL_CreateRenderer(ws.win, -1, SDL_RENDERER_ACCELERATED);
    if (!ws.ren) ws.ren = SDL_CreateRenderer(ws.win, -1, SDL_RENDERER_SOFTWARE);
    if (!ws.ren) return false;
    // Nearest filtering: whole-factor scaling keeps every pixel square and sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    ws.tex = SDL_CreateTexture(ws.ren, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                            SCREEN_W, SCREEN_H);
    if (!ws.tex) {
        destroy_renderer();
        return false;
    }
    SDL_SetTextureScaleMode(ws.tex, SDL_ScaleModeNearest);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(ws.ren, &info) == 0 && info.name) ws.latency_renderer = info.name;
    ws.frame_valid = false;
    ws.view_dirty = true;
    return true;
}

// The scale and place that keep the whole frame, title bar included, inside
// the usable area, at its left edge, where a preview that fadeview --watch
// puts at the top right leaves room; nothing when the frame is not told.
void fit_frame(int asked, SDL_Rect usable, int *scale, bool shown) {
    window_borders frame = shown ? window_frame_once_shown(ws.win) : window_frame_of(ws.win);
    if (usable.w <= 0 || usable.h <= 0 || !(frame.top || frame.left || frame.bottom || frame.right)) return;
    int fitted = window_initial_scale(asked ? asked : WINDOW_DEFAULT_SCALE, usable.w - frame.left - frame.right,
                                      usable.h - frame.top - frame.bottom);
    if (fitted != *scale) {
        SDL_SetWindowSize(ws.win, SCREEN_W * fitted, SCREEN_H * fitted);
        *scale = fitted;
    }
    SDL_Point at = window_frame_place(usable.x + frame.left, SDL_WINDOWPOS_CENTERED, SCREEN_W * fitted,
                                      SCREEN_H * fitted, frame, usable);
    SDL_SetWindowPosition(ws.win, at.x, at.y);
}

bool create_window(void) {
    // The factor asked for, made smaller when the window would not fit the screen.
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable.w = usable.h = 0;
    int asked = window_scale_asked("morventa");
    int scale = window_initial_scale(asked ? asked : WINDOW_DEFAULT_SCALE, usable.w, usable.h);
    ws.shown_title = wanted_title();
    // At the left edge, centred from top to bottom (see fit_frame).
    int x = usable.w > 0 ? usable.x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    // Made hidden and shown once the renderer exists: an OpenGL renderer has
    // SDL make the window anew, and a window shown at once would flash up,
    // vanish and come back as another window.
    ws.win = SDL_CreateWindow(ws.shown_title.c_str(), x, SDL_WINDOWPOS_CENTERED, SCREEN_W * scale, SCREEN_H * scale,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!ws.win || !create_renderer()) {
        std::fprintf(stderr, "morventa: the window could not be opened: %s\n", SDL_GetError());
        if (ws.win) SDL_DestroyWindow(ws.win);
        ws.win = nullptr;
        return false;
    }
    SDL_SetWindowMinimumSize(ws.win, SCREEN_W / 4, SCREEN_H / 4);
    // Windows tells the frame before the window is shown, an X11 window
    // manager once it has framed it.
    fit_frame(asked, usable, &scale, false);
    SDL_ShowWindow(ws.win);
    fit_frame(asked, usable, &scale, true);
    if (ws.text_on) SDL_StartTextInput();
    else SDL_StopTextInput();
    return true;
}

// The composition text over the composed frame, from the text cursor on:
// white glyphs on black, underlined; the selected part reversed.
void draw_preedit(uint32_t *px, int pitch) {
    int row, col;
    frontend_cursor(&row, &col);
    const char *s = ws.preedit.c_str();
    int index = 0;
    while (*s && row < TEXT_ROWS) {
        int len;
        long cp = window_utf8_next(s, &len);
        s += len;
        uint16_t glyph[CELL_H];
        int width = frontend_glyph(cp < 0 ? UINT32_MAX : static_cast<uint32_t>(cp), glyph);
        if (col + width > TEXT_COLS) {
            ++row;
            col = 0;
            if (row >= TEXT_ROWS) break;
        }
        bool selected = index >= ws.preedit_start && index < ws.preedit_start + ws.preedit_length;
        uint32_t fg = selected ? 0x000000 : 0xffffff, bg = selected ? 0xffffff : 0x000000;
        for (int y = 0; y < CELL_H; ++y) {
            uint32_t *line = px + static_cast<size_t>(row * CELL_H + y) * pitch + col * CELL_W;
            for (int x = 0; x < width * CELL_W; ++x) {
                bool on = (glyph[y] >> (15 - x)) & 1;
                if (y == CELL_H - 1) on = true;  // underline
                line[x] = on ? fg : bg;
            }
        }
        if (ws.preedit_length == 0 && index == ws.preedit_start)  // the caret: a bar at the left
            for (int y = 0; y < CELL_H; ++y)
                px[static_cast<size_t>(row * CELL_H + y) * pitch + col * CELL_W] = 0xffffff;
        col += width;
        ++index;
    }
}

// Composes the frame when the screen changed, presents it when anything
// the window shows changed. True when it presented.
bool present_if_needed(void) {
    if (!ws.ren) return false;
    const frontend_serials now = frontend_screen_serials();
    bool compose = !ws.frame_valid || ws.content_dirty || now.gfx != ws.shown.gfx || now.text != ws.shown.text;
    if (!compose && !ws.view_dirty) return false;
    if (compose) {
        void *pixels;
        int pitch;
        if (SDL_LockTexture(ws.tex, nullptr, &pixels, &pitch) != 0) return false;
        auto *px = static_cast<uint32_t *>(pixels);
        frontend_compose(px, pitch / 4);
        if (ws.text_on && !ws.preedit.empty()) draw_preedit(px, pitch / 4);
        SDL_UnlockTexture(ws.tex);
        ws.shown = now;
        ws.frame_valid = true;
        ws.content_dirty = false;
    }
    int ow, oh;
    if (SDL_GetRendererOutputSize(ws.ren, &ow, &oh) != 0) return false;
    SDL_Rect dst = window_fit(ow, oh);
    SDL_SetRenderDrawColor(ws.ren, 0, 0, 0, 255);
    SDL_RenderClear(ws.ren);
    SDL_RenderCopy(ws.ren, ws.tex, nullptr, &dst);
    SDL_RenderPresent(ws.ren);
    ws.view_dirty = false;
    return true;
}

// Tells the input method where the text cursor is, in window coordinates,
// so that its composition and candidates appear there.
void place_text_input(void) {
    int ow, oh, ww, wh;
    if (!ws.ren || SDL_GetRendererOutputSize(ws.ren, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    SDL_GetWindowSize(ws.win, &ww, &wh);
    SDL_Rect dst = window_fit(ow, oh);
    int row, col;
    frontend_cursor(&row, &col);
    row = std::clamp(row, 0, TEXT_ROWS - 1);
    col = std::clamp(col, 0, TEXT_COLS - 1);
    auto to_win_x = [&](int sx) { return (dst.x + sx * dst.w / SCREEN_W) * ww / ow; };
    auto to_win_y = [&](int sy) { return (dst.y + sy * dst.h / SCREEN_H) * wh / oh; };
    SDL_Rect r;
    r.x = to_win_x(col * CELL_W);
    r.y = to_win_y(row * CELL_H);
    r.w = to_win_x(SCREEN_W) - r.x;
    r.h = to_win_y((row + 1) * CELL_H) - r.y;
    // The input method is told only of a move: with some it is a round trip.
    if (ws.input_rect_valid && SDL_RectEquals(&r, &ws.input_rect)) return;
    ws.input_rect = r;
    ws.input_rect_valid = true;
    SDL_SetTextInputRect(&r);
}

// Fullscreen without a window manager, which would carry out SDL's request:
// the window itself moved and sized to cover its display, and put back.
void toggle_fullscreen(void) {
    ws.view_dirty = true;
    if (ws.own_fullscreen) {
        ws.own_fullscreen = false;
        SDL_SetWindowSize(ws.win, ws.windowed_rect.w, ws.windowed_rect.h);
        SDL_SetWindowPosition(ws.win, ws.windowed_rect.x, ws.windowed_rect.y);
        return;
    }
    bool full = SDL_GetWindowFlags(ws.win) & SDL_WINDOW_FULLSCREEN;
    if (full || window_manager_present(ws.win)) {
        SDL_SetWindowFullscreen(ws.win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(ws.win);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_GetWindowPosition(ws.win, &ws.windowed_rect.x, &ws.windowed_rect.y);
    SDL_GetWindowSize(ws.win, &ws.windowed_rect.w, &ws.windowed_rect.h);
    ws.own_fullscreen = true;
    SDL_SetWindowPosition(ws.win, bounds.x, bounds.y);
    SDL_SetWindowSize(ws.win, bounds.w, bounds.h);
}

// A key was queued: its present is due (for the latency figures).
void latency_begin(void) {
    if (ws.latency_on && !ws.latency_pending) {
        ws.latency_start = clock_type::now();
        ws.latency_pending = true;
    }
}

void queue_bytes(const std::string &bytes) {
    if (bytes.empty()) return;
    frontend_push_keys(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    latency_begin();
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
    if (ws.text_on && b >= 0x20 && text_follows()) return;
    queue_bytes(std::string(1, static_cast<char>(b)));
}

// The pointer's place on the screen; false outside the screen (in the bars).
bool pointer_on_screen(int x, int y, int *sx, int *sy) {
    int ow, oh, ww, wh;
    if (!ws.ren || SDL_GetRendererOutputSize(ws.ren, &ow, &oh) != 0) return false;
    SDL_GetWindowSize(ws.win, &ww, &wh);
    return window_pointer_to_screen(x, y, ww, wh, ow, oh, sx, sy);
}

void handle_click(const SDL_MouseButtonEvent &b) {
    int sx, sy;
    if (b.button != SDL_BUTTON_LEFT || !pointer_on_screen(b.x, b.y, &sx, &sy)) return;
    queue_bytes(window_click_keys(frontend_pointer(), sx, sy, frontend_slot_at(sx, sy)));
}

void handle_wheel(const SDL_MouseWheelEvent &w) {
    // Where the pointer was when the wheel turned, not where it is now.
    int x, y, sx, sy;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    x = w.mouseX;
    y = w.mouseY;
#else
    SDL_GetMouseState(&x, &y);
#endif
    int notches = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
    if (!pointer_on_screen(x, y, &sx, &sy)) return;
    queue_bytes(window_wheel_keys(frontend_pointer(), sx, sy, notches));
}

void set_preedit(const char *s, int start, int length) {
    if (!ws.text_on) return;
    ws.preedit = s ? s : "";
    ws.preedit_start = start;
    ws.preedit_length = length;
    ws.content_dirty = true;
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
        case SDL_WINDOWEVENT_MAXIMIZED: ws.view_dirty = true; break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET: ws.frame_valid = false; break;
    case SDL_RENDER_DEVICE_RESET:
        destroy_renderer();
        create_renderer();
        break;
    case SDL_KEYDOWN: handle_key(ev.key); break;
    case SDL_MOUSEBUTTONDOWN: handle_click(ev.button); break;
    case SDL_MOUSEWHEEL: handle_wheel(ev.wheel); break;
    case SDL_DROPFILE:
        // A picture or an RGB file of the current folder, loaded as M or R
        // loads it; anything else is refused in the title.
        if (ev.drop.file) {
            if (frontend_drop_file(ev.drop.file, frontend_pointer().active) == nullptr) latency_begin();
            SDL_free(ev.drop.file);
        }
        break;
    case SDL_TEXTINPUT:
        if (ws.text_on && frontend_push_text(ev.text.text) > 0) latency_begin();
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
    if (!ws.latency_pending) return;
    ws.latency_pending = false;
    ++ws.latency_keys;
    if (!presented) {
        ++ws.latency_unshown;
        return;
    }
    std::chrono::duration<double, std::milli> d = clock_type::now() - ws.latency_start;
    ws.latency_ms.push_back(d.count());
}

void latency_write(void) {
    if (!ws.latency_on || ws.latency_path.empty()) return;
    std::FILE *f = std::fopen(ws.latency_path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "morventa: cannot write %s: %s\n", ws.latency_path.c_str(), std::strerror(errno));
        return;
    }
    std::vector<double> v = ws.latency_ms;
    std::sort(v.begin(), v.end());
    // Nearest rank: the smallest value with at least p percent at or below it.
    auto pct = [&](double p) {
        if (v.empty()) return 0.0;
        size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size()) + 0.999999);
        return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
    };
    std::fprintf(f, "keys %ld\npresented %zu\nnot_presented %ld\n", ws.latency_keys, v.size(), ws.latency_unshown);
    std::fprintf(f, "renderer %s\n", ws.latency_renderer.empty() ? "none" : ws.latency_renderer.c_str());
    std::fprintf(f, "p50_ms %.3f\np95_ms %.3f\nmax_ms %.3f\n", pct(50), pct(95), v.empty() ? 0.0 : v.back());
    std::fclose(f);
}

void teardown_window(void) {
    ws.own_fullscreen = false;
    destroy_renderer();
    if (ws.win) SDL_DestroyWindow(ws.win);
    ws.win = nullptr;
    frontend_drop_keys();  // typed into a window that is gone
    ws.preedit.clear();
}

int window_open(void) {
    if (ws.video_up) return FRONTEND_OK;
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (!window_video_start()) return FRONTEND_NO_DISPLAY;
    SDL_StopTextInput();  // SDL starts with text input on; command keys come as key presses
    ws.video_up = true;
    // Without the waker a signal in the key wait ends the process at once,
    // without the dumps, rather than risk a lock held by what it cut into.
    if (start_waker()) frontend_set_signal_wake(wake_key_wait);
    if (!ws.env_read) {
        ws.env_read = true;
        const char *lp = std::getenv(LATENCY_ENV);
        ws.latency_on = lp && *lp;
        ws.latency_path = ws.latency_on ? lp : "";
    }
    ws.video_owner = getpid();
    return FRONTEND_OK;
}

void window_close(void) {
    if (!ws.video_up) return;
    // Down before the clean-up: an exit from inside it finds nothing to undo.
    ws.video_up = false;
    frontend_set_signal_wake(nullptr);
    window_host_quiet_teardown();
    teardown_window();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool window_wait_key(void) {
    if (!ws.video_up) return false;
    if (!ws.win && !create_window()) return false;
    for (;;) {
        frontend_end_if_signalled();
        if (frontend_keys_waiting()) return true;
        latency_record(present_if_needed());
        std::string t = wanted_title();
        if (t != ws.shown_title) {
            SDL_SetWindowTitle(ws.win, t.c_str());
            ws.shown_title = t;
        }
        if (ws.text_on) place_text_input();
        SDL_Event ev;
        if (!SDL_WaitEvent(&ev)) {
            std::fprintf(stderr, "morventa: the window's events failed: %s\n", SDL_GetError());
            return false;
        }
        handle_event(ev);
    }
}

void window_text_input(bool on) {
    if (on == ws.text_on) return;
    ws.text_on = on;
    if (!ws.preedit.empty()) ws.content_dirty = true;
    ws.preedit.clear();
    if (!ws.video_up) return;
    ws.input_rect_valid = false;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

// The process ends (not by a signal, where the display's own clean-up, the
// server closing our connection, suffices): the figures written, the
// display given back. A forked child leaves both to its parent.
void window_at_exit(bool) {
    if (getpid() != ws.video_owner) return;
    latency_write();
    if (!ws.video_up) return;
    ws.video_up = false;
    frontend_set_signal_wake(nullptr);
    window_host_quiet_teardown();
    teardown_window();
    SDL_Quit();
}

}  // namespace

const frontend window_frontend = {"window", window_open, window_close, window_wait_key, window_text_input,
                                  window_at_exit};
