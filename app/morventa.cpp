// SPDX-License-Identifier: GPL-3.0-or-later
// The program frame: the graphics start, the command-line options, the
// usage text, and the run from start to teardown.
#include "app/morventa.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/editor.h"
#include "app/palette_files.h"
#include "console/console.h"
#include "console/menu_bar.h"
#include "palette/editor_state.h"
#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/dos/dos.h"
#include "platform/dos/messages.h"
#include "platform/dos/title.h"
#include "platform/process/host.h"

// "PC98.BGI の登録に失敗しました。"
static const char REGISTER_FAILED[] =
    "PC98.BGI \x82\xcc\x93\x6f\x98\x5e\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\n";

void init_graphics(void) {
    if (registerbgidriver(&PC98_DRIVER) < 0) {
        conio_printf("%s", tr(REGISTER_FAILED));
        exit(0);
    }
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
    int code = graphresult();
    if (code != grOk) {
        conio_printf("Graphics error: %s\n", grapherrormsg(code));
        conio_printf("Press any key to halt:");
        getch();
        exit(1);
    }
}

void show_usage(void) {
    con_clear();
    // "\nVek用Palette生成tool %s" + 27 blanks + "Present By.Zorvik"
    conio_printf(tr("\nVek\x97\x70Palette\x90\xb6\x90\xactool %s                           Present By.Zorvik"),
               VERSION_TEXT);
    // "\n\nMORVENTA.exe -m<*.ZQファイル> -o<生成データファイル> {-c<CH数>} {-G}<CR>"
    conio_printf("%s", tr("\n\nMORVENTA.exe -m<*.ZQ\x83\x74\x83\x40\x83\x43\x83\x8b> "
               "-o<\x90\xb6\x90\xac\x83\x66\x81\x5b\x83\x5e\x83\x74\x83\x40\x83\x43\x83\x8b> "
               "{-c<CH\x90\x94>} {-G}<CR>"));
    conio_printf("\n\n");
    // "例：morventa -mtest.zq -otest.gfl -c6 test.zqを読み込み、パレットファ"
    conio_printf("%s", tr("\x97\xe1\x81\x46morventa -mtest.zq -otest.gfl -c6 test.zq"
               "\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x81\x41\x83\x70\x83\x8c\x83\x62\x83\x67\x83\x74\x83\x40\n"));
    // 35 blanks, "　イルはtest.gflに出力する"
    conio_printf("%s", tr("                                   "
               "\x81\x40\x83\x43\x83\x8b\x82\xcdtest.gfl\x82\xc9\x8f\x6f\x97\xcd\x82\xb7\x82\xe9\n"));
    // 19 full-width blanks, "ＣＨ数は６ＣＨで生成する"
    conio_printf("%s", tr("\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40"
               "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40"
               "\x82\x62\x82\x67\x90\x94\x82\xcd\x82\x55\x82\x62\x82\x67\x82\xc5\x90\xb6\x90\xac\x82\xb7\x82\xe9\n"));
    // "　（chのデフォルトは6chです）"
    conio_printf("%s", tr("\x81\x40\x81\x69"
               "ch\x82\xcc\x83\x66\x83\x74\x83\x48\x83\x8b\x83\x67\x82\xcd"
               "6ch\x82\xc5\x82\xb7\x81\x6a\n"));
    // "  -G をつけると、グラフィックシンクロ用データを生成する。"
    conio_printf("%s", tr("  -G \x82\xf0\x82\xc2\x82\xaf\x82\xe9\x82\xc6\x81\x41\x83\x4f\x83\x89\x83\x74\x83\x42"
               "\x83\x62\x83\x4e\x83\x56\x83\x93\x83\x4e\x83\x8d\x97\x70\x83\x66\x81\x5b\x83\x5e"
               "\x82\xf0\x90\xb6\x90\xac\x82\xb7\x82\xe9\x81\x42\n"));
    // "  　その場合、ＣＨ数の数はシンクロチャンネルとなる"
    conio_printf("%s", tr("  \x81\x40\x82\xbb\x82\xcc\x8f\xea\x8d\x87\x81\x41\x82\x62\x82\x67\x90\x94\x82\xcc"
               "\x90\x94\x82\xcd\x83\x56\x83\x93\x83\x4e\x83\x8d\x83\x60\x83\x83\x83\x93\x83\x6c"
               "\x83\x8b\x82\xc6\x82\xc8\x82\xe9\n"));
}

static void show_hidden(void) {
    con_clear();
    // "隠しおぷしょんなんてないって(^-^;;"
    conio_printf("%s", tr("\x89\x42\x82\xb5\x82\xa8\x82\xd5\x82\xb5\x82\xe5\x82\xf1\x82\xc8\x82\xf1\x82\xc4"
               "\x82\xc8\x82\xa2\x82\xc1\x82\xc4(^-^;;\n"));
    // "あ、これが隠しおぷしょんか(^-^;;"
    conio_printf("%s", tr("\x82\xa0\x81\x41\x82\xb1\x82\xea\x82\xaa\x89\x42\x82\xb5\x82\xa8\x82\xd5\x82\xb5"
               "\x82\xe5\x82\xf1\x82\xa9(^-^;;\n"));
}

// Copies an option value into an 80-byte name buffer; a longer value (which
// app_main has refused by then) is cut short of the buffer's end.
static void set_name(char *name, const char *value) {
    size_t n = strnlen(value, NAME_SIZE - 1);
    memcpy(name, value, n);
    name[n] = 0;
}

// A -m or -o option: its value, null for any other argument.
static const char *name_value(const char *arg) {
    if (arg[0] != '-' && arg[0] != '/') return nullptr;
    switch (arg[1]) {
    case 'm':
    case 'M':
    case 'o':
    case 'O': return arg + 2;
    default: return nullptr;
    }
}

int app_overlong_name_option(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const char *value = name_value(argv[i]);
        if (value && std::strlen(value) > static_cast<size_t>(NAME_SIZE - 1)) return i;
    }
    return 0;
}

void app_refuse_overlong_names(int argc, char **argv) {
    int i = app_overlong_name_option(argc, argv);
    if (i == 0) return;
    // A longer name would be cut into another file's name.
    std::fprintf(stderr, "%s: %.2s: the name is %zu bytes long; a name may have at most %d bytes\n",
                 host_program_name(), argv[i], std::strlen(argv[i] + 2), NAME_SIZE - 1);
    exit(USAGE_STATUS);
}

// The value of -c: blanks skipped, an optional sign, digits up to the first
// other character; kept as its low 16 bits.
static int16_t option_number(const char *s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
    bool negative = false;
    // The increment steps over either sign, and only '-' sets the flag.
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    // Unsigned, so a long number wraps instead of overflowing: "65542" gives 6. Without digits the
    // result is 0.
    uint16_t value = 0;
    while (*s >= '0' && *s <= '9') value = (uint16_t)(value * 10u + (unsigned)(*s++ - '0'));
    if (negative) value = (uint16_t)(0u - value);
    return (int16_t)value;
}

void app_read_options(int argc, char **argv) {
    char arg[ARG_BUF_SIZE];
    for (int i = 1; i < argc; i++) {
        snprintf(arg, sizeof arg, "%1.150s", argv[i]);
        if (arg[0] != '-' && arg[0] != '/') continue;
        switch ((unsigned char)arg[1]) {
        case 'm':
        case 'M':
            set_name(editor.zq_name, arg + 2);
            break;
        case 'o':
        case 'O':
            set_name(editor.out_name, arg + 2);
            break;
        case 'c':
        case 'C':
            editor.channel_count = option_number(arg + 2);
            break;
        case 'g':
        case 'G':
            editor.sync_mode = 1;
            break;
        case '?':
        case 'h':
        case 'H':
            show_usage();
            exit(0);
        case 0xb6:  // half-width katakana ka
        case 0xc0:  // half-width katakana ta
            show_hidden();
            exit(0);
        default:
            break;
        }
    }
}

int app_main(int argc, char **argv) {
    app_refuse_overlong_names(argc, argv);
    dos_tell_refused_names();  // the program's own texts say only that an open failed
    init_graphics();
    if (argc <= 1) {
        show_usage();
        return 0;
    }
    app_read_options(argc, argv);
    title_set_script(editor.out_name);  // the window's title says where the script goes

    load_zq_palette(editor.zq_name);
    draw_menu_bar(editor.menu_row);
    run_editor();

    con_restore_bar_strip();
    con_clear();
    title_last_wait();
    input_number(1);
    con_remove_strip_file(STRIP_FILE);
    setrgbpalette(0, 0, 0, 0);
    closegraph();
    return NORMAL_END_STATUS;
}
