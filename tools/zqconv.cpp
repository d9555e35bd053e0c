// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv: pictures to ZQ pictures, ZQ pictures to PNG, and palettes between
// file formats. The direction and formats come from the file endings (or
// --from, --to). Conversions are done in memory by picture/ (png_import,
// picture_import, palette_formats) and the output is replaced only by
// renaming a complete temporary file; a palette may also go to standard
// output, or come from standard input, as "-".
#include <fcntl.h>
#include <getopt.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#else
#include <io.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picture/zq_format.h"
#include "picture/file_io.h"
#include "picture/palette_formats.h"
#include "picture/picture_import.h"
#include "picture/picture_formats.h"
#include "picture/picture_name.h"
#include "picture/png_import.h"
#include "platform/process/module.h"
#include "platform/process/platform.h"

// Turns the command line into one settings record, rejects options that do not go together, and
// hands over to one of four workers: palette conversion, picture to ZQ, ZQ to PNG, or thumbnail.
// Before opening a named input, a worker checks that the output is not that same file; it then
// reads and converts in memory and touches the output last, so a refused input never reaches the
// writing step. The helpers print their own message and the exit status travels back as a return
// value: bad_usage gives 2, refuse gives 1, and main returns whatever the worker gave.
static const char VERSION[] = "zqconv (morventa) " MORVENTA_VERSION "\n";

static const char USAGE[] =
    "usage: zqconv [OPTION]... PICTURE OUTPUT.zq\n"
    "       zqconv INPUT.zq OUTPUT.png\n"
    "       zqconv --palette [--from FORMAT] [--to FORMAT] [--first-16] INPUT OUTPUT\n"
    "       zqconv --thumbnail INPUT.zq OUTPUT.png SIZE\n"
    "Try 'zqconv --help' for more.\n";

// The limits are spelled out as text here. The 4096 of --thumbnail also stands in THUMB_SIZE_MAX
// and in the message thumbnail() prints, so a change to one needs all three changed.
static const char HELP[] =
    "usage: zqconv [OPTION]... PICTURE OUTPUT.zq\n"
    "       zqconv INPUT.zq OUTPUT.png\n"
    "       zqconv --palette [--from FORMAT] [--to FORMAT] [--first-16] INPUT OUTPUT\n"
    "\n"
    "Converts a picture into a ZQ picture and a ZQ picture into a PNG, or a\n"
    "palette between file formats. PICTURE is a PNG, JPEG, WebP, GIF (its first\n"
    "frame), BMP, TIFF, TGA or QOI file. One of at most 640 x 400 pixels, 16\n"
    "colours and no transparent pixel converts exactly (indexed PNGs keep their\n"
    "indices, levels are rounded to 4 bits); any other needs --quantize.\n"
    "\n"
    "Picture to ZQ:\n"
    "  -q, --quantize          reduce a picture to at most 16 colours on the 4-bit grid\n"
    "                          (libimagequant) and print the quality it reports\n"
    "                          (--quantise is the same)\n"
    "      --no-dither         quantize without dithering\n"
    "  -c, --colours=N         at most N colours, 2 to 16 (default 16)\n"
    "      --palette=FILE      map the PNG onto the palette in FILE (any palette\n"
    "                          format below) instead of choosing one; implies\n"
    "                          --quantize (note the '=': without it --palette\n"
    "                          converts palettes)\n"
    "      --background=RRGGBB lay transparent pixels over this colour (default\n"
    "                          000000, black)\n"
    "      --fit               scale a picture larger than 640 x 400 down to fit:\n"
    "                          by a whole factor when it is made of blocks of one\n"
    "                          colour each (pixel art drawn at 2x, 3x...), else to\n"
    "                          the largest size of its proportions, each pixel the\n"
    "                          mean of the area it covers (640 x 480: 533 x 400)\n"
    "\n"
    "Palette interchange:\n"
    "  -p, --palette           convert the palette in INPUT into OUTPUT\n"
    "      --from=FORMAT       INPUT's format, whatever its ending\n"
    "      --to=FORMAT         OUTPUT's format, whatever its ending\n"
    "      --first-16          take the first 16 entries of a longer palette\n"
    "                          (otherwise more than 16 are refused)\n"
    "  INPUT or OUTPUT - is standard input or output (with --from or --to).\n"
    "  Formats: rgb (the 48-byte RGB palette file), zq (a picture's palette,\n"
    "  written into an existing picture in place: only bytes 3 to 50 change),\n"
    "  gpl (GIMP palette), pal (JASC-PAL), hex (one RRGGBB a line), txt (one\n"
    "  script line G:FullPalette(...); green, red, blue per entry). Levels go\n"
    "  out as 17 v; 8-bit colours come in as the nearest level, and the\n"
    "  entries that moved are counted.\n"
    "\n"
    "Thumbnails (the desktop's thumbnailer runs this):\n"
    "      --thumbnail IN OUT SIZE\n"
    "                          write the picture IN as the PNG OUT, its longer\n"
    "                          side at most SIZE pixels (1 to 4096; nearest\n"
    "                          pixel, never enlarged), in its own colours; a\n"
    "                          file that is no picture leaves no OUT\n"
    "\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 an input that cannot be read or is refused, or an\n"
    "output that cannot be written (it is then left as it was), 2 bad usage.\n";

// Starts at 256, above every character code, so that a long option without a short letter cannot
// collide with 'q', 'c' or another letter in main's switch.
enum option_id { OPT_NO_DITHER = 256, OPT_BACKGROUND, OPT_FIT, OPT_FROM, OPT_TO, OPT_FIRST_16, OPT_THUMBNAIL };

// Both spellings of an option return the same value and so share one case in main. "palette" is
// the one entry with an optional argument: getopt_long fills optarg only for --palette=FILE, and
// in "--palette FILE" the second word stays an operand. The zeroed last entry ends the table and
// must remain last.
static const struct option LONG_OPTIONS[] = {
    {"quantize", no_argument, nullptr, 'q'},
    {"quantise", no_argument, nullptr, 'q'},
    {"no-dither", no_argument, nullptr, OPT_NO_DITHER},
    {"colours", required_argument, nullptr, 'c'},
    {"colors", required_argument, nullptr, 'c'},
    {"palette", optional_argument, nullptr, 'p'},
    {"background", required_argument, nullptr, OPT_BACKGROUND},
    {"fit", no_argument, nullptr, OPT_FIT},
    {"from", required_argument, nullptr, OPT_FROM},
    {"to", required_argument, nullptr, OPT_TO},
    {"first-16", no_argument, nullptr, OPT_FIRST_16},
    {"thumbnail", no_argument, nullptr, OPT_THUMBNAIL},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// 256 x 2^20 = 268435456 bytes. picture_to_zq applies it to every picture format it opens, not to
// PNG alone.
constexpr size_t PNG_FILE_MAX = 256u << 20;

// Filled by main and read-only for the workers. The defaults double as "not given": the
// --thumbnail check compares the fields with them to find options that do not belong, so a new
// option needs a default that can be told from a given value, and a place in that check.
struct settings {
    bool quantize = false, dither = true, fit = false;
    int colours = 0;                  // 0: not given
    // Points into argv through optarg; nothing here owns or frees it. Null means no mapping.
    const char *map_palette = nullptr;  // --palette=FILE
    bool palette_mode = false;        // --palette alone
    // Needed beside the colour itself, because --background=000000 leaves background equal to its
    // default and could not otherwise be noticed.
    bool background_given = false;
    uint8_t background[3] = {0, 0, 0};
    // PALETTE_NONE leaves the format to the file's ending.
    palette_format from = PALETTE_NONE, to = PALETTE_NONE;
    bool first_16 = false;
    bool thumbnail = false;
};

// fmt is a printf format that may use at most one %s, filled from what. Callers with a finished
// message pass "%s" and the message, so that a percent sign in a user's argument is printed and
// not interpreted. Returning 2 lets a caller end with "return bad_usage(...)".
static int bad_usage(const char *fmt, const char *what = "") {
    std::fprintf(stderr, "zqconv: ");
    std::fprintf(stderr, fmt, what);
    std::fprintf(stderr, "\n%s", USAGE);
    return 2;
}

// One line on standard error about the file it concerns; status 1.
static int refuse(const char *file, const std::string &line) {
    std::fprintf(stderr, "zqconv: %s: %s\n", file, line.c_str());
    return 1;
}

// True, with the refusal told, when the output is one of the inputs under
// whatever name or link: the conversion would replace what it reads.
static bool output_is_input(const char *out, const char *in, int *status) {
    // A null in stands for an input that was not given, such as the palette of a conversion
    // without --palette=FILE, and can never match. *status is written only when the answer is
    // true.
    if (!in || !same_file(out, in)) return false;
    *status = refuse(out, std::string("it is the same file as the input ") + in + "; nothing is written");
    return true;
}

// A picture written under a name that morventa and zq.exe will not look
// for: said on standard error, the output kept.
static void tell_picture_name(const char *out) {
    // An empty note means there is nothing to say about the name. This runs after the output has
    // been written and does not alter the exit status.
    std::string note = picture_name_note(out);
    if (!note.empty()) std::fprintf(stderr, "zqconv: %s: %s\n", out, note.c_str());
}

// Reads two hexadecimal digits per channel, in either case, after an optional '#': "ff8000" gives
// 255, 128, 0. A bad digit in a later channel returns false with the earlier channels already
// stored, so out is to be used only on true.
static bool parse_rrggbb(const char *s, uint8_t out[3]) {
    if (*s == '#') s++;
    // The length is settled first, so the loops below can index s[0] to s[5] without looking for
    // the end of the string.
    if (std::strlen(s) != 6) return false;
    for (int c = 0; c < 3; c++) {
        unsigned v = 0;
        for (int k = 0; k < 2; k++) {
            char ch = s[2 * c + k];
            int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
            if (d < 0) return false;
            // The first digit ends up as the high one: "8a" gives 8, then 8 x 16 + 10 = 138.
            v = v * 16 + static_cast<unsigned>(d);
        }
        out[c] = static_cast<uint8_t>(v);
    }
    return true;
}

static bool is_standard_stream(const char *path) { return std::strcmp(path, "-") == 0; }

// Standard input whole, up to max bytes.
static bool read_standard_input(size_t max, std::vector<uint8_t> *bytes, std::string *error) {
#ifdef _WIN32
    // Windows opens standard input in text mode, which would change line ends and stop at a Ctrl-Z
    // byte; a binary palette needs its bytes unchanged.
    _setmode(0, _O_BINARY);
#endif
    bytes->clear();
    uint8_t block[1 << 16];
    for (;;) {
        const ssize_t got = read(0, block, sizeof block);
        // A signal that interrupts the read is no failure, so the read is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = std::string("cannot read standard input (") + std::strerror(errno) + ")";
            return false;
        }
        if (got == 0) return true;
        // Checked before the block is appended, so *bytes never grows past max, however long the
        // input runs. Exactly max bytes are accepted; one more is refused.
        if (bytes->size() + static_cast<size_t>(got) > max) {
            *error = "more than " + std::to_string(max) + " bytes; not a palette";
            return false;
        }
        bytes->insert(bytes->end(), block, block + got);
    }
}

// Reads a palette file of format f (PALETTE_NONE: from its name) as up to
// 16 levels; *count gets the entries taken. Tells the user what moved, on
// notes (standard output, or standard error when that carries the palette).
static bool read_palette_levels(const char *path, palette_format f, bool first_16, uint8_t levels[ZQ_COLOURS][3],
                                int *count, std::string *name, int *status, FILE *notes = stdout) {
    // convert_palette passes a format it has already settled, while picture_to_zq passes
    // PALETTE_NONE and relies on the file's name here. If the name tells nothing either, f stays
    // PALETTE_NONE, the general PALETTE_FILE_MAX bounds the read, and palette_parse gets the bytes
    // with that value.
    if (f == PALETTE_NONE) f = palette_format_of_name(path);
    std::vector<uint8_t> bytes;
    std::string error;
    palette_read p;
    const size_t max = f == PALETTE_NONE ? PALETTE_FILE_MAX : palette_format_row_of(f).file_max;
    const bool read = is_standard_stream(path) ? read_standard_input(max, &bytes, &error)
                                               : read_whole_file(path, max, &bytes, &error);
    // From here on path only serves messages, so "-" is replaced by words; the choice of how to
    // read has to be made before this.
    if (is_standard_stream(path)) path = "standard input";
    if (!read || !palette_parse(f, bytes.data(), bytes.size(), &p, &error)) {
        *status = refuse(path, error);
        return false;
    }
    if (p.translucent)
        std::fprintf(stderr, "zqconv: %s: alpha dropped (%d of its %d colours are not fully opaque)\n", path,
                     p.translucent, p.count());
    // Padding is dropped before the count is judged, so a palette filled up to 256 entries need
    // not be refused for its length. With 256 entries of which 16 are meant, the note names
    // entries 16 to 255 and values shrinks to 3 x 16 = 48 elements.
    const int meant = palette_padded_count(p);
    if (meant < p.count()) {
        const uint8_t *pad = p.values.data() + 3 * ZQ_COLOURS;
        std::fprintf(stderr, "zqconv: %s: entries 16 to %d are all %d %d %d, taken as padding and dropped\n", path,
                     p.count() - 1, pad[0], pad[1], pad[2]);
        p.values.resize(3 * static_cast<size_t>(meant));
    }
    // Sees the count left after padding was removed. Without --first-16 a longer palette is an
    // error, since cutting it silently would lose colours.
    if (p.count() > ZQ_COLOURS && !first_16) {
        *status = refuse(path, "it has " + std::to_string(p.count()) +
                                   " colours; a palette holds at most 16 (--first-16 takes the first 16)");
        return false;
    }
    *count = p.count() < ZQ_COLOURS ? p.count() : ZQ_COLOURS;
    // loss collects how many entries changed and by how much at most. The notes below word it by
    // the file's scale: a file already on the 0 to 15 scale can only have had levels above 15,
    // while on another scale the entries were moved to the nearest level.
    palette_loss loss;
    palette_levels(p, *count, levels, &loss);
    if (p.count() > ZQ_COLOURS) std::fprintf(notes, "%s: the first 16 of its %d colours taken\n", path, p.count());
    if (loss.moved && p.maxval == ZQ_LEVEL_MAX)
        std::fprintf(notes, "%s: %d of %d entries had levels above 15, taken as 15\n", path, loss.moved, *count);
    else if (loss.moved)
        std::fprintf(notes, "%s: %d of %d entries moved to the nearest 4-bit level, by at most %d of 255\n", path,
                     loss.moved, *count, loss.largest);
    *name = p.name;
    return true;
}

// Cuts the directories and the last ending: "art/sky.v2.gpl" gives "sky.v2". A dot in first place
// is no ending, so ".gpl" stays whole and the result does not become empty.
static std::string base_name(const char *path) {
    const char *slash = std::strrchr(path, '/');
    std::string b = slash ? slash + 1 : path;
    size_t dot = b.rfind('.');
    if (dot != std::string::npos && dot > 0) b.resize(dot);
    return b;
}

static int convert_palette(const char *in, const char *out, const settings &s) {
    // An explicit --from or --to wins over the ending. Both formats are settled before any file is
    // opened, so a missing one is a usage error, status 2, and not a refused file.
    palette_format from = s.from != PALETTE_NONE ? s.from : palette_format_of_name(in);
    palette_format to = s.to != PALETTE_NONE ? s.to : palette_format_of_name(out);
    if (from == PALETTE_NONE) return bad_usage("%s: no palette format by its ending (--from names one)", in);
    if (to == PALETTE_NONE) return bad_usage("%s: no palette format by its ending (--to names one)", out);
    const bool to_stdout = is_standard_stream(out);
    const palette_format_row &to_row = palette_format_row_of(to);
    // A format row without a write function has no text or file form of its own; its palette is
    // patched into an existing picture, which standard output cannot offer.
    if (to_stdout && !to_row.write)
        return bad_usage("%s", "a palette goes into an existing picture, not to standard output");
    int status = 1;
    // "-" names a stream and no file, so the comparison is left out when either side is one.
    if (!to_stdout && !is_standard_stream(in) && output_is_input(out, in, &status)) return status;
    // When the palette itself goes to standard output, the notes must go elsewhere or they would
    // be mixed into its bytes.
    FILE *notes = to_stdout ? stderr : stdout;
    uint8_t levels[ZQ_COLOURS][3];
    int count = 0;
    std::string name;
    if (!read_palette_levels(in, from, s.first_16, levels, &count, &name, &status, notes)) return status;
    std::string error;
    if (to_stdout) {
        // The palette's own name comes first, then the input file's base name; standard input has
        // neither, so the plain word "palette" stands in.
        std::string text = to_row.write(levels, count,
                                        name.empty() ? (is_standard_stream(in) ? "palette" : base_name(in)) : name);
#ifdef _WIN32
        _setmode(1, _O_BINARY);  // the bytes a file would get
#endif
        // fwrite may only fill the buffer, so a full disk or closed pipe can first show at fflush.
        // Both are checked before success is reported.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return refuse("standard output", std::string("cannot be written (") + std::strerror(errno) + ")");
    } else if (!to_row.write) {
        // In place, as the editor's save: through a link into the file it
        // names, and only the palette block changes.
        if (!write_into_file(out, static_cast<size_t>(to_row.block_offset), &levels[0][0], ZQ_PALETTE_SIZE,
                             to_row.file_max, &error))
            return refuse(out, error.rfind("cannot write it", 0) == 0 ? error
                                                                       : error + " (a palette goes into an existing picture)");
        tell_picture_name(out);
    } else {
        std::string text = to_row.write(levels, count, name.empty() ? base_name(in) : name);
        if (!replace_file(out, reinterpret_cast<const uint8_t *>(text.data()), text.size(), MODE_NEW_FILE, &error))
            return refuse(out, error);
    }
    // count is at once the number of entries and the index of the first one not filled, which is
    // why it is passed twice. With 14 entries the note says entries 14 to 15 are black; with 15
    // the singular form says entry 15 is. Both formats must take the same arguments in the same
    // order.
    if (count < ZQ_COLOURS && to_row.sixteen)
        std::fprintf(notes, count == ZQ_COLOURS - 1 ? "%s: %d entries; entry %d is black\n"
                                                    : "%s: %d entries; entries %d to 15 are black\n",
                     to_stdout ? "standard output" : out, count, count);
    return 0;
}

// The decoder of a format: the program's own, a linked one (Windows), or
// the entry of its module, loaded now; null with the reason in *why.
static picture_decoder decoder_of(const picture_format &f, std::string *why) {
    // A decoder built into the table needs no loading and leaves *why untouched.
    if (f.own) return f.own;
#ifdef MV_PICTURE_CODECS_LINKED
    if (picture_decoder linked = picture_codec_linked(f.entry)) return linked;
    *why = std::string(f.module) + " is not part of this program";
    return nullptr;
#else
    return reinterpret_cast<picture_decoder>(module_entry(f.module, f.entry, why));
#endif
}

// A picture file (PNG, or another format through its decoder) to a ZQ picture.
static int picture_to_zq(const char *in, const char *out, const settings &s) {
    int status = 1;
    // The second call also covers a conversion without --palette=FILE, where map_palette is null
    // and the check passes. Both come before anything is opened.
    if (output_is_input(out, in, &status) || output_is_input(out, s.map_palette, &status)) return status;
    png_import_options opt;
    opt.quantize = s.quantize;
    opt.dither = s.dither;
    opt.fit = s.fit;
    // A colours value of 0 means the option was absent and stands for the full palette.
    opt.colours = s.colours ? s.colours : ZQ_COLOURS;
    std::memcpy(opt.background, s.background, 3);
    // The palette is read before the picture is opened, so a bad palette ends the run while there
    // is no descriptor to close. It takes its format from its own file name, because --from is
    // kept for palette conversions.
    if (s.map_palette) {
        std::string name;
        if (!read_palette_levels(s.map_palette, PALETTE_NONE, s.first_16, opt.palette, &opt.palette_count, &name,
                                 &status))
            return status;
        if (opt.palette_count < 2) return refuse(s.map_palette, "it has 1 colour; a mapping needs at least 2");
    }
    std::string error;
    uint64_t size = 0;
    const int fd = open_regular_file(in, PNG_FILE_MAX, &size, &error);
    if (fd < 0) return refuse(in, error);
    uint8_t head[16] = {};
    // pread leaves the file offset where it was, so the importer or read_open_file below still
    // starts at the first byte. A failed or empty read passes a length of 0, leaving
    // picture_format_of only the name to go by.
    const ssize_t got = pread(fd, head, sizeof head, 0);
    const picture_format *format = picture_format_of(head, got > 0 ? static_cast<size_t>(got) : 0, in);
    auto picture = std::make_unique<zq_picture>();
    png_import_result result;
    bool imported;
    // Three ways on: no known format, a format that imports straight from the descriptor, or one
    // whose bytes are read whole and passed to a decoder. Each branch closes fd itself, so a new
    // return in any of them must come after its close.
    if (!format) {
        close(fd);
        return refuse(in, "not a picture zqconv reads (" + picture_formats_read() + ")");
    } else if (format->import_file) {
        imported = format->import_file(fd, size, opt, picture.get(), &result);
        close(fd);
    } else {
        // The size its headers declare, checked before the decoder is
        // loaded: a picture that cannot fit is refused from its header.
        std::vector<uint8_t> bytes;
        uint32_t dw = 0, dh = 0;
        const bool read = read_open_file(fd, size, PNG_FILE_MAX, &bytes, &error);
        close(fd);
        if (!read) return refuse(in, error);
        // Not every format row has a size function, and one that cannot read the headers returns
        // false; in both cases the decision is left to the decoder. Only a size that was read and
        // is not allowed ends here, with the message declared_size_allowed put in result.
        if (format->size && format->size(bytes.data(), bytes.size(), &dw, &dh) &&
            !declared_size_allowed(dw, dh, opt, &result))
            return refuse(in, result.message);
        std::string unloaded;
        const picture_decoder decode = decoder_of(*format, &unloaded);
        if (!decode)
            return refuse(in, std::string(format->name) + " pictures are read by " + format->module +
                                  ", which cannot be loaded (" + unloaded + ")");
        imported = picture_import(bytes.data(), bytes.size(), decode, *format, opt, picture.get(), &result);
    }
    // All routes meet here, and nothing has been written so far, so a refused picture leaves an
    // existing output alone.
    if (!imported) return refuse(in, result.message);
    std::vector<uint8_t> zq = zq_encode(*picture);
    if (!replace_file(out, zq.data(), zq.size(), MODE_NEW_FILE, &error)) return refuse(out, error);
    tell_picture_name(out);
    if (result.frames > 1)
        std::printf("%s: the first of its %u%s frames is taken\n", in, static_cast<unsigned>(result.frames),
                    result.frames >= PICTURE_FRAMES_COUNTED ? " or more" : "");
    // An exact conversion at the original size prints no summary. Otherwise one line is built from
    // parts: first the colours, with the quality only when it is not negative, then the scaling,
    // then the line end.
    if (result.quantized || result.fitted) {
        if (!result.quantized) std::printf("%s: %d colours, converted exactly", in, result.colours);
        else if (result.quality >= 0) std::printf("%s: %d colours, quality %d of 100", in, result.colours, result.quality);
        else std::printf("%s: %d colours", in, result.colours);
        // A fit_factor above 1 marks scaling by whole blocks; any other fitted picture was
        // averaged by area.
        if (result.fitted && result.fit_factor > 1)
            std::printf("; scaled down by %d from %d x %d to %d x %d (a whole factor: its %d x %d blocks are each one "
                        "colour)",
                        result.fit_factor, result.source_width, result.source_height, picture->width, picture->height,
                        result.fit_factor, result.fit_factor);
        else if (result.fitted)
            std::printf("; scaled down from %d x %d to %d x %d (area average)", result.source_width,
                        result.source_height, picture->width, picture->height);
        std::printf("\n");
    }
    return 0;
}

// The ZQ picture in the file in, read whole up to a picture's largest size;
// null once the refusal is told.
static std::unique_ptr<zq_picture> read_zq_picture(const char *in) {
    std::vector<uint8_t> bytes;
    std::string error;
    auto picture = std::make_unique<zq_picture>();
    if (read_whole_file(in, ZQ_MAX_FILE_SIZE, &bytes, &error) &&
        zq_decode(bytes.data(), bytes.size(), picture.get(), &error))
        return picture;
    // One string serves both steps: the && stops at the first failure, so error holds the reason
    // from the read or from the decoder. The status refuse returns is dropped here, and callers
    // return 1 themselves on null.
    refuse(in, error);
    return nullptr;
}

static int zq_to_png(const char *in, const char *out) {
    int status = 1;
    if (output_is_input(out, in, &status)) return status;
    auto picture = read_zq_picture(in);
    if (!picture) return 1;
    std::string error;
    std::vector<uint8_t> png;
    if (!png_export(*picture, &png, &error)) return refuse(in, error);
    if (!replace_file(out, png.data(), png.size(), MODE_NEW_FILE, &error)) return refuse(out, error);
    return 0;
}

// --thumbnail: file managers run it on every picture they show, unasked,
// so it is bounded: a size past THUMB_SIZE_MAX is refused, the processor
// time and (outside sanitizer builds) the address space are limited, the
// input is read whole up to a picture's largest size through the picture
// decoder, and the one output is written only once the picture is decoded.
constexpr long THUMB_SIZE_MAX = 4096;
constexpr unsigned long THUMB_CPU_SECONDS = 10;
// 512 x 2^20 = 536870912 bytes, counted over the whole address space of the process, code and
// libraries included, and not just the picture's buffers.
constexpr unsigned long THUMB_ADDRESS_SPACE = 512ul << 20;

static int thumbnail(const char *in, const char *out, const char *size_text) {
    char *end;
    long size = std::strtol(size_text, &end, 10);
    // *end refuses trailing text such as "128px", and end == size_text refuses an empty argument
    // or one without digits. A number too large for long comes back from strtol as LONG_MAX and
    // fails the upper bound.
    if (*end || end == size_text || size < 1 || size > THUMB_SIZE_MAX)
        return bad_usage("--thumbnail takes a size from 1 to 4096 pixels, not \"%s\"", size_text);
#ifndef _WIN32  // the desktops that run thumbnailers are POSIX ones
    // The soft limit of 10 seconds sends SIGXCPU, which ends the process by default; the hard
    // limit one second later kills it outright. Both limits are set before the input is opened, so
    // they cover reading and decoding.
    rlimit cpu{THUMB_CPU_SECONDS, THUMB_CPU_SECONDS + 1};
    setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Left out under the address and thread sanitizers, because these reserve far more address
    // space than this limit allows.
    rlimit as{THUMB_ADDRESS_SPACE, THUMB_ADDRESS_SPACE};
    setrlimit(RLIMIT_AS, &as);
#endif
#endif
    int status = 1;
    if (output_is_input(out, in, &status)) return status;
    auto picture = read_zq_picture(in);
    if (!picture) return 1;
    // The longer side to size, the other in proportion (at least 1); each
    // pixel the source pixel under its centre.
    auto thumb = std::make_unique<zq_picture>();
    const int w = picture->width, h = picture->height, longer = w > h ? w : h;
    // Adding longer / 2 rounds to the nearest whole pixel. For 640 x 400 at size 128, the width is
    // (81920 + 320) / 640 = 128 and the height (51200 + 320) / 640 = 80. A picture that already
    // fits keeps its size.
    thumb->width = longer <= size ? w : static_cast<int>((static_cast<long>(w) * size + longer / 2) / longer);
    thumb->height = longer <= size ? h : static_cast<int>((static_cast<long>(h) * size + longer / 2) / longer);
    // A very flat picture can round down to nothing: a height of 1 beside a width of 640 at size
    // 128 gives 448 / 640 = 0. The sampling below divides by these sides, so they must be at least
    // 1.
    if (thumb->width < 1) thumb->width = 1;
    if (thumb->height < 1) thumb->height = 1;
    // The pixels copied below are palette indices, so they keep their colours only with the same
    // palette beside them.
    std::memcpy(thumb->palette, picture->palette, sizeof thumb->palette);
    for (int y = 0; y < thumb->height; y++) {
        // Doubling both sides keeps the half pixel of the centre in whole numbers. From 400 rows
        // to 80, row 0 reads 400 / 160 = 2 and row 79 reads 63600 / 160 = 397. Since 2y + 1 is
        // below twice the height, sy stays below h; at equal heights it is y itself.
        const int sy = static_cast<int>((2L * y + 1) * h / (2L * thumb->height));
        for (int x = 0; x < thumb->width; x++)
            thumb->pixels[y][x] = picture->pixels[sy][(2L * x + 1) * w / (2L * thumb->width)];
    }
    std::string error;
    std::vector<uint8_t> png;
    if (!png_export(*thumb, &png, &error)) return refuse(in, error);
    // A thumbnailer that made the output itself may read it through the
    // descriptor it holds (tumbler does): a file there is written in place,
    // a new one through a replacement.
    struct stat st;
    // lstat looks at the name itself, so a symbolic link does not count as a regular file and
    // takes the replacement route, as a missing output does.
    bool in_place = lstat(out, &st) == 0 && S_ISREG(st.st_mode);
    // Both arms are negated: the condition is true when the chosen way of writing failed.
    if (in_place ? !rewrite_file(out, png.data(), png.size(), &error)
                 : !replace_file(out, png.data(), png.size(), MODE_NEW_FILE, &error))
        return refuse(out, error);
    return 0;
}

int main(int argc, char **argv) {
    // Stands before anything is opened. POSIX open hands out the lowest free descriptor, so in a
    // process started with descriptor 1 or 2 closed, an opened file could take that number and
    // receive the program's messages.
    keep_std_fds_open();
    settings s;
    // getopt_long's own messages are switched off, as bad_usage words them. The ':' that opens the
    // option string below makes a missing value come back as ':' and not '?', so the two errors
    // can be told apart.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":qc:phV", LONG_OPTIONS, nullptr)) != -1) {
        switch (c) {
        case 'q': s.quantize = true; break;
        case OPT_NO_DITHER: s.dither = false; break;
        case 'c': {
            char *end;
            long v = std::strtol(optarg, &end, 10);
            // The range check comes before the cast to int, so an overflowing number, which strtol
            // returns as LONG_MAX or LONG_MIN, is refused and never narrowed.
            if (*end || end == optarg || v < 2 || v > ZQ_COLOURS)
                return bad_usage("--colours takes a number from 2 to 16, not \"%s\"", optarg);
            s.colours = static_cast<int>(v);
            break;
        }
        case 'p':
            // The same option chooses between two jobs: with a value it names the palette to map a
            // picture onto, without one it asks for a palette conversion. The short form -p takes
            // no value, so it means the conversion.
            if (optarg) s.map_palette = optarg;
            else s.palette_mode = true;
            break;
        case OPT_BACKGROUND:
            if (!parse_rrggbb(optarg, s.background))
                return bad_usage("--background takes a colour RRGGBB (six hexadecimal digits), not \"%s\"", optarg);
            s.background_given = true;
            break;
        case OPT_FIT: s.fit = true; break;
        case OPT_FROM:
        case OPT_TO: {
            palette_format f = palette_format_of_word(optarg);
            // The message is a temporary string; it lives until the whole return expression is
            // done, so bad_usage can still read its characters.
            if (f == PALETTE_NONE)
                return bad_usage("%s", ("unknown palette format \"" + std::string(optarg) + "\" (" +
                                        palette_format_words() + ")").c_str());
            (c == OPT_FROM ? s.from : s.to) = f;
            break;
        }
        case OPT_FIRST_16: s.first_16 = true; break;
        case OPT_THUMBNAIL: s.thumbnail = true; break;
        // Flushing here makes a failed write visible in the exit status, which a flush at exit
        // would not.
        case 'h': std::fputs(HELP, stdout); return std::fflush(stdout) == 0 ? 0 : 1;
        case 'V': std::fputs(VERSION, stdout); return std::fflush(stdout) == 0 ? 0 : 1;
        case ':': return bad_usage("%s needs a value", argv[optind - 1]);
        default: return bad_usage("unknown option %s", argv[optind - 1]);
        }
    }
    // Handled ahead of the general checks because it takes three operands where the other jobs
    // take two.
    if (s.thumbnail) {
        if (s.quantize || s.palette_mode || s.map_palette || !s.dither || s.colours || s.background_given || s.fit ||
            s.from != PALETTE_NONE || s.to != PALETTE_NONE || s.first_16)
            return bad_usage("%s", "--thumbnail takes no other option");
        if (argc - optind != 3) return bad_usage("%s", "--thumbnail takes an input picture, an output PNG and a size");
        return thumbnail(argv[optind], argv[optind + 1], argv[optind + 2]);
    }
    if (argc - optind != 2) {
        // Three operands after a bare --palette most likely mean that its FILE was written with a
        // space and became an operand, so this case gets a message of its own.
        if (s.palette_mode && argc - optind == 3)
            return bad_usage("%s", "--palette converts palettes; to map a PNG onto one, write --palette=FILE");
        return bad_usage("%s", argc - optind < 2 ? "an input and an output are needed" : "more than an input and an output given");
    }
    const char *in = argv[optind], *out = argv[optind + 1];
    // Must precede picture_options, which is built from quantize, and the later test that demands
    // --quantize: a mapping alone then satisfies it.
    if (s.map_palette) s.quantize = true;
    const bool picture_options = s.quantize || !s.dither || s.colours || s.background_given || s.fit;
    if (s.palette_mode) {
        if (picture_options || s.map_palette)
            return bad_usage("%s", "--palette converts palettes and takes no picture options");
        return convert_palette(in, out, s);
    }
    if (s.from != PALETTE_NONE || s.to != PALETTE_NONE)
        return bad_usage("%s", "--from and --to go with --palette");
    if (s.map_palette && s.colours) return bad_usage("%s", "--colours and --palette=FILE exclude each other");
    // Reached with quantize unset only when --no-dither, --colours, --background or --fit was
    // given alone.
    if (!s.quantize && picture_options) return bad_usage("%s", "--no-dither, --colours, --background and --fit go with --quantize");
    // Two .zq names match neither this nor the next test and end in the usage error at the bottom,
    // as does any other pair of endings that gives no direction.
    if (name_ends_with(out, ".zq") && !name_ends_with(in, ".zq")) return picture_to_zq(in, out, s);
    if (name_ends_with(in, ".zq") && name_ends_with(out, ".png")) {
        if (s.quantize) return bad_usage("%s", "--quantize goes with a conversion to ZQ");
        return zq_to_png(in, out);
    }
    return bad_usage("%s", "the endings give no direction (PICTURE OUTPUT.zq or INPUT.zq OUTPUT.png)");
}
