// SPDX-License-Identifier: GPL-3.0-or-later
// Palette file formats (see palette_formats.h). The text formats are read
// line by line; a line may end in LF or CR LF, and a UTF-8 byte-order mark
// before the first line is skipped.
#include "picture/palette_formats.h"

#include <cstdio>
#include <cstring>

#include "picture/levels.h"
#include "script/syntax.h"

// Turns palette files of six formats into at most ZQ_COLOURS colours of 4-bit levels, and levels
// back into files. palette_parse takes a format's row from PALETTE_FORMATS and runs its parser,
// which fills a palette_read with flat triples and the scale they are on (maxval). The caller then
// settles how many entries count (palette_padded_count) and has palette_levels bring them to
// levels, which the row's writer puts out as a file. Refusals go through fail, which pairs a code
// with a sentence from REASONS. The assertion lets one levels array serve both the picture's
// palette and the script's field without conversion.
static_assert(ZQ_COLOURS == FIELD_ENTRIES && ZQ_LEVEL_MAX == FIELD_LEVEL_MAX);

// Each refusal's short name and sentence, filled in with up to two numbers.
static const struct {
    // The key both lookups below search by, so the order of the rows does not matter.
    palette_parse_code code;
    const char *name;
    // A printf format. fail hands it two longs, so it may hold no conversion but %ld, and at most
    // two of them; arguments it does not use are ignored.
    const char *sentence;
} REASONS[] = {
    {PALETTE_PARSE_OK, "ok", ""},
    {PALETTE_PARSE_TOO_MANY, "too-many-colours", "it holds more than %ld colours"},
    {PALETTE_PARSE_GPL_HEAD, "gpl-head", "not a GIMP palette (its first line is not \"GIMP Palette\")"},
    {PALETTE_PARSE_GPL_CHANNELS, "gpl-channels", "line %ld names channels other than RGB or RGBA"},
    {PALETTE_PARSE_GPL_RGBA_COLOUR, "gpl-rgba-colour",
     "line %ld is not a colour (red, green, blue and alpha, 0 to 255, then a name)"},
    {PALETTE_PARSE_GPL_COLOUR, "gpl-colour", "line %ld is not a colour (red, green and blue, 0 to 255, then a name)"},
    {PALETTE_PARSE_PAL_RIFF, "pal-riff", "a RIFF palette, not a JASC-PAL text palette"},
    {PALETTE_PARSE_PAL_HEAD, "pal-head", "not a JASC-PAL palette (its first line is not \"JASC-PAL\")"},
    {PALETTE_PARSE_PAL_VERSION, "pal-version", "not a JASC-PAL palette of version 0100"},
    {PALETTE_PARSE_PAL_NO_COUNT, "pal-no-count", "the JASC-PAL palette ends before its colour count"},
    {PALETTE_PARSE_PAL_COUNT, "pal-count", "line 3 is not a colour count"},
    {PALETTE_PARSE_PAL_CUT_SHORT, "pal-cut-short", "the palette ends after %ld of its %ld colours"},
    {PALETTE_PARSE_PAL_COLOUR, "pal-colour",
     "line %ld is not a colour (red, green and blue, 0 to 255, and an optional alpha)"},
    {PALETTE_PARSE_PAL_EXTRA_LINE, "pal-extra-line", "line %ld follows the last of its %ld colours"},
    {PALETTE_PARSE_HEX_COLOUR, "hex-colour", "line %ld is not a colour RRGGBB (six hexadecimal digits)"},
    {PALETTE_PARSE_TXT_LINE, "txt-line",
     "not one script full-palette line (G:FullPalette(, 48 hexadecimal digits, );)"},
    {PALETTE_PARSE_RGB_LENGTH, "rgb-length", "an RGB palette file is 48 bytes long; this one has %ld"},
    {PALETTE_PARSE_ZQ_CUT_SHORT, "zq-cut-short",
     "the file ends at byte %ld, before the end of its palette block at byte 51"},
    {PALETTE_PARSE_NO_FORMAT, "no-format", "no palette format"},
    {PALETTE_PARSE_NO_COLOURS, "no-colours", "it holds no colours"},
};
// Counts rows, not distinct codes: a new code needs exactly one row of its own here.
static_assert(sizeof REASONS / sizeof REASONS[0] == PALETTE_PARSE_CODES, "REASONS holds every code");

const char *palette_parse_code_name(palette_parse_code code) {
    for (const auto &r : REASONS)
        if (r.code == code) return r.name;
    return "unknown";
}

// Gives false in every case, so that a parser can refuse with a single return. Both error and code
// may be null; a and b fill the sentence's numbers in order.
static bool fail(std::string *error, palette_parse_code *code, palette_parse_code why, long a = 0, long b = 0) {
    for (const auto &r : REASONS)
        if (r.code == why) {
            char line[200];
            std::snprintf(line, sizeof line, r.sentence, a, b);
            if (error) *error = line;
        }
    // Set outside the search, so the caller learns the code even if no row has a sentence for it.
    if (code) *code = why;
    return false;
}

// ---- text lines ----

struct text_lines {
    // Borrowed from the file's bytes, which must outlive this struct; end is one past the last
    // byte.
    const char *at, *end;
    int number = 0;  // of the line last taken, from 1
};

// The next line without its line end; false at the end of the text.
static bool next_line(text_lines *t, std::string *line) {
    // A final line end therefore makes no extra empty line: "a\n" is one line, "a\n\n" is two.
    if (t->at >= t->end) return false;
    const char *nl = static_cast<const char *>(std::memchr(t->at, '\n', static_cast<size_t>(t->end - t->at)));
    const char *stop = nl ? nl : t->end;
    line->assign(t->at, stop);
    // Takes off one CR at most, also from a last line that has no LF.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    t->at = nl ? nl + 1 : t->end;
    // Blank and comment lines count too, so the number in a refusal is the one a text editor
    // shows.
    t->number++;
    return true;
}

static text_lines lines_of(const uint8_t *data, size_t n) {
    const char *s = reinterpret_cast<const char *>(data);
    // The pointer and the length move together, so that end stays put. Left in, the mark would
    // make the first-line comparisons in parse_gpl and parse_pal fail.
    if (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) s += 3, n -= 3;
    return text_lines{s, s + n};
}

// An empty string is blank too, which the callers rely on when nothing is left after the last
// number.
static bool blank(const std::string &s) {
    for (char c : s)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// Reads up to want decimal numbers 0..255 separated by blanks from s, from
// *at on; gives how many were read and leaves *at after the last.
static int read_numbers(const std::string &s, size_t *at, int want, unsigned out[]) {
    int got = 0;
    size_t i = *at;
    while (got < want) {
        size_t j = i;
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) j++;
        size_t k = j;
        unsigned v = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9' && k - j < 4) v = v * 10 + static_cast<unsigned>(s[k++] - '0');
        // At most four digits are taken, so v stays below 10000 and cannot overflow. A fifth digit
        // ends the reading: "0255" gives 255, but "00255" and "256" are not numbers here.
        if (k == j || v > 255 || (k < s.size() && s[k] >= '0' && s[k] <= '9')) break;
        if (got > 0 && j == i) break;  // numbers need a blank between them
        out[got++] = v;
        // Moves on only past an accepted number, so "12 300" gives one number and leaves *at just
        // after the 12, where the caller can look at what follows.
        i = k;
    }
    *at = i;
    return got;
}

// rgb[3] is the alpha when has_alpha: dropped, but counted when below 255.
static bool add_entry(palette_read *out, const unsigned rgb[], bool has_alpha, std::string *error,
                      palette_parse_code *code) {
    // Tested before the push, so exactly PALETTE_ENTRIES_MAX colours still fit.
    if (out->count() >= PALETTE_ENTRIES_MAX) return fail(error, code, PALETTE_PARSE_TOO_MANY, PALETTE_ENTRIES_MAX);
    for (int c = 0; c < 3; c++) out->values.push_back(static_cast<uint8_t>(rgb[c]));
    // has_alpha is tested first because parse_hex passes an array of only three numbers, and
    // parse_gpl leaves the fourth unset for RGB.
    if (has_alpha && rgb[3] < 255) out->translucent++;
    return true;
}

// Header lines are recognised only until the first colour. After it, a line such as "Name: x" is
// read as a colour and refused. A file without colours passes here and is refused by
// palette_parse.
static bool parse_gpl(const uint8_t *data, size_t n, palette_read *out, std::string *error,
                        palette_parse_code *code) {
    text_lines t = lines_of(data, n);
    std::string line;
    if (!next_line(&t, &line) || line != "GIMP Palette")
        return fail(error, code, PALETTE_PARSE_GPL_HEAD);
    int channels = 3;  // "Channels: RGBA" before the colours gives each an alpha
    while (next_line(&t, &line)) {
        // A comment needs its # in the first column; after a blank it is refused as a colour.
        if (blank(line) || line[0] == '#') continue;
        if (out->count() == 0 && line.rfind("Name:", 0) == 0) {
            // 5 is the length of "Name:". Blanks before the name are dropped, those after it are
            // kept.
            size_t from = line.find_first_not_of(" \t", 5);
            out->name = from == std::string::npos ? "" : line.substr(from);
            continue;
        }
        if (out->count() == 0 && line.rfind("Columns:", 0) == 0) continue;
        if (out->count() == 0 && line.rfind("Channels:", 0) == 0) {
            size_t from = line.find_first_not_of(" \t", 9);
            // Trims both ends: in "Channels: RGBA " the word runs from 10 to 13, so its length is
            // 13 + 1 - 10 = 4.
            std::string word = from == std::string::npos ? "" : line.substr(from, line.find_last_not_of(" \t") + 1 - from);
            if (word != "RGB" && word != "RGBA") return fail(error, code, PALETTE_PARSE_GPL_CHANNELS, t.number);
            channels = word == "RGBA" ? 4 : 3;
            continue;
        }
        size_t at = 0;
        unsigned rgba[4];
        // The last number must end at a blank or at the line's end: "1 2 3 Red" passes, "1 2 3x"
        // does not. With three channels, a fourth number counts as part of the name.
        if (read_numbers(line, &at, channels, rgba) != channels || (at < line.size() && line[at] != ' ' && line[at] != '\t'))
            return fail(error, code, channels == 4 ? PALETTE_PARSE_GPL_RGBA_COLOUR : PALETTE_PARSE_GPL_COLOUR,
                        t.number);
        if (!add_entry(out, rgba, channels == 4, error, code)) return false;
    }
    return true;
}

static bool parse_pal(const uint8_t *data, size_t n, palette_read *out, std::string *error,
                        palette_parse_code *code) {
    // Looked for in the raw bytes before any line is read, so that the binary format gets a
    // refusal of its own rather than the one for a wrong first line.
    if (n >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return fail(error, code, PALETTE_PARSE_PAL_RIFF);
    text_lines t = lines_of(data, n);
    std::string line;
    if (!next_line(&t, &line) || line != "JASC-PAL") return fail(error, code, PALETTE_PARSE_PAL_HEAD);
    if (!next_line(&t, &line) || line != "0100") return fail(error, code, PALETTE_PARSE_PAL_VERSION);
    size_t at = 0;
    long count = 0;
    if (!next_line(&t, &line)) return fail(error, code, PALETTE_PARSE_PAL_NO_COUNT);
    {
        size_t i = line.find_first_not_of(" \t");
        size_t j = i;
        // At most six digits, so count cannot overflow; a seventh is left over and fails the blank
        // test below.
        while (j != std::string::npos && j < line.size() && line[j] >= '0' && line[j] <= '9' && j - i < 6)
            count = count * 10 + (line[j++] - '0');
        // The order matters: for a blank line i and j are npos, and substr(j) would throw if the
        // first test did not end the condition. A count of 0 passes here, and palette_parse then
        // refuses the empty palette.
        if (i == std::string::npos || j == i || !blank(line.substr(j)) || count > PALETTE_ENTRIES_MAX)
            return fail(error, code, PALETTE_PARSE_PAL_COUNT);
    }
    while (out->count() < count) {
        if (!next_line(&t, &line))
            return fail(error, code, PALETTE_PARSE_PAL_CUT_SHORT, out->count(), count);
        at = 0;
        unsigned rgba[4];
        // Some editors write a fourth number, the alpha.
        const int got = read_numbers(line, &at, 4, rgba);
        // Unlike in a GIMP palette, no name may follow. In "1 2 3 300" the 300 is not accepted as
        // a number, stays in the rest and has the line refused. A blank line among the colours is
        // refused as well.
        if (got < 3 || !blank(line.substr(at)))
            return fail(error, code, PALETTE_PARSE_PAL_COLOUR,
                        t.number);
        if (!add_entry(out, rgba, got == 4, error, code)) return false;
    }
    // Blank lines after the last colour are let pass.
    while (next_line(&t, &line))
        if (!blank(line)) return fail(error, code, PALETTE_PARSE_PAL_EXTRA_LINE, t.number, count);
    return true;
}

static bool parse_hex(const uint8_t *data, size_t n, palette_read *out, std::string *error,
                        palette_parse_code *code) {
    text_lines t = lines_of(data, n);
    std::string line;
    while (next_line(&t, &line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos) continue;
        // One # before the digits is optional.
        if (line[i] == '#') i++;
        unsigned rgb[3];
        // The length is tested first, since substr throws when it starts past the end; it also
        // keeps the six digit reads below inside the line.
        bool ok = line.size() >= i + 6 && blank(line.substr(i + 6));
        for (int c = 0; ok && c < 3; c++) {
            int hi = script_hex_value(line[i + 2 * c]), lo = script_hex_value(line[i + 2 * c + 1]);
            ok = hi >= 0 && lo >= 0;
            // For "10" this is 1 x 16 + 0 = 16. After a bad digit the value is meaningless, but ok
            // is then false and the line is refused before rgb is used.
            rgb[c] = static_cast<unsigned>(hi * 16 + lo);
        }
        if (!ok) return fail(error, code, PALETTE_PARSE_HEX_COLOUR, t.number);
        if (!add_entry(out, rgb, false, error, code)) return false;
    }
    return true;
}

// One full-palette line with blanks and line ends around it.
static bool parse_txt(const uint8_t *data, size_t n, palette_read *out, std::string *error,
                        palette_parse_code *code) {
    const char *s = reinterpret_cast<const char *>(data);
    size_t from = 0, to = n;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (from < to && space(s[from])) from++;
    while (to > from && space(s[to - 1])) to--;
    // Less one for the literal's closing NUL.
    const size_t head = sizeof FULL_PALETTE_HEAD - 1;
    uint8_t levels[ZQ_COLOURS][3];
    // The length comes first: only a line of the full length has its head, tail and digits read.
    bool ok = to - from == FULL_PALETTE_LINE_LEN && std::memcmp(s + from, FULL_PALETTE_HEAD, head) == 0 &&
              std::memcmp(s + to - 2, FULL_PALETTE_TAIL, 2) == 0 && script_field_decode(s + from + head, levels);
    if (!ok)
        return fail(error, code, PALETTE_PARSE_TXT_LINE);
    // Marks the values as levels already, so that palette_levels takes them over without scaling.
    out->maxval = ZQ_LEVEL_MAX;
    out->values.assign(&levels[0][0], &levels[0][0] + sizeof levels);
    return true;
}

// The 48 bytes of a binary format's block, the whole of an RGB file and
// bytes 3 to 50 of a picture; the length was checked.
static bool take_block(palette_format f, const uint8_t *data, size_t n, palette_read *out) {
    uint8_t block[ZQ_COLOURS][3];
    palette_block_read(palette_format_row_of(f), data, n, block);
    out->maxval = ZQ_LEVEL_MAX;
    out->values.assign(&block[0][0], &block[0][0] + ZQ_PALETTE_SIZE);
    return true;
}

static bool parse_rgb(const uint8_t *data, size_t n, palette_read *out, std::string *error,
                        palette_parse_code *code) {
    // The length is the only test, as the format has no signature. Bytes above ZQ_LEVEL_MAX pass
    // here and are capped, and counted as a loss, in palette_levels.
    if (n != static_cast<size_t>(ZQ_PALETTE_SIZE))
        return fail(error, code, PALETTE_PARSE_RGB_LENGTH, static_cast<long>(n));
    return take_block(PALETTE_RGB, data, n, out);
}

static bool parse_zq(const uint8_t *data, size_t n, palette_read *out, std::string *error,
                        palette_parse_code *code) {
    // A longer file is fine: what follows the block is not looked at.
    if (n < ZQ_PALETTE_OFFSET + ZQ_PALETTE_SIZE)
        return fail(error, code, PALETTE_PARSE_ZQ_CUT_SHORT,
                    static_cast<long>(n));
    return take_block(PALETTE_ZQ, data, n, out);
}

// Fills the whole block whatever the file's length: what the file does not reach stays 0, and a
// row without a block (offset -1) gives all zeros.
void palette_block_read(const palette_format_row &row, const uint8_t *file, size_t n,
                        uint8_t block[ZQ_COLOURS][3]) {
    std::memset(block, 0, ZQ_PALETTE_SIZE);
    const size_t from = static_cast<size_t>(row.block_offset);
    // Must come before the subtraction below, which would wrap round for a file ending before the
    // block. With the block at 3, a file of 20 bytes gives 17 of the 48.
    if (row.block_offset < 0 || n <= from) return;
    const size_t k = n - from < ZQ_PALETTE_SIZE ? n - from : ZQ_PALETTE_SIZE;
    std::memcpy(block, file + from, k);
}

// out is reset first, so nothing of an earlier reading remains; after a refusal it may hold the
// colours read up to the fault. error is written only on a refusal.
bool palette_parse(palette_format f, const uint8_t *data, size_t n, palette_read *out, std::string *error,
                   palette_parse_code *code) {
    *out = palette_read();
    if (code) *code = PALETTE_PARSE_OK;
    // Has to come before the lookup, which answers an unknown format with the table's first row.
    if (f == PALETTE_NONE) return fail(error, code, PALETTE_PARSE_NO_FORMAT);
    if (!palette_format_row_of(f).parse(data, n, out, error, code)) return false;
    if (out->count() == 0) return fail(error, code, PALETTE_PARSE_NO_COLOURS);
    return true;
}

// Tells a palette filled up to a fixed size from one that really has more colours. If all entries
// after the first ZQ_COLOURS are the same, they are taken as filling: 16 colours and 240 times
// black count as 16, but with one differing entry among the 240 the count stays 256.
int palette_padded_count(const palette_read &p) {
    const int n = p.count();
    // A shorter tail is not judged: 20 entries count as 20 even if the last four are equal.
    if (n < 2 * ZQ_COLOURS) return n;
    const uint8_t *pad = p.values.data() + 3 * ZQ_COLOURS;
    for (int k = ZQ_COLOURS + 1; k < n; k++)
        if (std::memcmp(p.values.data() + 3 * k, pad, 3) != 0) return n;
    return ZQ_COLOURS;
}

// Colours past count, or past what was read, are left black. loss->largest is in the file's own
// units: levels for a file of levels, 8-bit steps for the others.
void palette_levels(const palette_read &p, int count, uint8_t levels[ZQ_COLOURS][3], palette_loss *loss) {
    std::memset(levels, 0, ZQ_COLOURS * 3);
    *loss = palette_loss();
    for (int k = 0; k < count && k < ZQ_COLOURS && k < p.count(); k++) {
        bool moved = false;
        for (int c = 0; c < 3; c++) {
            const int v = p.values[static_cast<size_t>(3 * k + c)];
            int level, change;
            if (p.maxval == ZQ_LEVEL_MAX) {
                // A file of levels can hold any byte, so 20 becomes 15 with a change of 5.
                level = v > ZQ_LEVEL_MAX ? ZQ_LEVEL_MAX : v;
                change = v - level;
            } else {
                // For 200 this gives (200 x 15 + 127) / 255 = 12, which stands for 17 x 12 = 204,
                // a change of 4.
                level = level_from_sample(static_cast<unsigned>(v), 255);
                change = v > 17 * level ? v - 17 * level : 17 * level - v;
            }
            levels[k][c] = static_cast<uint8_t>(level);
            if (change) moved = true;
            if (change > loss->largest) loss->largest = change;
        }
        // Adds one per colour, however many of its channels changed.
        loss->moved += moved;
    }
}

// 17 x 15 = 255, so levels spread evenly over the 8-bit range, and palette_levels turns each such
// value back into the same level with no change.
static int shown(const uint8_t levels[ZQ_COLOURS][3], int k, int c) { return 17 * levels[k][c]; }

// Writes the levels themselves, not 8-bit values, and always ZQ_COLOURS entries, black past count,
// because parse_rgb accepts only the full length.
static std::string write_rgb(const uint8_t levels[ZQ_COLOURS][3], int count, const std::string &) {
    std::string out;
    for (int k = 0; k < ZQ_COLOURS; k++)
        for (int c = 0; c < 3; c++) out.push_back(static_cast<char>(k < count ? levels[k][c] : 0));
    return out;
}

// count must not exceed ZQ_COLOURS, since the loop reads levels up to it; the same holds for
// write_pal and write_hex.
static std::string write_gpl(const uint8_t levels[ZQ_COLOURS][3], int count, const std::string &name) {
    std::string out = "GIMP Palette\nName: ";
    // A line end inside the name would start a new line that parse_gpl takes for a colour. The
    // cast keeps the bytes of UTF-8 letters, negative where char is signed, from counting as
    // control characters.
    for (char ch : name) out.push_back(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '_' : ch);
    out += "\nColumns: 16\n#\n";
    char line[80];
    for (int k = 0; k < count; k++) {
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %d\n", shown(levels, k, 0), shown(levels, k, 1),
                      shown(levels, k, 2), k);
        out += line;
    }
    return out;
}

static std::string write_pal(const uint8_t levels[ZQ_COLOURS][3], int count, const std::string &) {
    char line[80];
    // Has to agree with the number of lines written below: parse_pal refuses both a missing colour
    // and an extra one.
    std::snprintf(line, sizeof line, "JASC-PAL\r\n0100\r\n%d\r\n", count);
    std::string out = line;
    for (int k = 0; k < count; k++) {
        std::snprintf(line, sizeof line, "%d %d %d\r\n", shown(levels, k, 0), shown(levels, k, 1), shown(levels, k, 2));
        out += line;
    }
    return out;
}

static std::string write_hex(const uint8_t levels[ZQ_COLOURS][3], int count, const std::string &) {
    std::string out;
    char line[80];
    for (int k = 0; k < count; k++) {
        // A level times 17 is its hexadecimal digit twice: level 10 is 170, written "aa".
        std::snprintf(line, sizeof line, "%02x%02x%02x\n", shown(levels, k, 0), shown(levels, k, 1), shown(levels, k, 2));
        out += line;
    }
    return out;
}

static std::string write_txt(const uint8_t levels[ZQ_COLOURS][3], int count, const std::string &) {
    uint8_t shown_levels[ZQ_COLOURS][3] = {};  // black past count
    for (int k = 0; k < count && k < ZQ_COLOURS; k++) std::memcpy(shown_levels[k], levels[k], 3);
    char field[PALETTE_FIELD_LEN];
    script_field_encode(shown_levels, field);
    // The field is taken by its length, not as a C string. parse_txt trims the line end again.
    return FULL_PALETTE_HEAD + std::string(field, sizeof field) + ");\r\n";
}

// Works on a copy and replaces only the palette block. A file too short to hold the block is first
// extended with zeros, so that the copy below stays inside the buffer.
std::vector<uint8_t> palette_into_picture(const std::vector<uint8_t> &file, const uint8_t levels[ZQ_COLOURS][3]) {
    std::vector<uint8_t> out = file;
    if (out.size() < ZQ_PALETTE_OFFSET + ZQ_PALETTE_SIZE) out.resize(ZQ_PALETTE_OFFSET + ZQ_PALETTE_SIZE, 0);
    std::memcpy(out.data() + palette_format_row_of(PALETTE_ZQ).block_offset, levels, ZQ_PALETTE_SIZE);
    return out;
}

// ---- the table ----

const palette_format_row PALETTE_FORMATS[] = {
    {PALETTE_RGB, "rgb", parse_rgb, write_rgb, 0, true, PALETTE_FILE_MAX},
    {PALETTE_ZQ, "zq", parse_zq, nullptr, static_cast<long>(ZQ_PALETTE_OFFSET), true, ZQ_MAX_FILE_SIZE},
    {PALETTE_GPL, "gpl", parse_gpl, write_gpl, -1, false, PALETTE_FILE_MAX},
    {PALETTE_PAL, "pal", parse_pal, write_pal, -1, false, PALETTE_FILE_MAX},
    {PALETTE_HEX, "hex", parse_hex, write_hex, -1, false, PALETTE_FILE_MAX},
    {PALETTE_TXT, "txt", parse_txt, write_txt, -1, true, PALETTE_FILE_MAX},
};
static_assert(sizeof PALETTE_FORMATS / sizeof PALETTE_FORMATS[0] == PALETTE_FORMAT_COUNT);

// Gives a reference into the static table. A format without a row, PALETTE_NONE included, gets the
// first row, so callers that may hold such a value test for it themselves.
const palette_format_row &palette_format_row_of(palette_format f) {
    for (const auto &row : PALETTE_FORMATS)
        if (row.format == f) return row;
    return PALETTE_FORMATS[0];
}

// ASCII only, and so independent of the locale.
static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

static bool same_word(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    // The loop also stops when one word ends; they match only if both ended there, so "pal" is not
    // "palx".
    return *a == *b;
}

palette_format palette_format_of_word(const char *word) {
    for (const auto &f : PALETTE_FORMATS)
        if (same_word(word, f.word)) return f.format;
    return PALETTE_NONE;
}

// Goes by the letters after the last dot, in either case. A dot in a directory ("a.b/c") or at the
// start of the file's name ("dir/.gpl") does not begin an extension.
palette_format palette_format_of_name(const char *name) {
    const char *dot = std::strrchr(name, '.');
    const char *slash = std::strrchr(name, '/');
    // dot == name is tested before dot[-1], which would otherwise read before the string.
    if (!dot || (slash && dot < slash) || dot == name || dot[-1] == '/') return PALETTE_NONE;
    return palette_format_of_word(dot + 1);
}

// PALETTE_NONE is answered here because the lookup would give it the first row's word.
const char *palette_format_word(palette_format f) { return f == PALETTE_NONE ? "none" : palette_format_row_of(f).word; }

// Gives "rgb, zq, gpl, pal, hex or txt", in the table's order, so a new row shows up by itself.
std::string palette_format_words() {
    std::string s;
    for (int i = 0; i < PALETTE_FORMAT_COUNT; i++)
        s += std::string(i == 0 ? "" : i == PALETTE_FORMAT_COUNT - 1 ? " or " : ", ") + PALETTE_FORMATS[i].word;
    return s;
}
