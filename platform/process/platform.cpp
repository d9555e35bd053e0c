// SPDX-License-Identifier: GPL-3.0-or-later
// Process-wide set-up: the environment read once, the console log, the dumps
// written at process end, the text left on the screen shown on the host
// terminal, and the one exit work. The host's signals and standard
// descriptors are in posix/signals.cpp.
#include "platform/process/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/compose.h"
#include "platform/frontends/frontend.h"
#include "platform/process/platform_internal.h"
#include "platform/machine/png_out.h"
#include "platform/machine/screen.h"

namespace {

std::string screenshot_path;
std::string text_dump_path;

// Console log: held in memory, written when the buffer fills and at the end.
constexpr size_t LOG_CAP = 4u << 20;
char log_buf[LOG_CAP];
size_t log_len;
std::string log_path;
volatile sig_atomic_t log_on;
int log_fd = -1;

volatile sig_atomic_t exit_done;

void warn_cannot_write(const char *path) {
    // write(2) only: this may run inside a signal handler.
    const char head[] = "morventa: cannot write ";
    ssize_t ignored = write(2, head, sizeof head - 1);
    ignored = write(2, path, strlen(path));
    ignored = write(2, "\n", 1);
    (void)ignored;
}

bool write_all(int fd, const char *p, size_t n) {
    while (n) {
        ssize_t k = write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool write_whole_file(const std::string &path, const std::string &bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes.data(), bytes.size());
    if (close(fd) != 0) ok = false;
    return ok;
}

// The non-empty text rows, as UTF-8, on standard output.
void show_text_left(void) {
    std::string dump = text_dump_utf8(pc98.text);
    std::string out;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        if (end == std::string::npos) end = dump.size();
        if (end > start) {
            out.append(dump, start, end - start);
            out += '\n';
        }
        start = end + 1;
    }
    if (!out.empty()) {
        fwrite(out.data(), 1, out.size(), stdout);
        fflush(stdout);
    }
}

bool leave_text_on_terminal(void) {
    graphics_phase ph = graphics_state();
    return ph == GRAPHICS_OPEN || (ph == GRAPHICS_NEVER && !terminal_echoed());
}

bool started;  // platform_start ran: the dumps and the terminal are ours

}  // namespace

// The one exit work of the process, in this order: the displayer still
// running is ended (it draws into our segment); the dumps are written and the
// text left on the screen is shown on the host terminal (they compose from
// the segment, so they come before it goes); the frontend gives the display
// back; the host terminal gets its mode back; the segment is unmapped and
// its name removed. Each step runs at most once. On a signal only what is
// async-signal-safe runs: no frontend, and the segment's name removed
// without unmapping it; a signal that cut into anything writes only the
// console log already held.
void exit_work(exit_path how) {
    end_running_child();
    if (exit_done) {
        // A signal during the normal exit work: what it may not have done yet.
        if (how != EXIT_NORMAL) {
            console_log_flush();
            terminal_restore();
            screen_unlink_name();
        }
        return;
    }
    exit_done = 1;
    if (started && how != EXIT_SIGNAL_CUT) {
        platform_write_dumps();
        if (leave_text_on_terminal()) show_text_left();
    } else {
        console_log_flush();
    }
    if (how == EXIT_NORMAL) {
        // Only a frontend already chosen: choosing one now could load the window.
        const frontend *fe = frontend_chosen();
        if (fe && fe->at_exit) fe->at_exit(graphics_state() == GRAPHICS_OPEN);
    }
    terminal_restore();
    if (how == EXIT_NORMAL) screen_release();
    else screen_unlink_name();
}

namespace {

void exit_at_end(void) { exit_work(EXIT_NORMAL); }

}  // namespace

volatile sig_atomic_t key_wait_active;

// Here, not with the display calls: the exit work asks it without bringing
// them (and the console with them) into every program that starts the platform.
static graphics_phase graphics_now = GRAPHICS_NEVER;
graphics_phase graphics_state(void) { return graphics_now; }
void graphics_state_set(graphics_phase ph) { graphics_now = ph; }

void console_log_open(const char *path) {
    log_on = 0;
    if (log_fd >= 0) close(log_fd);
    log_fd = -1;
    log_len = 0;
    log_path = path ? path : "";
    log_on = !log_path.empty();
}

void console_log_append(const char *bytes, size_t n) {
    if (!log_on) return;
    if (log_len + n > LOG_CAP) {
        console_log_flush();
        if (!log_on) return;
        if (n > LOG_CAP) {
            if (!write_all(log_fd, bytes, n)) log_on = 0;
            return;
        }
    }
    memcpy(log_buf + log_len, bytes, n);
    log_len += n;
}

void console_log_flush(void) {
    if (!log_on) return;
    if (log_fd < 0) {
        log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (log_fd < 0) {
            log_on = 0;
            warn_cannot_write(log_path.c_str());
            return;
        }
    }
    if (!write_all(log_fd, log_buf, log_len)) {
        log_on = 0;
        warn_cannot_write(log_path.c_str());
    }
    log_len = 0;
}

void platform_exit_hook(void) {
    static bool hooked;
    if (!hooked) hooked = atexit(exit_at_end) == 0;
}

void platform_start(void) {
    if (started) return;
    started = true;
    // A process drawing into another's screen (the displayer run by
    // morventa) leaves the dumps to the screen's owner: its own would
    // overwrite the owner's files.
    if (!getenv(GFX_SHM_ENV)) {
        const char *v = getenv("MORVENTA_SCREENSHOT");
        screenshot_path = v ? v : "";
        v = getenv("MORVENTA_TEXT_DUMP");
        text_dump_path = v ? v : "";
        console_log_open(getenv("MORVENTA_CONSOLE_LOG"));
    }
    frontend_choose();
    platform_exit_hook();
    platform_install_handlers();
}

void platform_write_dumps(void) {
    if (!screenshot_path.empty()) {
        std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3);
        compose_rgb24(pc98, rgb.data());
        if (!write_png_rgb(screenshot_path.c_str(), rgb.data(), SCREEN_W, SCREEN_H))
            warn_cannot_write(screenshot_path.c_str());
    }
    if (!text_dump_path.empty() && !write_whole_file(text_dump_path, text_dump_utf8(pc98.text)))
        warn_cannot_write(text_dump_path.c_str());
    console_log_flush();
}

