// SPDX-License-Identifier: GPL-3.0-or-later
// The appender alone, with no prompt: the script made before a command, the
// place of the text (the Ctrl-Z rule), a text larger than one write, the
// file the name holds when the text is ready, a held lock, and the cut-back
// of a text that could not go in whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "script/append.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace {

class Append : public ::testing::Test {
protected:
    std::string dir, path;
    void SetUp() override {
        dir = make_temp_dir("append");
        path = dir + "/out.mml";
    }
    // The text appended in pieces of at most piece bytes; script_close's answer.
    bool append(const std::string &text, size_t piece = 7) {
        static script_append a;  // large: not on the test's stack
        script_begin(&a, path.c_str());
        for (size_t at = 0; at < text.size(); at += piece) script_put(&a, text.data() + at, std::min(piece, text.size() - at));
        return script_close(&a);
    }
};

TEST_F(Append, TheScriptIsMadeBeforeTheCommandAndLeftAloneWhenItCannotBeOpened) {
    EXPECT_TRUE(open_script_for_append(path.c_str()));
    EXPECT_TRUE(file_exists(path));
    EXPECT_EQ(read_file(path), "");
    write_file(path, "c:keep;\r\n\x1a");
    EXPECT_TRUE(open_script_for_append(path.c_str()));
    EXPECT_EQ(read_file(path), "c:keep;\r\n\x1a");
    // A folder or a device at the name is no script.
    EXPECT_FALSE(open_script_for_append(dir.c_str()));
    EXPECT_FALSE(open_script_for_append("/dev/null"));
}

TEST_F(Append, TheTextGoesAfterTheLastByteOrOnAFinalCtrlZ) {
    const std::string text = "G:x;\r\n";
    const struct {
        const char *what;
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"no file: made", std::nullopt, text},
        {"empty", "", text},
        {"final Ctrl-Z overwritten", std::string("c:a;\r\n\x1a"), "c:a;\r\n" + text},
        {"only the last of two Ctrl-Z", std::string("\x1a\x1a"), "\x1a" + text},
        {"a Ctrl-Z inside stays", std::string("a\x1a" "b"), "a\x1a" "b" + text},
        {"a last line without its end is continued", std::string("p:r;"), "p:r;" + text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        if (c.before) write_file(path, *c.before);
        EXPECT_TRUE(append(text));
        EXPECT_EQ(read_file(path), c.after);
    }
}

TEST_F(Append, ATextLargerThanOneWriteGoesInWholeAndInOrder) {
    std::string text;
    for (int i = 0; text.size() < 3 * APPEND_BUF_SIZE + 11; i++) text += "G:FullPalette(" + std::to_string(i) + ");\r\n";
    write_file(path, "head\x1a");
    EXPECT_TRUE(append(text, 4093));
    EXPECT_EQ(read_file(path), "head" + text);
}

// An editor that saved the script by rename during the prompts: the text
// goes into the file at the name, the one renamed away keeps its bytes.
TEST_F(Append, TheTextGoesIntoTheFileTheNameHoldsWhenItIsReady) {
    write_file(path, "old\r\n");
    ASSERT_TRUE(open_script_for_append(path.c_str()));
    ASSERT_EQ(rename(path.c_str(), (dir + "/old.mml").c_str()), 0);
    write_file(dir + "/new.mml", "new\r\n\x1a");
    ASSERT_EQ(rename((dir + "/new.mml").c_str(), path.c_str()), 0);
    EXPECT_TRUE(append("t;\r\n"));
    EXPECT_EQ(read_file(path), "new\r\nt;\r\n");
    EXPECT_EQ(read_file(dir + "/old.mml"), "old\r\n");
}

// Another copy's lock past the wait, or no file to be had at the name: the
// text is dropped and the file keeps its bytes.
TEST_F(Append, NoTextWithoutTheFileAndItsLock) {
    write_file(path, "c:keep;\r\n\x1a");
    int other = open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    setenv("MORVENTA_TEST_LOCK_WAIT_MS", "0", 1);
    EXPECT_FALSE(append("t;\r\n"));
    unsetenv("MORVENTA_TEST_LOCK_WAIT_MS");
    close(other);
    EXPECT_EQ(read_file(path), "c:keep;\r\n\x1a");

    path = dir;  // a folder at the name
    EXPECT_FALSE(append("t;\r\n"));
}

// A file size limit stops the text after a first write went in: the file is
// cut back to its bytes before, its final Ctrl-Z put back.
TEST_F(Append, ATextCutShortIsTakenOutAgain) {
    const std::string before = std::string(1000, 'c') + "\r\n\x1a";
    write_file(path, before);
    child_spec spec;
    spec.ignore_sigxfsz = true;
    spec.body = [&] {
        rlimit r{static_cast<rlim_t>(before.size() + APPEND_BUF_SIZE + 100), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(append(std::string(3 * APPEND_BUF_SIZE, 'x')) ? 1 : 0);
    };
    EXPECT_EQ(run_child(spec).status, 0) << "script_close told the failure";
    EXPECT_EQ(read_file(path), before);
}

}  // namespace
