// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for the tests: a piece of the program's code run in a
// forked child as a whole process of its own, or a built program run with
// arguments, keys, environment and faults around it. Standard output and
// error are pipes, read whenever the test waits for the child, so nothing
// blocks while keys are fed in stages, and no file size limit touches
// them; every run is bounded and killed past its bound.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The status of a child that could not get a mount namespace for shm_tmpfs.
constexpr int CHILD_NO_NAMESPACE = 77;

// One batch of keys; before it is written, wait_until (when set) must hold
// (polled, up to the run's bound), then act (when set) runs with the
// child's process id.
struct key_stage {
    std::string keys;                    // written to standard input
    std::function<bool()> wait_until;    // polled before the keys
    std::function<void(int pid)> act;    // then run once
};

struct child_spec {
    std::function<void()> body;        // when set: run in the child, which then calls exit(0)
    std::string program;               // otherwise: executed with args
    std::vector<std::string> args;     // after the program's own name
    std::string input;                 // standard input's first bytes
    std::vector<key_stage> stages;     // then these; standard input ends after the last
    std::string cwd;                   // the child's folder ("" the test's own)
    std::vector<std::string> unset;    // names removed (a program gets MORVENTA_VIDEO=headless first)
    std::vector<std::string> env;      // then "NAME=value" added
    bool no_input = false;             // standard input is /dev/null, not the keys' pipe
    std::string out_file, err_file;    // set: standard output or error goes to this file, not a pipe
    std::vector<int> closed;           // standard descriptors closed before body or program
    std::string shm_tmpfs;             // set: a tmpfs of these options on /dev/shm, in a mount namespace of its own
    bool default_signals = false;      // every signal at its default and unblocked
    bool ignore_sigxfsz = false;       // a write past RLIMIT_FSIZE fails instead of killing
    bool as_nobody = false;            // when root: user and group 65534 before body or program
    // Outputs named by these variables (MORVENTA_SCREENSHOT, ...) go through
    // pipes, which no file size limit touches.
    std::vector<std::string> piped;
    int timeout_seconds = 60;          // bound on the whole run
};

struct child_result {
    int status = -1;                           // exit status, or 128 + signal; -1 when it never started
    bool timed_out = false;                    // killed at its bound
    std::string out;                           // standard output
    std::string err;                           // standard error
    std::map<std::string, std::string> piped;  // by variable name
    long max_rss_kb = 0;                       // peak resident size
    double seconds = 0;                        // wall time of the run
};

// A child on its way: started, fed keys, then finished.
struct child_run {
    pid_t pid = -1;                         // -1 when it could not start
    int keys = -1;                          // standard input's write end, -1 once closed
    int pidfd = -1;                         // readable once the child has ended; -1 without pidfds
    int out_fd = -1;                        // standard output's read end, -1 at its end
    int err_fd = -1;                        // standard error's read end, -1 at its end
    std::string io;                         // folder of the piped outputs' FIFOs, "" without them
    std::vector<std::string> piped_names;   // the child_spec's piped variables
    std::vector<std::string> piped_paths;   // their FIFOs
    std::vector<int> piped_fds;             // read ends, -1 where a FIFO failed
    std::chrono::steady_clock::time_point started;   // fork time
    std::chrono::steady_clock::time_point deadline;  // the run's bound
    bool reaped = false;                    // its status has been collected
    int wait_status = 0;                    // as wait4 gave it
    rusage usage{};                         // as wait4 gave it
    child_result result;                    // filled by finish_child
};

child_run start_child(const child_spec &spec);
// Writes keys to the child's standard input; false when the child ended or
// the bound passed before it took them all.
bool send_keys(child_run &run, const std::string &keys);
// Collects the status without waiting; true once the child has ended.
bool child_ended(child_run &run);
// Ends standard input, waits for the child up to its bound (then kills it)
// and collects its status and outputs (what it wrote before its end).
const child_result &finish_child(child_run &run);

// For a program left running in the background (no_input, out_file and
// err_file suit it): waits at most timeout_ms more for its end, then kills
// it. Its status, or -1 when it had to be killed; 0 ms reaps or kills it now.
int end_child(child_run &run, int timeout_ms);

// The whole run: start, input, stages, finish.
child_result run_child(const child_spec &spec);
// body in a forked child fed input, with the test program's environment.
child_result run_child(const std::function<void()> &body, const std::string &input = "");
// The main thread of process pid is blocked reading standard input: a
// program's key wait (read is system call 0 on x86-64, with descriptor 0).
bool in_key_wait(int pid);
