// SPDX-License-Identifier: GPL-3.0-or-later
// The commands table against everything that names a key: each key runs
// one command, the bar's header shows the letters of the rows marked for
// it, the help screen's lines name their row's keys, and --help names
// every key.
#include <set>
#include <sstream>

#include "app/editor.h"
#include "console/menu_bar.h"
#include "script/script_helpers.h"

namespace {

TEST(EditorCommands, EveryKeyRunsOneCommand) {
    std::multiset<char> bound;
    for (int i = 0; i < EDITOR_COMMAND_COUNT; i++) {
        const editor_command &c = EDITOR_COMMANDS[i];
        ASSERT_NE(c.run, nullptr) << c.keys;
        ASSERT_NE(c.keys[0], 0);
        for (const char *k = c.keys; *k; k++) bound.insert(*k);
        for (const char *k = c.aliases; *k; k++) bound.insert(*k);
    }
    for (char k : bound) EXPECT_EQ(bound.count(k), 1u) << "bound twice: " << k;
}

// The bar drawn in a folder of the test's own, where its strip file goes.
class EditorCommandsOnScreen : public CoreTest {
protected:
    std::string old_cwd;
    void SetUp() override {
        CoreTest::SetUp();
        char buf[4096];
        old_cwd = getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(chdir(make_temp_dir("commands").c_str()), 0);
    }
    void TearDown() override {
        con_remove_strip_file(STRIP_FILE);
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }
};

TEST_F(EditorCommandsOnScreen, TheBarShowsTheLettersOfTheRowsMarkedForIt) {
    draw_menu_bar(MENU_ROW_BOTTOM);
    std::string header = row_text(MENU_ROW_BOTTOM);
    std::string squares;
    for (int j = 0; j < PALETTE_SIZE; j++) squares += "\x81\xA0 ";
    ASSERT_EQ(header.compare(0, squares.size(), squares), 0) << header;
    std::multiset<char> shown, marked;
    std::istringstream letters(header.substr(squares.size()));
    for (std::string word; letters >> word;) {
        EXPECT_EQ(word.size(), 1u) << word;
        shown.insert(word[0]);
    }
    for (int i = 0; i < EDITOR_COMMAND_COUNT; i++)
        if (EDITOR_COMMANDS[i].on_bar) marked.insert(EDITOR_COMMANDS[i].keys[0]);
    EXPECT_EQ(shown, marked);
}

// A command's first help line names its keys before the colon; its other
// lines go on under the text. Only help and quit are on no line: the help
// screen has never named them.
TEST(EditorCommands, EachHelpLineNamesItsRowsKeys) {
    for (int i = 0; i < EDITOR_COMMAND_COUNT; i++) {
        const editor_command &c = EDITOR_COMMANDS[i];
        SCOPED_TRACE(c.keys);
        if (!c.help[0]) {
            EXPECT_TRUE(std::string(c.keys) == "?" || std::string(c.keys) == "Q");
            continue;
        }
        std::string first = c.help[0];
        size_t colon = first.find(" : ");
        ASSERT_NE(colon, std::string::npos) << first;
        std::string named = first.substr(0, colon);
        for (const char *k = c.keys; *k; k++) EXPECT_NE(named.find(*k), std::string::npos) << named;
        for (int l = 1; l < HELP_LINES_MAX && c.help[l]; l++) {
            std::string more = c.help[l];
            EXPECT_EQ(more.compare(0, 15, "\n              "), 0) << more;
        }
    }
}

TEST(EditorCommands, HelpOptionNamesEveryKey) {
    run_result r = run_program(MV_MORVENTA_BIN, {"--help"}, "", make_temp_dir("help-keys"));
    ASSERT_EQ(r.status, 0) << r.err;
    size_t at = r.out.find("Keys:");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string keys_part = r.out.substr(at, r.out.find("\n\n", at) - at);
    std::set<std::string> words;
    std::istringstream in(keys_part);
    for (std::string word; in >> word;) {
        while (!word.empty() && (word.back() == ';' || word.back() == ',' || word.back() == '.')) word.pop_back();
        words.insert(word);
    }
    for (int i = 0; i < EDITOR_COMMAND_COUNT; i++)
        for (const char *k = EDITOR_COMMANDS[i].keys; *k; k++) EXPECT_TRUE(words.count(std::string(1, *k))) << *k;
}

}  // namespace
