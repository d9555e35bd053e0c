// SPDX-License-Identifier: GPL-3.0-or-later
// Process-wide set-up: the environment read once, the console log, the dumps
// written at process end, the text left on the screen shown on the host
// terminal, and the signal handlers that put the host back.
#include "platform/process/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
    std::string dump = text_dump_utf8(text);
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

// How the process ends.
enum exit_path {
    EXIT_NORMAL,       // main returned or exit() was called
    EXIT_SIGNAL_SAFE,  // a terminating signal where the main thread holds no lock of ours
    EXIT_SIGNAL_CUT,   // a terminating signal that may have cut into anything
};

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

void exit_at_end(void) { exit_work(EXIT_NORMAL); }

// Signals whose default ends the process and that a user, a closed pipe or
// a timer sends: each ends the run through the exit work.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM};
constexpr size_t ENDING_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

bool is_ending(int sig) {
    for (int s : ENDING_SIGNALS)
        if (s == sig) return true;
    return false;
}

volatile sig_atomic_t deferred_signal;  // a signal left for the frontend's key wait

void on_signal(int sig) {
    static volatile sig_atomic_t handling;
    bool ending = is_ending(sig);
    // Blocked in a key wait, the main thread holds no lock of ours, unless
    // the frontend's wait does work of its own: then it is woken to end.
    bool in_wait = ending && key_wait_active;
    void (*wake)(void) = signal_wake;
    if (in_wait && wake && !handling && !deferred_signal) {
        deferred_signal = sig;
        wake();
        return;
    }
    if (!handling) {
        handling = 1;
        exit_work(in_wait && !wake ? EXIT_SIGNAL_SAFE : EXIT_SIGNAL_CUT);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// SIGBUS from a page of the screen's segment that another process cut off
// is mended and the access retried; any other goes the crash way.
void on_bus(int sig, siginfo_t *info, void *) {
    if (info && info->si_code > 0 && screen_fix_fault(info->si_addr)) return;
    on_signal(sig);
}

}  // namespace

void (*volatile signal_wake)(void);
volatile sig_atomic_t running_child;
volatile sig_atomic_t key_wait_active;

// Here, not with the display calls: the exit work asks it without bringing
// them (and the console with them) into every program that starts the platform.
static graphics_phase graphics_now = GRAPHICS_NEVER;
graphics_phase graphics_state(void) { return graphics_now; }
void graphics_state_set(graphics_phase ph) { graphics_now = ph; }

void end_running_child(void) {
    pid_t pid = running_child;
    if (pid > 0) kill(pid, SIGKILL);
}

void platform_end_if_signalled(void) {
    int sig = deferred_signal;
    if (!sig) return;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);  // a second signal cannot cut the exit work short
    exit_work(EXIT_SIGNAL_SAFE);
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    raise(sig);  // pending until unblocked
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    _exit(128 + sig);
}

namespace {

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t ALT_STACK_SIZE = 64 * 1024;
char alt_stack[ALT_STACK_SIZE];

void install_handlers(void) {
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    sigaltstack(&ss, nullptr);  // a stack overflow can still be handled
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK;
    for (int s : ENDING_SIGNALS) {
        struct sigaction old {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &sa, nullptr);
    }
    for (int s : CRASH_SIGNALS) sigaction(s, &sa, nullptr);
    struct sigaction bus = sa;
    bus.sa_handler = nullptr;
    bus.sa_sigaction = on_bus;
    bus.sa_flags = SA_ONSTACK | SA_SIGINFO;
    sigaction(SIGBUS, &bus, nullptr);
    // A write past the file-size limit then fails like a full disk, which
    // the program reports, instead of killing the process mid-command.
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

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

void keep_std_fds_open(void) {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower ones are open, so open gives exactly this number. With
        // no /dev/null, a path descriptor still holds the number: reads and
        // writes on it fail.
        int got = open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
        if (got < 0) got = open("/", O_PATH);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            close(got);
        }
    }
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
    install_handlers();
}

void platform_write_dumps(void) {
    if (!screenshot_path.empty()) {
        std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3);
        compose_rgb24(rgb.data());
        if (!write_png_rgb(screenshot_path.c_str(), rgb.data(), SCREEN_W, SCREEN_H))
            warn_cannot_write(screenshot_path.c_str());
    }
    if (!text_dump_path.empty() && !write_whole_file(text_dump_path, text_dump_utf8(text)))
        warn_cannot_write(text_dump_path.c_str());
    console_log_flush();
}

// Terminating signals held while a command's text goes into a file, so that
// the text lands whole or is cut back before the process ends. They are
// blocked in the calling thread; one delivered to another thread (the
// window's waker) meanwhile finds a handler that only notes it, and is
// raised again at the release. Either way the usual handling then runs.
namespace {

struct sigaction held_handlers[ENDING_COUNT];  // each ending signal's handler during a hold
bool held_swapped[ENDING_COUNT];               // its handler was swapped for the note
sigset_t mask_before_hold;
int hold_depth;
volatile sig_atomic_t held_signal;

void note_held_signal(int sig) { held_signal = sig; }

}  // namespace

void platform_hold_signals(void) {
    if (hold_depth++) return;
    held_signal = 0;
    sigset_t set;
    sigemptyset(&set);
    for (int s : ENDING_SIGNALS) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &mask_before_hold);
    struct sigaction note {};
    note.sa_handler = note_held_signal;
    sigfillset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    for (size_t i = 0; i < ENDING_COUNT; i++) {
        // An ignored signal stays ignored.
        held_swapped[i] = sigaction(ENDING_SIGNALS[i], nullptr, &held_handlers[i]) == 0 &&
                          held_handlers[i].sa_handler != SIG_IGN &&
                          sigaction(ENDING_SIGNALS[i], &note, nullptr) == 0;
    }
}

void platform_release_signals(void) {
    if (hold_depth == 0 || --hold_depth) return;
    for (size_t i = 0; i < ENDING_COUNT; i++)
        if (held_swapped[i]) sigaction(ENDING_SIGNALS[i], &held_handlers[i], nullptr);
    int noted = held_signal;
    pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);  // a pending one is handled here
    if (noted) raise(noted);
}
