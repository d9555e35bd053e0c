// SPDX-License-Identifier: GPL-3.0-or-later
// A program run with a signal delivered at a chosen moment: strace injects
// it at the program's first call of a given system call (fsync: when an
// output is written whole and not yet renamed), so the moment is the same on
// every run. Tests skip where strace is missing or may not trace.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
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

// Each of program's writes (its arguments, the output last) run in dir,
// ended by a file size limit with SIGXFSZ at its default (the write itself
// cut), then by SIGINT, SIGTERM and SIGHUP as the whole output waits to be
// synced before its rename: each ends by its signal and leaves dir as it
// was, no temporary file, the old output whole. Skips the signals where
// strace cannot trace.
inline void expect_ending_signals_keep_outputs(const std::string &program,
                                               const std::vector<std::vector<std::string>> &writes,
                                               const std::string &dir) {
    const auto before = contents_of(dir);
    for (const auto &args : writes) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> a = {"-c", "ulimit -f 1; exec \"$0\" \"$@\"", program};
        a.insert(a.end(), args.begin(), args.end());
        run_result r = run_program("/bin/sh", a, "", dir);
        EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.err;
        EXPECT_TRUE(contents_of(dir) == before) << "a temporary file was left, or the output changed";
    }
    if (!can_inject_signals()) GTEST_SKIP() << "strace cannot trace here";
    const struct {
        const char *name;
        int number;
    } signals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
    for (const auto &sig : signals)
        for (const auto &args : writes) {
            SCOPED_TRACE(std::string(sig.name) + " writing " + args.back());
            run_result r = run_with_signal_at("fsync", sig.name, program, args, dir);
            EXPECT_EQ(r.status, 128 + sig.number) << r.err;
            EXPECT_TRUE(contents_of(dir) == before) << "a temporary file was left, or the output changed";
        }
}
