// SPDX-License-Identifier: GPL-3.0-or-later
// Palette files the tools read and write: the 48-byte RGB file (levels),
// a ZQ picture's palette block (levels, bytes 3 to 50), GIMP palettes
// (.gpl), JASC-PAL text (.pal), one RRGGBB per line (.hex) and one script
// full-palette line (.txt, green, red, blue digits per entry), each one row
// of PALETTE_FORMATS. Levels go out as 17 v; an 8-bit channel comes in as
// its nearest level.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/zq_format.h"

enum palette_format { PALETTE_RGB, PALETTE_ZQ, PALETTE_GPL, PALETTE_PAL, PALETTE_HEX, PALETTE_TXT, PALETTE_NONE };

constexpr size_t PALETTE_FILE_MAX = 1 << 20;  // no palette file is longer
constexpr int PALETTE_ENTRIES_MAX = 65536;    // entries a list format may hold

struct palette_read;

// Why a palette file is refused; each code has its short name and its
// sentence (palette_formats.cpp).
enum palette_parse_code {
    PALETTE_PARSE_OK = 0,
    PALETTE_PARSE_TOO_MANY,          // "too-many-colours"
    PALETTE_PARSE_GPL_HEAD,          // "gpl-head"
    PALETTE_PARSE_GPL_CHANNELS,      // "gpl-channels"
    PALETTE_PARSE_GPL_RGBA_COLOUR,   // "gpl-rgba-colour"
    PALETTE_PARSE_GPL_COLOUR,        // "gpl-colour"
    PALETTE_PARSE_PAL_RIFF,          // "pal-riff"
    PALETTE_PARSE_PAL_HEAD,          // "pal-head"
    PALETTE_PARSE_PAL_VERSION,       // "pal-version"
    PALETTE_PARSE_PAL_NO_COUNT,      // "pal-no-count"
    PALETTE_PARSE_PAL_COUNT,         // "pal-count"
    PALETTE_PARSE_PAL_CUT_SHORT,     // "pal-cut-short"
    PALETTE_PARSE_PAL_COLOUR,        // "pal-colour"
    PALETTE_PARSE_PAL_EXTRA_LINE,    // "pal-extra-line"
    PALETTE_PARSE_HEX_COLOUR,        // "hex-colour"
    PALETTE_PARSE_TXT_LINE,          // "txt-line"
    PALETTE_PARSE_RGB_LENGTH,        // "rgb-length"
    PALETTE_PARSE_ZQ_CUT_SHORT,      // "zq-cut-short"
    PALETTE_PARSE_NO_FORMAT,         // "no-format"
    PALETTE_PARSE_NO_COLOURS,        // "no-colours"
    PALETTE_PARSE_CODES              // how many there are
};
// The code's short name ("pal-cut-short"), for tests and scripts.
const char *palette_parse_code_name(palette_parse_code code);

// One palette file format. Adding a format is its row in PALETTE_FORMATS
// (palette_formats.cpp), its reader and writer, and its texts.
struct palette_format_row {
    palette_format format;
    const char *word;  // its --from and --to name and its files' ending
    // Reads a whole file; false with the code and its sentence (one line).
    bool (*parse)(const uint8_t *data, size_t n, palette_read *out, std::string *error, palette_parse_code *code);
    // The file holding count entries of levels (name is a .gpl's Name);
    // null for a format written into an existing file (its block in place).
    std::string (*write)(const uint8_t levels[ZQ_COLOURS][3], int count, const std::string &name);
    long block_offset;  // a binary format's 48-byte palette block lies here in its file; -1 for text
    bool sixteen;       // always 16 entries of levels: entries past those given are black
    size_t file_max;    // no file of it is longer
};

// Every format, in the order the user is told them.
extern const palette_format_row PALETTE_FORMATS[];
constexpr int PALETTE_FORMAT_COUNT = PALETTE_NONE;

const palette_format_row &palette_format_row_of(palette_format f);  // f is not PALETTE_NONE
// By the name's ending (any case); PALETTE_NONE when it has none of them.
palette_format palette_format_of_name(const char *name);
// By a word: "rgb", "zq", "gpl", "pal", "hex", "txt" (any case).
palette_format palette_format_of_word(const char *word);
const char *palette_format_word(palette_format f);
// The words as the user is told them: "rgb, zq, gpl, pal, hex or txt".
std::string palette_format_words();

// The palette block of a binary format's file from its first n bytes: entry
// k's red, green and blue at block_offset + 3k, + 3k + 1, + 3k + 2, taken as
// they are (a byte above 15 too); bytes the file lacks are 0.
void palette_block_read(const palette_format_row &row, const uint8_t *file, size_t n,
                        uint8_t block[ZQ_COLOURS][3]);

// A palette as a file gave it: values of maxval 15 (levels; a byte above 15
// is kept as read) or 255 (8-bit channels).
struct palette_read {
    std::vector<uint8_t> values;  // red, green, blue per entry
    int maxval = 255;
    std::string name;             // a .gpl's Name, else empty
    int translucent = 0;          // entries whose alpha (.gpl RGBA, a fourth .pal number) was below 255; alpha is dropped
    int count() const { return static_cast<int>(values.size() / 3); }
};

// Parses a whole file of format f through its row; a file without a
// colour is refused. False with the code's sentence, one line, in *error and
// the code in *code (either may be null).
bool palette_parse(palette_format f, const uint8_t *data, size_t n, palette_read *out, std::string *error,
                   palette_parse_code *code = nullptr);

// The entries that make the palette when a longer list only pads it: 16
// when it has at least 32 entries and all past the 16th are one colour (as
// pixel editors pad a palette out to 256), else count().
int palette_padded_count(const palette_read &p);

// What taking a palette to 4-bit levels cost.
struct palette_loss {
    int moved = 0;      // entries with a channel that changed
    int largest = 0;    // the largest change of a channel, in the source's units
};

// The first count entries (count <= 16) as levels 0..15; a level above 15
// counts as 15.
void palette_levels(const palette_read &p, int count, uint8_t levels[ZQ_COLOURS][3], palette_loss *loss);

// A picture file's bytes with the palette block (the zq row's, offsets 3 to
// 50) replaced by the 16 entries of levels and nothing else changed; a file
// shorter than 51 bytes grows to 51 (missing bytes 0 to 2 become 0), as the
// editor's save grows it.
std::vector<uint8_t> palette_into_picture(const std::vector<uint8_t> &file, const uint8_t levels[ZQ_COLOURS][3]);
