// SPDX-License-Identifier: GPL-3.0-or-later
// What the platform's own files share among themselves: the graphics phase,
// the host terminal, the console log and the frontend choice. Not for the core.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/frontends/frontend_choice.h"

struct frontend;
struct gfx_block;

// The graphics screen's phase, set by initgraph and closegraph.
enum graphics_phase : uint8_t {
    GRAPHICS_NEVER = 0,  // initgraph not called yet
    GRAPHICS_OPEN,       // started and not closed
    GRAPHICS_CLOSED,     // closegraph done
    GRAPHICS_FAILED,     // the last start failed: terminal mode
};
graphics_phase graphics_state(void);
void graphics_state_set(graphics_phase ph);

// Terminal mode (after a failed graphics start): console bytes echoed live
// to standard output as UTF-8 with escape sequences dropped, keys read from
// the terminal one at a time.
void terminal_echo(const uint8_t *bytes, size_t n);
bool terminal_echoed(void);   // anything reached standard output that way
int terminal_read_key(void);  // one byte without echo; -1 at end of input
void terminal_restore(void);  // puts back the terminal's mode; async-signal-safe
int terminal_raw_byte(void);  // the host's side of terminal_read_key: one byte in raw mode, -1 at the end

// Every console byte, as written (after the LF to CR LF translation).
void console_log_open(const char *path);  // starts logging; null or "" stops it
void console_log_append(const char *bytes, size_t n);
void console_log_flush(void);  // writes what is held; async-signal-safe

// The window frontend's table from the module, null (said on standard
// error) when it cannot be loaded; the host's side, called once.
const frontend *window_module_load(void);

// Re-reads MORVENTA_VIDEO; the next active_frontend() chooses anew.
void frontend_choose(void);
// The frontend chosen so far, null when none was: the exit work asks it
// without choosing (which could load the window module at the very end).
const frontend *frontend_chosen(void);

// Registers the process's one exit work (platform.cpp) with atexit, once:
// platform_start does, and so does every process that makes a screen
// segment, so that its name goes at the end also without platform_start.
void platform_exit_hook(void);

// How the process ends.
enum exit_path {
    EXIT_NORMAL,       // main returned or exit() was called
    EXIT_SIGNAL_SAFE,  // a terminating signal where the main thread holds no lock of ours
    EXIT_SIGNAL_CUT,   // a terminating signal that may have cut into anything
};
// The one exit work (platform.cpp), run by the exit hook and by the host's
// signal paths; each step at most once.
void exit_work(exit_path how);
// Installs the host's handlers of the ending and crash signals (posix/ or
// win32/), once, from platform_start.
void platform_install_handlers(void);

// Set while getch waits inside the frontend's wait_key: the main thread
// holds no lock of ours then, so a terminating signal may do the whole exit
// work.
extern volatile sig_atomic_t key_wait_active;

// A frontend whose key wait is not free of locks (the window's composes and
// runs SDL inside it) sets this while it is up (frontend_set_signal_wake). A terminating signal during
// the key wait then only records itself and calls it, async-signal-safe, to
// wake the wait; the wait calls platform_end_if_signalled at each turn. A
// second signal before that ends the process at once.
extern void (*volatile signal_wake)(void);
// When a signal is recorded: the exit work, then death by that signal.
void platform_end_if_signalled(void);

// The graphics block in our own memory: the running screen's before a
// shared segment is mapped and when none can be (machine/screen.cpp).
extern gfx_block screen_private;

// Removes the shared-memory name only; async-signal-safe.
void screen_unlink_name(void);
// After another process had our segment (the displayer's run): when it no
// longer backs the whole block, the screen moves to private memory at the
// same address, keeping what can still be read, the name is removed and the
// environment tells later displayers there is no segment.
void screen_check_segment(void);
// From the SIGBUS handler: a fault at addr inside the mapping of a segment
// that shrank is mended by putting private memory under it (true: the access
// is retried); false for any other fault. Async-signal-safe.
bool screen_fix_fault(const void *addr);

// The displayer that spawnlp waits for, 0 when none; every way out of the
// process ends it first (end_running_child, async-signal-safe).
extern volatile sig_atomic_t running_child;
void end_running_child(void);

// The running program's folder with a '/' at its end; "" when unknown.
std::string program_folder(void);
// True where a name's "X:" names a drive of the host (Windows); elsewhere it is dropped.
bool host_has_drives(void);
// The user's language where the host keeps one outside the environment
// (Windows: the display language, as "en_US"); "" where the locale
// variables alone say it (POSIX).
std::string host_language(void);
