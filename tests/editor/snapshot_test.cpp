// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot command from its keys to the bytes appended, the append
// position, and what the commands that append tell when the script cannot
// be opened or written.
#include <signal.h>
#include <sys/resource.h>

#include <optional>

#include "app/script_commands.h"
#include "palette/editor_state.h"
#include "platform/dos/dos.h"
#include "script/script_helpers.h"
#include "script/text.h"
#include "support/core_test.h"

namespace {

// 出力ファイルがopenできません(;_;)
const std::string MSG_OPEN = sjis(u8"出力ファイルがopenできません(;_;)");
// 出力ファイルに書き込めません(;_;)
const std::string MSG_WRITE = sjis(u8"出力ファイルに書き込めません(;_;)");
const std::string PROMPT_COMMENT = sjis(u8"コメントを入力してください。");

class Snapshot : public CoreTest {
protected:
    std::string dir, path;
    void SetUp() override {
        CoreTest::SetUp();
        use_headless_keys();
        dir = make_temp_dir("snapshot");
        path = dir + "/out.mml";
    }
    std::string run(const std::string &k) {
        push_keys(k);
        write_snapshot(path.c_str());
        expect_keys_used_up();
        return read_file(path);
    }
};

TEST_F(Snapshot, AppendPosition) {
    const std::string fp = full(ZERO48);
    const struct {
        const char *what;
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"no file: created, text at byte 0", std::nullopt, fp},
        {"empty file", "", fp},
        {"final Ctrl-Z is overwritten", std::string("c:a;\r\n\x1a"), "c:a;\r\n" + fp},
        {"a lone Ctrl-Z", std::string("\x1a"), fp},
        {"only the last of two Ctrl-Z", std::string("\x1a\x1a"), "\x1a" + fp},
        {"a Ctrl-Z inside stays", std::string("a\x1a" "b"), "a\x1a" "b" + fp},
        {"CR LF", std::string("x\r\n"), "x\r\n" + fp},
        {"lone CR", std::string("x\r"), "x\r" + fp},
        {"lone LF", std::string("x\n"), "x\n" + fp},
        {"a last line without its end is continued", std::string("p:r;"), "p:r;" + fp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        if (c.before) write_file(path, *c.before);
        EXPECT_EQ(run("\r"), c.after);
    }
    // The worked size: seven bytes with a final Ctrl-Z, then 64 + CR LF.
    write_file(path, "c:a;\r\n\x1a");
    EXPECT_EQ(run("\r").size(), 72u);
}

TEST_F(Snapshot, CommentLines) {
    const struct {
        const char *what;
        std::string keys;
        std::string lines;
    } cases[] = {
        {"comment", "abc\r", "c:abc;\r\n"},
        {"Enter alone", "\r", ""},
        {"Escape empties the comment", "abc\x1b", ""},
        {"80 bytes: a line of 83", std::string(80, 'z') + "\r", "c:" + std::string(80, 'z') + ";\r\n"},
        {"more than 80: the first 80", std::string(80, 'z') + "12345\r", "c:" + std::string(80, 'z') + ";\r\n"},
        {"Shift-JIS bytes as typed", "\x95\\\x8E\xA6\r", "c:\x95\\\x8E\xA6;\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        EXPECT_EQ(run(c.keys), c.lines + full(ZERO48));
    }
}

TEST_F(Snapshot, BackspaceOnTheEmptyCommentWritesNothing) {
    EXPECT_EQ(run("\b"), "");
    EXPECT_TRUE(file_exists(path));
    write_file(path, "c:a;\r\n\x1a");
    EXPECT_EQ(run("\b"), "c:a;\r\n\x1a");
}

TEST_F(Snapshot, FieldIsGreenRedBlueByPaletteNumber) {
    editor.cur_palette[0] = entry(1, 2, 3);
    editor.cur_palette[2] = entry(4, 5, 6);   // palette number 2, not display slot 2
    editor.cur_palette[7] = entry(20, 0, 0);  // above 15: shown as F
    editor.cur_palette[15] = entry(0, 0, 15);
    std::string f = run("\r");
    EXPECT_EQ(f, full("213000546000000000000" "0F0" "000000000000000000000" "00F"));
    EXPECT_EQ(f.size(), 66u);
}

TEST_F(Snapshot, PromptOnTheClearedReadoutRow) {
    // The screen at the comment field: the prompt alone on row 24.
    for (int c = 0; c < TEXT_COLS; c++) pc98.text.cell[23][c].code = 'x';
    EXPECT_EQ(run_to_wait([&] { write_snapshot(path.c_str()); },
                          [&] { return row_text(24) == PROMPT_COMMENT; }),
              0);
}

// A file that exists but cannot be opened for reading and writing keeps its
// bytes: the command tells the user, waits for one key and asks nothing.
class ScriptMend : public CoreTest {};

TEST_F(ScriptMend, ExistingFileThatCannotBeOpenedIsLeftAlone) {
    use_headless_keys();
    editor.menu_row = MENU_ROW_BOTTOM;
    std::string dir = make_temp_dir("noopen");
    chmod(dir.c_str(), 0777);
    for (mode_t mode : {0200, 0444}) {
        SCOPED_TRACE(mode);
        std::string path = dir + "/out.mml";
        unlink(path.c_str());
        write_file(path, "c:keep;\r\n\x1a");
        chmod(path.c_str(), mode);
        for (int kind : {-1, int(BLACK_IN)}) {  // -1: the snapshot
            auto command = [&] {
                if (kind < 0) write_snapshot(path.c_str());
                else write_transition(path.c_str(), "a.zq", kind);
            };
            // At the wait: the message at column 1 of the readout row.
            EXPECT_EQ(run_to_wait(
                          [&] {
                              drop_privileges();
                              command();
                          },
                          [&] { return row_text(24) == MSG_OPEN; }),
                      0);
            // One key ends it; no prompt takes more.
            EXPECT_EQ(run_as_nobody([&] {
                          push_keys("\r");
                          command();
                          push_keys("Z");
                          return getch() == 'Z';
                      }),
                      0);
        }
        chmod(path.c_str(), 0644);
        EXPECT_EQ(read_file(path), "c:keep;\r\n\x1a");
    }
}

// A device is no script file: it is refused as a file that cannot be opened.
TEST_F(ScriptMend, DeviceAsTheScriptIsReportedAsNotOpened) {
    use_headless_keys();
    editor.menu_row = MENU_ROW_BOTTOM;
    EXPECT_EQ(run_to_wait(
                  [] {
                      push_keys("abc");
                      write_snapshot("/dev/full");
                  },
                  [] { return row_text(24) == MSG_OPEN; }),
              0);
    editor.sync_mode = 1;
    EXPECT_EQ(run_to_wait(
                  [] {
                      push_keys("x");
                      write_transition("/dev/full", "a.zq", WHITE_IN);
                  },
                  [] { return row_text(24) == MSG_OPEN; }),
              0);
    editor.sync_mode = 0;
}

// A file size limit cuts the append short: the file goes back to exactly
// what it was, its final Ctrl-Z included, and the user is told.
TEST_F(ScriptMend, FailedAppendLeavesTheFileAsItWas) {
    use_headless_keys();
    editor.menu_row = MENU_ROW_BOTTOM;
    std::string dir = make_temp_dir("fsize");
    std::string path = dir + "/out.mml";
    std::string before = std::string(1000, 'c') + "\r\n\x1a";
    auto limit = [] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{1040, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &r);
    };
    for (bool snapshot : {true, false}) {
        SCOPED_TRACE(snapshot ? "snapshot" : "transition");
        write_file(path, before);
        EXPECT_EQ(run_to_wait(
                      [&] {
                          if (snapshot) {
                              push_keys("abc\r");
                              write_snapshot(path.c_str());
                          } else {
                              push_keys("\rabc\r");
                              write_transition(path.c_str(), "a.zq", BLACK_OUT);
                          }
                      },
                      [] { return row_text(24) == MSG_WRITE; }, limit),
                  0);
        EXPECT_EQ(read_file(path), before);
    }
}

}  // namespace
