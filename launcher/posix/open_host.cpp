// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's host on a POSIX desktop: a refusal in the first dialog
// program found on PATH (zenity, kdialog, xmessage) while a display is set,
// the sample in the user's data folder, and morventa started by exec, so it
// takes the launcher's process.
#include "launcher/open_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char **environ;

const char OPEN_HOST_SEPARATORS[] = "/";
const char OPEN_HOST_PROGRAM_SUFFIX[] = "";

namespace {

bool set(const char *name) {
    const char *v = std::getenv(name);
    return v && *v;
}

// The program of that name on PATH, or "".
std::string on_path(const char *name) {
    const char *path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= list.size();) {
        size_t colon = list.find(':', at);
        if (colon == std::string::npos) colon = list.size();
        std::string dir = list.substr(at, colon - at);
        at = colon + 1;
        if (dir.empty() || dir[0] != '/') continue;  // only absolute folders: never the current one
        std::string full = dir + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

// Runs argv with input (on its standard input) and its output to /dev/null,
// and waits for it.
void run_and_wait(const std::vector<std::string> &argv, const std::string &input = "") {
    std::vector<char *> av;
    for (const std::string &a : argv) av.push_back(const_cast<char *>(a.c_str()));
    av.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    bool started = posix_spawn(&pid, av[0], &fa, nullptr, av.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[0]);
    // A text far shorter than a pipe's buffer: the write does not wait for
    // the reader, and a reader that ends unread is no reason to die.
    void (*old_pipe)(int) = signal(SIGPIPE, SIG_IGN);
    for (size_t done = 0; started && done < input.size();) {
        ssize_t w = write(fds[1], input.data() + done, input.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    close(fds[1]);
    signal(SIGPIPE, old_pipe);
    if (!started) return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void open_host_dialog(const std::string &text) {
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return;
    const char *want = std::getenv("MORVENTA_OPEN_DIALOG");
    if (want && std::strcmp(want, "no") == 0) return;
    std::string p;
    if (!(p = on_path("zenity")).empty())
        run_and_wait({p, "--error", "--title=morventa", "--no-markup", "--text=" + text});
    else if (!(p = on_path("kdialog")).empty())
        run_and_wait({p, "--title", "morventa", "--error", text});
    else if (!(p = on_path("xmessage")).empty())
        // From its standard input: a text beginning with '-' is no option to it.
        run_and_wait({p, "-title", "morventa", "-center", "-default", "okay", "-file", "-"}, text + "\n");
}

// XDG_DATA_HOME when it is an absolute path (a relative one is ignored, as
// the base directory rules say), else ~/.local/share; morventa under it.
bool open_host_sample_folder(std::string *folder, std::string *why) {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        *folder = std::string(xdg) + "/morventa";
        return true;
    }
    const char *home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        *why = "HOME is not set to a folder, so there is no folder of your own for the sample picture; "
               "open a picture instead";
        return false;
    }
    *folder = std::string(home) + "/.local/share/morventa";
    return true;
}

// Started from the menu, the sample opens at once.
bool open_host_pick(const std::string &, const std::string &, std::string *picture) {
    picture->clear();
    return true;
}

void open_host_start(const std::string &program, const std::vector<std::string> &args) {
    std::vector<char *> av;
    for (const std::string &a : args) av.push_back(const_cast<char *>(a.c_str()));
    av.push_back(nullptr);
    execv(program.c_str(), av.data());
}
