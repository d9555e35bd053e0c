// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program under injected faults: a file size limit (the disk
// fills up), another user (files become read-only even for root), keys fed
// in stages with file changes between them, and a bound on the run. The
// runs themselves are support/child_process.h's run_child.
#pragma once
#include <string>

#include "support/child_process.h"

// The disk fills up for a running program: from now on it cannot make any
// file longer than bytes (RLIMIT_FSIZE, set from outside). Run it with
// ignore_sigxfsz. Set after the start, so that the screen's shared memory,
// which the limit would refuse too, already exists.
void limit_file_size(int pid, long bytes);

// Sanitizer or runtime-error reports in a standard error text.
bool has_sanitizer_report(const std::string &err);

// The user that as_nobody runs as can enter and write the folder.
void open_to_everyone(const std::string &dir);
