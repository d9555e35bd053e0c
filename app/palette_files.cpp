// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files (the palette block at offset 3, written back in place by
// the S command) and 48-byte RGB palette files, both in binary mode. A file
// that ends before its palette block does gives level 0 for what is missing.
#include "app/palette_files.h"

#include <cstdio>

#include "console/console.h"
#include "console/menu_bar.h"
#include "palette/palette_store.h"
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
constexpr int PICTURE_HEAD = ZQ_BODY_OFFSET;  // signature and palette block
static_assert(ZQ_PALETTE_SIZE == 3 * PALETTE_SIZE && ZQ_COLOURS == PALETTE_SIZE);

static bool displayer_showed;

// Entry k's red, green and blue from block[3k .. 3k + 2].
static void take_palette(const unsigned char *block) {
    for (int k = 0; k < PALETTE_SIZE; k++) {
        cur_palette[k].red = block[3 * k];
        cur_palette[k].green = block[3 * k + 1];
        cur_palette[k].blue = block[3 * k + 2];
    }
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
    frontend_set_title(name);

    int shown = spawnlp(P_WAIT, DISPLAYER, DISPLAYER, name, nullptr);
    frontend_title_displayer_result(shown);
    displayer_showed = shown == 0;

    dos_file *f = dos_fopen(name, "rb");
    if (!f) return -1;
    unsigned char head[PICTURE_HEAD] = {};
    dos_fread(head, 1, sizeof head, f);
    take_palette(head + ZQ_PALETTE_OFFSET);
    apply_palette();
    dos_fclose(f);
    return 0;
}

int load_rgb_palette(const char *name) {
    dos_file *f = dos_fopen(name, "rb");
    if (!f) return -1;
    unsigned char block[ZQ_PALETTE_SIZE] = {};
    dos_fread(block, 1, sizeof block, f);
    take_palette(block);
    apply_palette();
    dos_fclose(f);
    return 0;
}

void save_zq_palette(void) {
    con_goto(menu_row + 1, 1);
    con_erase_eol();
    dos_file *f = dos_fopen(zq_name, "rb+");
    if (!f) {
        conio_printf("%s", tr(MSG_OPEN_FAILED));
    } else {
        unsigned char block[ZQ_PALETTE_SIZE];
        for (int k = 0; k < PALETTE_SIZE; k++) {
            block[3 * k] = static_cast<unsigned char>(cur_palette[k].red);
            block[3 * k + 1] = static_cast<unsigned char>(cur_palette[k].green);
            block[3 * k + 2] = static_cast<unsigned char>(cur_palette[k].blue);
        }
        bool ok = dos_fseek(f, ZQ_PALETTE_OFFSET, SEEK_SET) == 0 &&
                  dos_fwrite(block, 1, sizeof block, f) == sizeof block;
        // The close also reports a write that failed while it was buffered.
        ok = dos_fclose(f) == 0 && ok;
        conio_printf("%s", tr(ok ? MSG_SAVED : MSG_WRITE_FAILED));
    }
    input_number(1);
    show_readout();
}

bool last_load_showed_picture(void) { return displayer_showed; }
