// SPDX-License-Identifier: GPL-3.0-or-later
// The page has no signals and no child processes: closing the tab ends the
// module without any work of ours, so an append is made whole before the
// next key is read instead (the frontend's key wait). What the signal paths
// share stays, empty.
#include "platform/process/platform.h"

#include "platform/process/exit_work.h"

void (*volatile signal_wake)(void);

void end_running_child(void) {}

void platform_end_if_signalled(void) {}

void platform_install_handlers(void) {}

void keep_std_fds_open(void) {}

void platform_hold_signals(void) {}

void platform_release_signals(void) {}
