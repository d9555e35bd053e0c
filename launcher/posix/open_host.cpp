// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's host on a POSIX desktop: a refusal in the first dialog
// program found on PATH (zenity, kdialog, xmessage) while a display is set,
// the sample in a folder the user sees, and morventa started by exec, so it
// takes the launcher's process.
#include "launcher/open_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform/dos/messages.h"
#include "platform/text/sjis_bytes.h"

extern char **environ;

const char OPEN_HOST_SEPARATORS[] = "/";
const char OPEN_HOST_PROGRAM_SUFFIX[] = "";

namespace {

constexpr size_t XMESSAGE_COLUMNS = 60;  // a dialog's width, not the screen's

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

// A folder named in user-dirs.dirs (XDG_CONFIG_HOME's, or ~/.config's) as
// NAME="$HOME/..." or NAME="/...": "" when not set, set to the home folder
// itself (the folder turned off), or not there.
std::string user_dir(const std::string &home, const char *name) {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string file = (config && config[0] == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    FILE *f = std::fopen(file.c_str(), "r");
    if (!f) return "";
    std::string found;
    const std::string key = std::string(name) + "=\"";
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        std::string l = line;
        if (l.rfind(key, 0) != 0) continue;
        size_t end = l.find('"', key.size());
        if (end == std::string::npos) continue;
        std::string v = l.substr(key.size(), end - key.size());
        if (v.rfind("$HOME/", 0) == 0) v = home + v.substr(5);
        else if (v.empty() || v[0] != '/') continue;
        found = v;
    }
    std::fclose(f);
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    struct stat st;
    if (found.empty() || found == home || stat(found.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return found;
}

bool is_folder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// text broken into lines of at most columns (a character from U+1100 on
// counts two, but half-width katakana) at blanks, or before and after any
// wide character; each line ended by a newline. A word longer than a line
// keeps a line of its own.
std::string wrap_lines(const std::string &text, size_t columns) {
    struct word {
        std::string bytes;
        size_t width;
        bool blank_before;
    };
    std::vector<word> words;
    bool blank = false, open_word = false;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t len = utf8_decode_one(text.data() + i, text.size() - i, &cp);
        if (len == 0) len = 1, cp = static_cast<unsigned char>(text[i]);
        if (cp == ' ') {
            blank = true;
            open_word = false;
        } else {
            const bool wide = cp >= 0x1100 && !(cp >= 0xff61 && cp <= 0xff9f);
            if (wide || !open_word) words.push_back({"", 0, blank});
            words.back().bytes.append(text, i, len);
            words.back().width += wide ? 2 : 1;
            open_word = !wide;
            blank = false;
        }
        i += len;
    }
    std::string out;
    size_t used = 0;
    for (const word &w : words) {
        size_t room = used && w.blank_before ? 1 : 0;
        if (used && used + room + w.width > columns) {
            out += '\n';
            used = room = 0;
        }
        if (room) out += ' ';
        out += w.bytes;
        used += room + w.width;
    }
    return out + "\n";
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
        // From its standard input (a text beginning with '-' is no option to
        // it), wrapped: it shows each line whole, as wide as it is.
        run_and_wait({p, "-title", "morventa", "-center", "-default", "okay", "-file", "-"},
                     wrap_lines(text, XMESSAGE_COLUMNS));
}

// A folder the user sees: morventa in the pictures folder (user-dirs.dirs'
// XDG_PICTURES_DIR, else ~/Pictures), else in the documents folder, else in
// the home folder itself.
bool open_host_sample_folder(std::string *folder, std::string *why) {
    const char *home_env = std::getenv("HOME");
    if (!home_env || home_env[0] != '/') {
        *why = tr_utf8("HOME がフォルダーを指していないので、サンプル画像を置く自分のフォルダーがありません。"
                       "画像を開いてください");
        return false;
    }
    std::string home = home_env;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    std::string base = user_dir(home, "XDG_PICTURES_DIR");
    if (base.empty() && is_folder(home + "/Pictures")) base = home + "/Pictures";
    if (base.empty()) base = user_dir(home, "XDG_DOCUMENTS_DIR");
    if (base.empty() && is_folder(home + "/Documents")) base = home + "/Documents";
    if (base.empty()) base = home;
    *folder = (base == "/" ? "" : base) + "/morventa";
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
