// SPDX-License-Identifier: GPL-3.0-or-later
// The host's signals on POSIX: the ending signals through the one exit work,
// the crash signals, SIGBUS from a cut segment, the hold around a write
// that must land whole, the displayer ended on every way out, and the
// standard descriptors kept open.
#include "platform/process/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/process/console_log.h"
#include "platform/process/exit_work.h"
#include "platform/process/posix/child.h"
#include "platform/process/terminal_mode.h"

namespace {

// Signals whose default ends the process and that a user, a closed pipe or
// a timer sends: each ends the run through the exit work.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM};
// A fault of our own: the crash handling, and held only when sent.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

bool is_ending(int sig) {
    for (int s : ENDING_SIGNALS)
        if (s == sig) return true;
    return false;
}

bool is_crash(int sig) {
    for (int s : CRASH_SIGNALS)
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
    bool (*fix)(const void *) = exit_work_steps.segment_fault;
    if (info && info->si_code > 0 && fix && fix(info->si_addr)) return;
    on_signal(sig);
}

}  // namespace

void (*volatile signal_wake)(void);
volatile sig_atomic_t running_child;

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

constexpr size_t ALT_STACK_SIZE = 64 * 1024;
char alt_stack[ALT_STACK_SIZE];

}  // namespace

void platform_install_handlers(void) {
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

// Every signal whose default ends the process is held while a command's
// text goes into a file, so that the text lands whole or is cut back before
// the process ends: SIGKILL cannot be held, and SIGXFSZ is ignored (a write
// past the file-size limit fails like a full disk). The held ones are
// blocked in the calling thread; one delivered to another thread (the
// window's waker) meanwhile finds a handler that only notes it, and is
// raised again at the release. Either way its usual handling then runs:
// the exit work for the ending signals, the default (a core dump for
// SIGQUIT, SIGXCPU, SIGSYS, SIGTRAP) for the others. The fault signals are
// held only when another process sends one: a fault of our own (or a
// segment cut short, SIGBUS) goes its usual way at once.
namespace {

constexpr int HELD_SIGNALS[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM, SIGUSR1, SIGUSR2,
                                SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR,  SIGSYS,  SIGTRAP};
constexpr int SIGNAL_SLOTS = 65;  // signal numbers 1..64 on Linux

struct sigaction held_handlers[SIGNAL_SLOTS];  // each held signal's handler during a hold
bool held_swapped[SIGNAL_SLOTS];               // its handler was swapped for the note
sigset_t mask_before_hold;
int hold_depth;
volatile sig_atomic_t held_noted[SIGNAL_SLOTS];  // came to another thread, or was sent, during the hold

void note_held_signal(int sig, siginfo_t *info, void *) {
    if (sig <= 0 || sig >= SIGNAL_SLOTS) return;
    if (is_crash(sig) && info && info->si_code > 0) {
        // The kernel's, for a fault: its own handler again, and the
        // faulting access, retried, reaches it.
        sigaction(sig, &held_handlers[sig], nullptr);
        return;
    }
    held_noted[sig] = 1;
}

// The held set: the list, every real-time signal (their default ends the
// process too), and the fault signals.
template <typename F> void each_held(F f) {
    for (int s : HELD_SIGNALS) f(s, false);
    for (int s = SIGRTMIN; s <= SIGRTMAX && s < SIGNAL_SLOTS; s++) f(s, false);
    for (int s : CRASH_SIGNALS) f(s, true);
}

}  // namespace

void platform_hold_signals(void) {
    if (hold_depth++) return;
    sigset_t set;
    sigemptyset(&set);
    each_held([&](int s, bool fault) {
        held_noted[s] = 0;
        if (!fault) sigaddset(&set, s);
    });
    pthread_sigmask(SIG_BLOCK, &set, &mask_before_hold);
    struct sigaction note {};
    note.sa_sigaction = note_held_signal;
    sigfillset(&note.sa_mask);
    note.sa_flags = SA_RESTART | SA_SIGINFO | SA_ONSTACK;
    each_held([&](int s, bool) {
        // An ignored signal stays ignored.
        held_swapped[s] = sigaction(s, nullptr, &held_handlers[s]) == 0 &&
                          !(held_handlers[s].sa_handler == SIG_IGN && !(held_handlers[s].sa_flags & SA_SIGINFO)) &&
                          sigaction(s, &note, nullptr) == 0;
    });
}

void platform_release_signals(void) {
    if (hold_depth == 0 || --hold_depth) return;
    each_held([](int s, bool) {
        if (held_swapped[s]) sigaction(s, &held_handlers[s], nullptr);
    });
    pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);  // a pending one is handled here
    each_held([](int s, bool) {
        if (held_noted[s]) raise(s);
    });
}
