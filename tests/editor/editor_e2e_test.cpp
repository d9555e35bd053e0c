// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program, headless: key bytes on standard input, script bytes
// and the screen at a wait as the results.
#include "script/script_helpers.h"

namespace {

// 出力ファイルに書き込めません(;_;)
const std::string MSG_WRITE = sjis(u8"出力ファイルに書き込めません(;_;)");

// A picture whose palette block is all 0 but entry 1 at red 15, green 7.
std::string make_picture(const std::string &dir, const char *name, const std::string &block) {
    std::string pic = read_file(MV_SAMPLE_ZQ);
    EXPECT_GE(pic.size(), 51u);
    pic.replace(3, 48, block);
    write_file(dir + "/" + name, pic);
    return dir + "/" + name;
}

std::string block_with(int k, char r, char g, char b) {
    std::string block(48, '\0');
    block[3 * k] = r, block[3 * k + 1] = g, block[3 * k + 2] = b;
    return block;
}

std::vector<std::string> dump_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::string all = read_file(path), line;
    for (char c : all) {
        if (c == '\n') lines.push_back(line), line.clear();
        else line += c;
    }
    return lines;
}

// Starting on a picture: a snapshot, a fade of every kind with colours
// edited in between, and the script holds exactly those bytes.
TEST(EditorRun, EditAndAppendEveryKindInBothForms) {
    for (bool synchronised : {false, true}) {
        SCOPED_TRACE(synchronised ? "synchronised" : "plain");
        std::string dir = make_temp_dir("e2e");
        make_picture(dir, "pic.zq", block_with(1, 15, 7, 0));
        std::string keys =
            "xstart\r"          // snapshot with a comment
            "b04\rfade in\r"    // black in, the worked example
            "o\r"               // store: entry 1 at 15, 7, 0
            "61"                // slot 1 is entry 1: red down to 14
            "b12\rout\r"        // black out
            "w\r2\r\r"          // white in
            "w12\r\r"           // white out
            "p3\rchange\r"      // palette change in 3 frames
            "q\r";
        std::vector<std::string> args = {"-mpic.zq", "-oout.mml", "-c4"};
        if (synchronised) args.push_back("-G");
        run_result r = run_program(MV_MORVENTA_BIN, args, keys, dir);
        EXPECT_EQ(r.status, 0) << r.err;

        const std::string E = field({{1, "7F0"}}), D = field({{1, "7E0"}});
        auto fade = [&](const std::string &comment, std::initializer_list<std::string> frames) {
            return synchronised ? synced(comment, "pic.zq", frames, 4) : plain(comment, "pic.zq", frames, 4);
        };
        std::string expected = "c:start;\r\n" + full(E) +
                               fade("fade in", {ZERO48, field({{1, "250"}}), field({{1, "4A0"}}), E}) +
                               fade("out", {D, ZERO48}) + fade("", {WHITE48, D}) + fade("", {D, WHITE48}) +
                               fade("change", {E, E, D});  // 15 -> 14 in 3 frames: 15, 15 + (-1 / 2), 14
        EXPECT_EQ(read_file(dir + "/out.mml"), expected);
    }
}

TEST(EditorRun, PictureLoadChangesThePaletteAndThePictureLine) {
    std::string dir = make_temp_dir("e2e-m");
    make_picture(dir, "pic.zq", block_with(1, 15, 7, 0));
    make_picture(dir, "other.zq", block_with(2, 1, 2, 3));
    run_result r = run_program(MV_MORVENTA_BIN, {"-mpic.zq", "-oout.mml"},
                               "mother.zq\rx\rb02\r\rq\r", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string F = field({{2, "213"}});
    EXPECT_EQ(read_file(dir + "/out.mml"), full(F) + plain("", "other.zq", {ZERO48, F}));
}

TEST(EditorRun, HelpScreenAtItsWait) {
    std::string dir = make_temp_dir("e2e-help");
    make_picture(dir, "pic.zq", block_with(1, 15, 7, 0));
    std::string dump = dir + "/text.txt";
    run_result r = run_program(MV_MORVENTA_BIN, {"-mpic.zq"}, "?", dir, {"MORVENTA_TEXT_DUMP=" + dump});
    EXPECT_EQ(r.status, 3);
    std::vector<std::string> lines = dump_lines(dump);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], u8s(u8"     4 or 6 : 変更するパレットのパレット番号を選択します（黄色く表示）"));
    EXPECT_EQ(lines[18], u8s(u8"       S    : 現在表示されているパレットをZQファイルに直接書込む。"));
    EXPECT_EQ(lines[19], "");
    EXPECT_EQ(lines[20], "  -- Hit Return Key --");
    for (int i = 21; i < 25; i++) EXPECT_EQ(lines[i], "") << i;
}

// Unbound keys, Ctrl-C among them, cost one refresh each and nothing else.
TEST(EditorRun, EveryKeyIsFollowedByOneReadout) {
    std::string dir = make_temp_dir("e2e-refresh");
    make_picture(dir, "pic.zq", block_with(1, 15, 7, 0));
    auto readouts = [&](const std::string &keys) {
        std::string log = dir + "/console.log";
        run_result r = run_program(MV_MORVENTA_BIN, {"-mpic.zq"}, keys, dir, {"MORVENTA_CONSOLE_LOG=" + log});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string bytes = read_file(log);
        int n = 0;
        for (size_t p = 0; (p = bytes.find("\x1b[24;1H", p)) != std::string::npos; p++) n++;
        return n;
    };
    EXPECT_EQ(readouts("0A \r\x03\x82Zq\r") - readouts("q\r"), 7);
}

// A device is no script file: refused like one that cannot be opened (a
// full disk during the write: the fault table).
TEST(EditorRun, ScriptThatCannotBeWrittenIsReported) {
    std::string dir = make_temp_dir("e2e-full");
    make_picture(dir, "pic.zq", block_with(1, 15, 7, 0));
    std::string dump = dir + "/text.txt";
    run_result r = run_program(MV_MORVENTA_BIN, {"-mpic.zq", "-o/dev/full"}, "x", dir,
                               {"MORVENTA_TEXT_DUMP=" + dump});
    EXPECT_EQ(r.status, 3);
    std::vector<std::string> lines = dump_lines(dump);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[23], u8s(u8"出力ファイルがopenできません(;_;)"));
}

}  // namespace
