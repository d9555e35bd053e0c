// SPDX-License-Identifier: GPL-3.0-or-later
// The script reader on hand-made scripts: every line kind, both forms, the
// oddities of hand-edited files, malformed fields with their line numbers;
// each script read whole and split at every byte gives the same result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fadeview/script_reader.h"

namespace {

const std::string Z48(48, '0');
const std::string BANNER = "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;";

// A field with entry k at green, red, blue digits grb.
std::string field_with(int k, const std::string &grb) {
    std::string f = Z48;
    f.replace(3 * k, 3, grb);
    return f;
}

fv_script read_whole(const std::string &text) {
    fv_script s;
    fv_read_script(reinterpret_cast<const uint8_t *>(text.data()), text.size(), &s);
    return s;
}

// Fed in pieces of every size from 1 byte up: the same script as when fed whole.
void expect_resumable(const std::string &text) {
    fv_script whole = read_whole(text);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
        fv_script s;
        fv_reader r;
        fv_reader_start(&r, &s);
        for (size_t i = 0; i < text.size(); i += piece)
            fv_reader_feed(&r, reinterpret_cast<const uint8_t *>(text.data()) + i, std::min(piece, text.size() - i));
        fv_reader_finish(&r);
        ASSERT_EQ(s.frames.size(), whole.frames.size()) << "pieces of " << piece;
        for (size_t i = 0; i < s.frames.size(); i++) {
            EXPECT_EQ(std::memcmp(s.frames[i].levels, whole.frames[i].levels, 48), 0);
            EXPECT_EQ(s.frames[i].line, whole.frames[i].line);
            EXPECT_EQ(s.frames[i].graphics_on, whole.frames[i].graphics_on);
        }
        ASSERT_EQ(s.transitions.size(), whole.transitions.size());
        for (size_t i = 0; i < s.transitions.size(); i++) {
            EXPECT_EQ(s.transitions[i].comment, whole.transitions[i].comment);
            EXPECT_EQ(s.transitions[i].frame_count, whole.transitions[i].frame_count);
        }
        ASSERT_EQ(s.warnings.size(), whole.warnings.size());
        for (size_t i = 0; i < s.warnings.size(); i++) EXPECT_EQ(s.warnings[i].line, whole.warnings[i].line);
    }
}

std::vector<std::string> fields(const fv_script &s) {
    std::vector<std::string> v;
    for (const fv_frame &f : s.frames) v.push_back(fv_field_text(f.levels));
    return v;
}

std::string plain(const std::string &comment, const std::vector<std::string> &frames, const std::string &end = "\r\n",
                  const std::string &rest = "p:r,r,r,r,r,r;") {
    std::string s = BANNER + end + "c:" + comment + ";" + end + "G:GRAPHIC-SWITCH(0);" + end + "g:zq(pic.zq);" + end;
    for (size_t i = 0; i < frames.size(); i++) {
        s += "G:FullPalette(" + frames[i] + ");" + end;
        if (i == 0) s += "G:GRAPHIC-SWITCH(1);" + end;
        s += rest + end;
    }
    return s;
}

std::string synced(const std::string &comment, const std::vector<std::string> &frames, int channel = 6) {
    std::string s = BANNER + "\r\nc:" + comment + ";\r\nG:GRAPHIC-SWITCH(0);\r\ng:zq(pic.zq);\r\n" +
                    "G:GRAPHIC-SWITCH(1);\r\nG:{" + std::to_string(channel) + ",\r\n";
    for (const std::string &f : frames) s += "\tFullPalette(" + f + "),\r\n";
    return s + "};\r\n\r\n";
}

TEST(ScriptReader, BothFormsGiveOneFramePerStepWithTheFieldsLevels) {
    const std::string A = field_with(1, "7F0"), B = field_with(15, "00F");
    for (const std::string &text : {plain("fade in", {Z48, A, B}), synced("fade in", {Z48, A, B})}) {
        fv_script s = read_whole(text);
        ASSERT_EQ(s.transitions.size(), 1u);
        EXPECT_EQ(s.transitions[0].comment, "fade in");
        EXPECT_EQ(s.transitions[0].line, 1);
        EXPECT_EQ(s.transitions[0].frame_count, 3);
        EXPECT_EQ(fields(s), (std::vector<std::string>{Z48, A, B}));
        // The field is green, red, blue: 7F0 is red 15, green 7, blue 0.
        EXPECT_EQ(s.frames[1].levels[1][0], 15);
        EXPECT_EQ(s.frames[1].levels[1][1], 7);
        EXPECT_EQ(s.frames[1].levels[1][2], 0);
        EXPECT_TRUE(s.frames[0].graphics_on);
        ASSERT_EQ(s.pictures, std::vector<std::string>{"pic.zq"});
        EXPECT_EQ(s.frames[0].picture, 0);
        EXPECT_TRUE(s.warnings.empty());
        expect_resumable(text);
    }
    EXPECT_EQ(read_whole(plain("x", {Z48, A})).transitions[0].forms, FORM_PLAIN);
    EXPECT_EQ(read_whole(synced("x", {Z48, A})).transitions[0].forms, FORM_SYNC);
}

// The oddities users leave in scripts, each beside the clean text it must read like.
struct oddity {
    const char *name;
    std::string text;
    std::vector<std::string> frames;
    size_t transitions;
};

TEST(ScriptReader, HandEditedScriptsReadLikeCleanOnes) {
    const std::string A = field_with(2, "abc"), A_UP = field_with(2, "ABC"), W(48, 'F');
    const std::string sjis_comment = "\x83t\x83""F\x81[\x83h";  // フェード, trail bytes 0x46 and 0x5B
    std::string unended = plain("a", {Z48});
    unended.resize(unended.size() - 2);
    const std::vector<oddity> cases = {
        {"LF line ends", plain("a", {Z48, A_UP}, "\n"), {Z48, A_UP}, 1},
        {"lone CR line ends", plain("a", {Z48, A_UP}, "\r"), {Z48, A_UP}, 1},
        {"lower-case hex digits", plain("a", {Z48, A}), {Z48, A_UP}, 1},
        {"final Ctrl-Z", plain("a", {Z48, W}) + "\x1A", {Z48, W}, 1},
        {"Ctrl-Z right after the last command", plain("a", {Z48}) + "G:FullPalette(" + W + ");\x1A", {Z48, W}, 1},
        // An append after a last line without its line end continues that line.
        {"snapshot glued after an append", unended + "G:FullPalette(" + W + ");\r\n", {Z48, W}, 1},
        {"banner glued after an append", unended + plain("b", {Z48, W}), {Z48, Z48, W}, 2},
        {"Shift-JIS comment", plain(sjis_comment, {Z48}), {Z48}, 1},
        {"comment holding ';'", plain("a;b", {Z48}), {Z48}, 1},
        {"other commands of the music system",
         "t:120;\r\n" + plain("a", {Z48, W}) + "A:cdefg;\r\nG:Scroll(1);\r\n", {Z48, W}, 1},
        {"odd channel counts", plain("a", {Z48, W}, "\r\n", "p:r;") + plain("b", {W}, "\r\n", "p:r,r,r;"),
         {Z48, W, W}, 2},
        {"block with channel 0", synced("a", {Z48, W}, 0), {Z48, W}, 1},
        {"block with a negative channel", synced("a", {W}, -1), {W}, 1},
        {"blanks around commands", "  " + plain("a", {Z48}) + "\t\r\n", {Z48}, 1},
        {"empty script", "", {}, 0},
        {"only a Ctrl-Z", "\x1A", {}, 0},
    };
    for (const oddity &c : cases) {
        SCOPED_TRACE(c.name);
        fv_script s = read_whole(c.text);
        EXPECT_EQ(fields(s), c.frames);
        EXPECT_EQ(s.transitions.size(), c.transitions);
        EXPECT_TRUE(s.warnings.empty()) << s.warnings[0].line << ": " << s.warnings[0].text;
        expect_resumable(c.text);
    }
    EXPECT_EQ(read_whole(plain(sjis_comment, {Z48})).transitions[0].comment, sjis_comment);
    EXPECT_EQ(read_whole(plain("a;b", {Z48})).transitions[0].comment, "a;b");
}

TEST(ScriptReader, SnapshotsAndTheStateLeftAtTheEndShowAsFrames) {
    const std::string S = field_with(0, "123"), W(48, 'F');
    // A snapshot with its comment, then a fade, then one without a comment.
    std::string text = "c:start;\r\nG:FullPalette(" + S + ");\r\n" + plain("in", {Z48, W}) + "G:FullPalette(" + S + ");\r\n";
    fv_script s = read_whole(text);
    ASSERT_EQ(s.transitions.size(), 2u);
    EXPECT_EQ(s.transitions[0].comment, "start");
    EXPECT_EQ(s.transitions[0].forms, FORM_HELD);
    EXPECT_EQ(s.transitions[0].frame_count, 1);
    EXPECT_EQ(s.frames[0].picture, -1);  // no picture line yet
    EXPECT_EQ(s.transitions[1].frame_count, 3);  // the snapshot after it is held at its end
    EXPECT_EQ(s.frames[3].line, 12);
    EXPECT_EQ(fields(s), (std::vector<std::string>{S, Z48, W, S}));
    expect_resumable(text);
}

TEST(ScriptReader, GraphicsSwitchAndPictureLinesChangeTheFrames) {
    const std::string W(48, 'F');
    std::string text = plain("a", {Z48, W}) +
                       "G:GRAPHIC-SWITCH(0);\r\np:r;\r\ng:zq(other.zq);\r\nG:GRAPHIC-SWITCH(1);\r\np:r;\r\n";
    fv_script s = read_whole(text);
    ASSERT_EQ(s.frames.size(), 4u);
    EXPECT_FALSE(s.frames[2].graphics_on);
    EXPECT_EQ(s.frames[2].picture, 0);
    EXPECT_TRUE(s.frames[3].graphics_on);
    EXPECT_EQ(s.frames[3].picture, 1);
    // A picture line with no FullPalette after it shows the picture's own palette.
    EXPECT_EQ(s.frames[3].source, PAL_PICTURE);
    EXPECT_EQ(s.pictures, (std::vector<std::string>{"pic.zq", "other.zq"}));
    // Before anything is set: the machine's colours.
    EXPECT_EQ(read_whole("p:r;").frames[0].source, PAL_DEFAULT);
}

struct malformed {
    const char *name;
    std::string text;
    int warned_line;
    size_t frames;  // what still plays
};

TEST(ScriptReader, MalformedFieldsAreReportedWithTheirLineAndSkipped) {
    const std::string W(48, 'F');
    const std::string head = BANNER + "\r\nc:x;\r\nG:GRAPHIC-SWITCH(0);\r\ng:zq(pic.zq);\r\n";  // lines 1 to 4
    const std::vector<malformed> cases = {
        {"47 digits", head + "G:FullPalette(" + W.substr(1) + ");\r\np:r;\r\n", 5, 1},
        {"49 digits", head + "G:FullPalette(" + W + "0);\r\np:r;\r\n", 5, 1},
        {"a digit that is no hex digit", head + "G:FullPalette(" + W.substr(1) + "G);\r\np:r;\r\n", 5, 1},
        {"no closing parenthesis", head + "G:FullPalette(" + W + ";\r\np:r;\r\n", 5, 1},
        {"bad block frame", head + "G:{6,\r\n\tFullPalette(" + W + "),\r\n\tFullPalette(12),\r\n\tFullPalette(" +
                                W + "),\r\n};\r\n", 7, 2},
        {"graphics switch 2", head + "G:GRAPHIC-SWITCH(2);\r\np:r;\r\n", 5, 1},
        {"picture without a name", head + "g:zq();\r\np:r;\r\n", 5, 1},
        {"block without a channel", head + "G:{x,\r\n\tFullPalette(" + W + "),\r\n};\r\n", 5, 1},
        {"block never closed", head + "G:{6,\r\n\tFullPalette(" + W + "),\r\n", 5, 1},
        {"block left open before the next transition",
         head + "G:{6,\r\n\tFullPalette(" + W + "),\r\n" + plain("y", {Z48}), 5, 2},
        {"text after a Ctrl-Z in the middle", head + "p:r;\r\n\x1A" "p:r;\r\n", 6, 1},
    };
    for (const malformed &c : cases) {
        SCOPED_TRACE(c.name);
        fv_script s = read_whole(c.text);
        ASSERT_EQ(s.warnings.size(), 1u);
        EXPECT_EQ(s.warnings[0].line, c.warned_line) << s.warnings[0].text;
        EXPECT_EQ(s.frames.size(), c.frames);
        expect_resumable(c.text);
    }
}

TEST(ScriptReader, NothingBreaksItBeyondALongLineOrBinaryBytes) {
    std::string text = "p:" + std::string(FV_LINE_MAX + 10, 'r') + "\r\np:r;\r\n";
    fv_script s = read_whole(text);
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0].line, 1);
    EXPECT_EQ(s.frames.size(), 1u);
    EXPECT_EQ(s.frames[0].line, 2);
    std::string binary;
    for (int i = 0; i < 4096; i++) binary.push_back(static_cast<char>((i * 37) & 0xFF));
    read_whole(binary);
    expect_resumable(binary);
}

}  // namespace
