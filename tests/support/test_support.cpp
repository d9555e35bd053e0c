// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests.
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The program's texts are its original Japanese under C.UTF-8: every test
// program, and every program it runs, starts there whatever the machine's
// locale; a test of another language sets its variables for its child.
namespace {
struct pinned_locale {
    pinned_locale() {
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("LANGUAGE");
    }
} pin_locale;
}  // namespace

// Every folder a test makes lies in one folder of the test program's own,
// made at the first call and removed with all it holds when the program
// ends, by the process that made it (a forked child that exits leaves it
// alone). MORVENTA_KEEP_TEST_DIRS=1 keeps it, to look into after a failure.
namespace {
std::string test_root;
pid_t test_root_owner;

// Removes path and what it holds, links themselves and never what they
// point at; a folder a test made unreadable or unwritable is opened up first.
void remove_tree(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), 0700);
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    for (const std::string &n : names) remove_tree(path + "/" + n);
    rmdir(path.c_str());
}

void remove_test_root(void) {
    const char *keep = std::getenv("MORVENTA_KEEP_TEST_DIRS");
    if (getpid() == test_root_owner && !(keep && *keep == '1')) remove_tree(test_root);
}
}  // namespace

std::string make_temp_dir(const char *tag) {
    if (test_root.empty()) {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/mvtest-XXXXXX";
        // Others may pass through it, not list it: a test that runs a
        // program as another user opens that one folder of its own to it.
        if (!mkdtemp(tmpl.data()) || chmod(tmpl.c_str(), 0711) != 0) return "";
        test_root = tmpl;
        test_root_owner = getpid();
        std::atexit(remove_test_root);
    }
    std::string tmpl = test_root + "/" + tag + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> contents_of(const std::string &dir) {
    std::map<std::string, std::string> all;
    for (const std::string &name : names_in(dir)) {
        char target[4096];
        ssize_t n = readlink((dir + "/" + name).c_str(), target, sizeof target);
        all[name] = n >= 0 ? "-> " + std::string(target, static_cast<size_t>(n)) : read_file(dir + "/" + name);
    }
    return all;
}

run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::string &input, const std::string &cwd,
                       const std::vector<std::string> &env, int timeout_seconds) {
    child_spec spec;
    spec.program = program;
    spec.args = args;
    spec.input = input;
    spec.cwd = cwd;
    spec.env = env;
    spec.timeout_seconds = timeout_seconds;
    return run_child(spec);
}

void use_headless_without_stdin(void) {
    setenv("MORVENTA_VIDEO", "headless", 1);
    int fd = open("/dev/null", O_RDONLY);
    dup2(fd, 0);
    close(fd);
}
