// SPDX-License-Identifier: GPL-3.0-or-later
// A program run with a signal delivered at a chosen moment: strace injects
// it at the program's first call of a given system call (fsync: when an
// output is written whole and not yet renamed), so the moment is the same on
// every run. Tests skip where strace is missing or may not trace.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

// strace's path from PATH, "" when there is none.
inline std::string strace_path(void) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(at, end - at) + "/strace";
        if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

inline bool can_inject_signals(void) {
    static int ok = -1;
    if (ok < 0) {
        std::string s = strace_path();
        ok = !s.empty() && run_program(s, {"-o", "/dev/null", "/bin/true"}, "", "").status == 0;
    }
    return ok == 1;
}

// Runs program with args in cwd; signal (a name: "TERM") is sent to it when
// it first enters syscall.
inline run_result run_with_signal_at(const std::string &syscall, const std::string &signal,
                                     const std::string &program, const std::vector<std::string> &args,
                                     const std::string &cwd) {
    std::vector<std::string> a = {"-f", "-o", "/dev/null", "-e", "trace=" + syscall,
                                  "-e", "inject=" + syscall + ":signal=" + signal + ":when=1", program};
    a.insert(a.end(), args.begin(), args.end());
    return run_program(strace_path(), a, "", cwd);
}
