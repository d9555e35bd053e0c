// Running a program under injected faults (see reliability_support.h).
// Standard output and error go to files, so that nothing blocks while the
// keys are fed in stages.
#include "reliability/reliability_support.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/test_support.h"

namespace {

constexpr uid_t NOBODY = 65534;

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Whatever the pipe holds now, appended to out.
void drain(int fd, std::string *out) {
    if (fd < 0) return;
    char buf[65536];
    ssize_t k;
    while ((k = read(fd, buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(k));
}

}  // namespace

child_result run_child(const child_spec &spec) {
    child_result r;
    std::string io = make_temp_dir("child-io");
    std::string out_path = io + "/out", err_path = io + "/err";
    int in_pipe[2];
    if (io.empty() || pipe2(in_pipe, O_CLOEXEC) != 0) return r;
    // Piped outputs through named pipes: a reader that is already there
    // lets the program's open go through.
    std::vector<std::string> pipe_paths;
    std::vector<int> pipe_fds;
    for (size_t i = 0; i < spec.piped.size(); i++) {
        std::string path = io + "/pipe" + std::to_string(i);
        int fd = -1;
        if (mkfifo(path.c_str(), 0666) == 0) {
            chmod(path.c_str(), 0666);
            fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        pipe_paths.push_back(path);
        pipe_fds.push_back(fd);
    }
    if (spec.as_nobody) chmod(io.c_str(), 0777);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(in_pipe[0], 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
        setenv("MORVENTA_VIDEO", "headless", 1);
        for (size_t i = 0; i < spec.piped.size(); i++) setenv(spec.piped[i].c_str(), pipe_paths[i].c_str(), 1);
        for (const std::string &e : spec.env) putenv(strdup(e.c_str()));
        if (spec.ignore_sigxfsz) signal(SIGXFSZ, SIG_IGN);  // kept across exec
        if (spec.as_nobody && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(126);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(spec.program.c_str()));
        for (const std::string &a : spec.args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(spec.program.c_str(), argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    signal(SIGPIPE, SIG_IGN);
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    auto deadline = t0 + std::chrono::seconds(spec.timeout_seconds);
    int st = 0;
    rusage ru{};
    bool reaped = false;
    auto try_reap = [&]() {
        for (size_t i = 0; i < pipe_fds.size(); i++) drain(pipe_fds[i], &r.piped[spec.piped[i]]);
        if (!reaped && wait4(pid, &st, WNOHANG, &ru) == pid) reaped = true;
        return reaped;
    };
    auto pause = []() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    for (const key_stage &stage : spec.stages) {
        if (stage.wait_until) {
            while (!stage.wait_until() && !try_reap() && std::chrono::steady_clock::now() < deadline) pause();
        }
        if (stage.act && !reaped) stage.act(pid);
        size_t done = 0;
        while (done < stage.keys.size() && !reaped && std::chrono::steady_clock::now() < deadline) {
            ssize_t k = write(in_pipe[1], stage.keys.data() + done, stage.keys.size() - done);
            if (k > 0) {
                done += static_cast<size_t>(k);
            } else if (k < 0 && errno != EAGAIN && errno != EINTR) {
                break;  // the program ended before it took every key
            } else {
                try_reap();
                pause();
            }
        }
        if (reaped) break;
    }
    close(in_pipe[1]);
    while (!try_reap()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            wait4(pid, &st, 0, &ru);
            reaped = true;
            break;
        }
        pause();
    }
    for (size_t i = 0; i < pipe_fds.size(); i++) {
        drain(pipe_fds[i], &r.piped[spec.piped[i]]);
        if (pipe_fds[i] >= 0) close(pipe_fds[i]);
        unlink(pipe_paths[i].c_str());
    }
    r.seconds = since(t0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.max_rss_kb = ru.ru_maxrss;
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    rmdir(io.c_str());
    return r;
}

child_result run_keys(const std::string &program, const std::vector<std::string> &args,
                      const std::string &keys, const std::string &cwd,
                      const std::vector<std::string> &env) {
    child_spec spec;
    spec.program = program;
    spec.args = args;
    spec.stages = {{keys, nullptr, nullptr}};
    spec.cwd = cwd;
    spec.env = env;
    return run_child(spec);
}

void limit_file_size(int pid, long bytes) {
    rlimit lim{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    prlimit(pid, RLIMIT_FSIZE, &lim, nullptr);
}

bool has_sanitizer_report(const std::string &err) {
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos ||
           err.find("LeakSanitizer") != std::string::npos;
}

void open_to_everyone(const std::string &dir) { chmod(dir.c_str(), 0777); }
