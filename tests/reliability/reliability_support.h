// Running a program under injected faults: a file size limit (the disk
// fills up), another user (files become read-only even for root), keys fed
// in stages with file changes between them, and a bound on the run.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

// One batch of keys; before it is written, wait_until (when set) must hold
// (polled, up to the run's bound), then act (when set) runs with the
// program's process id.
struct key_stage {
    std::string keys;
    std::function<bool()> wait_until;
    std::function<void(int pid)> act;
};

struct child_spec {
    std::string program;
    std::vector<std::string> args;
    std::vector<key_stage> stages;     // standard input, closed after the last stage
    std::string cwd;
    std::vector<std::string> env;      // "NAME=value" added; MORVENTA_VIDEO=headless is set
    bool ignore_sigxfsz = false;       // a write past RLIMIT_FSIZE fails instead of killing
    bool as_nobody = false;            // when root: run as user and group 65534
    // Outputs named by these variables (MORVENTA_SCREENSHOT, ...) go through
    // pipes, which no file size limit touches.
    std::vector<std::string> piped;
    int timeout_seconds = 60;
};

struct child_result {
    int status = -1;     // exit status, or 128 + signal
    bool timed_out = false;
    std::string out, err;
    std::map<std::string, std::string> piped;  // by variable name
    long max_rss_kb = 0;
    double seconds = 0;  // wall time of the run
};

child_result run_child(const child_spec &spec);

// The same with the keys in one stage.
child_result run_keys(const std::string &program, const std::vector<std::string> &args,
                      const std::string &keys, const std::string &cwd,
                      const std::vector<std::string> &env = {});

// The disk fills up for a running program: from now on it cannot make any
// file longer than bytes (RLIMIT_FSIZE, set from outside). Run it with
// ignore_sigxfsz. Set after the start, so that the screen's shared memory,
// which the limit would refuse too, already exists.
void limit_file_size(int pid, long bytes);

// Sanitizer or runtime-error reports in a standard error text.
bool has_sanitizer_report(const std::string &err);

// The user that as_nobody runs as can enter and write the folder.
void open_to_everyone(const std::string &dir);
