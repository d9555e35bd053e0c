// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas frontend of the page: the composed screen put into a 640 x 400
// canvas (the page scales it by a whole factor), the page's key events
// turned into key bytes by the window's own table (window_input.h), and the
// key wait suspended through Asyncify, so the page stays responsive while
// the program waits. Before the wait hands out a key, the page writes the
// files that changed back where they came from (a picked folder, or the
// browser's storage), so an append is whole there before the next key.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "platform/frontends/frontend.h"
#include "platform/frontends/window/window_input.h"
#include "platform/frontends/window/window_pointer.h"
#include "platform/process/web/linked_entries.h"

namespace {

uint32_t frame[FRONTEND_SCREEN_W * FRONTEND_SCREEN_H];  // composed, XRGB
uint32_t rgba[FRONTEND_SCREEN_W * FRONTEND_SCREEN_H];  // as the canvas takes it: R G B A bytes
frontend_serials shown;
bool any_shown;
bool text_on;

// The page's side (web/page.js): the frame into the canvas; the wait for
// the page's next event; the files written back.
EM_JS(void, page_present, (const uint8_t *pixels, int w, int h), {
    if (Module.webPresent) Module.webPresent(HEAPU8.subarray(pixels, pixels + w * h * 4), w, h);
});
EM_ASYNC_JS(void, page_wait_event, (void), {
    if (Module.webWaitEvent) await Module.webWaitEvent();
});
EM_ASYNC_JS(void, page_sync_files, (void), {
    if (Module.webSyncFiles) await Module.webSyncFiles();
});
// The page ends the key input (as the end of standard input ends a
// headless run): what the page's tests stop a run with.
EM_JS(int, page_input_ended, (void), { return Module.webInputEnded ? 1 : 0; });
// The page's title as the window's: "morventa - NAME" (with the reason of a
// failed load), the folder's paths as the page shows them (webTitle).
EM_JS(void, page_title, (const char *name), {
    var t = UTF8ToString(name);
    if (Module.webTitle) t = Module.webTitle(t);
    t = t ? 'morventa - ' + t : 'morventa';
    if (document.title !== t) document.title = t;
});
EM_JS(void, page_text_input, (int on), {
    if (Module.webTextInput) Module.webTextInput(!!on);
});

void present_if_changed(void) {
    frontend_serials now = frontend_screen_serials();
    if (any_shown && now.gfx == shown.gfx && now.text == shown.text) return;
    shown = now;
    any_shown = true;
    frontend_compose(frame, FRONTEND_SCREEN_W);
    // 0x00RRGGBB to the word whose bytes in memory (little-endian wasm) are
    // R G B 255, a word at a time.
    for (int i = 0; i < FRONTEND_SCREEN_W * FRONTEND_SCREEN_H; i++) {
        uint32_t p = frame[i];
        rgba[i] = 0xff000000u | (p >> 16 & 0xffu) | (p & 0xff00u) | (p & 0xffu) << 16;
    }
    page_present(reinterpret_cast<const uint8_t *>(rgba), FRONTEND_SCREEN_W, FRONTEND_SCREEN_H);
}

int web_open(void) {
    any_shown = false;
    return FRONTEND_OK;
}

void web_close(void) {}

bool web_wait_key(void) {
    // The screen is shown before the files are written back: the write may
    // wait for the browser's storage, and the frame need not.
    present_if_changed();
    page_sync_files();
    for (;;) {
        present_if_changed();
        if (frontend_keys_waiting()) return true;
        if (page_input_ended()) return false;
        page_title(frontend_title());
        page_wait_event();
    }
}

void web_text_input(bool on) {
    text_on = on;
    page_text_input(on);
}

void web_at_exit(bool) {
    if (any_shown) present_if_changed();
}

// A DOM key (KeyboardEvent.key) as the keysym SDL gives for it.
SDL_Keycode key_sym(const char *key, SDL_Scancode code) {
    struct named {
        const char *name;
        SDL_Keycode sym;
    };
    static const named NAMED[] = {
        {"Enter", SDLK_RETURN}, {"Backspace", SDLK_BACKSPACE}, {"Escape", SDLK_ESCAPE},
        {"Tab", SDLK_TAB},      {"F11", SDLK_F11},
    };
    for (const named &n : NAMED)
        if (std::strcmp(key, n.name) == 0) return n.sym == SDLK_RETURN && code == SDL_SCANCODE_KP_ENTER ? SDLK_KP_ENTER : n.sym;
    int len = 0;
    long cp = window_utf8_next(key, &len);
    if (cp < 0 || key[len] != 0) return SDLK_UNKNOWN;  // a name, not one character
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';      // keysyms of letters are lower case
    return static_cast<SDL_Keycode>(cp);
}

}  // namespace

const frontend web_frontend = {"window", web_open, web_close, web_wait_key, web_text_input, web_at_exit};

// The window module's entry, linked in: the canvas calls the machine's
// functions themselves, so the program's table is not needed.
extern "C" const frontend *morventa_window_frontend_v2(const frontend_host *) { return &web_frontend; }
static const bool given = (web_window_entry = reinterpret_cast<void *>(morventa_window_frontend_v2), true);

// The page's keys. A key press: its KeyboardEvent.key, its place as a USB
// usage (the SDL scancode, from KeyboardEvent.code by the page) and its
// modifiers (1 Shift, 2 Ctrl, 4 Alt, 8 Meta, 16 Caps Lock). Returns 1 when
// it gave a byte, 0 when it gave none, and 2 when text input is on and the
// key's text will come as text (the page lets the browser's input have it).
extern "C" EMSCRIPTEN_KEEPALIVE int web_key(const char *key, int scancode, int mods) {
    const SDL_Scancode code = static_cast<SDL_Scancode>(scancode);
    uint16_t mod = 0;
    if (mods & 1) mod |= KMOD_LSHIFT;
    if (mods & 2) mod |= KMOD_LCTRL;
    if (mods & 4) mod |= KMOD_LALT;
    if (mods & 8) mod |= KMOD_LGUI;
    if (mods & 16) mod |= KMOD_CAPS;
    int b = window_key_byte(key_sym(key, code), code, mod);
    if (b == KEY_NONE || b == KEY_FULLSCREEN) return 0;
    if (text_on && b >= 0x20) return 2;
    uint8_t byte = static_cast<uint8_t>(b);
    frontend_push_keys(&byte, 1);
    return 1;
}

// Committed text of the page's input (UTF-8) while a line field reads.
extern "C" EMSCRIPTEN_KEEPALIVE int web_text(const char *utf8) {
    if (!text_on) return 0;
    return static_cast<int>(frontend_push_text(utf8));
}

// The pointer, as the window's (window_pointer.h): a left click or a wheel
// turn (notches, up positive) at pixel sx, sy of the 640 x 400 screen, as
// the keys the editor takes. Returns the count of keys queued.
namespace {
int push_string(const std::string &keys) {
    frontend_push_keys(reinterpret_cast<const uint8_t *>(keys.data()), keys.size());
    return static_cast<int>(keys.size());
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_click(int sx, int sy) {
    if (sx < 0 || sy < 0 || sx >= FRONTEND_SCREEN_W || sy >= FRONTEND_SCREEN_H) return 0;
    return push_string(window_click_keys(frontend_pointer(), sx, sy, frontend_slot_at(sx, sy)));
}

extern "C" EMSCRIPTEN_KEEPALIVE int web_wheel(int sx, int sy, int notches) {
    if (sx < 0 || sy < 0 || sx >= FRONTEND_SCREEN_W || sy >= FRONTEND_SCREEN_H) return 0;
    return push_string(window_wheel_keys(frontend_pointer(), sx, sy, notches));
}

// A file the page put into the current folder (picked, dropped): the keys
// of M or R when the key loop waits; null when queued, else why not.
extern "C" EMSCRIPTEN_KEEPALIVE const char *web_drop(const char *path_utf8) {
    return frontend_drop_file(path_utf8, frontend_pointer().active);
}
