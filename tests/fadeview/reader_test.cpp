// SPDX-License-Identifier: GPL-3.0-or-later
// The script reader on hand-made scripts: every line kind, both forms, the
// oddities of hand-edited files, malformed fields with their line numbers;
// each script read whole and split at every byte gives the same result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fadeview/frames.h"
#include "fadeview/script_reader.h"
#include "support/test_support.h"

namespace {

// Sixteen palette entries of three digits each make the 48 digits of a field, so this is the field
// with every level at 0.
const std::string Z48(48, '0');
// This line is what opens a new transition: the tests expect a transition's line to be the
// banner's, and one more transition for a second banner.
const std::string BANNER = "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;";

// A field with entry k at green, red, blue digits grb.
std::string field_with(int k, const std::string &grb) {
    std::string f = Z48;
    // Entry k owns characters 3k to 3k+2, so k = 1 with "7F0" overwrites characters 3 to 5. Keep k
    // within 0 to 15 and grb at three characters, or the field no longer has its 48 digits.
    f.replace(3 * k, 3, grb);
    return f;
}

// One call over the complete text. Its result is the reference against which expect_resumable
// measures the piecewise readings.
fv_script read_whole(const std::string &text) {
    fv_script s;
    fv_read_script(reinterpret_cast<const uint8_t *>(text.data()), text.size(), &s);
    return s;
}

// Fed in pieces of every size from 1 byte up: the same script as when fed whole.
void expect_resumable(const std::string &text) {
    fv_script whole = read_whole(text);
    // Pieces of 1 byte part each CR from its LF and cut through each command; the larger sizes let
    // the cuts fall in other places. Script and reader are fresh for each size, so nothing carries
    // over from the previous round.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
        fv_script s;
        fv_reader r;
        fv_reader_start(&r, &s);
        for (size_t i = 0; i < text.size(); i += piece)
            fv_reader_feed(&r, reinterpret_cast<const uint8_t *>(text.data()) + i, std::min(piece, text.size() - i));
        // Only this call tells the reader that no more text follows, which it must know before it
        // can call a block unclosed. The comparisons below are meaningful only after it.
        fv_reader_finish(&r);
        // The sizes are asserted because the loops below index both scripts with the same i. A
        // failed ASSERT returns from this helper alone, and the calling test goes on.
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
        // Warnings are matched by number and line; their wording is not compared here.
        ASSERT_EQ(s.warnings.size(), whole.warnings.size());
        for (size_t i = 0; i < s.warnings.size(); i++) EXPECT_EQ(s.warnings[i].line, whole.warnings[i].line);
    }
}

// Levels are turned back into field text so that a test can compare whole frames as strings. The
// digits come out in capitals, so an expectation for lower-case input has to be written in
// capitals too.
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
        // The graphics go on once, after the first palette is set and before the first rest, so
        // the first step already counts as visible.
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
    // Entry 15 fills the last three digits, so B checks the end of the field while A checks its
    // channel order.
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
        // In the plain form the switch comes after the first palette line, so this holds only if a
        // frame takes its state at the rest and not at the palette line.
        EXPECT_TRUE(s.frames[0].graphics_on);
        ASSERT_EQ(s.pictures, std::vector<std::string>{"pic.zq"});
        // A frame refers to its picture by index into the script's list of pictures, here the
        // first.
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
    // How many transitions the text must give. Each case must also read without a single warning.
    size_t transitions;
};

TEST(ScriptReader, HandEditedScriptsReadLikeCleanOnes) {
    const std::string A = field_with(2, "abc"), A_UP = field_with(2, "ABC"), W(48, 'F');
    // The literal is split before F because a \x escape swallows all hex digits that follow it;
    // joined, it would be read as \x83F.
    const std::string sjis_comment = "\x83t\x83""F\x81[\x83h";  // フェード, trail bytes 0x46 and 0x5B
    std::string unended = plain("a", {Z48});
    // Drops the final CR LF, so the last line ends at the rest's semicolon and whatever is
    // appended lands on that same line. The 2 relies on the default line end of plain().
    unended.resize(unended.size() - 2);
    // A rest line counts as one step whether it names one, three or six channels, and a palette
    // with no rest after it still gives a frame. That is why the appended palettes, which have no
    // rest, add W to the expected frames.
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
        // The streamed message is evaluated only when the check fails, so warnings[0] exists
        // whenever it is read.
        EXPECT_TRUE(s.warnings.empty()) << s.warnings[0].line << ": " << s.warnings[0].text;
        expect_resumable(c.text);
    }
    // The table does not hold comments, so two are checked here: the Shift-JIS bytes come back
    // unchanged, and a comment runs to the last semicolon of its line, not the first.
    EXPECT_EQ(read_whole(plain(sjis_comment, {Z48})).transitions[0].comment, sjis_comment);
    EXPECT_EQ(read_whole(plain("a;b", {Z48})).transitions[0].comment, "a;b");
}

TEST(ScriptReader, SnapshotsAndTheStateLeftAtTheEndShowAsFrames) {
    const std::string S = field_with(0, "123"), W(48, 'F');
    // A snapshot with its comment, then a fade, then one without a comment.
    std::string text = "c:start;\r\nG:FullPalette(" + S + ");\r\n" + plain("in", {Z48, W}) + "G:FullPalette(" + S + ");\r\n";
    fv_script s = read_whole(text);
    // Two and not three: the final palette has no comment or banner before it, so it joins the
    // fade it follows.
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
    // The fade gives frames 0 and 1. The first rest after the switch goes off makes frame 2, still
    // on the old picture; the second rest, after the new picture and the switch on, makes frame 3.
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
    // Line of the one warning expected, counted from 1 at the start of the text.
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
        // Exactly one, so a single mistake must not set off further warnings on the lines after
        // it.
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
    // As 37 is odd, i * 37 passes through all 256 byte values in each 256 steps, so NUL, CR, LF
    // and Ctrl-Z all turn up, 16 times each.
    for (int i = 0; i < 4096; i++) binary.push_back(static_cast<char>((i * 37) & 0xFF));
    read_whole(binary);
    expect_resumable(binary);
}

// A script read from its file in blocks, with what it keeps bounded.
TEST(ScriptStream, RepeatedStepsAreOneRunAndChangesAreTheirOwn) {
    std::string text = "G:FullPalette(" + field_with(1, "7F0") + ");\r\n";
    for (int i = 0; i < 100000; i++) text += "p:r;\r\n";
    // Even i gives 222 and odd i gives 111, so neighbouring steps differ and none can join the run
    // before it: 1 run for the 100000 equal steps plus 50 makes 51.
    for (int i = 0; i < 50; i++) text += "G:FullPalette(" + field_with(2, i % 2 ? "111" : "222") + ");\r\np:r;\r\n";
    fv_script s = read_whole(text);
    ASSERT_EQ(s.frames.size(), 100050u);
    EXPECT_EQ(s.frames.runs.size(), 51u);
    EXPECT_EQ(fv_field_text(s.frames[99999].levels), field_with(1, "7F0"));
    EXPECT_EQ(s.frames[99999].line, 2);  // a run's frames report its first step's line
    EXPECT_EQ(fv_field_text(s.frames[100000].levels), field_with(2, "222"));
    EXPECT_EQ(fv_field_text(s.frames[100001].levels), field_with(2, "111"));
    EXPECT_EQ(s.frames[100049].line, 100002 + 2 * 49 + 1);
    // Walks the frames by iterator, which must unfold the runs into single steps: a count equal to
    // size() shows that none is left out and that each belongs to transition 0.
    size_t n = 0;
    for (const fv_frame &f : s.frames) n += f.transition == 0;
    EXPECT_EQ(n, s.frames.size());
}

TEST(ScriptStream, OnlyTheTransitionShownKeepsItsFrames) {
    std::string text;
    for (int t = 0; t < 3; t++) {
        text += BANNER + "\r\nc:t" + std::to_string(t) + ";\r\n";
        // Transition t gets t + 2 steps, so 2, 3 and 4; the different lengths show up any mix-up
        // between transitions. The digit changes from step to step, which keeps the steps
        // distinct.
        for (int i = 0; i <= t + 1; i++) text += "G:FullPalette(" + field_with(t, std::string(3, "123"[i % 3])) + ");\r\np:r;\r\n";
    }
    fv_script whole = read_whole(text);
    fv_script one;
    fv_reader r;
    fv_reader_start(&r, &one);
    // Index of the transition whose frames are kept, counted from 0. It is set after the start and
    // before the first feed, so it applies from the first line.
    r.keep = 1;
    for (size_t i = 0; i < text.size(); i += 5)
        fv_reader_feed(&r, reinterpret_cast<const uint8_t *>(text.data()) + i, std::min<size_t>(5, text.size() - i));
    fv_reader_finish(&r);
    ASSERT_EQ(one.transitions.size(), 3u);
    for (int t = 0; t < 3; t++) {
        EXPECT_EQ(one.transitions[t].frame_count, t + 2);
        EXPECT_EQ(one.transitions[t].comment, "t" + std::to_string(t));
        // The transitions not kept still have their comment and frame count, but first_frame is -1
        // and must not be used as an index. The kept one starts at 0, since no earlier frames are
        // stored.
        EXPECT_EQ(one.transitions[t].first_frame, t == 1 ? 0 : -1);
    }
    ASSERT_EQ(one.frames.size(), 3u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(fv_field_text(one.frames[i].levels), fv_field_text(whole.frames[whole.transitions[1].first_frame + i].levels));
}

TEST(ScriptStream, WhatIsKeptIsBounded) {
    // Many snapshots, the costliest script per byte: the reading stops at the bound and says where.
    std::string text;
    for (int i = 0; i < 20000; i++) text += "c:s" + std::to_string(i) + ";\r\np:r;\r\n";
    fv_script s;
    fv_reader r;
    fv_reader_start(&r, &s);
    // 64 KiB, far less than 20000 transitions need. The text then goes in with one feed, so the
    // reader has to stop in the middle of a call.
    r.kept_max = 64 << 10;
    fv_reader_feed(&r, reinterpret_cast<const uint8_t *>(text.data()), text.size());
    fv_reader_finish(&r);
    EXPECT_TRUE(r.stopped);
    // The bound may be overrun by the entry being added when it is reached, so one transition and
    // 16 bytes are allowed on top.
    EXPECT_LE(r.kept_bytes, r.kept_max + sizeof(fv_transition) + 16);
    ASSERT_FALSE(s.warnings.empty());
    EXPECT_NE(s.warnings.back().text.find("the script is read up to this line"), std::string::npos);
    EXPECT_LT(s.transitions.size(), 20000u);
    // The last comment's number matches its index, so what was kept is an unbroken stretch from s0
    // onwards.
    EXPECT_EQ(s.transitions.back().comment, "s" + std::to_string(s.transitions.size() - 1));
    EXPECT_FALSE(read_whole(text).warnings.size());  // within FV_KEPT_MAX: read whole
    // Warnings past the thousandth are counted in one line; pictures past the 256th show as swatches.
    std::string bad;
    for (int i = 0; i < 1500; i++) bad += "G:FullPalette(1);\n";
    fv_script w = read_whole(bad);
    ASSERT_EQ(w.warnings.size(), size_t(FV_WARNINGS_MAX) + 1);
    EXPECT_EQ(w.warnings.back().text, "500 more warnings not shown");
    std::string pics;
    for (int i = 0; i < 300; i++) pics += "g:zq(p" + std::to_string(i) + ".zq);\np:r;\n";
    fv_script p = read_whole(pics);
    EXPECT_EQ(p.pictures.size(), size_t(FV_PICTURES_MAX));
    // Each picture past the bound brings its own warning: 300 - 256 = 44. Its steps still play,
    // with picture -1.
    EXPECT_EQ(p.warnings.size(), 300u - FV_PICTURES_MAX);
    EXPECT_EQ(p.frames[299].picture, -1);
}

TEST(ScriptStream, AFileReadInBlocksReadsAsAWhole) {
    // Lines, a CR LF pair and a block frame cut by the block boundaries.
    std::string text = BANNER + "\r\nc:blocks;\r\nG:{6,\r\n";
    // Runs until the text is longer than three read blocks, so the file cannot be taken in fewer
    // than four. Entry and digit both move with i, so consecutive fields differ and each stays a
    // run of its own.
    for (int i = 0; text.size() < 3 * FV_READ_BLOCK + 100; i++)
        text += "\tFullPalette(" + field_with(i % 16, std::string(3, "0123456789ABCDEF"[i % 16])) + "),\r\n";
    // The bad palette stands at the very end, so its warning has the right line only if lines were
    // counted correctly across the block boundaries.
    text += "};\r\n\r\nG:FullPalette(1);\r\n";
    std::string path = make_temp_dir("fv-blocks") + "/s.mml";
    write_file(path, text);
    fv_script whole = read_whole(text), file;
    std::string why;
    ASSERT_TRUE(fv_load_script(path, &file, &why)) << why;
    ASSERT_EQ(file.frames.size(), whole.frames.size());
    EXPECT_EQ(file.frames.runs.size(), whole.frames.size());
    for (size_t i = 0; i < whole.frames.size(); i++)
        ASSERT_EQ(fv_field_text(file.frames[i].levels), fv_field_text(whole.frames[i].levels)) << i;
    ASSERT_EQ(file.warnings.size(), 1u);
    EXPECT_EQ(file.warnings[0].line, whole.warnings[0].line);
    EXPECT_EQ(file.transitions[0].comment, "blocks");
}

}  // namespace
