// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that append to the script (see script_commands.h): each asks
// on the cleared readout row, builds its text from the answers and the
// palettes, and appends it; a failure is told on the readout row, where the
// next key takes it away.
#include "app/script_commands.h"

#include <cstddef>

#include "console/console.h"
#include "console/menu_bar.h"
#include "palette/editor_state.h"
#include "platform/dos/conio.h"
#include "platform/dos/messages.h"
#include "script/append.h"
#include "script/text.h"
#include "settings/settings.h"

namespace {

constexpr int DEFAULT_STEPS = 16;
constexpr int STEP_FIELD_LEN = 3;

// 出力ファイルがopenできません(;_;)
const char MSG_OPEN_FAILED[] =
    "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xAAopen\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1(;_;)";
// 出力ファイルに書き込めません(;_;)
const char MSG_WRITE_FAILED[] =
    "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1(;_;)";
// コメントを入力してください。 
const char PROMPT_COMMENT[] =
    "\x83R\x83\x81\x83\x93\x83g\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B ";
// パレットを何分割しますか？(改行のみ16 出力しない 1) 
const char PROMPT_STEPS[] =
    "\x83p\x83\x8C\x83" "b\x83g\x82\xF0\x89\xBD\x95\xAA\x8A\x84\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H("
    "\x89\xFC\x8Ds\x82\xCC\x82\xDD" "16 \x8Fo\x97\xCD\x82\xB5\x82\xC8\x82\xA2 1) ";
// ブラックイン:0 ブラックアウト:1 
const char PROMPT_BLACK[] =
    "\x83u\x83\x89\x83" "b\x83N\x83" "C\x83\x93:0 \x83u\x83\x89\x83" "b\x83N\x83" "A\x83" "E\x83g:1 ";
// ホワイトイン:0 ホワイトアウト:1 
const char PROMPT_WHITE[] =
    "\x83z\x83\x8F\x83" "C\x83g\x83" "C\x83\x93:0 \x83z\x83\x8F\x83" "C\x83g\x83" "A\x83" "E\x83g:1 ";

// A prompt alone on the readout row, the cursor after it.
void ask(const char *prompt) {
    con_clear_readout();
    conio_printf("%s", tr(prompt));
}

// A message on the readout row until a key, then the readout again.
void tell(const char *msg) {
    con_clear_readout();
    conio_printf("%s", tr(msg));
    input_number(1);
    show_readout();
}

// The script made before the first prompt; false once the user is told it
// cannot be.
bool script_opens(const char *name) {
    if (open_script_for_append(name)) return true;
    tell(MSG_OPEN_FAILED);
    return false;
}

// The comment field: input_line's count, the comment in out.
int ask_comment(char out[COMMENT_MAX + 1]) {
    ask(PROMPT_COMMENT);
    out[0] = 0;
    return input_line(out, COMMENT_MAX);
}

void put_in_script(void *append, const char *bytes, size_t n) {
    script_put(static_cast<script_append *>(append), bytes, n);
}

// The text that build gives appended to the script, or the failure told.
template <class Build>
void append_text(const char *name, Build build) {
    script_append append;
    script_begin(&append, name);
    build(text_receiver{put_in_script, &append});
    if (!script_close(&append)) tell(MSG_WRITE_FAILED);
}

}  // namespace

void write_snapshot(const char *name) {
    if (!script_opens(name)) return;
    char comment[COMMENT_MAX + 1];
    if (ask_comment(comment) < 0) return;  // Backspace on the empty field
    append_text(name, [&](text_receiver to) { script_snapshot_text(editor.cur_palette, comment, to); });
}

void write_transition(const char *name, const char *picture, int kind) {
    fade_spec fade;
    if (!script_fade_palettes(kind, editor.cur_palette, editor.org_palette, &fade.from, &fade.to)) return;
    if (!script_opens(name)) return;

    ask(PROMPT_STEPS);
    fade.steps = input_number(STEP_FIELD_LEN);
    if (fade.steps == 0) fade.steps = DEFAULT_STEPS;
    if (fade.steps == 1) return;
    char comment[COMMENT_MAX + 1];
    ask_comment(comment);  // Backspace on the empty field leaves it empty

    fade.comment = comment;
    fade.picture = picture;
    fade.channels = editor.channel_count;
    fade.synchronised = editor.sync_mode != 0;
    append_text(name, [&](text_receiver to) { script_fade_text(fade, to); });
}

int app_ask_black_kind(void) {
    ask(PROMPT_BLACK);
    return input_number(1) + BLACK_IN;
}

int app_ask_white_kind(void) {
    ask(PROMPT_WHITE);
    return input_number(1) + WHITE_IN;
}
