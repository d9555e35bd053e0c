// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for the tests (see child_process.h).
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/test_support.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr uid_t NOBODY = 65534;
constexpr int POLL_STEP_MS = 2;  // between looks while a condition or a piped output is watched

int ms_left(const child_run &run) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(run.deadline - steady::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Whatever the pipe holds now, appended to out.
void drain(int fd, std::string *out) {
    if (fd < 0) return;
    char buf[65536];
    ssize_t k;
    while ((k = read(fd, buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(k));
}

// Reads what standard output or error holds now; at the pipe's end, closes it.
void drain_std(int *fd, std::string *out) {
    if (*fd < 0) return;
    char buf[65536];
    ssize_t k;
    while ((k = read(*fd, buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(k));
    if (k == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(*fd);
        *fd = -1;
    }
}

void drain_outputs(child_run &run) {
    drain_std(&run.out_fd, &run.result.out);
    drain_std(&run.err_fd, &run.result.err);
    for (size_t i = 0; i < run.piped_fds.size(); i++) drain(run.piped_fds[i], &run.result.piped[run.piped_names[i]]);
}

// Waits up to ms for the child's end, for its output or, with events, for
// fd to be ready for them; what it wrote is read meanwhile. The FIFOs of
// piped outputs, and a child without a pidfd, are looked at every step.
void pause_for(child_run &run, int ms, int fd = -1, short events = 0) {
    if ((!run.piped_fds.empty() || run.pidfd < 0) && ms > POLL_STEP_MS) ms = POLL_STEP_MS;
    pollfd fds[4];
    nfds_t n = 0;
    if (run.pidfd >= 0 && !run.reaped) fds[n++] = {run.pidfd, POLLIN, 0};
    if (run.out_fd >= 0) fds[n++] = {run.out_fd, POLLIN, 0};
    if (run.err_fd >= 0) fds[n++] = {run.err_fd, POLLIN, 0};
    if (fd >= 0) fds[n++] = {fd, events, 0};
    poll(fds, n, ms);
    drain_outputs(run);
}

// The child's side: descriptors, folder, environment, user, then the body
// or the program. Never returns.
[[noreturn]] void become_child(const child_spec &spec, const child_run &run, const int in_pipe[2],
                               const int out_pipe[2], const int err_pipe[2]) {
    // A body runs without an exec: the test's ends would hold its input open.
    for (int fd : {in_pipe[1], out_pipe[0], err_pipe[0]}) close(fd);
    if (spec.default_signals) {
        for (int s = 1; s < NSIG; s++) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    }
    if (!spec.shm_tmpfs.empty()) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev/shm", "tmpfs", 0, spec.shm_tmpfs.c_str()) != 0)
            _exit(CHILD_NO_NAMESPACE);
    }
    auto file_or = [](const std::string &path, int fd, int flags) {
        if (path.empty()) return fd;
        int f = open(path.c_str(), flags | O_CLOEXEC, 0644);
        return f < 0 ? open("/dev/null", flags | O_CLOEXEC, 0644) : f;
    };
    dup2(spec.no_input ? file_or("/dev/null", -1, O_RDONLY) : in_pipe[0], 0);
    dup2(file_or(spec.out_file, out_pipe[1], O_WRONLY | O_CREAT | O_TRUNC), 1);
    dup2(file_or(spec.err_file, err_pipe[1], O_WRONLY | O_CREAT | O_TRUNC), 2);
    for (int fd : {in_pipe[0], out_pipe[1], err_pipe[1]})
        if (fd > 2) close(fd);
    for (int fd : spec.closed) close(fd);
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
    if (!spec.body) setenv("MORVENTA_VIDEO", "headless", 1);
    for (size_t i = 0; i < run.piped_names.size(); i++)
        setenv(run.piped_names[i].c_str(), run.piped_paths[i].c_str(), 1);
    for (const std::string &n : spec.unset) unsetenv(n.c_str());
    for (const std::string &e : spec.env) putenv(strdup(e.c_str()));
    if (spec.ignore_sigxfsz) signal(SIGXFSZ, SIG_IGN);  // kept across exec
    if (spec.as_nobody && geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(126);
    }
    if (spec.body) {
        spec.body();
        exit(0);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(spec.program.c_str()));
    for (const std::string &a : spec.args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(spec.program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

child_run start_child(const child_spec &spec) {
    child_run run;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return run;
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return run;
    }
    // Piped outputs through named pipes: a reader that is already there
    // lets the program's open go through.
    if (!spec.piped.empty()) run.io = make_temp_dir("child-io");
    for (size_t i = 0; i < spec.piped.size(); i++) {
        std::string path = run.io + "/pipe" + std::to_string(i);
        int fd = -1;
        if (!run.io.empty() && mkfifo(path.c_str(), 0666) == 0) {
            chmod(path.c_str(), 0666);
            fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        run.piped_names.push_back(spec.piped[i]);
        run.piped_paths.push_back(path);
        run.piped_fds.push_back(fd);
    }
    if (spec.as_nobody && !run.io.empty()) chmod(run.io.c_str(), 0777);
    fflush(nullptr);  // nothing buffered is written twice
    run.started = steady::now();
    run.deadline = run.started + std::chrono::seconds(spec.timeout_seconds);
    pid_t pid = fork();
    if (pid == 0) become_child(spec, run, in_pipe, out_pipe, err_pipe);
    signal(SIGPIPE, SIG_IGN);  // keys written after the child's end fail instead
    for (int fd : {in_pipe[0], out_pipe[1], err_pipe[1]}) close(fd);
    run.keys = in_pipe[1];
    run.out_fd = out_pipe[0];
    run.err_fd = err_pipe[0];
    for (int fd : {run.keys, run.out_fd, run.err_fd}) fcntl(fd, F_SETFL, O_NONBLOCK);
    if (pid < 0) {
        finish_child(run);
        return run;
    }
    run.pid = pid;
    run.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return run;
}

bool child_ended(child_run &run) {
    drain_outputs(run);
    if (!run.reaped && run.pid > 0 && wait4(run.pid, &run.wait_status, WNOHANG, &run.usage) == run.pid)
        run.reaped = true;
    return run.reaped;
}

bool send_keys(child_run &run, const std::string &keys) {
    size_t done = 0;
    while (done < keys.size()) {
        if (run.keys < 0 || child_ended(run) || steady::now() >= run.deadline) return false;
        ssize_t k = write(run.keys, keys.data() + done, keys.size() - done);
        if (k > 0) {
            done += static_cast<size_t>(k);
        } else if (k < 0 && errno != EAGAIN && errno != EINTR) {
            return false;  // the child closed its input
        } else {
            pause_for(run, ms_left(run), run.keys, POLLOUT);
        }
    }
    return true;
}

const child_result &finish_child(child_run &run) {
    child_result &r = run.result;
    if (run.keys >= 0) close(run.keys);
    run.keys = -1;
    if (run.pid > 0) {
        while (!child_ended(run)) {
            if (steady::now() >= run.deadline) {
                r.timed_out = true;
                kill(run.pid, SIGKILL);
                wait4(run.pid, &run.wait_status, 0, &run.usage);
                run.reaped = true;
                break;
            }
            pause_for(run, ms_left(run));
        }
        r.seconds = std::chrono::duration<double>(steady::now() - run.started).count();
        r.status = WIFEXITED(run.wait_status) ? WEXITSTATUS(run.wait_status) : 128 + WTERMSIG(run.wait_status);
        r.max_rss_kb = run.usage.ru_maxrss;
    }
    if (run.pidfd >= 0) close(run.pidfd);
    run.pidfd = -1;
    // What the child wrote before its end is in the pipes now; a process it
    // left behind may hold them open, so their end is not waited for.
    drain_outputs(run);
    for (int *fd : {&run.out_fd, &run.err_fd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    for (size_t i = 0; i < run.piped_fds.size(); i++) {
        if (run.piped_fds[i] >= 0) close(run.piped_fds[i]);
        unlink(run.piped_paths[i].c_str());
    }
    run.piped_fds.clear();
    if (!run.io.empty()) rmdir(run.io.c_str());
    run.io.clear();
    return r;
}

int end_child(child_run &run, int timeout_ms) {
    if (run.pid <= 0) return -1;
    auto bound = steady::now() + std::chrono::milliseconds(timeout_ms);
    if (bound < run.deadline) run.deadline = bound;
    const child_result &r = finish_child(run);
    run.pid = -1;
    return r.timed_out ? -1 : r.status;
}

child_result run_child(const child_spec &spec) {
    child_run run = start_child(spec);
    if (send_keys(run, spec.input)) {
        for (const key_stage &stage : spec.stages) {
            if (stage.wait_until) {
                while (!stage.wait_until() && !child_ended(run) && steady::now() < run.deadline)
                    pause_for(run, POLL_STEP_MS);
            }
            if (stage.act && !child_ended(run)) stage.act(run.pid);
            if (!send_keys(run, stage.keys)) break;
        }
    }
    return finish_child(run);
}

child_result run_child(const std::function<void()> &body, const std::string &input) {
    child_spec spec;
    spec.body = body;
    spec.input = input;
    return run_child(spec);
}

bool in_key_wait(int pid) {
    std::string sc = read_file("/proc/" + std::to_string(pid) + "/syscall");
    return sc.rfind("0 0x0 ", 0) == 0;
}
