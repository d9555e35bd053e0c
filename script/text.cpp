// SPDX-License-Identifier: GPL-3.0-or-later
// The script's text (see text.h): the lines of script/syntax.h with every LF
// put as CR LF, as a text-mode write puts them (so an LF among a comment's
// or a name's bytes, a Shift-JIS second byte, goes out as CR LF too).
#include "script/text.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "settings/settings.h"

namespace {

constexpr size_t FRAME_LINE_SIZE = 96;  // head, field, tail and CR LF
constexpr size_t LINE_LOCAL = 512;      // a formatted line needs more only for a long comment or name

static_assert(PALETTE_SIZE == FIELD_ENTRIES && LEVEL_MAX == FIELD_LEVEL_MAX);
static_assert(sizeof BLOCK_FRAME_HEAD + PALETTE_FIELD_LEN + sizeof BLOCK_FRAME_TAIL <= FRAME_LINE_SIZE);
static_assert(sizeof FULL_PALETTE_HEAD + PALETTE_FIELD_LEN + sizeof FULL_PALETTE_TAIL <= FRAME_LINE_SIZE);
static_assert(FULL_PALETTE_TAIL[sizeof FULL_PALETTE_TAIL - 2] == '\n' &&
              BLOCK_FRAME_TAIL[sizeof BLOCK_FRAME_TAIL - 2] == '\n');

// n bytes of text, each LF as CR LF.
void put_text(text_receiver to, const char *s, size_t n) {
    while (n) {
        const char *lf = static_cast<const char *>(std::memchr(s, '\n', n));
        size_t k = lf ? static_cast<size_t>(lf - s) : n;
        if (k) to.put(to.user, s, k);
        if (!lf) return;
        to.put(to.user, "\r\n", 2);
        s += k + 1;
        n -= k + 1;
    }
}

void put_line(text_receiver to, const char *line) { put_text(to, line, std::strlen(line)); }

void put_formatted(text_receiver to, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void put_formatted(text_receiver to, const char *fmt, ...) {
    char local[LINE_LOCAL];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(local, sizeof local, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof local) {
        put_text(to, local, static_cast<size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    put_text(to, big.data(), static_cast<size_t>(n));
}

// A palette line: the head (no LF in it), the field, the tail with its LF
// as CR LF, in one piece.
template <size_t H, size_t T>
void put_frame(text_receiver to, const char (&head)[H], const Palette &p, const char (&tail)[T]) {
    char line[FRAME_LINE_SIZE];
    std::memcpy(line, head, H - 1);
    script_palette_field(p, line + H - 1);
    size_t n = H - 1 + PALETTE_FIELD_LEN;
    std::memcpy(line + n, tail, T - 2);
    n += T - 2;
    line[n++] = '\r';
    line[n++] = '\n';
    to.put(to.user, line, n);
}

void fill_palette(Palette *p, int level) {
    for (int e = 0; e < PALETTE_SIZE; e++) p->entry[e].red = p->entry[e].green = p->entry[e].blue = static_cast<int16_t>(level);
}

int16_t between(int from, int to, int i, int n) {
    int f = palette_level_shown(from), t = palette_level_shown(to);
    return static_cast<int16_t>(f + (t - f) * i / n);
}

// Frame i of n.
void interpolate(const Palette &from, const Palette &to, int i, int n, Palette *out) {
    for (int e = 0; e < PALETTE_SIZE; e++) {
        out->entry[e].red = between(from[e].red, to[e].red, i, n);
        out->entry[e].green = between(from[e].green, to[e].green, i, n);
        out->entry[e].blue = between(from[e].blue, to[e].blue, i, n);
    }
}

}  // namespace

void script_palette_field(const Palette &p, char out[PALETTE_FIELD_LEN + 1]) {
    for (int k = 0; k < PALETTE_SIZE; k++) script_field_entry(out + 3 * k, p[k].red, p[k].green, p[k].blue);
    out[PALETTE_FIELD_LEN] = 0;
}

void script_snapshot_text(const Palette &p, const char *comment, text_receiver to) {
    if (comment && *comment) put_formatted(to, COMMENT_LINE, comment);
    put_frame(to, FULL_PALETTE_HEAD, p, FULL_PALETTE_TAIL);
}

bool script_fade_palettes(int kind, const Palette &current, const Palette &original, Palette *from, Palette *to) {
    switch (kind) {
    case BLACK_IN: fill_palette(from, 0); *to = current; return true;
    case BLACK_OUT: *from = current; fill_palette(to, 0); return true;
    case WHITE_IN: fill_palette(from, LEVEL_MAX); *to = current; return true;
    case WHITE_OUT: *from = current; fill_palette(to, LEVEL_MAX); return true;
    case PALETTE_CHANGE: *from = original; *to = current; return true;
    default: return false;
    }
}

void script_fade_text(const fade_spec &fade, text_receiver to) {
    put_formatted(to, BANNER_LINE, VERSION_TEXT);
    put_formatted(to, TRANSITION_COMMENT_LINE, fade.comment ? fade.comment : "");
    put_line(to, GRAPHIC_SWITCH_OFF_LINE);
    put_formatted(to, PICTURE_LINE, fade.picture ? fade.picture : "");

    // The plain form's rest line, with CR LF (its one LF is its last byte;
    // the NUL's place takes the LF).
    char rest[REST_LINE_SIZE];
    size_t rest_len = 0;
    if (fade.synchronised) {
        put_line(to, GRAPHIC_SWITCH_ON_LINE);
        put_formatted(to, BLOCK_OPEN_LINE, fade.channels);
        put_frame(to, BLOCK_FRAME_HEAD, fade.from, BLOCK_FRAME_TAIL);
    } else {
        rest_len = script_rest_line(fade.channels, rest);
        rest[rest_len - 1] = '\r';
        rest[rest_len++] = '\n';
        put_frame(to, FULL_PALETTE_HEAD, fade.from, FULL_PALETTE_TAIL);
        put_line(to, GRAPHIC_SWITCH_ON_LINE);
        to.put(to.user, rest, rest_len);
    }

    const int n = fade.steps - 1;
    Palette frame;
    for (int i = 1; i <= n; i++) {
        interpolate(fade.from, fade.to, i, n, &frame);
        if (fade.synchronised) {
            put_frame(to, BLOCK_FRAME_HEAD, frame, BLOCK_FRAME_TAIL);
        } else {
            put_frame(to, FULL_PALETTE_HEAD, frame, FULL_PALETTE_TAIL);
            to.put(to.user, rest, rest_len);
        }
    }
    if (fade.synchronised) put_line(to, BLOCK_CLOSE_LINES);
}
