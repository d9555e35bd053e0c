// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files (the palette block at offset 3, written back in place by
// the S command) and 48-byte RGB palette files, both in binary mode, each
// through its row of the palette formats' table. A file that ends before
// its palette block does gives level 0 for what is missing.
#include "app/palette_files.h"

#include <cstdio>

#include "console/console.h"
#include "console/menu_bar.h"
#include "palette/editor_state.h"
#include "picture/palette_formats.h"
#include "picture/zq_format.h"
#include "platform/dos/conio.h"
#include "platform/dos/dos.h"
#include "platform/dos/messages.h"
#include "platform/dos/title.h"
#include "settings/settings.h"

// "zqファイルがopenできません(;_;)"
static const char MSG_OPEN_FAILED[] =
    "zq\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa" "open"
    "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1(;_;)";
// "パレットをセーブしました(^-^)"
static const char MSG_SAVED[] =
    "\x83\x70\x83\x8c\x83\x62\x83\x67\x82\xf0\x83\x5a\x81\x5b\x83\x75"
    "\x82\xb5\x82\xdc\x82\xb5\x82\xbd(^-^)";
// "zqファイルに書き込めません(;_;)"
static const char MSG_WRITE_FAILED[] =
    "zq\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf"
    "\x82\xdc\x82\xb9\x82\xf1(;_;)";

static const char DISPLAYER[] = "zq.exe";
static_assert(ZQ_PALETTE_SIZE == 3 * PALETTE_SIZE && ZQ_COLOURS == PALETTE_SIZE);

// The palette block of the file open on f, of the format of row, into
// editor.cur_palette and the display.
static void take_palette(dos_file *f, const palette_format_row &row) {
    unsigned char head[ZQ_PALETTE_OFFSET + ZQ_PALETTE_SIZE] = {};
    const size_t want = static_cast<size_t>(row.block_offset) + ZQ_PALETTE_SIZE;
    const size_t got = dos_fread(head, 1, want < sizeof head ? want : sizeof head, f);
    uint8_t block[ZQ_COLOURS][3];
    palette_block_read(row, head, got, block);
    for (int k = 0; k < PALETTE_SIZE; k++) {
        editor.cur_palette[k].red = block[k][0];
        editor.cur_palette[k].green = block[k][1];
        editor.cur_palette[k].blue = block[k][2];
    }
    apply_palette();
}

int load_zq_palette(char *name) {
    // The name part of the old name, cut to 8 bytes, with ".zq": no drive,
    // no directory, no extension.
    char copy[NAME_SIZE];
    std::snprintf(copy, sizeof copy, "%.79s", name);
    const char *from = copy;
    while (*from == ' ') from++;
    char part[MAXFILE];
    fnsplit(from, nullptr, nullptr, part, nullptr);
    std::snprintf(name, NAME_SIZE, "%s.zq", part);
    title_set(name);

    int shown = spawnlp(P_WAIT, DISPLAYER, DISPLAYER, name, nullptr);
    title_displayer_result(shown);
    editor.picture_shown = shown == 0;

    dos_file *f = dos_fopen(name, "rb");
    if (!f) return -1;
    take_palette(f, palette_format_row_of(PALETTE_ZQ));
    dos_fclose(f);
    return 0;
}

int load_rgb_palette(const char *name) {
    dos_file *f = dos_fopen(name, "rb");
    if (!f) return -1;
    take_palette(f, palette_format_row_of(PALETTE_RGB));
    dos_fclose(f);
    return 0;
}

void save_zq_palette(void) {
    con_goto(editor.menu_row + 1, 1);
    con_erase_eol();
    dos_file *f = dos_fopen(editor.zq_name, "rb+");
    if (!f) {
        conio_printf("%s", tr(MSG_OPEN_FAILED));
    } else {
        uint8_t block[ZQ_COLOURS][3];
        for (int k = 0; k < PALETTE_SIZE; k++) {
            block[k][0] = static_cast<uint8_t>(editor.cur_palette[k].red);
            block[k][1] = static_cast<uint8_t>(editor.cur_palette[k].green);
            block[k][2] = static_cast<uint8_t>(editor.cur_palette[k].blue);
        }
        bool ok = dos_fseek(f, palette_format_row_of(PALETTE_ZQ).block_offset, SEEK_SET) == 0 &&
                  dos_fwrite(block, 1, sizeof block, f) == sizeof block;
        // The close also reports a write that failed while it was buffered.
        ok = dos_fclose(f) == 0 && ok;
        conio_printf("%s", tr(ok ? MSG_SAVED : MSG_WRITE_FAILED));
    }
    input_number(1);
    show_readout();
}

bool last_load_showed_picture(void) { return editor.picture_shown; }
