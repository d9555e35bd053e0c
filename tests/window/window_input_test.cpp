// SPDX-License-Identifier: GPL-3.0-or-later
// Key presses and committed text as key bytes; the screen's place in the window.
#include <gtest/gtest.h>

#include <string>

#include "platform/frontends/frontend.h"
#include "platform/frontends/window/window_input.h"
#include "platform/machine/key_queue.h"

namespace {

// Checks plain functions against tables of input and expected result, with no window opened here.
// Key presses are a direct call with a returned value, while committed text goes into the shared
// key queue and is read back from it, so that test has to empty the queue first. The remaining
// tests are arithmetic on sizes: where the 640 x 400 screen lies in a given area, and which factor
// a new window starts with.
struct key_case {
    const char *what;
    SDL_Keycode sym;
    SDL_Scancode code;
    uint16_t mod;
    int byte;
};

// The rows pin which input decides. The symbol wins where it is a usable character (a on the US q
// key gives a); otherwise the key's place does, as with symbol 0x444 or the yen key, whose symbol
// is unknown. Shift and Caps Lock together cancel out for a letter, and Ctrl with a letter gives
// its control code: C is 67, less 64 is 3, with or without Shift.
const key_case KEY_CASES[] = {
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, 9},
    {"Ctrl-C", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, 3},
    {"Ctrl-Shift-C", SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL | KMOD_LSHIFT, 3},
    {"letter", SDLK_q, SDL_SCANCODE_Q, 0, 'q'},
    {"Shift letter", SDLK_q, SDL_SCANCODE_Q, KMOD_LSHIFT, 'Q'},
    {"Caps Lock letter", SDLK_q, SDL_SCANCODE_Q, KMOD_CAPS, 'Q'},
    {"Caps Lock and Shift", SDLK_q, SDL_SCANCODE_Q, KMOD_CAPS | KMOD_RSHIFT, 'q'},
    {"letter by the layout (AZERTY a on the US q key)", SDLK_a, SDL_SCANCODE_Q, 0, 'a'},
    {"non-Latin layout: the US letter of the key", 0x444, SDL_SCANCODE_A, 0, 'a'},
    {"digit", SDLK_7, SDL_SCANCODE_7, 0, '7'},
    {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, 0, '-'},
    {"Shift digit, US place", SDLK_7, SDL_SCANCODE_7, KMOD_LSHIFT, '&'},
    {"question mark", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT, '?'},
    {"question mark on a German layout's key at the US place", SDLK_MINUS, SDL_SCANCODE_SLASH,
     KMOD_LSHIFT, '?'},
    {"blank", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, ' '},
    {"yen key of a Japanese keyboard", SDLK_UNKNOWN, SDL_SCANCODE_INTERNATIONAL3, 0, 0x5c},
    {"keypad digit, Num Lock off", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, '7'},
    {"keypad digit, Num Lock on", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NUM, '3'},
    {"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, '-'},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, 0, KEY_FULLSCREEN},
    {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, KEY_FULLSCREEN},
    {"Alt+letter", SDLK_x, SDL_SCANCODE_X, KMOD_LALT, KEY_NONE},
    {"logo key+letter", SDLK_q, SDL_SCANCODE_Q, KMOD_LGUI, KEY_NONE},
    {"Ctrl+digit", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, KEY_NONE},
    {"arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, KEY_NONE},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, KEY_NONE},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, KEY_NONE},
    {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, KEY_NONE},
};

TEST(WindowKeys, KeyPressesGiveTheBytesOfTheKeyboard) {
    for (const key_case &c : KEY_CASES)
        EXPECT_EQ(window_key_byte(c.sym, c.code, c.mod), c.byte) << c.what;
}

// The expected bytes are a std::string so that they compare by content with what is drained from
// the queue.
struct text_case {
    const char *what;
    const char *utf8;
    std::string sjis;
};

// Malformed input must vanish without taking its neighbours along: a, a stray 0xff and b leave ab.
// The overlong pair c0 af would decode to a slash if accepted, and ed a0 80 to the surrogate
// U+D800. The literal is split before b because a hex escape would otherwise take the b as one
// more digit.
const text_case TEXT_CASES[] = {
    {"kana", "\xe3\x81\x82", "\x82\xa0"},                  // あ
    {"kanji", "\xe6\xbc\xa2", "\x8a\xbf"},                 // 漢
    {"half-width katakana", "\xef\xbd\xb1", "\xb1"},       // ｱ
    {"CP932 extension", "\xe2\x91\xa0", "\x87\x40"},       // ①
    {"full-width tilde of CP932", "\xef\xbd\x9e", "\x81\x60"},  // ～
    {"ASCII and kana", "a\xe3\x81\x82z", "a\x82\xa0z"},
    {"no Shift-JIS code: dropped", "\xc3\xa9", ""},         // é
    {"outside the BMP: dropped", "\xf0\x9f\x98\x80", ""},   // an emoji
    {"between others", "x\xc3\xa9y", "xy"},
    {"invalid byte", "a\xff" "b", "ab"},
    {"cut sequence", "\xe3\x81", ""},
    {"overlong form", "\xc0\xaf", ""},
    {"surrogate", "\xed\xa0\x80", ""},
};

TEST(WindowKeys, CommittedTextBecomesShiftJis) {
    for (const text_case &c : TEXT_CASES) {
        // There is no fixture to reset the queue, so bytes left by an earlier row would otherwise
        // be counted in this one.
        key_queue_clear();
        frontend_push_text(c.utf8);
        std::string out;
        // A negative result marks the empty queue, so the loop relies on high bytes coming back
        // positive: 0x82 has to arrive as 130, or the text would seem to end there.
        for (int k; (k = key_queue_take()) >= 0;) out += static_cast<char>(k);
        EXPECT_EQ(out, c.sjis) << c.what;
    }
}

struct fit_case {
    int w, h;
    SDL_Rect r;
};

TEST(WindowFit, WholeScaleCentredElseShrunkKeepingShape) {
    // Both sides are divided by the screen's and the smaller whole factor counts: 1919 / 640 is 2
    // and 1200 / 400 is 3, so the factor is 2, and the left bar is (1919 - 1280) / 2, rounded down
    // to 319. Below factor 1 the tighter side sets the size: a height of 100 allows a width of
    // 160, centred at 240.
    const fit_case cases[] = {
        {1280, 800, {0, 0, 1280, 800}},    // the default window, factor 2
        {640, 400, {0, 0, 640, 400}},
        {2560, 1600, {0, 0, 2560, 1600}},  // HiDPI drawable of a factor-2 window
        {1500, 900, {110, 50, 1280, 800}}, // letterboxed, both ways
        {1919, 1200, {319, 200, 1280, 800}},  // the width limits the factor
        {1000, 1600, {180, 600, 640, 400}},
        {320, 400, {0, 100, 320, 200}},    // narrower than the screen: shrunk
        {640, 100, {240, 0, 160, 100}},
    };
    for (const fit_case &c : cases) {
        const SDL_Rect &want = c.r;
        // SDL_Rect has no comparison operator, so the four fields are checked one by one, which
        // also tells place from size in a failure.
        SDL_Rect got = window_fit(c.w, c.h);
        EXPECT_EQ(got.x, want.x) << c.w << "x" << c.h;
        EXPECT_EQ(got.y, want.y) << c.w << "x" << c.h;
        EXPECT_EQ(got.w, want.w) << c.w << "x" << c.h;
        EXPECT_EQ(got.h, want.h) << c.w << "x" << c.h;
    }
}

TEST(WindowFit, InitialScaleIsTheLargestUpToTheWantedThatFits) {
    // For 3840 x 2160 the width allows 6 and the height 5, so a wish for 16 ends at 5. Zero sizes
    // mean no limit is known and keep the wish, unlike a small but known screen, which gives 1.
    const struct { int wanted, w, h, scale; } cases[] = {
        {3, 1600, 1000, 2},  // 1920 x 1200 would not fit
        {2, 1600, 1000, 2},
        {2, 1280, 800, 2},   // exactly
        {2, 1279, 800, 1},
        {2, 1280, 799, 1},
        {16, 3840, 2160, 5},
        {1, 3840, 2160, 1},  // never above the wanted factor
        {4, 600, 300, 1},    // a screen smaller than one factor: 1
        {3, 0, 0, 3},        // usable area unknown
    };
    for (auto &c : cases)
        EXPECT_EQ(window_initial_scale(c.wanted, c.w, c.h), c.scale) << c.wanted << " on " << c.w << "x" << c.h;
}

// The frame (a 31-pixel title bar, 8-pixel borders) stays inside the usable
// area: a centred window is centred with its frame, one asked for at the top
// right corner has its frame there, not its client area.
TEST(WindowFit, TheWholeFrameIsPlacedInsideTheUsableArea) {
    const window_borders b{31, 8, 8, 8};
    const SDL_Rect screen{0, 0, 1280, 800}, offset{100, 40, 1280, 760};
    const int C = SDL_WINDOWPOS_CENTERED;
    const struct { int x, y, w, h; SDL_Rect usable; int want_x, want_y; } cases[] = {
        {C, C, 640, 400, screen, 8 + (1280 - 656) / 2, 31 + (800 - 439) / 2},
        {C, C, 1280, 800, screen, 8, 31},       // larger than the area: the top left corner wins
        {1280, 0, 640, 400, screen, 1280 - 8 - 640, 31},  // at the top right
        {-50, -50, 320, 200, offset, 108, 71},  // pulled back inside an area that does not start at 0
        {300, 200, 320, 200, screen, 300, 200}, // already inside: left alone
    };
    for (auto &c : cases) {
        SDL_Point p = window_frame_place(c.x, c.y, c.w, c.h, b, c.usable);
        EXPECT_EQ(p.x, c.want_x) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.want_y) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

}  // namespace
