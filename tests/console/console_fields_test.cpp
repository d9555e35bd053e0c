// SPDX-License-Identifier: GPL-3.0-or-later
// The two keyboard fields and the console operations, on the emulated text
// plane: keys go into the key queue, the field runs, then its result, the
// bytes it stored and the screen it left are checked.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include <unistd.h>
#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "platform/dos/conio.h"
#include "platform/machine/screen.h"
#include "support/core_test.h"

namespace {

// The prompt ends in a double-byte character, so a field that touched the
// cell before it would break the pair.
const char PROMPT[] = "P\x90\x94";  // "P数"
const int PROMPT_ROW = 24;
const int FIELD_COL = 4;           // first column after the prompt

// Keys never come from standard input here: a field that reads more keys
// than its case gives ends the test program (end of input) instead of hanging.
class FieldEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        use_headless_without_stdin();
    }
};
const auto *field_env = ::testing::AddGlobalTestEnvironment(new FieldEnvironment);

// Text of a row (1-based) as its cell bytes, trailing blanks removed.
std::string row_text(int row) {
    std::string s;
    for (int c = 0; c < TEXT_COLS; c++) s += static_cast<char>(pc98.text.cell[row - 1][c].code);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void start_field() {
    text_reset(&pc98.text);
    con_goto(PROMPT_ROW, 1);
    conio_printf("%s", PROMPT);
}

// The field took exactly the keys of its case: the next key is the sentinel.
void expect_keys_used_up() {
    push_keys("#");
    EXPECT_EQ(getch(), '#') << "the field left keys unread";
}

struct number_case {
    const char *name;
    int maxlen;
    std::string keys;
    int result;
    std::string row;  // the prompt row afterwards
    int cursor_col;   // 1-based, on the prompt row
};

class NumberField : public CoreTestWithParam<number_case> {};

TEST_P(NumberField, ResultAndScreen) {
    const number_case &c = GetParam();
    start_field();
    push_keys(c.keys);
    EXPECT_EQ(input_number(c.maxlen), c.result);
    expect_keys_used_up();
    EXPECT_EQ(row_text(PROMPT_ROW), std::string(PROMPT) + c.row);
    EXPECT_EQ(pc98.text.row, PROMPT_ROW - 1);
    EXPECT_EQ(pc98.text.col + 1, c.cursor_col);
}

const int F = FIELD_COL;
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberField,
    ::testing::Values(
        // One-key answers and the wait for a key.
        number_case{"digit_at_once", 1, "7", 7, "7", F + 1},
        number_case{"minus_alone", 1, "-", 0, "-", F + 1},
        number_case{"enter_echoes_nothing", 1, "\r", 0, "", F},
        number_case{"letter_blank_and_controls_ignored", 1, std::string("A \x01\x7f\x82\xe0\t", 7) + "3", 3,
                    "3", F + 1},
        number_case{"escape", 1, "\x1b", -9999, "", F},
        number_case{"backspace_empty", 1, "\b", -999, "", F},
        // Three-character field.
        number_case{"ends_itself_at_maxlen", 3, "123", 123, "123", F + 3},
        number_case{"enter_ends", 3, "12\r", 12, "12", F + 2},
        number_case{"backspace_then_digit", 3, "1\b5\r", 5, "5", F + 1},
        number_case{"backspace_leaves_blank_under_cursor", 3, "12\b\r", 1, "1", F + 1},
        number_case{"backspace_twice_to_empty", 3, "5\b\b", -999, "", F},
        number_case{"negative", 3, "-4\r", -4, "-4", F + 2},
        number_case{"enter_alone", 3, "\r", 0, "", F},
        number_case{"minus_enter", 3, "-\r", 0, "-", F + 1},
        number_case{"minus_inside_stops_reading", 3, "1-2", 1, "1-2", F + 3},
        number_case{"double_minus", 3, "--1", 0, "--1", F + 3},
        number_case{"escape_keeps_echo", 3, "12\b\x1b", -9999, "1", F + 1},
        // More than ten characters are never taken.
        number_case{"maxlen_capped_at_ten", 12, "0000000042", 42, "0000000042", F + 10}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NumberField, BackspaceBlanksTheCellAndKeepsTheCellAfterIt) {
    // 1 2 3 typed in a wider field, then Backspace twice: the 1 stays, the two
    // cells after it are blank and the cursor sits right after the 1.
    start_field();
    push_keys("123\b\b\r");
    EXPECT_EQ(input_number(5), 1);
    EXPECT_EQ(row_text(PROMPT_ROW), std::string(PROMPT) + "1");
    EXPECT_EQ(pc98.text.col + 1, FIELD_COL + 1);
}

struct line_case {
    const char *name;
    int maxlen;
    std::string keys;
    int result;
    std::string stored;    // bytes before the NUL fill; unused for -999
    std::optional<std::string> row;  // the prompt row after the prompt; nullopt: not checked
    int cursor_col;                  // 1-based, on the prompt row; 0: not checked
};

class LineField : public CoreTestWithParam<line_case> {};

const unsigned char UNTOUCHED = 0xee;
const int DEST_SIZE = 320;

TEST_P(LineField, ResultStoredBytesAndScreen) {
    const line_case &c = GetParam();
    unsigned char dest[DEST_SIZE];
    memset(dest, UNTOUCHED, sizeof dest);
    start_field();
    push_keys(c.keys);
    EXPECT_EQ(input_line(reinterpret_cast<char *>(dest), c.maxlen), c.result);
    expect_keys_used_up();
    if (c.result == -999) {
        for (int i = 0; i < DEST_SIZE; i++) ASSERT_EQ(dest[i], UNTOUCHED) << "dest touched at " << i;
    } else {
        std::string want = c.stored + std::string(c.maxlen + 1 - c.stored.size(), '\0');
        EXPECT_EQ(std::string(reinterpret_cast<char *>(dest), c.maxlen + 1), want);
        EXPECT_EQ(dest[c.maxlen + 1], UNTOUCHED) << "written past maxlen + 1 bytes";
    }
    if (c.row) {
        EXPECT_EQ(row_text(PROMPT_ROW), std::string(PROMPT) + *c.row);
    }
    if (c.cursor_col) {
        EXPECT_EQ(pc98.text.row, PROMPT_ROW - 1);
        EXPECT_EQ(pc98.text.col + 1, c.cursor_col);
    }
}

const std::string PAIR = "\x82\xa0";  // a double-byte character
INSTANTIATE_TEST_SUITE_P(
    Keys, LineField,
    ::testing::Values(
        line_case{"text_and_enter", 79, "abc\r", 3, "abc", "abc", F + 3},
        line_case{"enter_alone", 79, "\r", 0, "", "", F},
        line_case{"escape_empties_and_keeps_echo", 79, "abc\x1b", 0, "", "abc", F + 3},
        line_case{"backspace_then_text", 79, "a\bb\r", 1, "b", "b", F + 1},
        line_case{"backspace_empty", 79, "\b", -999, "", "", F},
        line_case{"backspace_past_typed_text", 79, "a\b\b", -999, "", "", F},
        line_case{"backspace_removes_pair", 79, PAIR + "\b\r", 0, "", "", F},
        line_case{"pair_then_backspace_keeps_the_rest", 79, "x" + PAIR + "\b\r", 1, "x", "x", F + 1},
        line_case{"cut_after_pair", 4, "ab" + PAIR + "z\r", 4, "ab" + PAIR, "ab" + PAIR + "z", F + 5},
        line_case{"cut_splits_pair", 3, "ab" + PAIR + "z\r", 3, "ab\x82", "ab" + PAIR + "z", F + 5},
        line_case{"katakana_is_single_byte", 79, "\xb6\xc0\b\r", 1, "\xb6", "\xb6", F + 1},
        line_case{"controls_ignored_del_typed", 79, "\x01" "a\x1f\t\x7f\r", 2, "a\x7f", std::nullopt, F + 2},
        line_case{"enter_as_second_byte", 79, "\x82\rx\r", 3, "\x82\rx", std::nullopt, 0},
        line_case{"escape_as_second_byte", 79, "\x82\x1b\r", 2, "\x82\x1b", std::nullopt, 0},
        line_case{"backspace_as_second_byte", 79, "\x82\b\r", 2, "\x82\b", std::nullopt, 0},
        line_case{"ctrl_c_as_second_byte", 79, "\xe0\x03\r", 2, "\xe0\x03", std::nullopt, 0},
        line_case{"typing_on_past_maxlen", 5, "abcdefg\r", 5, "abcde", "abcdefg", F + 7},
        // The line holds 255 bytes: later keys are dropped unechoed; a pair
        // that does not fit whole is dropped whole, its second byte included.
        line_case{"line_full", 300, std::string(256, 'a') + "\r", 255, std::string(255, 'a'), std::nullopt, 0},
        line_case{"pair_does_not_fit", 300, std::string(254, 'a') + PAIR + "\r", 254, std::string(254, 'a'),
                  std::nullopt, 0},
        line_case{"room_again_after_backspace", 300, std::string(255, 'a') + "\bb\r", 255,
                  std::string(254, 'a') + "b", std::nullopt, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineField, BackspaceOverPairBlanksBothCells) {
    start_field();
    push_keys("ab" + PAIR + "\b\r");
    char dest[80];
    EXPECT_EQ(input_line(dest, 79), 2);
    EXPECT_STREQ(dest, "ab");
    const text_cell *row = pc98.text.cell[PROMPT_ROW - 1];
    EXPECT_EQ(row[FIELD_COL + 1].code, ' ');  // the pair's two cells
    EXPECT_EQ(row[FIELD_COL + 2].code, ' ');
    EXPECT_EQ(row[FIELD_COL + 1].kind, CELL_SINGLE);
    EXPECT_EQ(pc98.text.col + 1, FIELD_COL + 2);   // on the first of them
}

TEST_F(LineField, KeysPastTheFullLineAreNotEchoed) {
    // 254 bytes fill the prompt row and wrap; the pair that does not fit and
    // the byte after the full line leave the cursor where it was.
    for (const std::string &extra : {PAIR, std::string("b")}) {
        std::string keys(255 - (extra.size() == 1 ? 0 : 1), 'a');
        start_field();
        push_keys(keys + extra + "\r");
        char dest[301];
        input_line(dest, 300);
        int pos = FIELD_COL - 1 + static_cast<int>(keys.size());  // 0-based, counted from the prompt row
        EXPECT_EQ(pc98.text.col, pos % TEXT_COLS);
        expect_keys_used_up();
    }
}

class Fields : public CoreTest {};

TEST_F(Fields, CtrlCEndsTheProgramAtOnce) {
    EXPECT_EXIT(
        {
            push_keys("1\x03");
            input_number(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            push_keys("\x03");
            input_number(1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            char dest[80];
            push_keys("ab\x03");
            input_line(dest, 79);
        },
        ::testing::ExitedWithCode(0), "");
}

class ConsoleOperations : public CoreTest {};

TEST_F(ConsoleOperations, MoveColourEraseAndClear) {
    con_goto(5, 10);
    EXPECT_EQ(pc98.text.row, 4);
    EXPECT_EQ(pc98.text.col, 9);
    con_set_attr(33);
    conio_printf("abcd");
    EXPECT_EQ(pc98.text.cell[4][9].attr, 33);
    con_left(3);
    EXPECT_EQ(pc98.text.col, 10);
    con_erase_eol();
    EXPECT_EQ(row_text(5), std::string(9, ' ') + "a");
    con_set_attr(37);
    con_clear();
    EXPECT_EQ(row_text(5), "");
    EXPECT_EQ(pc98.text.row, 0);
    EXPECT_EQ(pc98.text.col, 0);
}

}  // namespace
