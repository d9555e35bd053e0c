// SPDX-License-Identifier: GPL-3.0-or-later
// spawnlp's host half on POSIX: the search's rules (PATH split at ':', a
// folder absolute when it starts with '/', a program a regular file we may
// execute), the child started by posix_spawn with no shell and only the
// standard descriptors, and waited for within a bound.
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/machine/segment.h"
#include "platform/process/posix/child.h"
#include "platform/text/sjis.h"

const char SPAWN_LIST_SEPARATOR = ':';

std::string spawn_search_folder(const std::string &entry) { return !entry.empty() && entry[0] == '/' ? entry : ""; }

bool spawn_is_program(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

namespace {

long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until the child ends or the bound passes; a child still running
// then is killed. Returns waitpid's result with the status in *status.
// running_child is cleared while the ended child is still unreaped, so that
// its number, free again after the reaping, is never killed by our exit.
pid_t wait_bounded(pid_t pid, int *status) {
    long deadline = now_ms() + spawn_timeout_ms();
    bool ended = false;
#ifdef SYS_pidfd_open
    int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pfd >= 0) {
        for (;;) {
            long left = deadline - now_ms();
            if (left <= 0) break;
            pollfd p{pfd, POLLIN, 0};
            int r = poll(&p, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
            if (r > 0) {
                ended = true;
                break;
            }
            if (r < 0 && errno != EINTR) break;
        }
        close(pfd);
    }
#endif
    if (!ended) {
        // No pidfd (or poll failed): look every few milliseconds.
        for (;;) {
            siginfo_t info{};
            int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if (r == 0 && info.si_pid == pid) {
                ended = true;
                break;
            }
            if (r < 0 && errno != EINTR) {  // not our child to wait for (SIGCHLD ignored)
                running_child = 0;
                return -1;
            }
            if (now_ms() >= deadline) break;
            timespec pause{0, 5 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    if (!ended) kill(pid, SIGKILL);
    running_child = 0;
    pid_t w;
    do w = waitpid(pid, status, 0); while (w < 0 && errno == EINTR);
    return w;
}

}  // namespace

int spawn_and_wait(const std::string &prog, std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // posix_spawn: the child shares our memory until its exec (no copy of
    // our page tables, as fork makes), keeps descriptors 0 to 2 only and
    // starts with no signal blocked; a failed exec comes back as its error.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // glibc 2.34 on
    // No signal between the start and the record of the child: our exit
    // ends whatever child it has.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    pid_t pid = -1;
    int e = posix_spawn(&pid, prog.c_str(), &actions, &attr, argv.data(), environ);
    if (e == 0) running_child = pid;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (e != 0) {
        errno = e;
        return -1;
    }
    int status = 0;
    pid_t w = wait_bounded(pid, &status);
    screen_check_segment();  // the child may have cut the segment short
    if (w < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
