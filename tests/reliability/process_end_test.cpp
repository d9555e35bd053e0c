// SPDX-License-Identifier: GPL-3.0-or-later
// Whole headless runs of morventa and zq.exe against what surrounds the
// process: standard descriptors closed by the caller, a /dev/shm with no
// room, a displayer or another process that cuts the screen's segment
// short, and signals, which must end the run through its exit work and end
// a displayer still running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "reliability/reliability_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int NO_NAMESPACE = CHILD_NO_NAMESPACE;  // the child could not get a mount namespace of its own

std::string sample() { return read_file(MV_SAMPLE_ZQ); }

// The script line of a snapshot of the palette block of a picture.
std::string snapshot_line(const std::string &picture, int raise_entry0_red = 0) {
    const char *hex = "0123456789ABCDEF";
    std::string f;
    for (int k = 0; k < 16; k++)
        for (int c : {1, 0, 2}) {
            int v = static_cast<uint8_t>(picture[3 + 3 * k + c]);
            if (k == 0 && c == 0) v += raise_entry0_red;
            f += hex[v > 15 ? 15 : v];
        }
    return "G:FullPalette(" + f + ");\r\n";
}

struct launch {
    std::string program = MV_MORVENTA_BIN;
    std::vector<std::string> args = {"-mpic", "-oout.mml"};
    std::string cwd;
    std::vector<std::string> env;
    std::vector<int> closed;   // standard descriptors closed before the exec
    std::string shm_tmpfs;     // when set: a tmpfs of these options on /dev/shm, in a mount namespace of its own
};

using running = child_run;

// Starts the program headless with every signal at its default (the test
// program ignores SIGPIPE).
running start(const launch &l) {
    child_spec spec;
    spec.program = l.program;
    spec.args = l.args;
    spec.cwd = l.cwd;
    spec.env = l.env;
    spec.closed = l.closed;
    spec.shm_tmpfs = l.shm_tmpfs;
    spec.default_signals = true;
    spec.timeout_seconds = 180;  // a wait for the key wait, then the run's own end
    return start_child(spec);
}

void send(running &r, const std::string &keys) { send_keys(r, keys); }

// Polls cond every 10 ms up to the bound.
bool wait_for(const std::function<bool()> &cond, int seconds) {
    auto deadline = clock_type::now() + std::chrono::seconds(seconds);
    while (!cond()) {
        if (clock_type::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The exit status (or 128 + signal); a run past its bound is killed and gives -1.
int finish(running &r) {
    const child_result &res = finish_child(r);
    return res.timed_out ? -1 : res.status;
}

std::string err_of(const running &r) { return r.result.err; }
std::string out_of(const running &r) { return r.result.out; }

// The names in /dev/shm of the screen segments that process pid made.
std::vector<std::string> segments_of(pid_t pid) {
    std::vector<std::string> found;
    std::string prefix = "morventa-" + std::to_string(pid) + "-";
    if (DIR *d = opendir("/dev/shm")) {
        while (dirent *e = readdir(d))
            if (strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

// Field 22 of /proc/pid/stat (start time) with the state, "" when the
// process is gone or a zombie: together they tell a live process from one
// that has ended, even when its number has been given to another.
std::string live_identity(pid_t pid) {
    std::string st = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t p = st.rfind(')');
    if (p == std::string::npos || p + 2 >= st.size() || st[p + 2] == 'Z' || st[p + 2] == 'X') return "";
    size_t at = p + 2;
    for (int field = 3; field < 22 && at != std::string::npos; field++) at = st.find(' ', at + 1);
    if (at == std::string::npos) return "";
    return st.substr(at + 1, st.find(' ', at + 1) - at - 1);
}

// A folder with the sample picture as pic.zq.
std::string work_dir(const char *tag) {
    std::string dir = make_temp_dir(tag);
    write_file(dir + "/pic.zq", sample());
    return dir;
}

// A copy of morventa in a folder of its own beside a displayer that is this
// shell script (morventa looks for zq.exe in its own folder first).
std::string with_displayer_script(const std::string &bin, const std::string &body) {
    fs::copy_file(MV_MORVENTA_BIN, bin + "/morventa");
    write_file(bin + "/zq.exe", "#!/bin/sh\n" + body);
    chmod(bin.c_str(), 0755);
    chmod((bin + "/zq.exe").c_str(), 0755);
    return bin + "/morventa";
}

TEST(ClosedStandardDescriptors, NoTextReachesAFileOfTheRun) {
    // Each case against a run of the same keys with every descriptor open:
    // the script, the console log and the text dump hold the same bytes, and
    // what still has a descriptor gets the same text.
    struct run_case {
        std::vector<int> closed;
        std::string keys;
    } cases[] = {{{1}, "x\r"}, {{2}, "x\r"}, {{1, 2}, "x\r"}, {{0, 1, 2}, ""},
                 // The keys end at the comment prompt, while the script is open.
                 {{1}, "x"}, {{2}, "x"}};
    auto run = [](const std::vector<int> &closed, const std::string &keys, running *r) {
        launch l;
        l.cwd = work_dir("fds");
        l.env = {"MORVENTA_CONSOLE_LOG=log", "MORVENTA_TEXT_DUMP=text.txt"};
        l.closed = closed;
        *r = start(l);
        send(*r, keys);
        EXPECT_EQ(finish(*r), 3) << err_of(*r);
        return l.cwd;
    };
    auto has = [](const std::vector<int> &v, int fd) { return std::find(v.begin(), v.end(), fd) != v.end(); };
    for (const run_case &c : cases) {
        std::string what = "closed:";
        for (int fd : c.closed) what += " " + std::to_string(fd);
        running ref, r;
        std::string ref_dir = run({}, c.keys, &ref);
        std::string dir = run(c.closed, c.keys, &r);
        EXPECT_EQ(read_file(ref_dir + "/out.mml"), c.keys == "x\r" ? snapshot_line(sample()) : "");
        EXPECT_EQ(err_of(ref), "morventa: key input ended\n");
        EXPECT_NE(out_of(ref).find("B W P X U O M R S"), std::string::npos);  // the rows left on the screen
        EXPECT_EQ(read_file(dir + "/out.mml"), read_file(ref_dir + "/out.mml")) << what;
        EXPECT_EQ(read_file(dir + "/log"), read_file(ref_dir + "/log")) << what;
        EXPECT_EQ(read_file(dir + "/text.txt"), read_file(ref_dir + "/text.txt")) << what;
        EXPECT_EQ(read_file(dir + "/pic.zq"), sample()) << what;
        if (!has(c.closed, 1)) {
            EXPECT_EQ(out_of(r), out_of(ref)) << what;
        }
        if (!has(c.closed, 2)) {
            EXPECT_EQ(err_of(r), err_of(ref)) << what;
        }
        for (const std::string &d : {dir, ref_dir}) fs::remove_all(d);
    }
}

TEST(ClosedStandardDescriptors, DisplayerByHandWritesItsScreenshotAsWithThemOpen) {
    std::string dir = work_dir("fds-zq");
    std::vector<std::string> shots;
    for (const std::vector<int> &closed : std::vector<std::vector<int>>{{}, {0, 1, 2}}) {
        launch l;
        l.program = MV_ZQ_BIN;
        l.args = {"pic.zq"};
        l.cwd = dir;
        l.env = {"MORVENTA_SCREENSHOT=shot.png", "MORVENTA_CONSOLE_LOG=log"};
        l.closed = closed;
        running r = start(l);
        EXPECT_EQ(finish(r), 0) << err_of(r);
        shots.push_back(read_file(dir + "/shot.png"));
        EXPECT_EQ(read_file(dir + "/log"), "");
        EXPECT_EQ(read_file(dir + "/pic.zq"), sample());
    }
    EXPECT_EQ(shots[0].substr(0, 4), "\x89PNG");
    EXPECT_TRUE(shots[0] == shots[1]);
    fs::remove_all(dir);
}

// A /dev/shm of the given tmpfs options, for one run of x, q and Enter.
struct shm_run {
    int status;
    std::string err, script, shot;
};
shm_run run_with_dev_shm(const std::string &options) {
    launch l;
    l.cwd = work_dir("shm");
    l.env = {"MORVENTA_SCREENSHOT=shot.png"};
    l.shm_tmpfs = options;
    running r = start(l);
    send(r, "x\rq\r");
    shm_run s{finish(r), err_of(r), read_file(l.cwd + "/out.mml"), read_file(l.cwd + "/shot.png")};
    fs::remove_all(l.cwd);
    return s;
}

TEST(SharedMemory, NoRoomInDevShmRunsOnPrivateMemoryAndTellsTheDisplayer) {
    // The screen's block is 256 068 bytes: 64 KiB cannot hold it, 1 MiB can.
    shm_run full = run_with_dev_shm("size=64k,mode=1777");
    if (full.status == NO_NAMESPACE) GTEST_SKIP() << "no mount namespace of our own (unshare not permitted)";
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(full.script, snapshot_line(sample()));
    EXPECT_EQ(full.err, "zq.exe: the running screen has no shared memory to draw into\n");
    EXPECT_FALSE(has_sanitizer_report(full.err));

    shm_run roomy = run_with_dev_shm("size=1m,mode=1777");
    EXPECT_EQ(roomy.status, 0) << roomy.err;
    EXPECT_EQ(roomy.script, snapshot_line(sample()));
    EXPECT_EQ(roomy.err, "");
    // The displayer drew into the shared screen: the picture is shown, which
    // it is not on private memory.
    EXPECT_FALSE(roomy.shot == full.shot);
    EXPECT_EQ(roomy.shot.substr(0, 4), "\x89PNG");
}

TEST(SharedMemory, ASegmentCutShortByTheDisplayerOrAnotherProcessIsLeftForPrivateMemory) {
    // The displayer records what it was told, and cuts the segment short
    // when it was named one.
    struct cut {
        const char *name;
        const char *command;  // run on the segment's path, $SEG
    } cuts[] = {
        {"to nothing", ": > \"$SEG\""},
        {"to 100000 bytes", "truncate -s 100000 \"$SEG\""},
    };
    for (const cut &c : cuts) {
        std::string bin = make_temp_dir("cut-bin");
        std::string program = with_displayer_script(
            bin, std::string("echo \"[$MORVENTA_SCREEN_SHM]\" >> seen\n"
                             "[ -n \"$MORVENTA_SCREEN_SHM\" ] || exit 3\n"
                             "SEG=\"/dev/shm$MORVENTA_SCREEN_SHM\"\n") +
                     c.command + "\n");
        launch l;
        l.program = program;
        l.cwd = work_dir("cut");
        running r = start(l);
        // Level up, a second load (its displayer is told there is no
        // segment), level up, snapshot, bar moved, quit.
        send(r, "7mpic.zq\r7x\ruq\r");
        EXPECT_EQ(finish(r), 0) << c.name << ": " << err_of(r);
        EXPECT_EQ(read_file(l.cwd + "/out.mml"), snapshot_line(sample(), 1)) << c.name;
        std::string seen = read_file(l.cwd + "/seen");
        EXPECT_EQ(seen.substr(0, 11), "[/morventa-") << c.name;
        EXPECT_EQ(seen.substr(seen.find('\n') + 1), "[]\n") << c.name;
        EXPECT_TRUE(segments_of(r.pid).empty()) << c.name;
        EXPECT_FALSE(has_sanitizer_report(err_of(r))) << c.name;
        fs::remove_all(bin);
        fs::remove_all(l.cwd);
    }

    // Another process cuts it while the program waits for a key; the next
    // keys draw into the block.
    launch l;
    l.cwd = work_dir("cut-outside");
    running r = start(l);
    ASSERT_TRUE(wait_for([&] { return in_key_wait(r.pid); }, 60));
    std::vector<std::string> segs = segments_of(r.pid);
    ASSERT_EQ(segs.size(), 1u);
    ASSERT_EQ(truncate(("/dev/shm/" + segs[0]).c_str(), 0), 0);
    send(r, "7x\ruuq\r");
    EXPECT_EQ(finish(r), 0) << err_of(r);
    EXPECT_EQ(read_file(l.cwd + "/out.mml"), snapshot_line(sample(), 1));
    EXPECT_TRUE(segments_of(r.pid).empty());
    EXPECT_FALSE(has_sanitizer_report(err_of(r)));
    fs::remove_all(l.cwd);
}

TEST(Signals, EachEndingSignalRunsTheExitWork) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM}) {
        launch l;
        l.cwd = work_dir("sig");
        l.env = {"MORVENTA_TEXT_DUMP=text.txt", "MORVENTA_CONSOLE_LOG=log"};
        running r = start(l);
        ASSERT_TRUE(wait_for([&] { return in_key_wait(r.pid); }, 60)) << strsignal(sig);
        ASSERT_EQ(segments_of(r.pid).size(), 1u) << strsignal(sig);
        kill(r.pid, sig);
        EXPECT_EQ(finish(r), 128 + sig) << strsignal(sig);
        std::string text = read_file(l.cwd + "/text.txt");
        EXPECT_NE(text.find("B W P X U O M R S"), std::string::npos) << strsignal(sig);
        EXPECT_FALSE(read_file(l.cwd + "/log").empty()) << strsignal(sig);
        EXPECT_NE(out_of(r).find("B W P X U O M R S"), std::string::npos) << strsignal(sig);
        EXPECT_TRUE(segments_of(r.pid).empty()) << strsignal(sig);
        fs::remove_all(l.cwd);
    }
}

TEST(Signals, ADisplayerStillRunningEndsWithTheProgram) {
    for (int sig : {SIGTERM, SIGHUP, SIGUSR1}) {
        std::string bin = make_temp_dir("hang-bin");
        std::string program = with_displayer_script(bin, "echo $$ > zq.pid.tmp\nmv zq.pid.tmp zq.pid\nexec sleep 300\n");
        launch l;
        l.program = program;
        l.cwd = work_dir("hang");
        l.env = {"MORVENTA_DISPLAYER_TIMEOUT=600"};  // the bound plays no part
        running r = start(l);
        std::string pid_file = l.cwd + "/zq.pid";
        ASSERT_TRUE(wait_for([&] { return file_exists(pid_file); }, 60)) << strsignal(sig);
        pid_t displayer = static_cast<pid_t>(std::stol(read_file(pid_file)));
        std::string identity = live_identity(displayer);
        ASSERT_FALSE(identity.empty());
        kill(r.pid, sig);
        EXPECT_EQ(finish(r), 128 + sig) << strsignal(sig);
        EXPECT_TRUE(wait_for([&] { return live_identity(displayer) != identity; }, 30))
            << strsignal(sig) << ": the displayer still runs";
        if (live_identity(displayer) == identity) kill(displayer, SIGKILL);
        EXPECT_TRUE(segments_of(r.pid).empty());
        fs::remove_all(bin);
        fs::remove_all(l.cwd);
    }
}

}  // namespace
