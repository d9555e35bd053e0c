// SPDX-License-Identifier: GPL-3.0-or-later
// Appends to one script from two copies of the headless program at once, and
// terminating signals sent while a large append is being written. A command's
// text must land whole after everything already in the file, or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "reliability/reliability_support.h"
#include "support/test_support.h"

namespace {

// 出力ファイルに書き込めません(;_;)
const std::string MSG_SCRIPT_WRITE = "\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x8f\x91\x82\xab"
                                     "\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1(;_;)";
const char QUIT[] = "q\r";

// A folder with two working folders a/ and b/, each with its own copy of
// the sample picture (so each copy has its own strip file), sharing the
// script ../out.mml.
struct shared_script {
    std::string root, script;
    explicit shared_script(const char *tag) {
        root = make_temp_dir(tag);
        script = root + "/out.mml";
        for (const char *d : {"/a", "/b"}) {
            mkdir((root + d).c_str(), 0755);
            write_file(root + d + "/pic.zq", read_file(MV_SAMPLE_ZQ));
        }
    }
    ~shared_script() { std::filesystem::remove_all(root); }
    void reset(const std::optional<std::string> &before) const {
        unlink(script.c_str());
        if (before) write_file(script, *before);
    }
    child_spec copy(const char *dir, std::vector<std::string> extra = {}) const {
        child_spec spec;
        spec.program = MV_MORVENTA_BIN;
        spec.args = {"-mpic", "-o../out.mml"};
        spec.args.insert(spec.args.end(), extra.begin(), extra.end());
        spec.cwd = root + "/" + dir;
        spec.timeout_seconds = 120;
        return spec;
    }
    // The bytes keys append to an empty script when they run alone.
    std::string alone(const std::string &keys, std::vector<std::string> extra = {}) const {
        reset("");
        child_spec spec = copy("a", extra);
        spec.stages = {{keys + QUIT, nullptr, nullptr}};
        child_result r = run_child(spec);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(script);
    }
};

off_t size_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The file before a command, as the command's text finds it: a final
// Ctrl-Z is overwritten.
std::string without_final_ctrl_z(const std::optional<std::string> &before) {
    if (!before) return "";
    std::string s = *before;
    if (!s.empty() && s.back() == '\x1a') s.pop_back();
    return s;
}

// Copy A starts a command and waits at its prompt; copy B runs a whole
// command meanwhile; then A answers. A's text goes after B's.
TEST(TwoCopies, ACommandWaitingAtItsPromptAppendsAfterWhatAnotherCopyWroteMeanwhile) {
    shared_script s("twocopies");
    const struct {
        const char *what;
        std::optional<std::string> before;
        std::string a_start, a_rest;  // A's keys up to its prompt, then the rest
        std::string b_keys;
    } cases[] = {
        {"snapshot after a snapshot, no file yet", std::nullopt, "x", "ay\r", "xbee\r"},
        {"transition after a snapshot, final Ctrl-Z", std::string("c:a;\r\n\x1a"), "b1", "4\rfade\r", "xbee\r"},
        {"snapshot after a longer transition", std::string("c:old;\r\n"), "x", "ay\r", "w0\rwhite\r"},
        {"transition at its step prompt", std::string("p:r;"), "w1", "\r\r", "p2\r\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string a_text = s.alone(c.a_start + c.a_rest);
        const std::string b_text = s.alone(c.b_keys);
        s.reset(c.before);
        int a_pid = 0;
        child_result b;
        child_spec a = s.copy("a");
        a.stages = {{c.a_start, nullptr, [&](int pid) { a_pid = pid; }},
                    {c.a_rest + QUIT, [&] { return in_key_wait(a_pid); },
                     [&](int) {
                         child_spec spec = s.copy("b");
                         spec.stages = {{c.b_keys + QUIT, nullptr, nullptr}};
                         b = run_child(spec);
                     }}};
        child_result r = run_child(a);
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(has_sanitizer_report(r.err + b.err)) << r.err << b.err;
        EXPECT_EQ(read_file(s.script), without_final_ctrl_z(c.before) + b_text + a_text);
    }
}

// A's write fails after B has appended: the cut-back removes A's bytes only.
TEST(TwoCopies, AFailedAppendCutsBackOnlyItsOwnText) {
    shared_script s("twocut");
    const std::string b_text = s.alone("xbee\r");
    for (const std::string &before : {std::string("c:a;\r\n\x1a"), std::string("c:a;\r\n")}) {
        SCOPED_TRACE(before.size());
        s.reset(before);
        int a_pid = 0;
        child_result b;
        child_spec a = s.copy("a");
        a.ignore_sigxfsz = true;
        a.piped = {"MORVENTA_CONSOLE_LOG"};
        a.stages = {{"x", nullptr, [&](int pid) { a_pid = pid; }},
                    {std::string(80, 'z') + "\r" + "\r" + QUIT, [&] { return in_key_wait(a_pid); },
                     [&](int pid) {
                         child_spec spec = s.copy("b");
                         spec.stages = {{std::string("xbee\r") + QUIT, nullptr, nullptr}};
                         b = run_child(spec);
                         // A's disk is full 10 bytes past B's text.
                         limit_file_size(pid, size_of(s.script) + 10);
                     }}};
        child_result r = run_child(a);
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.piped["MORVENTA_CONSOLE_LOG"].find(MSG_SCRIPT_WRITE), std::string::npos);
        EXPECT_EQ(read_file(s.script), without_final_ctrl_z(before) + b_text);
    }
}

// Both copies answer their last prompt at the same moment, each then writing
// a few megabytes: the two texts follow each other whole, in either order.
TEST(TwoCopies, AppendsWrittenAtTheSameTimeFollowEachOtherWhole) {
    shared_script s("twoatonce");
    const std::vector<std::string> wide = {"-c2000"};
    const std::string a_text = s.alone("b1999A\r", wide);
    const std::string b_text = s.alone("w0999B\r", wide);
    const std::string before = "c:old;\r\n\x1a";
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        s.reset(before);
        std::atomic<int> a_pid{0}, b_pid{0};
        std::atomic<bool> go{false};  // once seen, both go on, though one may be done before the other looks
        auto both_waiting = [&] {
            if (!go && in_key_wait(a_pid) && in_key_wait(b_pid)) go = true;
            return go.load();
        };
        child_spec a = s.copy("a", wide), b = s.copy("b", wide);
        a.stages = {{"b1999", nullptr, [&](int pid) { a_pid = pid; }}, {std::string("A\r") + QUIT, both_waiting, nullptr}};
        b.stages = {{"w0999", nullptr, [&](int pid) { b_pid = pid; }}, {std::string("B\r") + QUIT, both_waiting, nullptr}};
        child_result ra;
        std::thread ta([&] { ra = run_child(a); });
        child_result rb = run_child(b);
        ta.join();
        EXPECT_EQ(ra.status, 0) << ra.err;
        EXPECT_EQ(rb.status, 0) << rb.err;
        EXPECT_FALSE(has_sanitizer_report(ra.err + rb.err)) << ra.err << rb.err;
        std::string got = read_file(s.script), head = "c:old;\r\n";
        EXPECT_TRUE(got == head + a_text + b_text || got == head + b_text + a_text)
            << "a script of " << got.size() << " bytes, not " << head.size() + a_text.size() + b_text.size();
    }
}

// A signal while a 999-frame transition of 32767 channels (65 MB) is being
// written: the process dies by the signal, and the script holds either its
// old bytes or the old bytes and the whole transition.
void signal_during_append(const char *tag, const std::vector<int> &signals, int rounds) {
    // The core-dumping ones leave no core file in the test's folders.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    shared_script s(tag);
    const std::vector<std::string> wide = {"-c32767"};
    const std::string text = s.alone("b1999\r", wide);
    ASSERT_GT(text.size(), 60u << 20);
    const std::string before = "c:old;\r\n\x1a";
    const std::string after = "c:old;\r\n" + text;
    for (int sig : signals) {
        for (int round = 0; round < rounds; round++) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", round " + std::to_string(round));
            s.reset(before);
            child_spec a = s.copy("a", wide);
            // Once the file grows past its old length, the append is under way.
            a.stages = {{"b1999", nullptr, nullptr},
                        {"\r", nullptr, nullptr},
                        {"", [&] { return size_of(s.script) > static_cast<off_t>(before.size()); },
                         [sig](int pid) { kill(pid, sig); }}};
            child_result r = run_child(a);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.status, 128 + sig) << r.err;
            EXPECT_FALSE(has_sanitizer_report(r.err)) << r.err;
            std::string got = read_file(s.script);
            EXPECT_TRUE(got == before || got == after)
                << "a script of " << got.size() << " bytes, not " << before.size() << " or " << after.size();
        }
    }
}

// The signals that end the run through its exit work.
TEST(SignalDuringAppend, TheScriptIsWholeOrAsBefore) {
    signal_during_append("sigappend", {SIGINT, SIGTERM, SIGHUP}, 3);
}

// The others whose default ends the process, core-dumping ones included,
// and a fault signal sent by another process.
TEST(SignalDuringAppend, EveryOtherEndingSignalIsHeldToo) {
    signal_during_append("sigothers", {SIGQUIT, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN + 3, SIGSEGV}, 2);
}

}  // namespace
