// SPDX-License-Identifier: GPL-3.0-or-later
// The script's text: every line kind written from its one definition and
// read back by the heads and the field decoder the readers use; the field's
// digits both ways.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "script/syntax.h"
#include "script/text.h"

namespace {

// Writes each kind of script line, compares it with the text spelled out in full, then matches the
// command letter and head a reader goes by. One set of sample levels runs through the checks:
// encoded to a field, placed in the palette lines, decoded again and compared with the start. The
// second test takes the digits alone, including levels out of range and characters that must be
// refused.
std::string printed(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char *fmt, ...) {
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    // Anything past 511 characters would be cut silently; the longest line printed here is the
    // transition comment, 84 with its frame.
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    return line;
}

// Entry 1 at red 15, green 7; entry 15 at blue 15.
void sample_levels(uint8_t levels[FIELD_ENTRIES][3]) {
    std::memset(levels, 0, FIELD_ENTRIES * 3);
    levels[1][0] = 15, levels[1][1] = 7;
    levels[15][2] = 15;
}
// Levels are held red, green, blue but written green, red, blue: entry 1 takes digits 3 to 5 as
// 7F0, entry 15 the last three as 00F, and 6 + 39 + 3 makes 48.
const std::string SAMPLE_FIELD = "0007F0" + std::string(39, '0') + "00F";

std::string field_text(const uint8_t levels[FIELD_ENTRIES][3]) {
    char f[PALETTE_FIELD_LEN];
    script_field_encode(levels, f);
    // The buffer has no room for a terminating null, so the length must be given.
    return std::string(f, sizeof f);
}

void append_to(void *out, const char *bytes, size_t n) { static_cast<std::string *>(out)->append(bytes, n); }

// The command letter and the head of a line's body, as a reader finds them.
bool reads_as(const std::string &line, char letter, const char *head) {
    // An empty head matches whatever body follows; a line shorter than the head fails, because
    // compare stops at the line's end.
    return line.size() > 2 && line[0] == letter && line[1] == ':' && line.compare(2, strlen(head), head) == 0;
}

TEST(ScriptSyntax, EveryLineKindIsWrittenExactlyAndReadsBack) {
    uint8_t levels[FIELD_ENTRIES][3];
    sample_levels(levels);
    const std::string &field = SAMPLE_FIELD;
    // Stops the test here on a mismatch, since the palette rows below are built from this field.
    ASSERT_EQ(field_text(levels), field);
    char rest6[REST_LINE_SIZE], rest1[REST_LINE_SIZE], rest0[REST_LINE_SIZE];
    EXPECT_EQ(script_rest_line(6, rest6), strlen("p:r,r,r,r,r,r;\n"));
    script_rest_line(1, rest1);
    // A count below 1 still gives one rest, the same line as for 1.
    script_rest_line(-3, rest0);
    // Ten characters more than the transition comment's format lets through, so its row expects
    // 80.
    const std::string comment80(90, 'x');

    const struct {
        const char *kind;
        std::string written, expected;
        char letter;
        const char *head;  // null: only the letter is read
    } cases[] = {
        {"comment", printed(COMMENT_LINE, "abc"), "c:abc;\n", CMD_COMMENT, nullptr},
        {"transition comment", printed(TRANSITION_COMMENT_LINE, comment80.c_str()),
         "c:" + std::string(80, 'x') + ";\n", CMD_COMMENT, nullptr},
        {"empty transition comment", printed(TRANSITION_COMMENT_LINE, ""), "c:;\n", CMD_COMMENT, nullptr},
        {"banner", printed(BANNER_LINE, "Ver2.03"),
         "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;\n", CMD_COMMENT, HEAD_BANNER},
        {"full palette", FULL_PALETTE_HEAD + field + FULL_PALETTE_TAIL, "G:FullPalette(" + field + ");\n",
         CMD_GRAPHICS, HEAD_FULL_PALETTE},
        {"graphics switch 0", GRAPHIC_SWITCH_OFF_LINE, "G:GRAPHIC-SWITCH(0);\n", CMD_GRAPHICS, HEAD_GRAPHIC_SWITCH},
        {"graphics switch 1", GRAPHIC_SWITCH_ON_LINE, "G:GRAPHIC-SWITCH(1);\n", CMD_GRAPHICS, HEAD_GRAPHIC_SWITCH},
        {"picture", printed(PICTURE_LINE, "test.zq"), "g:zq(test.zq);\n", CMD_PICTURE, HEAD_PICTURE},
        {"rest line, 6 channels", rest6, "p:r,r,r,r,r,r;\n", CMD_PART, "r"},
        {"rest line, 1 channel", rest1, "p:r;\n", CMD_PART, "r;"},
        {"rest line, below 1", rest0, "p:r;\n", CMD_PART, "r;"},
        {"block opening", printed(BLOCK_OPEN_LINE, 0), "G:{0,\n", CMD_GRAPHICS, "{"},
        {"block frame", BLOCK_FRAME_HEAD + field + BLOCK_FRAME_TAIL, "\tFullPalette(" + field + "),\n", 0, nullptr},
        {"block closing", BLOCK_CLOSE_LINES, "};\n\n", 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.written, c.expected);
        // Letter 0 marks the block's inner and closing lines, which carry no command letter.
        if (c.letter) {
            EXPECT_TRUE(reads_as(c.written, c.letter, c.head ? c.head : "")) << c.written;
        }
    }
    // The length the .txt palette reader takes a full-palette line by: the
    // snapshot writer's line before its CR LF, 64 bytes.
    std::string snapshot;
    // With an empty comment the snapshot is the palette line alone, so its size can be measured
    // directly.
    script_snapshot_text(Palette{}, "", text_receiver{append_to, &snapshot});
    ASSERT_GE(snapshot.size(), 2u);
    EXPECT_EQ(snapshot.compare(snapshot.size() - 2, 2, "\r\n"), 0);
    // "G:" 2, "FullPalette(" 12, the field 48 and ");" 2 add up to 64.
    EXPECT_EQ(snapshot.size() - 2, static_cast<size_t>(FULL_PALETTE_LINE_LEN));
    EXPECT_EQ(FULL_PALETTE_LINE_LEN, 64);

    // The palette lines give their levels back.
    for (const std::string &line : {cases[4].written, cases[12].written}) {
        SCOPED_TRACE(line);
        // Rows 4 and 12 are picked by position, so a row added before them shifts both. The head
        // starts at 2 after "G:" and at 1 after the tab.
        size_t at = line.find(HEAD_FULL_PALETTE);
        ASSERT_NE(at, std::string::npos);
        uint8_t back[FIELD_ENTRIES][3];
        ASSERT_TRUE(script_field_decode(line.c_str() + at + strlen(HEAD_FULL_PALETTE), back));
        EXPECT_EQ(std::memcmp(back, levels, sizeof back), 0);
    }
}

TEST(ScriptSyntax, FieldDigits) {
    // Out of range levels are written as the nearest digit; decoding takes
    // either case and refuses anything else, leaving the levels alone.
    EXPECT_EQ(script_level_digit(-1), '0');
    EXPECT_EQ(script_level_digit(10), 'A');
    EXPECT_EQ(script_level_digit(15), 'F');
    EXPECT_EQ(script_level_digit(16), 'F');
    EXPECT_EQ(script_level_digit(255), 'F');
    // \xC6 is 'F' with the top bit set, so a decoder that dropped that bit would be caught.
    const struct { char c; int v; } digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'f', 15}, {'G', -1},
                                                {'g', -1}, {' ', -1}, {'\0', -1}, {'\xC6', -1}};
    for (const auto &d : digits) EXPECT_EQ(script_hex_value(d.c), d.v) << d.c;

    uint8_t levels[FIELD_ENTRIES][3];
    std::string lower = SAMPLE_FIELD;
    // Digit 4 is entry 1's red, so the lower-case f must still give 15.
    lower[4] = 'f';
    ASSERT_TRUE(script_field_decode(lower.c_str(), levels));
    EXPECT_EQ(levels[1][0], 15);
    EXPECT_EQ(levels[1][1], 7);
    EXPECT_EQ(levels[15][2], 15);

    uint8_t kept[FIELD_ENTRIES][3];
    // No digit of the sample is 9, so even one level stored before the refusal would show.
    std::memset(kept, 9, sizeof kept);
    // A bad last digit is found only after 47 good ones, which catches a decoder that stores as it
    // reads.
    for (size_t at : {size_t{0}, size_t{PALETTE_FIELD_LEN - 1}}) {
        std::string bad = SAMPLE_FIELD;
        bad[at] = 'x';
        EXPECT_FALSE(script_field_decode(bad.c_str(), kept));
    }
    uint8_t nines[FIELD_ENTRIES][3];
    std::memset(nines, 9, sizeof nines);
    EXPECT_EQ(std::memcmp(kept, nines, sizeof kept), 0);

    uint8_t high[FIELD_ENTRIES][3] = {};
    // Red 16 and green 200 both clamp to F and blue stays 0, giving FF0.
    high[0][0] = 16, high[0][1] = 200;
    EXPECT_EQ(field_text(high).substr(0, 3), "FF0");
}

}  // namespace
