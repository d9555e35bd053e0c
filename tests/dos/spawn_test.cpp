// SPDX-License-Identifier: GPL-3.0-or-later
// spawnlp: where programs are found, what the child gets, what comes back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/start.h"
#include "support/test_support.h"

namespace {

// A copy of this test program, run with MV_DOS_SPAWN=<name>, only does
// spawnlp(P_WAIT, name, name, "a b", "あ", nullptr) from its own folder and
// prints the result: that is how a test puts a program beside "the running
// executable". Run with MV_DOS_ARGV=<file>, it writes its argument list there
// (NUL after each) and ends with status 7.
__attribute__((constructor)) void spawn_helper() {
    if (const char *env = getenv("MV_DOS_SPAWN")) {
        std::string name = env;
        unsetenv("MV_DOS_SPAWN");  // the child must not spawn again
        int r = spawnlp(P_WAIT, name.c_str(), name.c_str(), "a b", "\x82\xA0" /* あ */, nullptr);
        printf("status=%d\n", r);
        fflush(stdout);
        _exit(0);
    }
    if (const char *out = getenv("MV_DOS_ARGV")) {
        write_file(out, read_file("/proc/self/cmdline"));
        _exit(7);
    }
}

void write_script(const std::string &path, const std::string &body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

std::string self_exe() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// Sets PATH and the current directory for one test, and puts both back.
class Spawn : public ::testing::Test {
protected:
    std::string dir = make_temp_dir("spawn");
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    char old_cwd[PATH_MAX];
    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        setenv("PATH", old_path.c_str(), 1);
        ASSERT_EQ(chdir(old_cwd), 0);
        std::filesystem::remove_all(dir);  // the copy of this program is large
    }
};

TEST_F(Spawn, RunsFromTheExecutablesFolderBeforePath) {
    std::string exe_dir = dir + "/bin", path_dir = dir + "/path", work = dir + "/work";
    mkdir(exe_dir.c_str(), 0755);
    mkdir(path_dir.c_str(), 0755);
    mkdir(work.c_str(), 0755);
    std::string copy = exe_dir + "/helper";
    write_file(copy, read_file(self_exe()));
    chmod(copy.c_str(), 0755);
    ASSERT_EQ(link(copy.c_str(), (exe_dir + "/mv-probe").c_str()), 0);
    write_script(path_dir + "/mv-probe", "exit 9\n");
    write_script(path_dir + "/mv-only-on-path", "exit 5\n");
    std::string mark = dir + "/mark";
    run_result r = run_program(copy, {}, "", work,
                               {"MV_DOS_SPAWN=mv-probe", "MV_DOS_ARGV=" + mark, "PATH=" + path_dir + ":/usr/bin:/bin"});
    EXPECT_EQ(r.out, "status=7\n") << r.err;
    // argv as given, no shell, text as UTF-8; the environment inherited
    EXPECT_EQ(read_file(mark), std::string("mv-probe\0a b\0\xE3\x81\x82\0", 17));
    r = run_program(copy, {}, "", work, {"MV_DOS_SPAWN=MV-ONLY-ON-PATH", "PATH=" + path_dir});
    EXPECT_EQ(r.out, "status=5\n") << r.err;  // found on PATH, matched ignoring case
}

// A name from the command line reaches the child as it was typed: an emoji
// (no Shift-JIS code: it passed as its bytes, which the UTF-8 decoding would
// take for a user-defined character and a stray byte) and U+301C (whose
// 0x8160 decodes to U+FF5E); a name of the program's own is decoded.
TEST_F(Spawn, AChildGetsANameFromTheCommandLineAsTyped) {
    const std::string smile = "\xF0\x9F\x98\x80", wave_dash = "\xE3\x80\x9C";
    std::string host_args[] = {"morventa", "-m" + smile + ".zq", "-oa" + wave_dash + ".mml"};
    char *argv[] = {host_args[0].data(), host_args[1].data(), host_args[2].data(), nullptr};
    char **sjis = dos_args(3, argv);
    write_script(dir + "/args", "printf '%s\\0' \"$@\" > \"" + dir + "/argv\"\n");
    // The picture load hands on the name it rebuilt from the name part.
    char part[MAXFILE];
    fnsplit(sjis[1] + 2, nullptr, nullptr, part, nullptr);
    const std::string picture = std::string(part) + ".zq";
    EXPECT_EQ(spawnlp(P_WAIT, (dir + "/args").c_str(), "args", picture.c_str(), sjis[2] + 2, "\x82\xA0", nullptr), 0);
    EXPECT_EQ(read_file(dir + "/argv"), smile + ".zq" + '\0' + "a" + wave_dash + ".mml" + '\0' + "\xE3\x81\x82" + '\0');
}

TEST_F(Spawn, NeverRunsWhatTheCurrentFolderOrARelativePathPlants) {
    const std::string body = ": > \"" + dir + "/ran\"\nexit 0\n";
    write_script(dir + "/mv-planted", body);
    mkdir("rel", 0755);
    write_script(dir + "/rel/mv-planted", body);
    setenv("PATH", "rel::.:/usr/bin:/bin", 1);
    EXPECT_EQ(spawnlp(P_WAIT, "mv-planted", "mv-planted", nullptr), -1);
    EXPECT_FALSE(file_exists(dir + "/ran"));
    // the same program reached through an absolute entry runs
    setenv("PATH", (dir + "/rel").c_str(), 1);
    EXPECT_EQ(spawnlp(P_WAIT, "mv-planted", "mv-planted", nullptr), 0);
    EXPECT_TRUE(file_exists(dir + "/ran"));
}

TEST_F(Spawn, ReturnsTheStatusOrMinusOne) {
    write_script(dir + "/exit3", "exit 3\n");
    write_script(dir + "/killed", "kill -TERM $$\n");
    write_file(dir + "/garbage", "\x7F" "ELF not really");
    chmod((dir + "/garbage").c_str(), 0755);
    write_file(dir + "/plain", "#!/bin/sh\nexit 0\n");  // not executable
    struct status_case {
        std::string path;
        int status;
    };
    const status_case cases[] = {
        {dir + "/exit3", 3},
        {"exit3", -1},  // in the current folder only: not searched
        {dir + "/killed", 128 + SIGTERM},
        {dir + "/garbage", -1},  // cannot be started: not 127
        {dir + "/plain", -1},
        {dir + "/none", -1},
        {"mv-no-such-program", -1},
        {"", -1},
    };
    for (const status_case &c : cases)
        EXPECT_EQ(spawnlp(P_WAIT, c.path.c_str(), "x", nullptr), c.status) << c.path;
    EXPECT_EQ(spawnlp(P_WAIT + 1, (dir + "/exit3").c_str(), "x", nullptr), -1);
    // a DOS name with backslashes and a drive, matched ignoring case
    std::string dos = "C:" + dir + "/EXIT3";
    for (char &ch : dos)
        if (ch == '/') ch = '\\';
    EXPECT_EQ(spawnlp(P_WAIT, dos.c_str(), "x", nullptr), 3);
}

TEST_F(Spawn, ChildKeepsOnlyTheStandardDescriptors) {
    int fd = open("/dev/null", O_RDONLY);  // no close-on-exec
    ASSERT_GE(dup2(fd, 40), 0);
    dos_file *f = dos_fopen((dir + "/open.mml").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    std::string fds = "0 1 2 40 " + std::to_string(fd) + " " + std::to_string(dos_fileno(f));
    write_script(dir + "/fds", "for fd in " + fds + "; do [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd; done > \"" +
                                   dir + "/seen\"\necho \"$MORVENTA_SCREEN_SHM\" > \"" + dir + "/env\"\n");
    setenv("MORVENTA_SCREEN_SHM", "/morventa-test", 1);
    EXPECT_EQ(spawnlp(P_WAIT, (dir + "/fds").c_str(), "fds", nullptr), 0);
    unsetenv("MORVENTA_SCREEN_SHM");
    EXPECT_EQ(read_file(dir + "/seen"), "0 1 2 ");
    EXPECT_EQ(read_file(dir + "/env"), "/morventa-test\n");
    close(40);
    close(fd);
    dos_fclose(f);
}

}  // namespace
