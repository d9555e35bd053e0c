// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and text of the window as key bytes; where the screen sits in the window.
#include "platform/frontends/window/window_input.h"

#include <cstring>

#include "platform/frontends/frontend.h"
#include "platform/text/sjis_bytes.h"

namespace {

// Digits and punctuation by their place on a US keyboard, without and with Shift.
struct us_key {
    SDL_Scancode code;
    char plain, shifted;
};
constexpr us_key US_KEYS[] = {
    {SDL_SCANCODE_1, '1', '!'},          {SDL_SCANCODE_2, '2', '@'},
    {SDL_SCANCODE_3, '3', '#'},          {SDL_SCANCODE_4, '4', '$'},
    {SDL_SCANCODE_5, '5', '%'},          {SDL_SCANCODE_6, '6', '^'},
    {SDL_SCANCODE_7, '7', '&'},          {SDL_SCANCODE_8, '8', '*'},
    {SDL_SCANCODE_9, '9', '('},          {SDL_SCANCODE_0, '0', ')'},
    {SDL_SCANCODE_MINUS, '-', '_'},      {SDL_SCANCODE_EQUALS, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, '[', '{'}, {SDL_SCANCODE_RIGHTBRACKET, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, '\\', '|'}, {SDL_SCANCODE_SEMICOLON, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, '\'', '"'}, {SDL_SCANCODE_GRAVE, '`', '~'},
    {SDL_SCANCODE_COMMA, ',', '<'},      {SDL_SCANCODE_PERIOD, '.', '>'},
    {SDL_SCANCODE_SLASH, '/', '?'},      {SDL_SCANCODE_SPACE, ' ', ' '},
    // Japanese keyboards: the ro key and the yen key (0x5C shows as the yen sign).
    {SDL_SCANCODE_INTERNATIONAL1, '\\', '_'}, {SDL_SCANCODE_INTERNATIONAL3, '\\', '|'},
};

// The keypad gives its own character whatever Num Lock says, as the PC-98's does.
struct pad_key {
    SDL_Scancode code;
    char ch;
};
constexpr pad_key PAD_KEYS[] = {
    {SDL_SCANCODE_KP_0, '0'}, {SDL_SCANCODE_KP_1, '1'}, {SDL_SCANCODE_KP_2, '2'},
    {SDL_SCANCODE_KP_3, '3'}, {SDL_SCANCODE_KP_4, '4'}, {SDL_SCANCODE_KP_5, '5'},
    {SDL_SCANCODE_KP_6, '6'}, {SDL_SCANCODE_KP_7, '7'}, {SDL_SCANCODE_KP_8, '8'},
    {SDL_SCANCODE_KP_9, '9'}, {SDL_SCANCODE_KP_PERIOD, '.'}, {SDL_SCANCODE_KP_PLUS, '+'},
    {SDL_SCANCODE_KP_MINUS, '-'}, {SDL_SCANCODE_KP_MULTIPLY, '*'},
    {SDL_SCANCODE_KP_DIVIDE, '/'}, {SDL_SCANCODE_KP_EQUALS, '='},
};

}  // namespace

int window_key_byte(SDL_Keycode sym, SDL_Scancode code, uint16_t mod) {
    const bool alt = mod & KMOD_ALT;
    switch (sym) {
    case SDLK_F11: return KEY_FULLSCREEN;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return alt ? KEY_FULLSCREEN : 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_ESCAPE: return 27;
    case SDLK_TAB: return 9;
    default: break;
    }
    if (alt || (mod & (KMOD_GUI | KMOD_MODE))) return KEY_NONE;
    for (const pad_key &k : PAD_KEYS)
        if (k.code == code) return k.ch;

    // Letters follow the layout; a layout whose letters are not Latin gives
    // the letter of the key's US place.
    int letter = 0;
    if (sym >= SDLK_a && sym <= SDLK_z)
        letter = sym;
    else if (sym > 0x7f && code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        letter = 'a' + (code - SDL_SCANCODE_A);
    if (letter) {
        if (mod & KMOD_CTRL) return letter - 'a' + 1;
        const bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
        return upper ? letter - 'a' + 'A' : letter;
    }
    if (mod & KMOD_CTRL) return KEY_NONE;
    const bool shift = mod & KMOD_SHIFT;
    for (const us_key &k : US_KEYS)
        if (k.code == code) return shift ? k.shifted : k.plain;
    // Any other key whose layout gives an ASCII character.
    if (sym >= 0x20 && sym < 0x7f) return static_cast<int>(sym);
    return KEY_NONE;
}

long window_utf8_next(const char *s, int *len) {
    uint32_t cp;
    size_t n = utf8_decode_one(s, s[0] ? strnlen(s, 4) : 1, &cp);  // stops at the NUL
    *len = n ? static_cast<int>(n) : 1;
    return n ? static_cast<long>(cp) : -1;
}

SDL_Rect window_fit(int w, int h) {
    SDL_Rect r;
    if (w >= FRONTEND_SCREEN_W && h >= FRONTEND_SCREEN_H) {
        int s = w / FRONTEND_SCREEN_W < h / FRONTEND_SCREEN_H ? w / FRONTEND_SCREEN_W : h / FRONTEND_SCREEN_H;
        r.w = FRONTEND_SCREEN_W * s;
        r.h = FRONTEND_SCREEN_H * s;
    } else if (static_cast<long>(w) * FRONTEND_SCREEN_H <= static_cast<long>(h) * FRONTEND_SCREEN_W) {
        r.w = w;
        r.h = static_cast<int>(static_cast<long>(w) * FRONTEND_SCREEN_H / FRONTEND_SCREEN_W);
    } else {
        r.h = h;
        r.w = static_cast<int>(static_cast<long>(h) * FRONTEND_SCREEN_W / FRONTEND_SCREEN_H);
    }
    if (r.w < 1) r.w = 1;
    if (r.h < 1) r.h = 1;
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

SDL_Point window_frame_place(int x, int y, int w, int h, window_borders b, SDL_Rect usable) {
    // One axis: the frame's start from the client's, kept inside [lo, lo + room).
    auto axis = [](int at, bool centred, int size, int before, int after, int lo, int room) {
        int frame = size + before + after;
        int start = centred ? lo + (room - frame) / 2 : at - before;
        if (start + frame > lo + room) start = lo + room - frame;
        if (start < lo) start = lo;
        return start + before;
    };
    return SDL_Point{axis(x, SDL_WINDOWPOS_ISCENTERED(x), w, b.left, b.right, usable.x, usable.w),
                     axis(y, SDL_WINDOWPOS_ISCENTERED(y), h, b.top, b.bottom, usable.y, usable.h)};
}

int window_initial_scale(int wanted, int usable_w, int usable_h) {
    if (wanted < 1) wanted = 1;
    if (usable_w <= 0 || usable_h <= 0) return wanted;
    int s = wanted;
    while (s > 1 && (FRONTEND_SCREEN_W * s > usable_w || FRONTEND_SCREEN_H * s > usable_h)) --s;
    return s;
}
