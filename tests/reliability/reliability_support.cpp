// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program under injected faults (see reliability_support.h).
#include "reliability/reliability_support.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

void limit_file_size(int pid, long bytes) {
    // Soft and hard limit drop together, so an unprivileged target cannot raise its own limit
    // again.
    rlimit lim{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    prlimit(pid, RLIMIT_FSIZE, &lim, nullptr);
}

bool has_sanitizer_report(const std::string &err) {
    // UBSan's message lines say "runtime error:" without the word Sanitizer.
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos ||
           err.find("LeakSanitizer") != std::string::npos;
}

void open_to_everyone(const std::string &dir) { chmod(dir.c_str(), 0777); }

bool holds_open(int pid, const std::string &path) {
    char want[PATH_MAX];
    // The links under /proc name resolved paths, so symlinks in path are resolved first; a missing
    // file gives false.
    if (pid <= 0 || !realpath(path.c_str(), want)) return false;
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    bool found = false;
    if (DIR *d = opendir(fds.c_str())) {
        while (dirent *e = readdir(d)) {
            char got[PATH_MAX];
            ssize_t n = readlink((fds + "/" + e->d_name).c_str(), got, sizeof got - 1);
            // readlink adds no terminator, so the lengths must agree before the bytes are
            // compared; "." and ".." give -1, and a deleted file's link ends in " (deleted)", so
            // none of these match.
            if (n > 0 && static_cast<size_t>(n) == strlen(want) && memcmp(got, want, n) == 0) found = true;
        }
        closedir(d);
    }
    return found;
}
