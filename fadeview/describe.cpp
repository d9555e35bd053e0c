// SPDX-License-Identifier: GPL-3.0-or-later
// Names of forms and palettes, and the --list line.
#include "fadeview/describe.h"

#include <cstring>

#include "platform/text/sjis.h"

// Puts what the script reader found into words: a mask of form bits becomes one word, a palette a
// colour name or its digits, a comment clean UTF-8. fv_list_line joins these into one line,
// working out the levels of the transition's first and last frame on the way. The functions keep
// no state between calls.
const char *fv_form_name(uint8_t forms) {
    uint8_t steps = forms & (FORM_PLAIN | FORM_SYNC);
    if (steps == (FORM_PLAIN | FORM_SYNC)) return "mixed";
    if (steps == FORM_PLAIN) return "plain";
    if (steps == FORM_SYNC) return "synchronised";
    return forms & FORM_HELD ? "snapshot" : "empty";
}

std::string fv_palette_name(const uint8_t levels[FV_ENTRIES][3]) {
    bool black = true, white = true;
    // One level that is not 0 rules out black, one that is not 15 rules out white: 47 levels of 15
    // and one of 14 give the digits.
    for (int k = 0; k < FV_ENTRIES; k++)
        for (int c = 0; c < 3; c++) {
            black = black && levels[k][c] == 0;
            white = white && levels[k][c] == 15;
        }
    if (black) return "black";
    if (white) return "white";
    return fv_field_text(levels);
}

std::string fv_comment_utf8(const fv_transition &t) {
    std::string u = sjis_to_utf8(t.comment.data(), t.comment.size());
    for (char &c : u)  // a tab or a control byte would split a --list field or upset a terminal
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return u;
}

std::string fv_list_line(const fv_script &s, const fv_pictures &p, int t, int step_ms) {
    const fv_transition &tr = s.transitions[t];
    std::string between = "-";
    if (tr.frame_count > 0) {
        uint8_t a[FV_ENTRIES][3], b[FV_ENTRIES][3];
        // With a frame_count of 1 both are the same frame, and the line names one palette twice.
        const fv_frame &f0 = s.frames[tr.first_frame], &f1 = s.frames[tr.first_frame + tr.frame_count - 1];
        fv_frame_levels(f0, fv_frame_picture(p, f0), a);
        fv_frame_levels(f1, fv_frame_picture(p, f1), b);
        between = fv_palette_name(a) + " to " + fv_palette_name(b);
    }
    // Widened before multiplying: 1000 frames at 3600000 ms make 3600000000, too much for a 32-bit
    // int.
    long long ms = static_cast<long long>(tr.frame_count) * step_ms;
    return std::to_string(tr.line) + "\t" + fv_comment_utf8(tr) + "\t" + fv_form_name(tr.forms) + "\t" +
           std::to_string(tr.frame_count) + (tr.frame_count == 1 ? " frame\t" : " frames\t") +
           std::to_string(ms) + " ms\t" + between;
}
