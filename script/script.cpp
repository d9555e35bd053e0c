// The palette script: the palette field, opening for append (with the
// Ctrl-Z rule and the cut-back after a failed append), and the snapshot.
#include "script/script.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/menu_bar.h"
#include "platform/conio.h"
#include "platform/dos.h"

constexpr int CTRL_Z = 0x1A;

// 出力ファイルがopenできません(;_;)
static const char MSG_OPEN_FAILED[] =
    "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xAAopen\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1(;_;)";
// 出力ファイルに書き込めません(;_;)
static const char MSG_WRITE_FAILED[] =
    "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1(;_;)";
// コメントを入力してください。 
static const char PROMPT_COMMENT[] =
    "\x83R\x83\x81\x83\x93\x83g\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B ";

// What the last open_script_for_append found, for the cut-back of a failed append.
static long append_old_length;  // file length before the append
static bool append_on_ctrl_z;   // the append starts on a final Ctrl-Z

void palette_field(const Palette &p, char out[PALETTE_FIELD_LEN + 1]) {
    for (int k = 0; k < PALETTE_SIZE; k++) {
        out[3 * k] = level_char(p[k].green);
        out[3 * k + 1] = level_char(p[k].red);
        out[3 * k + 2] = level_char(p[k].blue);
    }
    out[PALETTE_FIELD_LEN] = 0;
}

static void readout_message(const char *msg) {
    clear_readout_row();
    con_printf("%s", msg);
    input_number(1);
    show_readout();
}

void script_open_failed(void) { readout_message(MSG_OPEN_FAILED); }

dos_file *open_script_for_append(const char *name) {
    append_old_length = 0;
    append_on_ctrl_z = false;
    dos_file *f = dos_fopen(name, "rt+");
    if (!f) {
        // Create only a file that is not there: one that exists but could not
        // be opened (no read permission, say) must keep its contents.
        if (dos_exists(name)) return nullptr;
        return dos_fopen(name, "w+xt");
    }
    long len = filelength(dos_fileno(f));
    if (len < 0) {
        // No length, no end to append at: writing at 0 would overwrite.
        dos_fclose(f);
        return nullptr;
    }
    if (len > 0) {
        append_old_length = len;
        // A text-mode read stops at Ctrl-Z: EOF here means the last byte is 0x1A.
        dos_fseek(f, len - 1, SEEK_SET);
        int c = dos_fgetc(f);
        if (c == EOF && dos_ferror(f)) {
            // The last byte cannot be read: no safe place to append.
            dos_fclose(f);
            return nullptr;
        }
        if (c == EOF) {
            append_on_ctrl_z = true;
            dos_fseek(f, len - 1, SEEK_SET);
        } else {
            dos_fseek(f, 0, SEEK_END);
        }
    }
    return f;
}

// Cuts the file back to its length before the append, and puts back the
// Ctrl-Z the append started on. Best effort: the file may be a device.
static void undo_append(const char *name) {
    dos_file *g = dos_fopen(name, "r+b");
    if (!g) return;
    if (ftruncate(dos_fileno(g), append_old_length) == 0 && append_on_ctrl_z) {
        const char ctrl_z = CTRL_Z;
        dos_fseek(g, append_old_length - 1, SEEK_SET);
        dos_fwrite(&ctrl_z, 1, 1, g);
    }
    dos_fclose(g);
}

bool close_script(dos_file *f, const char *name) {
    bool failed = dos_ferror(f) != 0;
    if (dos_fclose(f) != 0) failed = true;
    if (!failed) return true;
    undo_append(name);
    readout_message(MSG_WRITE_FAILED);
    return false;
}

void write_snapshot(const char *name) {
    dos_file *f = open_script_for_append(name);
    if (!f) {
        script_open_failed();
        return;
    }
    clear_readout_row();
    con_printf("%s", PROMPT_COMMENT);
    char comment[COMMENT_MAX + 1] = "";
    int r = input_line(comment, COMMENT_MAX);
    if (r < 0) {
        close_script(f, name);
        return;
    }
    if (r > 0) dos_fprintf(f, "c:%s;\n", comment);
    char field[PALETTE_FIELD_LEN + 1];
    palette_field(cur_palette, field);
    dos_fprintf(f, "G:FullPalette(%s);\n", field);
    close_script(f, name);
}
