// SPDX-License-Identifier: GPL-3.0-or-later
// The process's standard descriptors and its ending signals (posix/signals.cpp,
// win32/signals.cpp).
#pragma once

// Called first by every program, before any file is opened: a standard
// descriptor (0, 1, 2) that the caller closed is opened on /dev/null, so that
// no file of ours gets its number and takes text meant for the terminal.
void keep_std_fds_open(void);
// Around a write that must land whole: the terminating signals (SIGHUP,
// SIGINT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1) wait until the release, where
// one that came meanwhile is handled as usual. Pairs nest.
void platform_hold_signals(void);
void platform_release_signals(void);
