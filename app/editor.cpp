// SPDX-License-Identifier: GPL-3.0-or-later
// The editor: its commands table (see editor.h) with the commands that need
// no more than the screen, the key loop, the help screen, and the pointer's
// map that tells the window what a click on the bar means. The commands
// that append to the script are in script_commands.cpp, the picture and RGB
// files in palette_files.cpp.
#include "app/editor.h"

#include "app/palette_files.h"
#include "app/script_commands.h"
#include "console/console.h"
#include "console/menu_bar.h"
#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/dos/messages.h"
#include "platform/frontends/frontend.h"
#include "script/text.h"
#include "settings/settings.h"

namespace {

constexpr int RGB_NAME_SIZE = 150;  // R command: at most 149 bytes of name
constexpr int KEY_CODES = 256;

// 現在のパレットを記憶しました - Hit Return - 
const char MSG_STORED[] =
    "\x8C\xBB\x8D\xDD\x82\xCC\x83p\x83\x8C\x83" "b\x83g\x82\xF0\x8BL\x89\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD - Hit Return - ";
// 読み込むZQファイル名を入力して下さい:
const char PROMPT_ZQ[] =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDEZQ\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2:";
// 読み込むrgbﾊﾟﾚｯﾄﾌｧｲﾙ名を入力して下さい:
const char PROMPT_RGB[] =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDErgb\xCA\xDF\xDA\xAF\xC4\xCC\xA7\xB2\xD9\x96\xBC\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2:";
// \n\n  -- Hit Return Key -- \n
const char HELP_END[] = "\n\n  -- Hit Return Key -- \n";

// 4 and 6: the previous and the next slot, round from the last to the
// first. The readout is printed here and again by the loop's refresh: the
// console bytes of these keys have always held it twice.
void select_slot(int way) {
    int16_t &s = editor.sel_slot;
    if (way == 0) s = static_cast<int16_t>(s == 0 ? PALETTE_SIZE - 1 : s - 1);
    else s = static_cast<int16_t>(s == PALETTE_SIZE - 1 ? 0 : s + 1);
    show_readout();
}

// Level 0 red, 1 green, 2 blue of the selected slot's entry.
int16_t &selected_level(int level) {
    PaletteEntry &e = editor.cur_palette[slot_map[editor.sel_slot]];
    return level == 0 ? e.red : level == 1 ? e.green : e.blue;
}

// One level key: a level held above 15 counts as 15, then moves by one within 0..15.
void level_up(int level) {
    int16_t &l = selected_level(level);
    int v = palette_level_shown(l);
    l = static_cast<int16_t>(v < LEVEL_MAX ? v + 1 : v);
}

void level_down(int level) {
    int16_t &l = selected_level(level);
    int v = palette_level_shown(l);
    l = static_cast<int16_t>(v > 0 ? v - 1 : v);
}

void black_command(int) { write_transition(editor.out_name, editor.zq_name, app_ask_black_kind()); }
void white_command(int) { write_transition(editor.out_name, editor.zq_name, app_ask_white_kind()); }
void palette_change_command(int) { write_transition(editor.out_name, editor.zq_name, PALETTE_CHANGE); }
void snapshot_command(int) { write_snapshot(editor.out_name); }

void store_command(int) {
    store_original();
    con_clear_readout();
    conio_printf("%s", tr(MSG_STORED));
    input_number(1);
}

void load_picture_command(int) {
    con_clear_readout();
    conio_printf("%s", tr(PROMPT_ZQ));
    int len = input_line(editor.zq_name, NAME_SIZE - 1);
    bool shown = false;
    if (len >= 4) {
        load_zq_palette(editor.zq_name);
        shown = last_load_showed_picture();
    }
    // With no new picture the bar is still on the screen: put the picture's
    // rows back first, so that the strip saved by the draw holds them again.
    if (!shown) con_restore_bar_strip();
    draw_menu_bar(editor.menu_row);
}

void load_rgb_command(int) {
    con_clear_readout();
    conio_printf("%s", tr(PROMPT_RGB));
    char rgb_name[RGB_NAME_SIZE];  // filled by input_line before a load reads it
    int len = input_line(rgb_name, RGB_NAME_SIZE - 1);
    if (len >= 4) load_rgb_palette(rgb_name);
    show_readout();
}

void save_command(int) { save_zq_palette(); }

void move_bar_command(int) {
    con_restore_bar_strip();
    editor.menu_row = editor.menu_row == MENU_ROW_BOTTOM ? MENU_ROW_TOP : MENU_ROW_BOTTOM;
    draw_menu_bar(editor.menu_row);
}

void help_command(int) { show_help(); }
void quit_command(int) { editor.quit_asked = true; }

}  // namespace

// The editor's commands, in the help screen's order: keys, aliases,
// handler, whether the first key stands on the bar's header (which has an
// order of its own, console/menu_bar.cpp), help lines. A new key is a row
// here, its handler and its texts (docs/ARCHITECTURE.md names them).
constexpr editor_command EDITOR_COMMANDS[] = {
    {"46", "", select_slot, false,
     {
         // \n     4 or 6 : 変更するパレットのパレット番号を選択します（黄色く表示）
         "\n     4 or 6 : \x95\xCF\x8DX\x82\xB7\x82\xE9\x83p\x83\x8C\x83" "b\x83g\x82\xCC\x83p\x83\x8C\x83" "b\x83g\x94\xD4\x8D\x86\x82\xF0\x91I\x91\xF0\x82\xB5\x82\xDC\x82\xB7\x81i\x89\xA9\x90" "F\x82\xAD\x95\\\x8E\xA6\x81j",
     }},
    {"123", "", level_down, false,
     {
         // \n     1 2 3  : 変更するパレットのそれぞれの輝度を減らします。
         "\n     1 2 3  : \x95\xCF\x8DX\x82\xB7\x82\xE9\x83p\x83\x8C\x83" "b\x83g\x82\xCC\x82\xBB\x82\xEA\x82\xBC\x82\xEA\x82\xCC\x8BP\x93x\x82\xF0\x8C\xB8\x82\xE7\x82\xB5\x82\xDC\x82\xB7\x81" "B",
         // \n              1:赤  2:緑  3:青
         "\n              1:\x90\xD4  2:\x97\xCE  3:\x90\xC2",
     }},
    {"789", "", level_up, false,
     {
         // \n     7 8 9  : 変更するパレットのそれぞれの輝度を増やします。
         "\n     7 8 9  : \x95\xCF\x8DX\x82\xB7\x82\xE9\x83p\x83\x8C\x83" "b\x83g\x82\xCC\x82\xBB\x82\xEA\x82\xBC\x82\xEA\x82\xCC\x8BP\x93x\x82\xF0\x91\x9D\x82\xE2\x82\xB5\x82\xDC\x82\xB7\x81" "B",
         // \n              7:赤  8:緑  9:青
         "\n              7:\x90\xD4  8:\x97\xCE  9:\x90\xC2",
     }},
    {"B", "b", black_command, true,
     {
         // \n       B    : ブラックアウト(現在のパレット->黒)
         "\n       B    : \x83u\x83\x89\x83" "b\x83N\x83" "A\x83" "E\x83g(\x8C\xBB\x8D\xDD\x82\xCC\x83p\x83\x8C\x83" "b\x83g->\x8D\x95)",
         // \n              ブラックイン(黒->現在のパレット)します。
         "\n              \x83u\x83\x89\x83" "b\x83N\x83" "C\x83\x93(\x8D\x95->\x8C\xBB\x8D\xDD\x82\xCC\x83p\x83\x8C\x83" "b\x83g)\x82\xB5\x82\xDC\x82\xB7\x81" "B",
     }},
    {"W", "w", white_command, true,
     {
         // \n       W    : ホワイトアウト(現在のパレット->白)
         "\n       W    : \x83z\x83\x8F\x83" "C\x83g\x83" "A\x83" "E\x83g(\x8C\xBB\x8D\xDD\x82\xCC\x83p\x83\x8C\x83" "b\x83g->\x94\x92)",
         // \n              ホワイトイン(白->現在のパレット)します。
         "\n              \x83z\x83\x8F\x83" "C\x83g\x83" "C\x83\x93(\x94\x92->\x8C\xBB\x8D\xDD\x82\xCC\x83p\x83\x8C\x83" "b\x83g)\x82\xB5\x82\xDC\x82\xB7\x81" "B",
     }},
    {"P", "p", palette_change_command, true,
     {
         // \n       P    : パレットの変更(元パレット->現在のパレット)します。
         "\n       P    : \x83p\x83\x8C\x83" "b\x83g\x82\xCC\x95\xCF\x8DX(\x8C\xB3\x83p\x83\x8C\x83" "b\x83g->\x8C\xBB\x8D\xDD\x82\xCC\x83p\x83\x8C\x83" "b\x83g)\x82\xB5\x82\xDC\x82\xB7\x81" "B",
     }},
    {"X", "x", snapshot_command, true,
     {
         // \n       X    : 現在表示されているパレットを出力します。
         "\n       X    : \x8C\xBB\x8D\xDD\x95\\\x8E\xA6\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x83p\x83\x8C\x83" "b\x83g\x82\xF0\x8Fo\x97\xCD\x82\xB5\x82\xDC\x82\xB7\x81" "B",
     }},
    {"O", "o5", store_command, true,
     {
         // \n       O    : 現在のパレットを元パレットとして記憶します。
         "\n       O    : \x8C\xBB\x8D\xDD\x82\xCC\x83p\x83\x8C\x83" "b\x83g\x82\xF0\x8C\xB3\x83p\x83\x8C\x83" "b\x83g\x82\xC6\x82\xB5\x82\xC4\x8BL\x89\xAF\x82\xB5\x82\xDC\x82\xB7\x81" "B",
     }},
    {"U", "u", move_bar_command, true,
     {
         // \n       U    : メニューバーの移動（上下に移動します。みやすい方に変えて下さい）
         "\n       U    : \x83\x81\x83j\x83\x85\x81[\x83o\x81[\x82\xCC\x88\xDA\x93\xAE\x81i\x8F\xE3\x89\xBA\x82\xC9\x88\xDA\x93\xAE\x82\xB5\x82\xDC\x82\xB7\x81" "B\x82\xDD\x82\xE2\x82\xB7\x82\xA2\x95\xFB\x82\xC9\x95\xCF\x82\xA6\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81j",
     }},
    {"M", "m", load_picture_command, true,
     {
         // \n       M    : ZQデータを読み込みます。ZQデータ名を指定して下さい。
         "\n       M    : ZQ\x83" "f\x81[\x83^\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xDC\x82\xB7\x81" "BZQ\x83" "f\x81[\x83^\x96\xBC\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81" "B",
         // \n              （ZQデータを読みますと、パレットが変更されますので、必要な場合は
         "\n              \x81iZQ\x83" "f\x81[\x83^\x82\xF0\x93\xC7\x82\xDD\x82\xDC\x82\xB7\x82\xC6\x81" "A\x83p\x83\x8C\x83" "b\x83g\x82\xAA\x95\xCF\x8DX\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x82\xCC\x82\xC5\x81" "A\x95K\x97v\x82\xC8\x8F\xEA\x8D\x87\x82\xCD",
         // \n              'O'でパレットを保存しておいてください）
         "\n              'O'\x82\xC5\x83p\x83\x8C\x83" "b\x83g\x82\xF0\x95\xDB\x91\xB6\x82\xB5\x82\xC4\x82\xA8\x82\xA2\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81j",
     }},
    {"R", "r", load_rgb_command, true,
     {
         // \n       R    : RGBファイルを読み込みます。RGBファイル名を指定して下さい。
         "\n       R    : RGB\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xDC\x82\xB7\x81" "BRGB\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81" "B",
     }},
    {"S", "s", save_command, true,
     {
         // \n       S    : 現在表示されているパレットをZQファイルに直接書込む。
         "\n       S    : \x8C\xBB\x8D\xDD\x95\\\x8E\xA6\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x83p\x83\x8C\x83" "b\x83g\x82\xF0ZQ\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x92\xBC\x90\xDA\x8F\x91\x8D\x9E\x82\xDE\x81" "B",
     }},
    {"?", "", help_command, false, {}},
    {"Q", "q\x1b", quit_command, false, {}},
};
constexpr int EDITOR_COMMAND_COUNT = sizeof EDITOR_COMMANDS / sizeof EDITOR_COMMANDS[0];

namespace {

// The command of each key code and the key's place among the command's keys.
struct key_binding {
    const editor_command *command;
    int which;
};
struct key_bindings {
    key_binding of[KEY_CODES];
};

constexpr const editor_command *command_running(void (*run)(int)) {
    for (const editor_command &c : EDITOR_COMMANDS)
        if (c.run == run) return &c;
    return nullptr;
}

constexpr key_bindings bind_keys(void) {
    key_bindings b{};
    for (const editor_command &c : EDITOR_COMMANDS) {
        for (int i = 0; c.keys[i]; i++) b.of[static_cast<unsigned char>(c.keys[i])] = {&c, i};
        for (int i = 0; c.aliases[i]; i++) b.of[static_cast<unsigned char>(c.aliases[i])] = {&c, 0};
    }
    return b;
}

frontend_spot pointer_spot(int row, int col, int bar_row) {
    bar_spot s = con_bar_spot(bar_row + 1, row + 1, col + 1);
    return {s.on_bar, s.slot, s.level};
}

// The keys and the pointer's map, made from the table as the program is built.
constexpr key_bindings BINDINGS = bind_keys();
constexpr const editor_command *SELECT = command_running(select_slot), *UP = command_running(level_up),
                               *DOWN = command_running(level_down);
constexpr frontend_pointer_map POINTER_MAP = {
    pointer_spot, PALETTE_SIZE, LEVEL_MAX, SELECT->keys[0], SELECT->keys[1],
    {UP->keys[0], UP->keys[1], UP->keys[2]}, {DOWN->keys[0], DOWN->keys[1], DOWN->keys[2]}};

}  // namespace

void app_set_pointer_map(void) { frontend_set_pointer_map(&POINTER_MAP); }

void show_help(void) {
    for (int i = 0; i < PALETTE_SIZE; i++) setrgbpalette(slot_map[i], 0, 0, 0);
    con_clear();
    for (const editor_command &c : EDITOR_COMMANDS)
        for (const char *line : c.help)
            if (line) conio_printf("%s", tr(line));
    conio_printf("%s", tr(HELP_END));
    input_number(1);
    con_clear();
    con_restore_bar_strip();
    draw_menu_bar(editor.menu_row);
    apply_palette();
}

void run_editor(void) {
    app_set_pointer_map();
    editor.quit_asked = false;
    editor.sel_slot = 0;
    show_readout();
    while (!editor.quit_asked) {
        conio_key_loop(editor.menu_row, editor.sel_slot);
        int key = getch();
        const key_binding &b = BINDINGS.of[static_cast<unsigned char>(key)];
        if (b.command) b.command->run(b.which);  // an unbound key: only the refresh
        apply_palette();
        show_readout();
    }
}
