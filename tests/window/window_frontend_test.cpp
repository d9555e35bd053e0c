// SPDX-License-Identifier: GPL-3.0-or-later
// The window frontend in this process, on a private Xvfb: events pushed into
// SDL become key bytes, and the window shows what the screen holds.
#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/display/bgi.h"
#include "platform/machine/screen.h"
#include "platform/dos/conio.h"
#include "platform/frontends/frontend.h"
#include "platform/machine/key_queue.h"
#include "platform/dos/title.h"
#include "platform/frontends/window/window.h"
#include "window/x_support.h"
#include "support/core_test.h"
#include "support/test_support.h"

namespace {

std::string display;

// Opens the frontend once for the process, on its own Xvfb, at factor 1.
#define NEED_WINDOW()                                                            \
    do {                                                                         \
        std::string why;                                                         \
        if (!shared_xvfb(&display, &why)) GTEST_SKIP() << why;                   \
        unsetenv("SDL_VIDEODRIVER");                                             \
        setenv("MORVENTA_SCALE", "1", 1);                                        \
        ASSERT_EQ(window_frontend.open(), grOk);                                 \
    } while (0)

void push_key(SDL_Keycode sym, SDL_Scancode code, uint16_t mod = 0) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void push_text(const char *utf8, Uint32 type = SDL_TEXTINPUT) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_TEXTINPUT) std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    else std::strncpy(e.edit.text, utf8, sizeof e.edit.text - 1);
    SDL_PushEvent(&e);
}

// The next key byte as getch takes it: from the queue the window fills.
int next_key(void) {
    if (key_queue_empty() && !window_frontend.wait_key()) return -1;
    return key_queue_take();
}

// The bytes handed out up to and including the Tab pushed last. A lost Tab
// must not hang the test: the alarm ends it.
std::string read_to_tab(void) {
    push_key(SDLK_TAB, SDL_SCANCODE_TAB);
    std::string got;
    alarm(20);
    for (;;) {
        int b = next_key();
        if (b < 0 || b == 9) break;
        got += static_cast<char>(b);
    }
    alarm(0);
    return got;
}

void paint(int reg, int r, int g, int b) {
    text_reset(&pc98.text);
    touch(&pc98.text);
    std::memset(pc98.gfx->pixels, reg, sizeof pc98.gfx->pixels);
    pc98.gfx->regs[reg][0] = static_cast<uint8_t>(r);
    pc98.gfx->regs[reg][1] = static_cast<uint8_t>(g);
    pc98.gfx->regs[reg][2] = static_cast<uint8_t>(b);
    touch(pc98.gfx);
}

unsigned long our_window(void) { return wait_window(display, "test_window", 5000); }

// Waits (bounded) until the window's pixel at x, y has the colour.
bool shows(unsigned long win, int x, int y, uint32_t colour, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        rgb_image img;
        if (capture_window(display, win, img) && x < img.w && y < img.h && img.at(x, y) == colour)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

class WindowFrontend : public CoreTest {};

TEST_F(WindowFrontend, LineFieldTakesCommittedTextAsShiftJis) {
    NEED_WINDOW();
    window_frontend.text_input(true);
    push_text("\xe3\x81\x82");          // あ
    push_text("\xe6\xbc\xa2");          // 漢
    push_text("\xc3\xa9");              // é: no Shift-JIS code, no byte
    push_text("\xef\xbd\xb1" "b");      // ｱ b
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(read_to_tab(), "\x82\xa0\x8a\xbf\xb1" "b\r");
    window_frontend.text_input(false);
}

// A file dropped on the window while the key loop waits: the keys of M and
// its name; SDL's copy of the path is freed by the window.
TEST_F(WindowFrontend, ADroppedPictureIsTheKeysOfM) {
    NEED_WINDOW();
    std::string dir = make_temp_dir("win-drop-event");
    char was[4096];
    ASSERT_NE(getcwd(was, sizeof was), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    write_file(dir + "/pic.zq", read_file(MV_SAMPLE_ZQ));
    conio_key_loop(23, 0);
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup((dir + "/pic.zq").c_str());
    SDL_PushEvent(&e);
    EXPECT_EQ(read_to_tab(), "Mpic.zq\r");
    ASSERT_EQ(chdir(was), 0);
}

TEST_F(WindowFrontend, TextCountsOnceAndKeysQueuedBeforeTheFieldStillCount) {
    NEED_WINDOW();
    window_frontend.text_input(true);
    push_key(SDLK_h, SDL_SCANCODE_H);  // a press with its text right behind it
    push_text("h");
    push_key(SDLK_i, SDL_SCANCODE_I);  // pressed while text input was still off: no text
    push_key(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
    EXPECT_EQ(read_to_tab(), "hi\x03");
    window_frontend.text_input(false);
}

TEST_F(WindowFrontend, CommandKeysComeFromPressesAndWindowKeysNeverReachTheProgram) {
    NEED_WINDOW();
    window_frontend.text_input(false);
    push_text("z");  // text is not taken outside a line field
    push_key(SDLK_x, SDL_SCANCODE_X);
    push_key(SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT);
    push_key(SDLK_F11, SDL_SCANCODE_F11);
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    push_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(read_to_tab(), "x?\x1b");
    // With no window manager to carry the fullscreen requests out, SDL's idea
    // of the size stays at the display's: put the window back for the other tests.
    for (Uint32 id = 1; id < 16; ++id)
        if (SDL_Window *w = SDL_GetWindowFromID(id)) SDL_SetWindowSize(w, SCREEN_W, SCREEN_H);
    read_to_tab();
}

TEST_F(WindowFrontend, ChangesShowInTheNextFrameAndOnlyChangesArePresented) {
    NEED_WINDOW();
    paint(3, 15, 0, 0);
    title_set("\x8a\x47.zq");  // 絵.zq
    read_to_tab();
    unsigned long win = our_window();
    ASSERT_NE(win, 0u);
    EXPECT_TRUE(shows(win, 320, 200, 0xff0000));
    EXPECT_EQ(x_tool(display, "/usr/bin/xdotool", {"getwindowname", std::to_string(win)}),
              "test_window - \xe7\xb5\xb5.zq - ? \xe3\x82\xad\xe3\x83\xbc\xe3\x81\xa7\xe3\x83\x98\xe3\x83\xab\xe3\x83\x97"
              "\xe3\x80\x81Q \xe3\x82\xad\xe3\x83\xbc\xe3\x81\xa7\xe7\xb5\x82\xe4\xba\x86\n");  // 絵.zq - ? キーでヘルプ、Q キーで終了

    pc98.gfx->regs[3][1] = 15;  // a register change, serial bumped: shown
    touch(pc98.gfx);
    read_to_tab();
    EXPECT_TRUE(shows(win, 320, 200, 0xffff00));

    pc98.gfx->regs[3][2] = 15;  // changed behind the screen's back: not presented
    read_to_tab();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(shows(win, 320, 200, 0xffff00, 0));
    touch(pc98.gfx);
    read_to_tab();
    EXPECT_TRUE(shows(win, 320, 200, 0xffffff));
}

TEST_F(WindowFrontend, CompositionIsDrawnAtTheTextCursorUntilCommitted) {
    NEED_WINDOW();
    paint(1, 0, 0, 15);
    pc98.text.row = 10;
    pc98.text.col = 4;
    const int ux = 4 * CELL_W + 3, uy = 10 * CELL_H + CELL_H - 1;  // the composition's underline
    window_frontend.text_input(true);
    read_to_tab();
    unsigned long win = our_window();
    ASSERT_NE(win, 0u);
    EXPECT_TRUE(shows(win, ux, uy, 0x0000ff));
    push_text("\xe3\x81\x8b", SDL_TEXTEDITING);  // か being composed
    read_to_tab();
    EXPECT_TRUE(shows(win, ux, uy, 0xffffff));
    push_text("", SDL_TEXTEDITING);
    push_text("\xe3\x81\x8b");
    EXPECT_EQ(read_to_tab(), "\x82\xa9");
    EXPECT_TRUE(shows(win, ux, uy, 0x0000ff));
    window_frontend.text_input(false);
}

}  // namespace
