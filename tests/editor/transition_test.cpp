// SPDX-License-Identifier: GPL-3.0-or-later
// The fade commands: from key bytes at the prompts to the exact bytes appended.
#include <optional>
#include <vector>

#include "app/script_commands.h"
#include "palette/editor_state.h"
#include "script/script_helpers.h"
#include "script/text.h"
#include "support/core_test.h"

namespace {

// Runs write_transition against a script file in a temporary folder. A test puts the palettes,
// channel count and synchronised mode into the shared editor state, and run() supplies the prompt
// answers and returns the resulting bytes. Commands append to the same path, so a test that wants
// a fresh script unlinks it between runs.
class Transition : public CoreTest {
protected:
    std::string dir, path;
    void SetUp() override {
        CoreTest::SetUp();
        use_headless_keys();
        dir = make_temp_dir("transition");
        path = dir + "/out.mml";
    }
    // Returns the whole file, with whatever earlier runs left in it; a file that does not exist
    // reads as an empty string. The keys have to match the prompts exactly, since any left over
    // fail the check.
    std::string run(int kind, const std::string &k, const char *picture = "test.zq") {
        push_keys(k);
        write_transition(path.c_str(), picture, kind);
        expect_keys_used_up();
        return read_file(path);
    }
};

// Entry 1 at red 15, green 7: black in over four frames.
const std::string WORKED_PLAIN =
    "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;\r\n"
    "c:fade in;\r\n"
    "G:GRAPHIC-SWITCH(0);\r\n"
    "g:zq(test.zq);\r\n"
    "G:FullPalette(000000000000000000000000000000000000000000000000);\r\n"
    "G:GRAPHIC-SWITCH(1);\r\n"
    "p:r,r,r,r,r,r;\r\n"
    "G:FullPalette(000250000000000000000000000000000000000000000000);\r\n"
    "p:r,r,r,r,r,r;\r\n"
    "G:FullPalette(0004A0000000000000000000000000000000000000000000);\r\n"
    "p:r,r,r,r,r,r;\r\n"
    "G:FullPalette(0007F0000000000000000000000000000000000000000000);\r\n"
    "p:r,r,r,r,r,r;\r\n";

// The same four frames as one block: the graphic is switched on before the block instead of after
// the first palette, and no rest lines stand between the frames.
const std::string WORKED_SYNC =
    "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;\r\n"
    "c:fade in;\r\n"
    "G:GRAPHIC-SWITCH(0);\r\n"
    "g:zq(test.zq);\r\n"
    "G:GRAPHIC-SWITCH(1);\r\n"
    "G:{6,\r\n"
    "\tFullPalette(000000000000000000000000000000000000000000000000),\r\n"
    "\tFullPalette(000250000000000000000000000000000000000000000000),\r\n"
    "\tFullPalette(0004A0000000000000000000000000000000000000000000),\r\n"
    "\tFullPalette(0007F0000000000000000000000000000000000000000000),\r\n"
    "};\r\n"
    "\r\n";

TEST_F(Transition, WorkedExamplePlain) {
    // Frame i of 0 to 3 holds level * i / 3, cut to a whole number: red 15 gives 0, 5, 10, 15 and
    // green 7 gives 0, 2, 4, 7. With green written first, the second frame reads 250 for this
    // entry.
    editor.cur_palette[1] = entry(15, 7, 0);
    EXPECT_EQ(run(BLACK_IN, "4\rfade in\r"), WORKED_PLAIN);
}

TEST_F(Transition, WorkedExampleSynchronised) {
    editor.cur_palette[1] = entry(15, 7, 0);
    editor.sync_mode = 1;
    EXPECT_EQ(run(BLACK_IN, "4\rfade in\r"), WORKED_SYNC);
}

// One run and its exact output. The lists cur and org name just the entries that are not black;
// channels and sync go into the editor state, and keys holds the step answer followed by the
// comment.
struct Case {
    const char *what;
    int kind;
    std::vector<std::pair<int, PaletteEntry>> cur, org;
    int channels, sync;
    std::string keys;
    std::string expected;
};

TEST_F(Transition, KeysToBytes) {
    // The literal is split after \x83 because F is a hexadecimal digit and would otherwise become
    // part of the escape.
    const std::string sjis_comment = "\x83t\x83" "F\x81[\x83h\x95\\";  // フェード表 (表 ends in 0x5C)
    // A middle frame is the start level plus the change so far, with the change cut towards zero,
    // so falling levels come out rounded up. From 7 to 0 in three frames the middle is 7 - 3 = 4;
    // in four frames the levels are 7, 5, 3, 0. In the palette change, entry 9 falls from 9 to 9 -
    // 4 = 5 while entry 1 rises to red 7, green 3, blue 1, written 371.
    const Case cases[] = {
        {"two frames: from, then to", BLACK_OUT, {{0, entry(15, 7, 0)}}, {}, 6, 0, "2\r\r",
         plain("", "test.zq", {field({{0, "7F0"}}), ZERO48})},
        {"7 going down in three frames rounds up", BLACK_OUT, {{3, entry(7, 0, 0)}}, {}, 6, 0, "3\rx\r",
         plain("x", "test.zq", {field({{3, "070"}}), field({{3, "040"}}), ZERO48})},
        {"7 to 0 in four frames", BLACK_OUT, {{5, entry(0, 7, 0)}}, {}, 6, 0, "4\r\r",
         plain("", "test.zq", {field({{5, "700"}}), field({{5, "500"}}), field({{5, "300"}}), ZERO48})},
        {"white out from black", WHITE_OUT, {}, {}, 6, 0, "3\r\r",
         plain("", "test.zq", {ZERO48, std::string(48, '7'), WHITE48})},
        {"white in: down by truncation, an entry at 15 stays", WHITE_IN, {{2, entry(15, 15, 15)}}, {}, 6, 0,
         "3\r\r", plain("", "test.zq", {WHITE48, field({{2, "FFF"}}, '8'), field({{2, "FFF"}})})},
        {"palette change from the stored palette", PALETTE_CHANGE, {{1, entry(15, 7, 3)}},
         {{9, entry(9, 9, 9)}}, 6, 0, "3\r\r",
         plain("", "test.zq",
               {field({{9, "999"}}), field({{1, "371"}, {9, "555"}}), field({{1, "7F3"}})})},
        {"a level above 15 counts as 15", BLACK_OUT, {{0, entry(20, 0, 0)}}, {}, 6, 0, "3\r\r",
         plain("", "test.zq", {field({{0, "0F0"}}), field({{0, "080"}}), ZERO48})},
        {"Escape at the steps: the first frame only", BLACK_IN, {{1, entry(1, 1, 1)}}, {}, 6, 0, "\x1b\r",
         plain("", "test.zq", {ZERO48})},
        {"a typed negative count: the first frame only", BLACK_OUT, {{1, entry(1, 1, 1)}}, {}, 6, 0,
         "-5\rneg\r", plain("neg", "test.zq", {field({{1, "111"}})})},
        {"Backspace on the empty step field", BLACK_IN, {}, {}, 6, 0, "\b\r",
         plain("", "test.zq", {ZERO48})},
        {"Escape at the steps, synchronised", BLACK_IN, {}, {}, 6, 1, "\x1b\r",
         synced("", "test.zq", {ZERO48})},
        {"one channel", BLACK_IN, {}, {}, 1, 0, "2\r\r", plain("", "test.zq", {ZERO48, ZERO48}, 1)},
        {"no channels", BLACK_IN, {}, {}, 0, 0, "2\r\r", plain("", "test.zq", {ZERO48, ZERO48}, 0)},
        {"no channels, synchronised", BLACK_IN, {}, {}, 0, 1, "2\r\r",
         synced("", "test.zq", {ZERO48, ZERO48}, 0)},
        {"minus three channels", WHITE_OUT, {}, {}, -3, 0, "2\r\r",
         plain("", "test.zq", {ZERO48, WHITE48}, -3)},
        {"minus three channels, synchronised", WHITE_OUT, {}, {}, -3, 1, "2\r\r",
         synced("", "test.zq", {ZERO48, WHITE48}, -3)},
        {"85 bytes of comment keep the first 80", BLACK_IN, {}, {}, 6, 0,
         "2\r" + std::string(80, 'a') + "bcdef\r", plain(std::string(80, 'a'), "test.zq", {ZERO48, ZERO48})},
        {"a Shift-JIS comment goes byte for byte", BLACK_IN, {}, {}, 6, 0,
         "2\r\x83t\x83" "F\x81[\x83h\x95\\\r", plain(sjis_comment, "test.zq", {ZERO48, ZERO48})},
        {"Escape at the comment empties it", BLACK_IN, {}, {}, 6, 0, "2\rabc\x1b",
         plain("", "test.zq", {ZERO48, ZERO48})},
        {"Backspace on the empty comment: c:; and the rest", BLACK_IN, {}, {}, 6, 0, "2\r\b",
         plain("", "test.zq", {ZERO48, ZERO48})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        // Both palettes are cleared before the case's entries go in, as levels from the case
        // before would otherwise show up in the expected zeros.
        editor.cur_palette = Palette{};
        editor.org_palette = Palette{};
        for (const auto &[k, e] : c.cur) editor.cur_palette[k] = e;
        for (const auto &[k, e] : c.org) editor.org_palette[k] = e;
        editor.channel_count = static_cast<int16_t>(c.channels);
        editor.sync_mode = static_cast<int16_t>(c.sync);
        EXPECT_EQ(run(c.kind, c.keys), c.expected);
    }
}

TEST_F(Transition, PictureLineHoldsTheNameAsItIs) {
    // The second byte of this Shift-JIS name is 0x5C, a backslash, and it must reach the script
    // neither doubled nor dropped.
    EXPECT_EQ(run(BLACK_IN, "2\r\r", "\x95\\.zq"), plain("", "\x95\\.zq", {ZERO48, ZERO48}));
    unlink(path.c_str());
    EXPECT_EQ(run(BLACK_IN, "2\r\r", ""), plain("", "", {ZERO48, ZERO48}));
}

// A count of 1 ends the command before the comment prompt, so one Enter uses up all keys. Escape
// or a negative count differ: they still ask for a comment and write the first frame.
TEST_F(Transition, OneStepWritesNothing) {
    // No file yet: it is created and stays empty.
    EXPECT_EQ(run(BLACK_IN, "1\r"), "");
    EXPECT_TRUE(file_exists(path));
    // An existing file keeps every byte, a final Ctrl-Z included.
    write_file(path, "c:a;\r\n\x1a");
    EXPECT_EQ(run(WHITE_OUT, "1\r"), "c:a;\r\n\x1a");
}

TEST_F(Transition, EnterAloneGivesSixteenFrames) {
    editor.cur_palette[7] = entry(15, 15, 15);
    std::string p = run(BLACK_IN, "\r\r");
    // Plain output has two lines for each frame, palette and rest, plus five others: title,
    // comment, picture name and the two graphic switches. That makes 2 * 16 + 5 = 37.
    EXPECT_EQ(count_lines(p), 37);
    // Before the graphic is switched on, the script has already set the all-black first palette.
    EXPECT_EQ(p.substr(0, p.find(SWITCH1)), header("", "test.zq") + full(ZERO48));
    EXPECT_TRUE(p.ends_with(full(field({{7, "FFF"}})) + rest(6)));

    unlink(path.c_str());
    editor.sync_mode = 1;
    std::string s = run(BLACK_IN, "\r\r");
    // A block has one line for each frame and eight others, the five of the plain form plus the
    // opening, closing and blank lines: 16 + 8 = 24.
    EXPECT_EQ(count_lines(s), 24);
    EXPECT_TRUE(s.ends_with(block_frame(field({{7, "FFF"}})) + "};\r\n\r\n"));
}

TEST_F(Transition, ThreeDigitsEndTheStepFieldByThemselves) {
    editor.cur_palette[0] = entry(15, 0, 0);
    // The third digit closes the step field, so c is already the first byte of the comment and the
    // Enter ends the comment.
    std::string p = run(BLACK_IN, "100c\r");
    EXPECT_EQ(count_lines(p), 2 * 100 + 5);
    EXPECT_TRUE(p.starts_with(header("c", "test.zq")));

    unlink(path.c_str());
    std::string big = run(BLACK_IN, "999\r");
    EXPECT_EQ(count_lines(big), 2 * 999 + 5);
    // Frame 500 of 998: 15 * 500 / 998 = 7.
    size_t at = 0;
    // Frames count from 0, so 501 finds lead to frame 500. Each search starts one byte past the
    // last hit to avoid finding it again. The 66 bytes compared below are one whole palette line
    // with its CR LF.
    for (int i = 0; i <= 500; i++) at = big.find("G:FullPalette(", at + 1);
    EXPECT_EQ(big.substr(at, 66), full(field({{0, "070"}})));
    EXPECT_TRUE(big.ends_with(full(field({{0, "0F0"}})) + rest(6)));

    unlink(path.c_str());
    editor.sync_mode = 1;
    EXPECT_EQ(count_lines(run(BLACK_IN, "999\r")), 999 + 8);
}

TEST_F(Transition, TwoInARowFollowEachOther) {
    editor.cur_palette[1] = entry(15, 7, 0);
    run(BLACK_IN, "4\rfade in\r");
    // The second script starts right where the first ends, with nothing added between them and
    // nothing lost.
    EXPECT_EQ(run(BLACK_IN, "4\rfade in\r"), WORKED_PLAIN + WORKED_PLAIN);
    unlink(path.c_str());
    editor.sync_mode = 1;
    run(BLACK_IN, "4\rfade in\r");
    EXPECT_EQ(run(BLACK_IN, "4\rfade in\r"), WORKED_SYNC + WORKED_SYNC);
}

TEST_F(Transition, ANumberThatIsNoKindTouchesNothing) {
    for (int kind : {5, 9, 11, -9999, -9997, -999, -997}) {
        SCOPED_TRACE(kind);
        unlink(path.c_str());
        // No keys are queued, as a number that is no kind must return before the first prompt and
        // before the file is opened.
        EXPECT_EQ(run(kind, ""), "");
        EXPECT_FALSE(file_exists(path)) << "created";
        write_file(path, "x\x1a");
        // Even the final Ctrl-Z stays, which a real append would have overwritten.
        EXPECT_EQ(run(kind, ""), "x\x1a");
    }
}

}  // namespace
