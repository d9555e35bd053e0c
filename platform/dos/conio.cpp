// SPDX-License-Identifier: GPL-3.0-or-later
// Console output (DOS text mode onto the text plane, the console log and,
// in terminal mode, the host terminal) and the keyboard: getch takes from
// the machine's key queue, and while it is empty waits in the frontend,
// which fills it.
#include "platform/dos/conio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos/terminal.h"
#include "platform/frontends/frontend_choice.h"
#include "platform/machine/key_queue.h"
#include "platform/machine/screen.h"
#include "platform/process/console_log.h"
#include "platform/process/exit_work.h"

namespace {

constexpr size_t OUT_CHUNK = 4096;   // translated bytes handed on at a time
constexpr size_t PRINTF_LOCAL = 1024;

void emit(const uint8_t *bytes, size_t n) {
    console_log_append(reinterpret_cast<const char *>(bytes), n);
    text_feed(&pc98.text, bytes, n);
    if (graphics_state() == GRAPHICS_FAILED) dos_terminal_echo(bytes, n);
}

}  // namespace

void conio_write(const char *bytes, size_t n) {
    if (!bytes || n == 0) return;
    uint8_t out[OUT_CHUNK + 1];
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (b == '\n') out[k++] = '\r';  // DOS text mode: LF goes out as CR LF
        out[k++] = b;
        if (k >= OUT_CHUNK) {
            emit(out, k);
            k = 0;
        }
    }
    if (k) emit(out, k);
}

int conio_printf(const char *fmt, ...) {
    char local[PRINTF_LOCAL];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(local, sizeof local, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    if (static_cast<size_t>(n) < sizeof local) {
        conio_write(local, static_cast<size_t>(n));
        return n;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_start(ap, fmt);
    vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    conio_write(big.data(), static_cast<size_t>(n));
    return n;
}

void conio_key_loop(int bar_row, int selected_slot) { frontend_pointer_key_loop(bar_row, selected_slot); }

static int take_key(void) {
    int k = key_queue_take();
    if (k >= 0) return k;
    if (graphics_state() == GRAPHICS_FAILED) return dos_terminal_read_key();
    const frontend *fe = active_frontend();
    key_wait_active = 1;
    if (fe->wait_key) fe->wait_key();  // false, or no key after it: the end of the input
    key_wait_active = 0;
    k = key_queue_take();
    if (k < 0) {
        fputs("morventa: key input ended\n", stderr);
        exit(3);
    }
    return k;
}

int getch(void) {
    int k = take_key();
    frontend_pointer_leave();
    return k;
}

void conio_text_input(bool on) {
    const frontend *fe = active_frontend();
    if (fe->text_input) fe->text_input(on);
}
