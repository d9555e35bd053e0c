// SPDX-License-Identifier: GPL-3.0-or-later
// The console's ending events on Windows (Ctrl-C, Ctrl-Break, the console
// closing) through the one exit work, a crash's last words, the hold around
// a write that must land whole, and the standard handles kept open in
// binary mode.
#include "platform/process/platform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/process/console_log.h"
#include "platform/process/exit_work.h"
#include "platform/process/terminal_mode.h"
#include "platform/process/win32/child.h"

namespace {

// A process ended by the console's Ctrl-C or Ctrl-Break, as Windows reports it.
constexpr UINT ENDED_BY_CONSOLE = 0xC000013A;

UINT console_cp_before;  // the console's output code page to put back, 0 when unchanged

void console_cp_back(void) {
    if (console_cp_before) SetConsoleOutputCP(console_cp_before);
}

volatile LONG deferred_event;  // an event left for the frontend's key wait, 0 when none
volatile LONG handling;        // an event's exit work has begun
LONG hold_depth;
volatile LONG held_event;      // an event that came during a hold

[[noreturn]] void end_now(void) {
    fflush(nullptr);
    console_cp_back();
    TerminateProcess(GetCurrentProcess(), ENDED_BY_CONSOLE);
    ExitProcess(ENDED_BY_CONSOLE);
}

// Runs in a thread of its own that Windows starts for the event.
BOOL WINAPI on_console_event(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    if (InterlockedCompareExchange(&hold_depth, 0, 0) > 0) {
        held_event = static_cast<LONG>(type) + 1;
        // Windows ends the process when the handler of a closing console
        // returns: this thread waits while the release runs the ending.
        if (type == CTRL_CLOSE_EVENT) Sleep(INFINITE);
        return TRUE;
    }
    bool in_wait = key_wait_active;
    void (*wake)(void) = signal_wake;
    if (in_wait && wake && !deferred_event && !handling) {
        deferred_event = static_cast<LONG>(type) + 1;
        wake();
        if (type != CTRL_CLOSE_EVENT) return TRUE;
        // The console closing gives a few seconds at most: the key wait ends
        // the run meanwhile, and this thread waits for it.
        Sleep(INFINITE);
    }
    if (InterlockedExchange(&handling, 1) == 0)
        exit_work(in_wait && !wake ? EXIT_SIGNAL_SAFE : EXIT_SIGNAL_CUT);
    end_now();
}

LONG WINAPI on_crash(EXCEPTION_POINTERS *) {
    console_log_flush();
    terminal_restore();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void (*volatile signal_wake)(void);
void *volatile running_child_process;

void end_running_child(void) {
    if (HANDLE h = running_child_process) TerminateProcess(h, RUNNING_CHILD_KILLED_STATUS);
}

void platform_end_if_signalled(void) {
    if (!deferred_event) return;
    if (InterlockedExchange(&handling, 1) == 0) exit_work(EXIT_SIGNAL_SAFE);
    end_now();
}

void platform_install_handlers(void) {
    SetConsoleCtrlHandler(on_console_event, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    // No dialog box for a crash: a batch run ends instead of waiting.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void keep_std_fds_open(void) {
    _fmode = _O_BINARY;  // what the runtime opens without 'b' or 't' is binary too
    // Text for the console is UTF-8, as on the other hosts: the console is
    // told so for the run, and given its own code page back at the end.
    UINT cp = GetConsoleOutputCP();
    if (cp && cp != CP_UTF8 && !console_cp_before && SetConsoleOutputCP(CP_UTF8)) {
        console_cp_before = cp;
        atexit(console_cp_back);
    }
    for (int fd = 0; fd <= 2; fd++) {
        intptr_t h = _get_osfhandle(fd);
        if (h == -1 || h == -2) {
            int got = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (got >= 0 && got != fd) {
                _dup2(got, fd);
                _close(got);
            }
        }
        // Bytes as they are: keys through a pipe may hold 0x1A and CR, and
        // output is the same bytes as on other hosts.
        _setmode(fd, _O_BINARY);
    }
}

void platform_hold_signals(void) { InterlockedIncrement(&hold_depth); }

void platform_release_signals(void) {
    if (InterlockedCompareExchange(&hold_depth, 0, 0) == 0) return;
    if (InterlockedDecrement(&hold_depth) > 0) return;
    LONG noted = InterlockedExchange(&held_event, 0);
    if (noted) on_console_event(static_cast<DWORD>(noted - 1));
}
