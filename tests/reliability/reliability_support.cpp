// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program under injected faults (see reliability_support.h).
#include "reliability/reliability_support.h"

#include <sys/resource.h>
#include <sys/stat.h>

// Thin wrappers over prlimit, string search and chmod, with which a test caps a running program's
// file growth, looks for sanitizer output and opens a folder.
void limit_file_size(int pid, long bytes) {
    // Soft and hard limit are equal, so an unprivileged program cannot raise its own limit again.
    rlimit lim{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    prlimit(pid, RLIMIT_FSIZE, &lim, nullptr);
}

bool has_sanitizer_report(const std::string &err) {
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos ||
           err.find("LeakSanitizer") != std::string::npos;
}

void open_to_everyone(const std::string &dir) { chmod(dir.c_str(), 0777); }
