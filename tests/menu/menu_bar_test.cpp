// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar on the emulated screen: the band, swatches, header and
// readout at both rows, the darkest-entry rule, the strip saved and put
// back (only ever this run's own strip file), the box painter, and the exact
// console bytes of a real run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/menu_bar.h"
#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/machine/screen.h"
#include "settings/settings.h"
#include "support/core_test.h"
#include "support/test_support.h"

namespace {

// In-process runs: headless, keys never from standard input, the strip file
// in a folder of our own.
class MenuEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        use_headless_without_stdin();
        std::string dir = make_temp_dir("menu");
        ASSERT_EQ(chdir(dir.c_str()), 0);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
        // Programs run from here make screens of their own.
        unsetenv(GFX_SHM_ENV);
    }
};
const auto *menu_env = ::testing::AddGlobalTestEnvironment(new MenuEnvironment);

uint8_t pattern_at(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16); }

void paint_pattern() {
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) pc98.gfx->pixels[y][x] = pattern_at(x, y);
}

int pattern_differences() {
    int n = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) n += pc98.gfx->pixels[y][x] != pattern_at(x, y);
    return n;
}

void set_entry(int i, int r, int g, int b) {
    editor.cur_palette[i].red = static_cast<int16_t>(r);
    editor.cur_palette[i].green = static_cast<int16_t>(g);
    editor.cur_palette[i].blue = static_cast<int16_t>(b);
}

// Every entry a colour of its own; entry 13 the darkest.
void distinct_palette() {
    for (int i = 0; i < PALETTE_SIZE; i++) set_entry(i, i, 15 - i, (i * 3) % 16);
    set_entry(13, 0, 1, 0);
}

std::string digits_of(int e) {
    const PaletteEntry &p = editor.cur_palette[e];
    return {palette_level_char(p.red), palette_level_char(p.green), palette_level_char(p.blue)};
}

std::string row_codes(int row, int from_col, int to_col) {
    std::string s;
    for (int c = from_col; c <= to_col; c++) s += static_cast<char>(pc98.text.cell[row - 1][c - 1].code);
    return s;
}

bool regs_show(int reg, int e) {
    return pc98.gfx->regs[reg][0] == palette_level_shown(editor.cur_palette[e].red) &&
           pc98.gfx->regs[reg][1] == palette_level_shown(editor.cur_palette[e].green) &&
           pc98.gfx->regs[reg][2] == palette_level_shown(editor.cur_palette[e].blue);
}

class MenuBarAtRow : public CoreTestWithParam<int> {};

TEST_P(MenuBarAtRow, PaintsBandSwatchesHeaderAndDigitsAndSavesTheStrip) {
    const int row = GetParam();
    const int top = 16 * (row - 1), bottom = 16 * row + 31;
    paint_pattern();
    distinct_palette();
    text_reset(&pc98.text);
    con_goto(10, 5);
    conio_printf("left over");
    std::vector<uint8_t> before(imagesize(0, top, 639, bottom));
    getimage(0, top, 639, bottom, before.data());

    draw_menu_bar(row);

    EXPECT_EQ(editor.menu_row, row);
    int wrong = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            int want;
            if (y < top || y > bottom) {
                want = pattern_at(x, y);
            } else {
                want = 13;  // the band: drawing colour slot_map[13], shown through register 13
                int j = x / 24;
                if (j < PALETTE_SIZE && y >= top + 1 && y <= top + 14 && x % 24 >= 2 && x % 24 <= 13) want = slot_map[j];
            }
            if (pc98.gfx->pixels[y][x] != want && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(pc98.gfx->pixels[y][x]) << ", not " << want;
        }
    EXPECT_EQ(wrong, 0);
    for (int j = 0; j < PALETTE_SIZE; j++) EXPECT_TRUE(regs_show(slot_map[j], slot_map[j])) << "swatch " << j;

    // Header: slot j's square in columns 3j + 1 and 3j + 2, the letters from 49.
    for (int j = 0; j < PALETTE_SIZE; j++) {
        const text_cell *c = &pc98.text.cell[row - 1][3 * j];
        EXPECT_EQ(c[0].code, 0x81);
        EXPECT_EQ(c[0].kind, CELL_LEAD);
        EXPECT_EQ(c[1].code, 0xA0);
        EXPECT_EQ(c[2].code, ' ');
    }
    EXPECT_EQ(row_codes(row, 49, 80), "B W P X U O M R S" + std::string(15, ' '));
    std::string digits;
    for (int j = 0; j < PALETTE_SIZE; j++) digits += digits_of(slot_map[j]);
    EXPECT_EQ(row_codes(row + 1, 1, 48), digits);
    for (int c = 0; c < 48; c++) EXPECT_EQ(pc98.text.cell[row][c].attr, 37);
    EXPECT_EQ(row_codes(10, 1, 80), std::string(80, ' ')) << "the text screen was cleared";
    EXPECT_EQ(pc98.text.row, row);  // 0-based: text row row + 1
    EXPECT_EQ(pc98.text.col, 48);

    std::string strip = read_file(STRIP_FILE);
    EXPECT_EQ(strip.size(), 6u + 4 * 48 * 80);
    EXPECT_TRUE(strip == std::string(before.begin(), before.end())) << "the strip file holds the image of the bar area";

    // The restore puts back exactly the saved pixels, from the file or,
    // when the file is gone, from the image the save kept.
    restore_strip(639, 48, 0, top, STRIP_FILE, editor.strip_image);
    EXPECT_EQ(pattern_differences(), 0);
    draw_menu_bar(row);
    ASSERT_EQ(unlink(STRIP_FILE), 0);
    restore_strip(639, 48, 0, top, STRIP_FILE, editor.strip_image);
    EXPECT_EQ(pattern_differences(), 0);
}

INSTANTIATE_TEST_SUITE_P(BottomAndTop, MenuBarAtRow, ::testing::Values(23, 1));

// A strip file left behind that this user cannot overwrite: the save fails
// to write it, and the restore must not put its stale image on the screen.
class MenuBar : public CoreTest {};

TEST_F(MenuBar, RestoreIgnoresAStripFileTheSaveCouldNotWrite) {
    std::string dir = make_temp_dir("menu-stale");
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    std::string stale = std::string("\x7f\x02\x2f\x00\x00\x00", 6) + std::string(4 * 48 * 80, '\xff');  // 640 x 48
    std::string path = dir + "/" + STRIP_FILE;
    write_file(path, stale);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Root ignores file modes: the child becomes the user nobody.
    child_spec spec;
    spec.cwd = dir;
    spec.as_nobody = true;
    spec.body = [] {
        paint_pattern();
        distinct_palette();
        draw_menu_bar(MENU_ROW_BOTTOM);
        restore_strip(639, 48, 0, 352, STRIP_FILE, editor.strip_image);
        _exit(pattern_differences() == 0 ? 0 : 1);
    };
    child_result r = run_child(spec);
    EXPECT_EQ(r.status, 0) << "the stale strip was put back";
    EXPECT_TRUE(read_file(path) == stale);
}

// What stands at the strip name and is not this process's own strip, as it
// wrote it, is never drawn, removed or written: another copy's strip (the
// same head, other pixels), a file of the user's in either case, a FIFO, a
// script named like the strip. Each case runs in a child of its own (the
// strip's state is the process's), bounded by an alarm in case a FIFO waits.
struct strip_case {
    const char *name;
    std::function<void()> plant;      // before the bar is drawn
    std::function<bool()> meanwhile;  // between the draw and the restore; false: wrong
    std::function<bool(const std::string &dir)> after;  // once the run removed its strip
};

const std::string STRIP_BYTES_OTHER = std::string("\x7f\x02\x2f\x00\x00\x00", 6) + std::string(4 * 48 * 80, '\x11');

bool is_fifo(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

const strip_case STRIP_CASES[] = {
    {"OwnStripIsMadeThenRemoved", nullptr,
     [] { return read_file(STRIP_FILE).size() == STRIP_BYTES_OTHER.size(); },
     [](const std::string &d) { return !file_exists(d + "/" + STRIP_FILE); }},
    {"AnotherCopysStripIsNotDrawnNorRemoved", nullptr,
     [] {
         unlink(STRIP_FILE);
         write_file(STRIP_FILE, STRIP_BYTES_OTHER);
         return true;
     },
     [](const std::string &d) { return read_file(d + "/" + STRIP_FILE) == STRIP_BYTES_OTHER; }},
    {"OwnStripWrittenToMeanwhileStays", nullptr,
     [] {
         std::string was = read_file(STRIP_FILE);
         write_file(STRIP_FILE, was + "c:line;\r\n");
         return true;
     },
     [](const std::string &d) { return read_file(d + "/" + STRIP_FILE).size() == STRIP_BYTES_OTHER.size() + 9; }},
    {"UserFileAtTheName", [] { write_file(STRIP_FILE, "mine"); }, nullptr,
     [](const std::string &d) { return read_file(d + "/" + STRIP_FILE) == "mine"; }},
    {"UserFileInOtherCase", [] { write_file("@_QZK_@.TEMP", "mine"); }, nullptr,
     [](const std::string &d) { return read_file(d + "/@_QZK_@.TEMP") == "mine"; }},
    {"FifoAtTheName", [] { mkfifo(STRIP_FILE, 0666); }, nullptr,
     [](const std::string &d) { return is_fifo(d + "/" + STRIP_FILE); }},
    {"ScriptNamedLikeTheStrip", [] { std::strcpy(editor.out_name, "@_QZK_@.temp"); },
     [] { return !file_exists(STRIP_FILE); }, nullptr},
};

void PrintTo(const strip_case &c, std::ostream *os) { *os << c.name; }

class StripFile : public CoreTestWithParam<strip_case> {};

TEST_P(StripFile, OnlyItsOwnStripIsDrawnOrRemoved) {
    const strip_case &c = GetParam();
    std::string dir = make_temp_dir("menu-strip");
    child_spec spec;
    spec.cwd = dir;
    spec.timeout_seconds = 20;
    spec.body = [&c] {
        if (c.plant) c.plant();
        paint_pattern();
        distinct_palette();
        draw_menu_bar(MENU_ROW_BOTTOM);
        bool fine = !c.meanwhile || c.meanwhile();
        restore_strip(639, 48, 0, 352, STRIP_FILE, editor.strip_image);
        bool drawn = pattern_differences() == 0;
        con_remove_strip_file(STRIP_FILE);
        _exit(!fine ? 3 : drawn ? 0 : 1);
    };
    child_result r = run_child(spec);
    ASSERT_TRUE(!r.timed_out && r.status < 128) << "the run waited or died: status " << r.status;
    EXPECT_NE(r.status, 1) << "the restore did not put back the rows this run saved";
    EXPECT_NE(r.status, 3) << "the strip file was not as it should be after the draw";
    EXPECT_NE(r.status, 126) << "no folder";
    if (c.after) {
        EXPECT_TRUE(c.after(dir)) << "the file at the strip name after the run";
    }
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(AtTheName, StripFile, ::testing::ValuesIn(STRIP_CASES),
                         [](const ::testing::TestParamInfo<strip_case> &i) { return std::string(i.param.name); });

TEST_F(MenuBar, BandTakesTheDarkestEntrysColour) {
    struct band_case {
        const char *what;
        int levels[PALETTE_SIZE][3];
        int darkest;
    };
    auto all = [](int r, int g, int b) {
        band_case c{};
        for (auto &e : c.levels) e[0] = r, e[1] = g, e[2] = b;
        return c;
    };
    std::vector<band_case> cases;
    cases.push_back(all(0, 0, 0));
    cases.back().what = "all black: entry 0", cases.back().darkest = 0;
    cases.push_back(all(5, 5, 5));
    cases.back().levels[2][1] = 4;
    cases.back().what = "entry 2 alone (drawing colour 4)", cases.back().darkest = 2;
    cases.push_back(all(5, 5, 5));
    cases.back().levels[5][0] = cases.back().levels[9][2] = 0;
    cases.back().what = "5 and 9 tie: the lower number", cases.back().darkest = 5;
    cases.push_back(all(15, 15, 15));
    cases.back().levels[11][0] = 14, cases.back().levels[13][1] = 14;
    cases.back().what = "11 and 13 tie (drawing colours 13 and 11)", cases.back().darkest = 11;
    cases.push_back(all(40, 40, 40));
    cases.back().what = "no sum below 100: entry 0", cases.back().darkest = 0;
    cases.push_back(all(40, 40, 20));
    cases.back().levels[7][0] = 33, cases.back().levels[7][1] = 33, cases.back().levels[7][2] = 33;
    cases.back().what = "held levels above 15 count as held: sum 99", cases.back().darkest = 7;

    for (const band_case &c : cases) {
        for (int i = 0; i < PALETTE_SIZE; i++) set_entry(i, c.levels[i][0], c.levels[i][1], c.levels[i][2]);
        paint_pattern();
        draw_menu_bar(MENU_ROW_BOTTOM);
        EXPECT_EQ(pc98.gfx->pixels[399][639], c.darkest) << c.what;
        EXPECT_EQ(pc98.gfx->pixels[352][0], c.darkest) << c.what;
        EXPECT_TRUE(regs_show(c.darkest, c.darkest)) << c.what;
        // The swatch of the slot that shows the darkest entry has the band's colour.
        int slot = slot_map[c.darkest];
        EXPECT_EQ(pc98.gfx->pixels[360][24 * slot + 5], c.darkest) << c.what;
    }
    // The band keeps its register: raising that entry brightens it at once.
    set_entry(7, 15, 15, 15);
    apply_palette();
    EXPECT_EQ(pc98.gfx->pixels[399][639], 7);
    EXPECT_EQ(pc98.gfx->regs[7][0], 15);
}

TEST_F(MenuBar, ReadoutHighlightsTheSelectedSlotAndErasesTheRest) {
    for (int row : {23, 1}) {
        distinct_palette();
        set_entry(2, 15, 0, 10);
        set_entry(6, 16, 255, 3);  // held above 15: shown as F
        draw_menu_bar(row);
        con_goto(row + 1, 1);
        conio_printf("%s", std::string(60, 'x').c_str());
        editor.sel_slot = 4;
        show_readout();
        EXPECT_EQ(row_codes(row + 1, 13, 15), "F0A");
        EXPECT_EQ(row_codes(row + 1, 19, 21), "FF3");
        for (int c = 1; c <= 48; c++)
            EXPECT_EQ(pc98.text.cell[row][c - 1].attr, c >= 13 && c <= 15 ? 33 : 37) << "column " << c;
        EXPECT_EQ(row_codes(row + 1, 49, 80), std::string(32, ' '));
        EXPECT_EQ(pc98.text.col, 48);
        EXPECT_EQ(pc98.text.attr, 37);
    }
    editor.sel_slot = 0;
}

TEST_F(MenuBar, FillBoxFillsOrOutlinesAndKeepsTheDrawingColour) {
    paint_pattern();
    setcolor(9);
    fill_box(10, 20, 19, 29, 2, 0);
    fill_box(30, 20, 39, 29, 3, 1);
    EXPECT_EQ(getcolor(), 9);
    for (int y = 18; y <= 31; y++)
        for (int x = 8; x <= 41; x++) {
            int want = pattern_at(x, y);
            if (y >= 20 && y <= 29 && x >= 10 && x <= 19) want = slot_map[2];
            bool border = (y == 20 || y == 29) ? x >= 30 && x <= 39 : y > 20 && y < 29 && (x == 30 || x == 39);
            if (border) want = slot_map[3];
            ASSERT_EQ(pc98.gfx->pixels[y][x], want) << x << "," << y;
        }
}

// ---- The console bytes of a real run ----

std::string readout_bytes(const std::string &digits48, int row, int sel) {
    std::string s = "\x1b[37m\x1b[" + std::to_string(row) + ";1H";
    for (int j = 0; j < 16; j++) {
        if (j == sel) s += "\x1b[33m";
        s += digits48.substr(3 * j, 3) + "\x1b[37m";
    }
    return s + "\x1b[0K";
}

TEST_F(MenuBar, ARunWritesTheBarsExactConsoleBytes) {
    std::string dir = make_temp_dir("menu-run");
    std::string sample = read_file(MV_SAMPLE_ZQ);
    ASSERT_GT(sample.size(), 51u);
    write_file(dir + "/pic.zq", sample);
    std::string digits;
    for (int j = 0; j < 16; j++) {
        int e = slot_map[j];
        for (int c = 0; c < 3; c++) digits += hex_digit[static_cast<uint8_t>(sample[3 + 3 * e + c]) & 15][0];
    }
    run_result r = run_program(MV_MORVENTA_BIN, {"-mpic.zq"}, "6", dir, {"MORVENTA_CONSOLE_LOG=log.bin"});
    EXPECT_EQ(r.status, 3) << "the keys ran out in the editor";
    std::string log = read_file(dir + "/log.bin");
    std::string header;
    for (int j = 0; j < 16; j++) header += "\x81\xa0 ";
    header += "B W P X U O M R S\r\n";
    std::string draw = "\x1b*\x1b[37m\x1b[21;2H\x1b[23;1H" + header + digits;
    EXPECT_NE(log.find(draw + readout_bytes(digits, 24, 0)), std::string::npos)
        << "the draw, then the readout with slot 0 selected";
    EXPECT_NE(log.find(readout_bytes(digits, 24, 1)), std::string::npos) << "after the key 6";
}

}  // namespace
