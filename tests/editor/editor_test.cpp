// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's key loop and help screen, run in this process on the
// emulated screen with queued keys.
#include <optional>
#include <vector>

#include "app/editor.h"
#include "console/menu_bar.h"
#include "palette/editor_state.h"
#include "platform/display/bgi.h"
#include "script/script_helpers.h"
#include "support/core_test.h"

namespace {

// A picture with a different value in every pixel row and column band.
uint8_t picture_pixel(int x, int y) { return static_cast<uint8_t>((x / 8 + y) % 16); }

// Gives each test a temporary folder as the current directory, a known picture on the screen and
// the menu bar drawn over its bottom rows. A test sets values in the shared editor state, passes a
// key string to run(), then looks at that state, the emulated screen or the files written. State
// carries over between the run() calls of one test, so a later run goes on from the palette, bar
// position and files the earlier one left.
class Editor : public CoreTest {
protected:
    std::string dir, old_cwd;
    void SetUp() override {
        CoreTest::SetUp();
        use_headless_keys();
        dir = make_temp_dir("editor");
        char buf[4096];
        // TearDown returns here, or to / when getcwd fails, so that the process does not stay in
        // the temporary folder.
        old_cwd = getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(chdir(dir.c_str()), 0);
        snprintf(editor.out_name, NAME_SIZE, "out.mml");
        // The pattern has to be on the screen before the bar is drawn, because the strip file
        // keeps the pixels that the bar covers and the tests compare them with picture_pixel.
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++) pc98.gfx->pixels[y][x] = picture_pixel(x, y);
        draw_menu_bar(MENU_ROW_BOTTOM);
    }
    void TearDown() override { EXPECT_EQ(chdir(old_cwd.c_str()), 0); }

    // The keys in k have to end with a quit key, since run_editor goes on reading until it gets
    // one. The check at the end fails when the editor stops early and leaves keys in the queue.
    void run(const std::string &k) {
        push_keys(k);
        run_editor();
        expect_keys_used_up();
    }
    // The pixel rows top .. top + 47 show the picture.
    static bool picture_rows(int top) {
        // 48 rows are the height of the bar: pixel rows 352 to 399 at the bottom of the screen, 0
        // to 47 at the top.
        for (int y = top; y < top + 48; y++)
            for (int x = 0; x < SCREEN_W; x++)
                if (pc98.gfx->pixels[y][x] != picture_pixel(x, y)) return false;
        return true;
    }
    // What the strip file holds, put back at the current bar row.
    static bool strip_holds_picture() {
        // Bar rows count from 1 and are 16 pixels high, so row 23 starts at pixel row 16 * 22 =
        // 352. Restoring paints over the bar itself, so a test that goes on using the bar has to
        // draw it again.
        restore_strip(639, 48, 0, 16 * (editor.menu_row - 1), STRIP_FILE, editor.strip_image);
        return picture_rows(16 * (editor.menu_row - 1));
    }
};

TEST_F(Editor, LevelKeysStopAt0And15) {
    // Keys 7, 8 and 9 raise red, green and blue by one; 1, 2 and 3 lower them. Sixteen presses of
    // 7 are one more than it takes to reach 15. In the last case red 20 and blue 200 both count as
    // 15 and drop to 14, while green, whose key is not pressed, stays at 20.
    const struct {
        PaletteEntry start;
        std::string keys;
        PaletteEntry end;
    } cases[] = {
        {entry(0, 0, 0), "7", entry(1, 0, 0)},
        {entry(0, 0, 0), "89", entry(0, 1, 1)},
        {entry(5, 5, 5), "123", entry(4, 4, 4)},
        {entry(0, 0, 0), "1", entry(0, 0, 0)},
        {entry(15, 15, 15), "789", entry(15, 15, 15)},
        {entry(0, 0, 0), std::string(16, '7'), entry(15, 0, 0)},
        // A level held above 15 counts as 15; the other levels keep what they hold.
        {entry(20, 20, 200), "7", entry(15, 20, 200)},
        {entry(20, 20, 200), "13", entry(14, 20, 14)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        // The loop starts at slot 0, which is palette entry 0, so this is the one entry a case has
        // to set.
        editor.cur_palette[0] = c.start;
        run(c.keys + "q");
        EXPECT_EQ(editor.cur_palette[0].red, c.end.red);
        EXPECT_EQ(editor.cur_palette[0].green, c.end.green);
        EXPECT_EQ(editor.cur_palette[0].blue, c.end.blue);
    }
}

TEST_F(Editor, SlotsWrapAndSelectThroughSlotMap) {
    editor.sel_slot = 9;  // the loop starts at slot 0 whatever was there
    // Two steps right reach slot 2, then 7 raises the red level of the entry behind it.
    run("667q");
    EXPECT_EQ(editor.sel_slot, 2);
    EXPECT_EQ(editor.cur_palette[4].red, 1);  // slot 2 is palette entry 4
    EXPECT_EQ(editor.cur_palette[2].red, 0);
    EXPECT_EQ(pc98.gfx->regs[4][0], 1);     // and its swatch shows it at once
    // Selection begins at slot 0 again in this run, so thirteen steps reach slot 13.
    run(std::string(13, '6') + "8q");
    EXPECT_EQ(editor.cur_palette[11].green, 1);  // slot 13 is entry 11
    // One step left from slot 0 wraps to slot 15, where 9 raises blue.
    run("49q");
    EXPECT_EQ(editor.sel_slot, 15);
    EXPECT_EQ(editor.cur_palette[15].blue, 1);
    // Sixteen steps right go once round and end where they began.
    run(std::string(16, '6') + "q");
    EXPECT_EQ(editor.sel_slot, 0);
}

TEST_F(Editor, ReadoutShowsTheSelectedSlotInYellow) {
    editor.cur_palette[2] = entry(15, 0, 10);  // slot 4
    run("6666q");
    // Each slot shows three digits in the order red, green, blue, so 15, 0, 10 reads F0A; script
    // fields put green first instead. Slot 4 starts at column 3 * 4 = 12, which is why columns 12
    // to 14 have the other attribute.
    EXPECT_EQ(row_text(24), "000000000000F0A" + std::string(33, '0'));
    for (int c = 0; c < 48; c++) EXPECT_EQ(pc98.text.cell[23][c].attr, c >= 12 && c < 15 ? 33 : 37) << c;
}

TEST_F(Editor, EveryKeyRefreshesTheDisplayQuitIncluded) {
    editor.cur_palette[3] = entry(1, 2, 3);
    for (const char *k : {"q", "Q", "\x1b", "0q", "A\x03\x80\xFFq"}) {
        SCOPED_TRACE(k);
        // Every register byte starts at 9, a value the palette does not hold here, so a register
        // that was not refreshed shows up below.
        memset(pc98.gfx->regs, 9, sizeof pc98.gfx->regs);
        run(k);
        EXPECT_EQ(pc98.gfx->regs[3][0], 1);
        EXPECT_EQ(pc98.gfx->regs[3][2], 3);
        EXPECT_EQ(pc98.gfx->regs[0][0], 0);
    }
}

TEST_F(Editor, UnboundKeysDoNothing) {
    editor.cur_palette[1] = entry(3, 4, 5);
    // Digit 0, letters, Enter, blank, Ctrl-C, Ctrl-Z, DEL, katakana, lead bytes.
    run("0AaZz\r \x03\x1a\x7f\xB6\xC0\x80\x9F\xE0\xFF\x81\x81q");
    // A level key would have changed the first value and a store key the second, which starts at
    // 0. The q after the two lead bytes still quits, so a lead byte does not swallow the key that
    // follows it.
    EXPECT_EQ(editor.cur_palette[1].red, 3);
    EXPECT_EQ(editor.org_palette[1].red, 0);
    EXPECT_EQ(editor.sel_slot, 0);
    EXPECT_EQ(editor.menu_row, MENU_ROW_BOTTOM);
    EXPECT_FALSE(file_exists("out.mml"));
    EXPECT_STREQ(editor.zq_name, "test.zq");
}

TEST_F(Editor, StoreKeysRememberThePalette) {
    for (const char *k : {"5", "o", "O"}) {
        SCOPED_TRACE(k);
        // Cleared for each key, so that the 3 found afterwards was stored by the key under test.
        editor.org_palette = Palette{};
        editor.cur_palette[0] = entry(3, 3, 3);
        // The 7 comes after the store and raises the current level to 4. The remembered level
        // stays at 3, so it is a copy taken at the moment of the store.
        run(std::string(k) + "\r7q");  // the confirmation waits for one key
        EXPECT_EQ(editor.org_palette[0].red, 3);
        EXPECT_EQ(editor.cur_palette[0].red, 4);
    }
}

// The answer at the B and W prompts picks the kind: 2 frames show which
// palettes it took as start and end.
TEST_F(Editor, BlackAndWhiteAnswersPickTheKind) {
    editor.cur_palette[0] = entry(15, 7, 0);
    editor.org_palette[0] = entry(1, 1, 1);
    // C is the current palette and O the remembered one as script fields, with green first: red
    // 15, green 7, blue 0 becomes 7F0.
    const std::string C = field({{0, "7F0"}}), O = field({{0, "111"}});
    // Answers at W give the kinds that B has two numbers higher: w0 equals b2, w1 equals b3 and w2
    // equals b4. Enter and - count as 0, and keys such as A or blank are passed over until a valid
    // answer comes.
    const struct {
        std::string keys;
        std::optional<std::pair<std::string, std::string>> frames;  // none: nothing written
    } cases[] = {
        {"b0", std::pair{ZERO48, C}}, {"B\r", std::pair{ZERO48, C}}, {"b-", std::pair{ZERO48, C}},
        {"bA 1", std::pair{C, ZERO48}}, {"b2", std::pair{WHITE48, C}}, {"b3", std::pair{C, WHITE48}},
        {"b4", std::pair{O, C}}, {"w0", std::pair{WHITE48, C}}, {"W\r", std::pair{WHITE48, C}},
        {"w1", std::pair{C, WHITE48}}, {"w2", std::pair{O, C}}, {"p", std::pair{O, C}},
        {"P", std::pair{O, C}}, {"\x82" "B1", std::pair{C, ZERO48}},  // a second byte acts as its key
        {"b5", std::nullopt}, {"b9", std::nullopt}, {"b\x1b", std::nullopt}, {"b\b", std::nullopt},
        {"w3", std::nullopt}, {"w9", std::nullopt}, {"w\x1b", std::nullopt}, {"W\b", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        unlink("out.mml");
        // Where a fade is expected, 2 and Enter answer the step prompt and the second Enter leaves
        // the comment empty. The other cases return to the key loop at once, so q follows
        // directly.
        run(c.keys + (c.frames ? "2\r\r" : "") + "q");
        if (!c.frames) {
            EXPECT_FALSE(file_exists("out.mml"));
            continue;
        }
        EXPECT_EQ(read_file("out.mml"), plain("", "test.zq", {c.frames->first, c.frames->second}));
    }
}

TEST_F(Editor, SnapshotKey) {
    editor.cur_palette[0] = entry(1, 2, 3);
    // The first snapshot has the comment hi. In the second, the small x is comment text that
    // Escape throws away, so its palette line follows without a comment line.
    run("xhi\rXx\x1bq");
    EXPECT_EQ(read_file("out.mml"),
              "c:hi;\r\n" + full(field({{0, "213"}})) + full(field({{0, "213"}})));
}

TEST_F(Editor, PictureNameWithoutAPictureKeepsTheStripOfThePicture) {
    const struct {
        std::string keys;
        const char *name_after;
    } cases[] = {
        {"mabc\r", "abc"},          // under 4 bytes: nothing loaded
        {"Mnone.zq\r", "none.zq"},  // tried, but no picture shown
        {"m\x1b", ""},
        {"m\b", "test.zq"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        // The cases change the name, so each one starts from the same value; after Backspace it
        // must still be there.
        snprintf(editor.zq_name, NAME_SIZE, "test.zq");
        run(c.keys + "q");
        EXPECT_STREQ(editor.zq_name, c.name_after);
        EXPECT_EQ(editor.menu_row, MENU_ROW_BOTTOM);
        EXPECT_TRUE(strip_holds_picture());
        // The strip check has just put the bare picture back over the bar. Drawing the bar again
        // saves that same pattern for the next case.
        draw_menu_bar(MENU_ROW_BOTTOM);
    }
}

TEST_F(Editor, RgbPaletteNeedsFourBytesOfName) {
    // Three bytes for each of 16 entries; the first byte is read as red and the third as blue.
    std::string block(48, '\0');
    block[0] = 1, block[1] = 2, block[2] = 3;
    write_file(dir + "/pal", block);
    write_file(dir + "/pal4", block);
    // The file pal exists and has the same content as pal4, so it is the three-byte name alone
    // that keeps it from being loaded.
    run("rpal\rq");
    EXPECT_EQ(editor.cur_palette[0].red, 0);
    run("Rpal4\rq");
    EXPECT_EQ(editor.cur_palette[0].red, 1);
    EXPECT_EQ(editor.cur_palette[0].blue, 3);
}

TEST_F(Editor, MoveBarPutsThePictureBack) {
    run("uq");
    EXPECT_EQ(editor.menu_row, MENU_ROW_TOP);
    // The rows the bar has left show the picture again, while the rows it now covers do not.
    EXPECT_TRUE(picture_rows(352));
    EXPECT_FALSE(picture_rows(0));
    run("Uq");
    EXPECT_EQ(editor.menu_row, MENU_ROW_BOTTOM);
    EXPECT_TRUE(picture_rows(0));
    EXPECT_TRUE(strip_holds_picture());
}

TEST_F(Editor, SaveKeyWritesThePictureFile) {
    write_file(dir + "/pic.zq", std::string(60, '\x07'));
    snprintf(editor.zq_name, NAME_SIZE, "pic.zq");
    editor.cur_palette[0] = entry(1, 2, 3);
    run("s\rq");
    // The first three bytes of the file are kept and the palette goes in from offset 3 as red,
    // green, blue. The length 7 is given because the expected bytes include a zero, the red level
    // of entry 1.
    EXPECT_EQ(read_file(dir + "/pic.zq").substr(0, 7), std::string("\x07\x07\x07\x01\x02\x03\x00", 7));
}

// Each prompt stands alone on the cleared readout row while it waits.
TEST_F(Editor, PromptsOnTheReadoutRow) {
    const struct {
        const char *keys;
        const char8_t *row;
    } cases[] = {
        {"o", u8"現在のパレットを記憶しました - Hit Return -"},
        {"b", u8"ブラックイン:0 ブラックアウト:1"},
        {"W", u8"ホワイトイン:0 ホワイトアウト:1"},
        {"m", u8"読み込むZQファイル名を入力して下さい:"},
        {"r", u8"読み込むrgbﾊﾟﾚｯﾄﾌｧｲﾙ名を入力して下さい:"},
        {"p", u8"パレットを何分割しますか？(改行のみ16 出力しない 1)"},
        {"b1", u8"パレットを何分割しますか？(改行のみ16 出力しない 1)"},
        {"b12\r", u8"コメントを入力してください。"},
        {"x", u8"コメントを入力してください。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        std::string k = c.keys, want = sjis(c.row);
        // No quit key follows, so the editor is left waiting at the prompt, and the second
        // function looks at the row at that point. In b12 the 1 picks the kind and the 2 is the
        // step count.
        EXPECT_EQ(run_to_wait([&] { push_keys(k); run_editor(); }, [&] { return row_text(24) == want; }), 0);
    }
}

TEST_F(Editor, HelpScreenAtItsWait) {
    // Red and green are 9 in all entries, so registers found at zero during the help screen were
    // blanked by it. Blue equals the entry number, which lets the check recognise entry 15
    // afterwards.
    for (int i = 0; i < PALETTE_SIZE; i++) editor.cur_palette[i] = entry(9, 9, i);
    apply_palette();
    const char8_t *const lines[] = {
        u8"     4 or 6 : 変更するパレットのパレット番号を選択します（黄色く表示）",
        u8"     1 2 3  : 変更するパレットのそれぞれの輝度を減らします。",
        u8"              1:赤  2:緑  3:青",
        u8"     7 8 9  : 変更するパレットのそれぞれの輝度を増やします。",
        u8"              7:赤  8:緑  9:青",
        u8"       B    : ブラックアウト(現在のパレット->黒)",
        u8"              ブラックイン(黒->現在のパレット)します。",
        u8"       W    : ホワイトアウト(現在のパレット->白)",
        u8"              ホワイトイン(白->現在のパレット)します。",
        u8"       P    : パレットの変更(元パレット->現在のパレット)します。",
        u8"       X    : 現在表示されているパレットを出力します。",
        u8"       O    : 現在のパレットを元パレットとして記憶します。",
        u8"       U    : メニューバーの移動（上下に移動します。みやすい方に変えて下さい）",
        u8"       M    : ZQデータを読み込みます。ZQデータ名を指定して下さい。",
        u8"              （ZQデータを読みますと、パレットが変更されますので、必要な場合は",
        u8"              'O'でパレットを保存しておいてください）",
        u8"       R    : RGBファイルを読み込みます。RGBファイル名を指定して下さい。",
        u8"       S    : 現在表示されているパレットをZQファイルに直接書込む。",
    };
    auto at_wait = [&] {
        bool ok = row_text(1).empty() && row_text(20).empty() && row_text(21) == "  -- Hit Return Key --";
        for (int i = 0; i < 18; i++) ok = ok && row_text(i + 2) == sjis(lines[i]);
        for (int r = 22; r <= 25; r++) ok = ok && row_text(r).empty();
        ok = ok && pc98.text.row == 21 && pc98.text.col == 0;
        for (int i = 0; i < REG_COUNT; i++) ok = ok && !pc98.gfx->regs[i][0] && !pc98.gfx->regs[i][1] && !pc98.gfx->regs[i][2];
        return ok && editor.cur_palette[15].blue == 15;  // the palette itself is kept
    };
    EXPECT_EQ(run_to_wait([] { push_keys("?"); run_editor(); }, at_wait), 0);
}

TEST_F(Editor, HelpScreenGivesBackBarAndColours) {
    editor.cur_palette[5] = entry(9, 9, 9);
    run("?\rq");
    EXPECT_EQ(pc98.gfx->regs[5][0], 9);
    EXPECT_EQ(row_text(23).substr(0, 2), "\x81\xA0");  // the bar's header is back
    EXPECT_TRUE(strip_holds_picture());

    // The band colour is chosen anew: entry 0 raised leaves entry 1 the darkest.
    for (int i = 0; i < PALETTE_SIZE; i++) editor.cur_palette[i] = entry(5, 5, 5);
    editor.cur_palette[1] = entry(0, 0, 1);
    editor.cur_palette[0] = entry(0, 0, 0);
    draw_menu_bar(MENU_ROW_BOTTOM);
    ASSERT_EQ(pc98.gfx->pixels[399][639], 0);
    // Three presses of 7 make entry 0 red 3, brighter than entry 1 with its blue 1, so the bar
    // drawn after the help screen takes colour 1.
    run("777?\rq");
    EXPECT_EQ(pc98.gfx->pixels[399][639], 1);
    EXPECT_EQ(pc98.gfx->pixels[352][0], 1);
}

// After M and Escape the picture name is empty: the save cannot open a file
// and a fade names no picture.
TEST_F(Editor, EmptyPictureNameAfterEscapeAtM) {
    const std::string msg = sjis(u8"zqファイルがopenできません(;_;)");
    EXPECT_EQ(run_to_wait([] { push_keys("m\x1bs"); run_editor(); }, [&] { return editor.zq_name[0] == 0 && row_text(24) == msg; }), 0);
    // Both palettes are still black, so the two frames are all zeros and the picture line has an
    // empty name.
    run("m\x1bp2\r\rq");
    EXPECT_STREQ(editor.zq_name, "");
    EXPECT_EQ(read_file("out.mml"), plain("", "", {ZERO48, ZERO48}));
}

}  // namespace
