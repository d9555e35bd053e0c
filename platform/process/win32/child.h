// SPDX-License-Identifier: GPL-3.0-or-later
// The child that spawnlp waits for on Windows (platform/dos/win32/spawn.cpp),
// which end_running_child ends (signals.cpp).
#pragma once

// Its process handle, null when none.
extern void *volatile running_child_process;
// Its status when it is ended so: what POSIX reports for a child killed by SIGKILL.
constexpr unsigned RUNNING_CHILD_KILLED_STATUS = 128 + 9;
