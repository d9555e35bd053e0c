// SPDX-License-Identifier: GPL-3.0-or-later
// The palette tables, and the sending of the current palette to the
// display. A stand-in frontend takes the window's place; the block's serial
// counts the register changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/palette_files.h"
#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "platform/display/bgi.h"
#include "platform/frontends/frontend_choice.h"
#include "platform/machine/screen.h"
#include "support/core_test.h"
#include "support/test_support.h"

namespace {
int rec_open(void) { return grOk; }
void rec_close(void) {}
bool rec_wait_key(void) { return false; }
void rec_text_input(bool) {}
void rec_at_exit(bool) {}
const frontend recorder = {"window", rec_open, rec_close, rec_wait_key, rec_text_input, rec_at_exit};

// The screen started on the recorder, every register at a level that no
// case sends, every palette entry 0.
void start_display() {
    static bool started = false;
    if (!started) {
        setenv("MORVENTA_VIDEO", "window", 1);
        frontend_register_window(&recorder);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
        started = true;
    }
    memset(pc98.gfx->regs, 9, sizeof pc98.gfx->regs);
    for (int i = 0; i < PALETTE_SIZE; i++) editor.cur_palette[i] = editor.org_palette[i] = PaletteEntry{0, 0, 0};
}

void expect_reg(int r, int red, int green, int blue) {
    EXPECT_EQ(pc98.gfx->regs[r][0], red) << "register " << r;
    EXPECT_EQ(pc98.gfx->regs[r][1], green) << "register " << r;
    EXPECT_EQ(pc98.gfx->regs[r][2], blue) << "register " << r;
}
}  // namespace

class SlotMap : public CoreTest {};

TEST_F(SlotMap, IsItsOwnInverseWithBitsOneAndTwoSwapped) {
    // The drawing colours of palette numbers 0 to 15, as the help screen
    // blackens them: 2 and 4, 3 and 5, 10 and 12, 11 and 13 change places.
    const int16_t drawing_colour[PALETTE_SIZE] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
    for (int n = 0; n < PALETTE_SIZE; n++) {
        EXPECT_EQ(slot_map[n], drawing_colour[n]) << n;
        EXPECT_EQ(slot_map[slot_map[n]], n) << n;
    }
}

class HexDigit : public CoreTest {};

TEST_F(HexDigit, UpperCaseDigits) {
    EXPECT_STREQ(hex_digit[10], "A");
    EXPECT_STREQ(hex_digit[15], "F");
    EXPECT_EQ(palette_level_char(20), 'F');
}

class ApplyPalette : public CoreTest {};

TEST_F(ApplyPalette, AllBlackBeforeAnyLoad) {
    start_display();
    apply_palette();
    for (int r = 0; r < REG_COUNT; r++) expect_reg(r, 0, 0, 0);
}

TEST_F(ApplyPalette, EntryNGoesOutAsDrawingColourSlotMapNInPaletteOrder) {
    // Call i sets drawing colour slot_map[i], shown by register i.
    start_display();
    editor.cur_palette[2] = {15, 0, 0};
    editor.cur_palette[8] = {1, 2, 3};
    editor.cur_palette[13] = {4, 5, 6};
    editor.cur_palette[5] = {200, 16, 15};  // above 15: shown as 15
    uint32_t serial = pc98.gfx->serial;
    apply_palette();
    EXPECT_EQ(pc98.gfx->serial - serial, uint32_t(REG_COUNT));  // every register changed, each once
    // Entry 2 red: the third call, drawing colour 4, register 2.
    EXPECT_EQ(slot_map[4], 2);
    expect_reg(2, 15, 0, 0);
    expect_reg(8, 1, 2, 3);
    expect_reg(13, 4, 5, 6);
    expect_reg(5, 15, 15, 15);
    for (int r : {0, 1, 3, 4, 6, 7, 9, 10, 11, 12, 14, 15}) expect_reg(r, 0, 0, 0);
}

class StoreOriginal : public CoreTest {};

TEST_F(StoreOriginal, CopiesTheCurrentPaletteAndSendsNothing) {
    start_display();
    for (int i = 0; i < PALETTE_SIZE; i++) editor.cur_palette[i] = {int16_t(i), int16_t(15 - i), int16_t(i / 2)};
    uint32_t serial = pc98.gfx->serial;
    store_original();
    EXPECT_EQ(pc98.gfx->serial, serial);
    editor.cur_palette[3].red = 9;  // a later edit leaves the stored palette alone
    for (int i = 0; i < PALETTE_SIZE; i++) {
        EXPECT_EQ(editor.org_palette[i].red, i) << i;
        EXPECT_EQ(editor.org_palette[i].green, 15 - i) << i;
        EXPECT_EQ(editor.org_palette[i].blue, i / 2) << i;
    }
}

TEST_F(StoreOriginal, ALoadLeavesTheStoredPaletteAlone) {
    start_display();
    editor.cur_palette[1] = {7, 8, 9};
    store_original();
    editor.cur_palette[1].red = 2;  // an edit, then a load: the store keeps the palette of its moment
    std::string dir = make_temp_dir("palette");
    std::string file = dir + "/white.rgb";
    write_file(file, std::string(48, '\x0f'));
    ASSERT_EQ(load_rgb_palette(file.c_str()), 0);
    EXPECT_EQ(editor.cur_palette[1].red, 15);
    for (int i = 0; i < PALETTE_SIZE; i++) {
        PaletteEntry want = i == 1 ? PaletteEntry{7, 8, 9} : PaletteEntry{0, 0, 0};
        EXPECT_EQ(editor.org_palette[i].red, want.red) << i;
        EXPECT_EQ(editor.org_palette[i].green, want.green) << i;
        EXPECT_EQ(editor.org_palette[i].blue, want.blue) << i;
    }
}
