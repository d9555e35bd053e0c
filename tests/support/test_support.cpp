// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests.
#include "support/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

std::string make_temp_dir(const char *tag) {
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/mvtest-" + tag + "-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return "";
    return buf.data();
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
