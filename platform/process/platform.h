// SPDX-License-Identifier: GPL-3.0-or-later
// Process-wide set-up of the emulated machine: frontend choice, host
// arguments, and the dumps written when the process ends on any path.
#pragma once

// Called first by every program, before any file is opened: a standard
// descriptor (0, 1, 2) that the caller closed is opened on /dev/null, so that
// no file of ours gets its number and takes text meant for the terminal.
void keep_std_fds_open(void);
// Called early by every program: takes MORVENTA_* from the environment and
// arranges the end-of-process dumps and the restoring of the host terminal.
void platform_start(void);
// Converts the host arguments (UTF-8) to Shift-JIS in place of argv; bytes
// that are not valid UTF-8 pass as they are. The strings live for the run.
char **platform_args(int argc, char **argv);
// Writes MORVENTA_SCREENSHOT, MORVENTA_TEXT_DUMP, MORVENTA_CONSOLE_LOG now
// (also run by the exit hook; idempotent).
void platform_write_dumps(void);
// Around a write that must land whole: the terminating signals (SIGHUP,
// SIGINT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1) wait until the release, where
// one that came meanwhile is handled as usual. Pairs nest.
void platform_hold_signals(void);
void platform_release_signals(void);
