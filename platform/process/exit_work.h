// SPDX-License-Identifier: GPL-3.0-or-later
// The process's one exit work and the ending signals' state: run at exit
// and by the host's signal paths, in one order, each step at most once. The
// steps of the folders above this one (the dumps, the frontend, the shared
// segment) are theirs, set in exit_steps as each comes up, so that the work
// calls nothing above it by name.
#pragma once
#include <csignal>

// How the process ends.
enum exit_path {
    EXIT_NORMAL,       // main returned or exit() was called
    EXIT_SIGNAL_SAFE,  // a terminating signal where the main thread holds no lock of ours
    EXIT_SIGNAL_CUT,   // a terminating signal that may have cut into anything
};

// The steps above; null ones are skipped.
struct exit_steps {
    // The dumps and the text left on the screen shown on the host terminal
    // (set by dos_start: a process that started the platform). Without
    // it, the console log is only flushed.
    void (*dumps)(void);
    // The chosen frontend's own end (set when one is chosen); normal exit only.
    void (*frontend_end)(void);
    // The shared segment unmapped and its name removed (normal exit), its
    // name only (async-signal-safe, on a signal), a SIGBUS at addr mended
    // (true: retry the access). Set by screen_init.
    void (*segment_release)(void);
    void (*segment_unlink)(void);
    bool (*segment_fault)(const void *addr);
};
extern exit_steps exit_work_steps;

// The one exit work: the displayer still running is ended; the dumps; the
// frontend; the terminal's mode; the segment.
void exit_work(exit_path how);
// Registers the exit work with atexit, once: dos_start does, and so
// does every process that makes a screen segment, so that its name goes at
// the end also without dos_start.
void platform_exit_hook(void);
// Installs the host's handlers of the ending and crash signals (posix/ or
// win32/), once, from dos_start.
void platform_install_handlers(void);

// Set while getch waits inside the frontend's wait_key: the main thread
// holds no lock of ours then, so a terminating signal may do the whole exit
// work.
extern volatile sig_atomic_t key_wait_active;
// A frontend whose key wait is not free of locks (the window's composes and
// runs SDL inside it) sets this while it is up (frontend_set_signal_wake). A
// terminating signal during the key wait then only records itself and calls
// it, async-signal-safe, to wake the wait; the wait calls
// platform_end_if_signalled at each turn. A second signal before that ends
// the process at once.
extern void (*volatile signal_wake)(void);
// When a signal is recorded: the exit work, then death by that signal.
void platform_end_if_signalled(void);

// Ends the displayer that spawnlp waits for, if any (the host's record of
// it: posix/child.h, win32/child.h); every way out of the process does
// this first. Async-signal-safe.
void end_running_child(void);
