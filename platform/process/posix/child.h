// SPDX-License-Identifier: GPL-3.0-or-later
// The child that spawnlp waits for on POSIX (platform/dos/posix/spawn.cpp),
// which end_running_child ends (signals.cpp).
#pragma once
#include <csignal>

// Its process id, 0 when none.
extern volatile sig_atomic_t running_child;
