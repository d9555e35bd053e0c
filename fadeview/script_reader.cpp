// SPDX-License-Identifier: GPL-3.0-or-later
// The script reader: bytes to lines (CR LF, LF or a lone CR; a Ctrl-Z ends
// the text as a DOS text-mode read does), lines to commands (several may
// share a line when an append continued a line that had no end), commands to
// steps and transitions.
#include "fadeview/script_reader.h"

#include <algorithm>
#include <cstring>

#include "script/syntax.h"

namespace {

// Input flows one way: fv_reader_feed gathers bytes into r->line, end_line passes each finished
// line to process_line, and that cuts it into commands for the handlers. The handlers change the
// palette, graphics switch and picture held in fv_reader, and push_frame copies that state into
// the frame list whenever a step occurs. Comments decide where one transition closes and the next
// opens. fv_reader_start comes first, then any number of feeds, then one fv_reader_finish, which
// shows a last change that no step followed. The frame list packs equal neighbouring frames into
// runs and unpacks them again when indexed.
constexpr uint8_t CTRL_Z = 0x1A;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_with(const char *s, size_t n, const char *prefix) {
    size_t k = std::strlen(prefix);
    return n >= k && std::memcmp(s, prefix, k) == 0;
}

// s[0..n) without blanks at either end.
void trim(const char *&s, size_t &n) {
    while (n && blank(*s)) s++, n--;
    while (n && blank(s[n - 1])) n--;
}

// Counts what is kept; past the bound the reading stops, once said.
void keep_bytes(fv_reader *r, size_t n) {
    r->kept_bytes += n;
    // Reaching kept_max exactly is still allowed. Once stopped is set this returns early, so the
    // notice below appears a single time.
    if (r->kept_bytes <= r->kept_max || r->stopped) return;
    r->stopped = true;
    // Pushed directly, because warn() drops everything once stopped is set. It also gets past the
    // FV_WARNINGS_MAX limit this way.
    r->out->warnings.push_back({r->line_no, "more frames, transitions and warnings than fadeview keeps (" +
                                                std::to_string(r->kept_max >> 20) +
                                                " MiB): the script is read up to this line"});
}

// Keeps a warning while there is room. Past the limit it is only counted, for fv_reader_finish to
// report, and after a stop it is neither kept nor counted.
void warn(fv_reader *r, int line, const std::string &text) {
    if (r->stopped) return;
    if (r->out->warnings.size() >= static_cast<size_t>(FV_WARNINGS_MAX)) {
        r->warnings_dropped++;
        return;
    }
    r->out->warnings.push_back({line, text});
    keep_bytes(r, sizeof(fv_warning) + text.size());
}

// "FullPalette(" already taken: 48 digits, ")", then nothing but blanks.
bool parse_field(const char *s, size_t n, uint8_t levels[FV_ENTRIES][3]) {
    trim(s, n);
    // The exact length, 49 after trimming, keeps the read of the ")" in bounds and gives the
    // decoder its 48 characters. Blanks just inside "(" or after ")" pass, but one between the
    // digits and ")" makes the length 50 and fails.
    if (n != FV_FIELD_LEN + 1 || s[FV_FIELD_LEN] != ')') return false;
    return script_field_decode(s, levels);
}

void note_command(fv_reader *r) {
    // Only the first command since the last open_group is remembered, so a transition that has no
    // comment can still report where it began.
    if (r->pending_line == 0) r->pending_line = r->line_no;
}

void open_group(fv_reader *r, int line, const std::string &comment) {
    fv_transition t{};
    t.line = line;
    t.comment = comment;
    r->group = static_cast<int>(r->out->transitions.size());
    // The next frame pushed will land at frames.size(), so that is the first index. With keep = 2,
    // transitions 0 and 1 get -1 because push_frame stores none of their frames.
    t.first_frame = r->keep < 0 || r->keep == r->group ? static_cast<int>(r->out->frames.size()) : -1;
    r->out->transitions.push_back(t);
    r->pending_line = 0;
    keep_bytes(r, sizeof(fv_transition) + comment.size());
}

void push_frame(fv_reader *r, uint8_t form, int line) {
    if (r->stopped) return;
    if (r->group < 0) open_group(r, r->pending_line ? r->pending_line : line, "");
    fv_frame f{};
    std::memcpy(f.levels, r->levels, sizeof f.levels);
    f.source = r->source;
    f.graphics_on = r->graphics_on;
    f.picture = r->picture;
    f.line = line;
    f.transition = r->group;
    // Bytes are counted only when the frame starts a new run, since a lengthened run takes no more
    // memory. Frames of a transition that is not kept skip the list, but frame_count below still
    // includes them.
    if ((r->keep < 0 || r->keep == r->group) && r->out->frames.push_back(f))
        keep_bytes(r, sizeof(fv_frame_run));
    fv_transition &t = r->out->transitions[r->group];
    t.frame_count++;
    t.forms |= form;
    r->changed = false;
    // A step between a banner and the next comment ends the wait for a name, so that comment opens
    // a transition of its own.
    r->name_due = false;
}

void step(fv_reader *r, uint8_t form) { push_frame(r, form, r->line_no); }

// Ends the current transition: a change left without a step is one more frame.
void close_group(fv_reader *r) {
    // The held frame takes the line of the change, because line_no has by now moved on to the
    // comment or the end of input that closes the transition.
    if (r->changed) push_frame(r, FORM_HELD, r->changed_line);
    // push_frame returns early after a stop and leaves the flag set, so it is cleared here in
    // either case.
    r->changed = false;
}

void mark_changed(fv_reader *r) {
    r->changed = true;
    r->changed_line = r->line_no;
}

void close_block_unclosed(fv_reader *r) {
    warn(r, r->block_line, "the block opened on this line is not closed (\"};\" missing)");
    r->in_block = false;
}

void handle_comment(fv_reader *r, const char *s, size_t n) {
    std::string body(s, n);
    // The banner test comes before the naming test, so two banners in a row open two transitions.
    // The old one is closed first so that its held frame is not counted in the new one.
    if (starts_with(s, n, HEAD_BANNER)) {
        close_group(r);
        open_group(r, r->line_no, "");
        r->name_due = true;
        return;
    }
    if (r->name_due) {
        keep_bytes(r, body.size());
        r->out->transitions[r->group].comment = body;
        r->name_due = false;
        return;
    }
    // Comments that follow each other with no step between them belong to one transition. With
    // comments A and B, a rest, then comment C, A names the first transition, B is dropped and C
    // opens the second.
    bool stepped = r->group >= 0 && r->out->transitions[r->group].frame_count > 0;
    if (stepped || r->group < 0) {
        // A comment after steps (or before anything) begins the next item: a snapshot's comment.
        close_group(r);
        open_group(r, r->line_no, body);
        return;
    }
    // Reached when the transition has no steps yet. An empty comment is filled in, and one already
    // there stays.
    if (r->out->transitions[r->group].comment.empty()) {
        keep_bytes(r, body.size());
        r->out->transitions[r->group].comment = body;
    }
}

void handle_full_palette(fv_reader *r, const char *s, size_t n, bool in_block) {
    // Decoded into a local array first, so a malformed field leaves the current palette as it was.
    uint8_t levels[FV_ENTRIES][3];
    if (!parse_field(s, n, levels)) {
        warn(r, r->line_no, std::string("malformed palette field (not 48 hexadecimal digits and \")\"): ") +
                                (in_block ? "block frame" : "line") + " skipped");
        return;
    }
    std::memcpy(r->levels, levels, sizeof levels);
    r->source = PAL_SET;
    // A block frame is a change and a step at once. Outside a block the new palette waits for a
    // rest, or for close_group to show it as a held frame.
    if (in_block) {
        step(r, FORM_SYNC);
    } else {
        mark_changed(r);
    }
}

void handle_graphics(fv_reader *r, const char *s, size_t n) {
    // s: the body after "G:", up to the command's ';'.
    if (starts_with(s, n, HEAD_FULL_PALETTE)) {
        note_command(r);
        size_t k = std::strlen(HEAD_FULL_PALETTE);
        handle_full_palette(r, s + k, n - k, false);
        return;
    }
    if (starts_with(s, n, HEAD_GRAPHIC_SWITCH)) {
        note_command(r);
        size_t k = std::strlen(HEAD_GRAPHIC_SWITCH);
        const char *a = s + k;
        size_t m = n - k;
        trim(a, m);
        // After trimming, exactly two characters must remain, "0)" or "1)"; "1 )" is refused.
        // Setting the value already in force still marks a change, so it can lead to a held frame.
        if (m == 2 && (a[0] == '0' || a[0] == '1') && a[1] == ')') {
            r->graphics_on = a[0] == '1';
            mark_changed(r);
        } else {
            warn(r, r->line_no, "malformed graphics switch (not GRAPHIC-SWITCH(0) or (1)): skipped");
        }
    }
    // Any other graphics command is the music system's own: skipped.
}

void handle_picture(fv_reader *r, const char *s, size_t n) {
    if (!starts_with(s, n, HEAD_PICTURE)) return;
    note_command(r);
    size_t k = std::strlen(HEAD_PICTURE);
    const char *a = s + k;
    size_t m = n - k;
    trim(a, m);
    // At least one character must stand before the closing ")". Blanks between the name and ")"
    // are removed below, so "A )" and "A)" give the same picture.
    if (m < 2 || a[m - 1] != ')') {
        warn(r, r->line_no, "malformed picture line (no name in zq(...)): skipped");
        return;
    }
    std::string name(a, m - 1);
    while (!name.empty() && blank(name.back())) name.pop_back();
    // A name with a NUL byte inside is refused, since any use of it as a C string would end at
    // that byte.
    if (name.empty() || name.find('\0') != std::string::npos) {
        warn(r, r->line_no, "malformed picture line (no name in zq(...)): skipped");
        return;
    }
    std::vector<std::string> &pics = r->out->pictures;
    int index = -1;
    for (size_t i = 0; i < pics.size(); i++)
        if (pics[i] == name) index = static_cast<int>(i);
    // The limit applies to new names only; one already listed still finds its index when the table
    // is full. For a new name past the limit index stays -1, and the state below still changes to
    // the picture's palette.
    if (index < 0 && pics.size() >= static_cast<size_t>(FV_PICTURES_MAX)) {
        warn(r, r->line_no, "more than " + std::to_string(FV_PICTURES_MAX) +
                                " different pictures: this one shows as swatches");
    } else if (index < 0) {
        keep_bytes(r, sizeof(std::string) + name.size());
        pics.push_back(name);
        index = static_cast<int>(pics.size()) - 1;
    }
    r->picture = index;
    r->source = PAL_PICTURE;
    mark_changed(r);
}

// p:r,r,...; a rest for every channel is one step; any other part is music.
void handle_part(fv_reader *r, const char *s, size_t n) {
    bool rest = false;
    size_t i = 0;
    for (;;) {
        while (i < n && blank(s[i])) i++;
        // Each part between commas must be a lone r or R with optional blanks. "r, r" reaches the
        // end and steps once; "r,c", "r4" and "r," return here or at the comma test without a
        // step.
        if (i >= n || (s[i] != 'r' && s[i] != 'R')) return;
        i++;
        while (i < n && blank(s[i])) i++;
        rest = true;
        if (i == n) break;
        if (s[i] != ',') return;
        i++;
    }
    if (rest) {
        note_command(r);
        step(r, FORM_PLAIN);
    }
}

// Block items from s[i]: FullPalette(...) frames separated by ',', up to '}'.
// Returns the index after what was taken.
size_t block_items(fv_reader *r, const char *s, size_t n, size_t i) {
    while (i < n && !r->stopped) {
        while (i < n && (blank(s[i]) || s[i] == ',')) i++;
        // The line ran out with the block still open. in_block stays true, so the next line
        // continues here from its start.
        if (i >= n) break;
        if (s[i] == '}') {
            i++;
            while (i < n && blank(s[i])) i++;
            if (i < n && s[i] == ';') i++;
            r->in_block = false;
            return i;
        }
        // A command of its own (letters then ':') inside a block: the block was left open.
        size_t j = i;
        while (j < n && letter(s[j])) j++;
        // FullPalette( is not mistaken for a command, because "(" and not ":" follows its letters.
        // The index is returned unmoved, so process_line reads the same text again as an ordinary
        // command.
        if (j > i && j < n && s[j] == ':') {
            close_block_unclosed(r);
            return i;
        }
        // An item ends at ",", "}" or the line's end, so a field cannot continue on the next line.
        // The character at i is none of the separators skipped above, so end is past i and the
        // loop moves forward.
        size_t end = i;
        while (end < n && s[end] != ',' && s[end] != '}') end++;
        if (starts_with(s + i, end - i, HEAD_FULL_PALETTE)) {
            size_t k = std::strlen(HEAD_FULL_PALETTE);
            handle_full_palette(r, s + i + k, end - i - k, true);
        }
        // Another item of a block is the music system's own: skipped.
        i = end;
    }
    return i;
}

// "G:{" taken: the channel number and ',', then items may follow on the line.
size_t block_open(fv_reader *r, const char *s, size_t n, size_t i) {
    note_command(r);
    size_t j = i;
    while (j < n && blank(s[j])) j++;
    if (j < n && (s[j] == '-' || s[j] == '+')) j++;
    size_t digits = j;
    while (j < n && s[j] >= '0' && s[j] <= '9') j++;
    // Measured from after the sign, so "-" alone is not a number. In "G:{-1," the digits run over
    // "1" and the index returned is just past the comma.
    bool has_number = j > digits;
    while (j < n && blank(s[j])) j++;
    if (!has_number || j >= n || s[j] != ',')
        warn(r, r->line_no, "malformed block opening (not G:{channel,): its frames still play");
    else
        j++;
    r->in_block = true;
    r->block_line = r->line_no;
    return j;
}

void process_line(fv_reader *r, const char *s, size_t n) {
    size_t i = 0;
    while (i < n && !r->stopped) {
        // Tested on each pass, since a block may open or close in the middle of a line and
        // ordinary commands may follow its "};".
        if (r->in_block) {
            i = block_items(r, s, n, i);
            if (r->in_block) return;  // the line ended inside the block
            continue;
        }
        while (i < n && blank(s[i])) i++;
        if (i >= n) break;
        size_t j = i;
        while (j < n && letter(s[j])) j++;
        // A command is one or more letters directly followed by ":". Anything else is passed over
        // through its next ";", or to the line's end if there is none.
        if (j == i || j >= n || s[j] != ':') {
            // No command here (a stray "};", text of the music system's): up to the next ';'.
            while (i < n && s[i] != ';') i++;
            if (i < n) i++;
            continue;
        }
        // Several commands on one line raise the count once, by comparing with the last line
        // counted.
        if (r->counted_line != r->line_no) {
            r->counted_line = r->line_no;
            r->out->command_lines++;
        }
        // Zero stands for a longer name, so such a command is not taken for the one-letter command
        // it begins with.
        const char command = j - i == 1 ? s[i] : 0;  // longer names are the music system's
        size_t body = j + 1;
        if (command == CMD_COMMENT) {
            // A comment runs to the line's last ';': it may hold ';' itself.
            size_t end = n;
            while (end > body && s[end - 1] != ';') end--;
            // The last ";" itself is left out. For "a;b; x" the comment is "a;b" and reading goes
            // on at " x"; with no ";" at all the comment takes the rest of the line.
            size_t stop = end > body ? end - 1 : n;
            note_command(r);
            handle_comment(r, s + body, stop - body);
            i = end > body ? end : n;
            continue;
        }
        // Tested before the general cut at ";", because a block's items are separated by commas
        // and may run over many lines.
        if (command == CMD_GRAPHICS && body < n && s[body] == '{') {
            i = block_open(r, s, n, body + 1);
            continue;
        }
        size_t end = body;
        while (end < n && s[end] != ';') end++;
        const char *b = s + body;
        size_t m = end - body;
        if (command == CMD_GRAPHICS) handle_graphics(r, b, m);
        else if (command == CMD_PICTURE) handle_picture(r, b, m);
        else if (command == CMD_PART) handle_part(r, b, m);
        // Every other command is the music system's: skipped.
        i = end < n ? end + 1 : n;
    }
}

void end_line(fv_reader *r) {
    if (r->too_long)
        warn(r, r->line_no, "line longer than " + std::to_string(FV_LINE_MAX) + " bytes: skipped");
    else
        process_line(r, r->line.data(), r->line.size());
    r->line.clear();
    r->too_long = false;
    // Raised after the line's handlers have run, so what they record carries this line's number. A
    // skipped line is numbered too.
    r->line_no++;
}

}  // namespace

void fv_reader_start(fv_reader *r, fv_script *out) {
    *out = fv_script{};
    r->out = out;
    r->line.clear();
    r->too_long = false;
    r->after_cr = false;
    r->at_end = false;
    r->text_after_end = false;
    r->end_line_no = 0;
    r->line_no = 1;
    std::memset(r->levels, 0, sizeof r->levels);
    r->source = PAL_DEFAULT;
    r->graphics_on = true;
    r->picture = -1;
    r->changed = false;
    r->changed_line = 0;
    r->in_block = false;
    r->block_line = 0;
    r->group = -1;
    r->name_due = false;
    r->pending_line = 0;
    r->counted_line = 0;
    r->keep = -1;
    r->kept_bytes = 0;
    // Set on every start, as keep is, so a caller's own values for either must be stored after
    // this call and before the first feed.
    r->kept_max = FV_KEPT_MAX;
    r->stopped = false;
    r->warnings_dropped = 0;
}

void fv_reader_feed(fv_reader *r, const uint8_t *bytes, size_t n) {
    for (size_t i = 0; i < n && !r->stopped; i++) {
        uint8_t b = bytes[i];
        // Past the end nothing is parsed; the bytes are only checked for further text, so that
        // fv_reader_finish can warn about it.
        if (r->at_end) {
            if (b != '\r' && b != '\n' && b != CTRL_Z) r->text_after_end = true;
            continue;
        }
        if (b == CTRL_Z) {
            // Saved before end_line, which would already have moved line_no on to the next line.
            r->end_line_no = r->line_no;
            if (!r->line.empty() || r->too_long) end_line(r);
            r->at_end = true;
            continue;
        }
        // The flag lives in the reader, so a CR at the end of one block and an LF at the start of
        // the next still end one line. An LF followed by a CR ends two.
        if (r->after_cr) {
            r->after_cr = false;
            if (b == '\n') continue;
        }
        if (b == '\r' || b == '\n') {
            end_line(r);
            r->after_cr = b == '\r';
            continue;
        }
        // A line of exactly FV_LINE_MAX bytes is accepted; the next byte marks it too long and
        // end_line then skips it whole.
        if (r->line.size() < FV_LINE_MAX) r->line.push_back(static_cast<char>(b));
        else r->too_long = true;
    }
}

void fv_reader_finish(fv_reader *r) {
    if (!r->at_end && !r->stopped && (!r->line.empty() || r->too_long)) end_line(r);
    // Checked after the last line has been processed, since that line may hold the closing "}".
    if (r->in_block) close_block_unclosed(r);
    close_group(r);
    if (r->text_after_end)
        warn(r, r->end_line_no, "text after a Ctrl-Z (the end of the text) is not read");
    // Pushed directly, as warn() would find the list full and merely count this line too.
    if (r->warnings_dropped > 0)
        r->out->warnings.push_back({r->line_no, std::to_string(r->warnings_dropped) + " more warning" +
                                                    (r->warnings_dropped == 1 ? "" : "s") + " not shown"});
    r->line.clear();
    r->line.shrink_to_fit();
}

void fv_read_script(const uint8_t *bytes, size_t n, fv_script *out) {
    fv_reader r;
    fv_reader_start(&r, out);
    fv_reader_feed(&r, bytes, n);
    fv_reader_finish(&r);
}

fv_frame fv_frame_list::operator[](size_t i) const {
    // Finds the first run that starts after i; the run before it holds frame i. With runs starting
    // at 0, 5 and 9, i = 7 finds the run at 9 and steps back to 5. i must be below count, so an
    // empty list may not be indexed.
    auto at = std::upper_bound(runs.begin(), runs.end(), i,
                               [](size_t v, const fv_frame_run &run) { return v < run.first; });
    const fv_frame_run &run = *(at - 1);
    fv_frame f{};
    uint8_t *levels = &f.levels[0][0];
    // Even k reads the low half of byte k / 2 and odd k the high half: level 5 is in byte 2,
    // shifted down by 4.
    for (int k = 0; k < FV_ENTRIES * 3; k++) levels[k] = (run.levels[k / 2] >> (k % 2 * 4)) & 15;
    f.source = run.source;
    f.graphics_on = run.graphics_on;
    f.picture = run.picture;
    f.line = run.line;
    f.transition = run.transition;
    return f;
}

bool fv_frame_list::push_back(const fv_frame &f) {
    fv_frame_run run{};
    const uint8_t *levels = &f.levels[0][0];
    for (int k = 0; k < FV_ENTRIES * 3; k++) run.levels[k / 2] |= static_cast<uint8_t>((levels[k] & 15) << (k % 2 * 4));
    run.source = f.source;
    run.graphics_on = f.graphics_on;
    run.picture = f.picture;
    run.line = f.line;
    run.transition = f.transition;
    // Taken before count goes up, so the first run starts at 0. count rises for merged frames as
    // well, which is what makes a run longer.
    run.first = static_cast<uint32_t>(count);
    count++;
    if (!runs.empty()) {
        const fv_frame_run &last = runs.back();
        // line is left out of the comparison, since steps on different lines would otherwise never
        // share a run. transition is compared, so no run crosses from one transition into the
        // next.
        if (std::memcmp(last.levels, run.levels, sizeof run.levels) == 0 && last.source == run.source &&
            last.graphics_on == run.graphics_on && last.picture == run.picture && last.transition == run.transition)
            return false;
    }
    runs.push_back(run);
    return true;
}

std::string fv_field_text(const uint8_t levels[FV_ENTRIES][3]) {
    char field[FV_FIELD_LEN];
    script_field_encode(levels, field);
    // The buffer has no room for a terminator, so the length is given explicitly.
    return std::string(field, sizeof field);
}
