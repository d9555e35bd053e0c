// Forked children for the platform's process-wide behaviour.
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

void drain(int out_fd, int err_fd, child_result &r) {
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[2] = {{out_open ? out_fd : -1, POLLIN, 0}, {err_open ? err_fd : -1, POLLIN, 0}};
        if (poll(fds, 2, 30000) <= 0) break;
        char buf[4096];
        if (fds[0].revents) {
            ssize_t k = read(out_fd, buf, sizeof buf);
            if (k <= 0) out_open = false; else r.out.append(buf, static_cast<size_t>(k));
        }
        if (fds[1].revents) {
            ssize_t k = read(err_fd, buf, sizeof buf);
            if (k <= 0) err_open = false; else r.err.append(buf, static_cast<size_t>(k));
        }
    }
}

}  // namespace

child_result run_child(const std::function<void()> &body, const std::string &input) {
    child_result r{-1, "", ""};
    int in_p[2], out_p[2], err_p[2];
    if (pipe(in_p) || pipe(out_p) || pipe(err_p)) return r;
    // The input is small: it fits the pipe, and the pipe is closed at once,
    // so the child sees the end of its input after these bytes.
    if (!input.empty() && write(in_p[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return r;
    close(in_p[1]);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_p[0], 0);
        dup2(out_p[1], 1);
        dup2(err_p[1], 2);
        for (int fd : {in_p[0], out_p[0], out_p[1], err_p[0], err_p[1]}) close(fd);
        body();
        exit(0);
    }
    close(in_p[0]);
    close(out_p[1]);
    close(err_p[1]);
    drain(out_p[0], err_p[0], r);
    close(out_p[0]);
    close(err_p[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}
