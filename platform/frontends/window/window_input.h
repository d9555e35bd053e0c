// SPDX-License-Identifier: GPL-3.0-or-later
// Translation of the window's input into the bytes of the emulated keyboard,
// and the placement of the 640 x 400 screen in the window.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

constexpr int KEY_NONE = -1;        // the key gives no byte
constexpr int KEY_FULLSCREEN = -2;  // F11 or Alt+Enter: the window's own key, never the program's

// A key press as a byte, as the DOS keyboard gives it: Enter 13, Backspace 8,
// Escape 27, Tab 9, Ctrl+letter 1..26 (Ctrl-C 3); letters from the layout's
// keysym with Shift and Caps Lock; digits and punctuation from the key's
// place on a US keyboard (Shift+/ gives '?'); the keypad always gives digits.
// Keys held with Alt or the logo key give nothing.
int window_key_byte(SDL_Keycode sym, SDL_Scancode code, uint16_t mod);

// Decodes one UTF-8 character at s (NUL-terminated): its code point, and in
// *len the bytes it takes; -1 with *len 1 for a byte that starts no valid
// character.
long window_utf8_next(const char *s, int *len);

// Where the screen goes in a drawable of w x h pixels: the largest whole
// scale that fits, centred with black bars; a drawable smaller than the
// screen shrinks it, keeping its shape.
SDL_Rect window_fit(int w, int h);

// The window's first scale: the largest whole factor, at most wanted, whose
// window of 640 x 400 times it fits usable_w x usable_h; 1 when none does,
// wanted when the usable size is unknown (0 or less).
int window_initial_scale(int wanted, int usable_w, int usable_h);

// The frame the window system draws around a window's client area, in pixels.
struct window_borders {
    int top, left, bottom, right;
};
// Where a client area of w x h goes so that its whole frame lies inside
// usable: at (x, y) when that keeps it inside (x or y SDL_WINDOWPOS_CENTERED:
// centred), else moved just inside; the top left corner wins when the
// frame is larger than usable. The client's position, as SDL takes it.
SDL_Point window_frame_place(int x, int y, int w, int h, window_borders b, SDL_Rect usable);
