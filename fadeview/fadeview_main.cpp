// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview: shows a script's palette fades over its picture, in a window, as
// an animated GIF, as a contact sheet or as a list.
//
// Exit status: 0 done; 1 an input cannot be read or an output written;
// 2 bad usage.
#include <getopt.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fadeview/describe.h"
#include "fadeview/gif_out.h"
#include "fadeview/player.h"
#include "fadeview/sheet.h"
#include "picture/picture_name.h"
#include "platform/machine/compose.h"
#include "platform/process/file_stamp.h"
#include "platform/process/module.h"
#include "platform/process/platform.h"

namespace {

// Turns the command line into a set of choices, loads the script and its pictures, and then either
// hands everything to the window module or writes the list, the GIF and the sheet itself. The
// script comes before the pictures, because it names them, and both come before the check that no
// output would replace an input. Once writing has begun, a failed output is reported and the next
// one is still tried. The small helpers above main do the checking and reporting.
constexpr const char VERSION[] = "fadeview 1.0 (morventa Ver2.03)";
// The help text spells this default out as 50; change both together.
constexpr int STEP_MS_DEFAULT = 50;
// The error message for --step-ms repeats this limit in digits.
constexpr int STEP_MS_MAX = 3600000;  // an hour
// Bounds the whole factors only; 0.5 is matched as text. The help and the --scale error message
// both repeat the 16.
constexpr int WINDOW_SCALE_MAX = 16;
#ifndef FV_WINDOW_MODULE_NAME
// Used unless the build defines another module name.
#define FV_WINDOW_MODULE_NAME "fadeview-window.so"
#endif

const char USAGE[] =
    "usage: fadeview [OPTION]... SCRIPT\n"
    "Shows the palette commands of a Vek script (as morventa writes it) over its picture.\n"
    "Without -o, --sheet or --list it plays the script in a window.\n"
    "\n"
    "  -o, --output=OUT.gif   write the frames as an animated GIF\n"
    "      --sheet=OUT.png    write every frame as a tile, one row of tiles per transition\n"
    "      --list             print one line per transition: line, comment, form, frames,\n"
    "                         duration, and the palettes it fades between\n"
    "  -t, --transition=N     only transition N (numbered from 1 as --list prints them)\n"
    "  -p, --picture=FILE.zq  show this picture instead of the script's picture lines\n"
    "  -s, --step-ms=N        milliseconds of one step (default 50)\n"
    "      --loop             play for ever (the default)\n"
    "      --no-loop          play once\n"
    "      --scale=N          window: N times 640 x 400, 1 to 16 or 0.5 (default: fit the screen;\n"
    "                         with --watch, beside the editor's window)\n"
    "  -w, --watch            window: keep it open and play each transition appended to SCRIPT\n"
    "  -h, --help             show this help and end\n"
    "  -V, --version          show the version and end\n"
    "\n"
    "Window keys: Space pause, Left/Right one frame, PageUp/PageDown one transition,\n"
    "Home restart, L looping on or off, F11 fullscreen, Q or Escape quit.\n";

// The format may hold one %s and no other conversion, because arg is the only value passed. The
// result is the exit status for bad usage, so a caller can return the call itself.
int usage_error(const char *fmt, const char *arg = "") {
    std::fprintf(stderr, "fadeview: ");
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\nTry 'fadeview --help' for more information.\n");
    return 2;
}

// Writes *out only on success, so a refused value leaves the caller's default as it was. A null or
// empty string is refused first, since strtol would read it as 0 without an error.
bool parse_int(const char *s, long lo, long hi, int *out) {
    if (!s || !*s) return false;
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // errno catches a number too large for long, *end catches trailing text as in 50ms, and the
    // range test makes the cast below lossless as long as lo and hi fit an int.
    if (errno || *end || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// The name must be longer than the ending, so a bare .gif is refused; OUT.GIF passes, because case
// is ignored.
bool ends_with(const std::string &s, const char *end) {
    size_t k = std::strlen(end);
    return s.size() > k && strcasecmp(s.c_str() + s.size() - k, end) == 0;
}

// An input the outputs must not replace: the file a host path names, links followed.
struct input_file {
    std::string path;
    std::string what;  // "the script s.mml", for the refusal
};

// An output that already exists as one of the inputs (under any name, through
// a link or a hard link) is refused before anything is written.
bool refuse_output_on_input(const std::string &out, const std::vector<input_file> &inputs) {
    // An empty path belongs to a script picture that could not be read, so there is no file to
    // compare.
    for (const input_file &in : inputs)
        if (!in.path.empty() && same_file(out.c_str(), in.path.c_str())) {
            std::fprintf(stderr, "fadeview: %s: the output would replace %s; nothing written\n", out.c_str(),
                         in.what.c_str());
            return true;
        }
    return false;
}

void print_warnings(const std::string &script, const fv_script &s) {
    for (const fv_warning &w : s.warnings)
        std::fprintf(stderr, "fadeview: %s:%d: %s\n", script.c_str(), w.line, w.text.c_str());
}

}  // namespace

namespace {

// Hands the frame out by value, not as a reference into the list.
fv_frame frame_at(const fv_frame_list &frames, size_t i) { return frames[i]; }

}  // namespace

// The functions the window module calls back into, passed to it by address. The entries are
// matched to the fields by position, so they must keep the order in which fv_player_host declares
// them.
const fv_player_host FV_PLAYER_HOST = {
    FV_PLAYER_HOST_VERSION, sizeof(fv_player_host), fv_load_script, fv_load_script_pictures, fv_frame_picture,
    fv_frame_image,         fv_frame_levels,        fv_draw_image,  fv_set_registers,        fv_screen,
    fv_dir_of,              fv_comment_utf8,        frame_at,       compose_xrgb32,
};

int main(int argc, char **argv) {
    keep_std_fds_open();
    // Options without a short letter start at 256, above every character code, so they cannot
    // clash with the letters in the switch below.
    enum { OPT_SHEET = 256, OPT_LIST, OPT_LOOP, OPT_NO_LOOP, OPT_SCALE };
    static const option LONG[] = {
        {"output", required_argument, nullptr, 'o'},     {"sheet", required_argument, nullptr, OPT_SHEET},
        {"list", no_argument, nullptr, OPT_LIST},        {"transition", required_argument, nullptr, 't'},
        {"picture", required_argument, nullptr, 'p'},    {"step-ms", required_argument, nullptr, 's'},
        {"loop", no_argument, nullptr, OPT_LOOP},        {"no-loop", no_argument, nullptr, OPT_NO_LOOP},
        {"watch", no_argument, nullptr, 'w'},            {"scale", required_argument, nullptr, OPT_SCALE},
        {"help", no_argument, nullptr, 'h'},             {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    std::string gif_path, sheet_path, picture;
    bool list = false, loop = true, watch = false;
    int transition = 0, step_ms = STEP_MS_DEFAULT, scale_halves = 0;
    // Silences getopt's own messages; the ':' and default cases below report instead.
    opterr = 0;
    int c;
    // The leading colon in the option string makes a missing value come back as ':' rather than as
    // '?', which is what lets the two errors be told apart.
    while ((c = getopt_long(argc, argv, ":o:t:p:s:whV", LONG, nullptr)) != -1) {
        switch (c) {
        case 'o': gif_path = optarg; break;
        case OPT_SHEET: sheet_path = optarg; break;
        case OPT_LIST: list = true; break;
        case 't':
            if (!parse_int(optarg, 1, INT_MAX, &transition))
                return usage_error("--transition wants a transition number from 1, not '%s'", optarg);
            break;
        case 'p': picture = optarg; break;
        case 's':
            if (!parse_int(optarg, 1, STEP_MS_MAX, &step_ms))
                return usage_error("--step-ms wants milliseconds from 1 to 3600000, not '%s'", optarg);
            break;
        case OPT_LOOP: loop = true; break;
        case OPT_NO_LOOP: loop = false; break;
        case 'w': watch = true; break;
        case OPT_SCALE: {
            // The factor is kept in halves so that 0.5 stays a whole number: 0.5 gives 1, 3 gives
            // 6, 16 gives 32. The starting 0 means that no --scale was given.
            int whole = 0;
            if (std::strcmp(optarg, "0.5") == 0) scale_halves = 1;
            else if (parse_int(optarg, 1, WINDOW_SCALE_MAX, &whole)) scale_halves = 2 * whole;
            else return usage_error("--scale wants a whole factor from 1 to 16, or 0.5, not '%s'", optarg);
            break;
        }
        case 'h': std::fputs(USAGE, stdout); return 0;
        case 'V': std::printf("%s\n", VERSION); return 0;
        case ':': return usage_error("option '%s' needs a value", argv[optind - 1]);
        default:
            // For an unknown short option optopt holds the letter, so -wx is reported as '-x' and
            // not as the whole cluster. For an unknown long option it is 0, and the word is quoted
            // as typed.
            if (optopt) {
                char o[3] = {'-', static_cast<char>(optopt), 0};
                return usage_error("unknown option '%s'", o);
            }
            return usage_error("unknown option '%s'", argv[optind - 1]);
        }
    }
    // GNU getopt_long moves the options ahead of the other words, so the script may stand anywhere
    // on the command line and is found at optind.
    if (optind >= argc) return usage_error("no script named%s", "");
    if (optind + 1 < argc) return usage_error("one script only; '%s' is one too many", argv[optind + 1]);
    std::string script = argv[optind];
    // The window is what remains when no output is asked for; the GIF, the sheet and the list can
    // be combined in one run.
    bool window = gif_path.empty() && sheet_path.empty() && !list;
    if (watch && !window) return usage_error("--watch is for the window only, not with -o, --sheet or --list%s", "");
    if (scale_halves && !window) return usage_error("--scale is for the window only, not with -o, --sheet or --list%s", "");
    // Checked before the script is opened, so a slip such as -o fade.mml ends here with the script
    // untouched.
    if (!gif_path.empty() && !ends_with(gif_path, ".gif")) {
        std::fprintf(stderr, "fadeview: %s: -o writes a GIF, and its name must end in .gif; nothing written\n",
                     gif_path.c_str());
        return 1;
    }
    if (!sheet_path.empty() && !ends_with(sheet_path, ".png")) {
        std::fprintf(stderr, "fadeview: %s: --sheet writes a PNG, and its name must end in .png; nothing written\n",
                     sheet_path.c_str());
        return 1;
    }

    fv_script s;
    std::string why;
    // Without -t, transition is 0 and the reader gets -1, which keeps all frames; -t 3 keeps only
    // those of index 2.
    if (!fv_load_script(script, &s, &why, transition - 1)) {
        if (!(window && watch)) {
            std::fprintf(stderr, "fadeview: %s: %s\n", script.c_str(), why.c_str());
            return 1;
        }
        s = fv_script{};  // under --watch the script may come later
    }
    // A file without a single command is refused for the written outputs, but the window still
    // opens on it.
    if (!window && s.command_lines == 0) {
        std::fprintf(stderr, "fadeview: %s: not a script: no line holds a command (such as G:FullPalette(...);)\n",
                     script.c_str());
        return 1;
    }
    print_warnings(script, s);
    // Past this test transition - 1 is a valid index for the outputs below. Under --watch it may
    // still lie beyond the end, because that transition can be appended later.
    if (transition > static_cast<int>(s.transitions.size()) && !(window && watch)) {
        std::fprintf(stderr, "fadeview: %s: there is no transition %d (the script has %zu)\n", script.c_str(),
                     transition, s.transitions.size());
        return 1;
    }

    fv_pictures p;
    if (!picture.empty()) {
        // A picture given by hand must load or the run ends, while a bad picture line in the
        // script only costs a warning. Once set, chosen takes the place of the script's pictures
        // in every frame.
        p.chosen = std::make_unique<zq_picture>();
        if (!fv_load_picture(picture, p.chosen.get(), &why)) {
            std::fprintf(stderr, "fadeview: %s: %s\n", picture.c_str(), why.c_str());
            return 1;
        }
        std::string note = picture_name_note(picture.c_str());
        if (!note.empty()) std::fprintf(stderr, "fadeview: %s: %s\n", picture.c_str(), note.c_str());
    } else {
        std::vector<std::string> warnings;
        fv_load_script_pictures(s, fv_dir_of(script), &p, &warnings);
        for (const std::string &w : warnings) std::fprintf(stderr, "fadeview: %s: %s\n", script.c_str(), w.c_str());
    }

    // Built only now, because p.paths is filled by fv_load_script_pictures; with --picture it
    // stays empty.
    std::vector<input_file> inputs = {{script, "the script " + script}};
    if (!picture.empty()) inputs.push_back({picture, "the picture " + picture + " (--picture)"});
    for (size_t i = 0; i < p.paths.size(); i++)
        inputs.push_back({p.paths[i], "the picture " + p.paths[i] + " that the script shows"});
    // Both outputs are checked before either is written, so a refused sheet does not leave a new
    // GIF behind.
    for (const std::string *out : {&gif_path, &sheet_path})
        if (!out->empty() && refuse_output_on_input(*out, inputs)) return 1;

    // Indexes counted from 0: -t 2 gives just 1, no -t gives every transition in script order.
    std::vector<int> chosen;
    if (transition > 0) chosen.push_back(transition - 1);
    else
        for (size_t t = 0; t < s.transitions.size(); t++) chosen.push_back(static_cast<int>(t));

    if (window) {
        fv_player_options o{script, picture, step_ms, loop, watch, transition - 1, scale_halves};
        // The window's part, with SDL, is loaded only now: the other outputs never map it.
        auto play = reinterpret_cast<fv_window_entry>(module_entry(FV_WINDOW_MODULE_NAME, FV_WINDOW_ENTRY));
        // The module works on main's own s and p through their addresses. Without an entry point
        // the run ends with status 1.
        return play ? play(&FV_PLAYER_HOST, &o, &s, &p) : 1;
    }

    // Collects failures instead of returning at once: a GIF that fails still lets the sheet be
    // written, and the run ends with 1.
    int status = 0;
    if (list)
        for (int t : chosen) std::printf("%s\n", fv_list_line(s, p, t, step_ms).c_str());
    if (!gif_path.empty()) {
        // The GIF covers a run of consecutive frames: the whole list, or with -t the run that
        // starts at the transition's first_frame.
        int first = 0, count = static_cast<int>(s.frames.size());
        if (transition > 0) {
            first = s.transitions[transition - 1].first_frame;
            count = s.transitions[transition - 1].frame_count;
        }
        // A transition can exist without frames, so a valid -t may still leave nothing to animate.
        // No GIF is written then.
        if (count == 0) {
            std::fprintf(stderr, "fadeview: %s: no frames to show (no rest line, block frame or palette)\n",
                         script.c_str());
            status = 1;
        } else if (!fv_write_gif(gif_path, s, p, first, count, fv_gif_options{step_ms, loop}, &why)) {
            std::fprintf(stderr, "fadeview: %s: %s\n", gif_path.c_str(), why.c_str());
            status = 1;
        }
    }
    if (!sheet_path.empty() && !fv_write_sheet(sheet_path, s, p, chosen, &why)) {
        std::fprintf(stderr, "fadeview: %s: %s\n", sheet_path.c_str(), why.c_str());
        status = 1;
    }
    // printf only fills a buffer, so a full disk may show up no earlier than this flush; ferror
    // also catches a write that failed before it. Without the test a cut-off list would end with
    // status 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "fadeview: standard output: %s\n", std::strerror(errno));
        status = 1;
    }
    return status;
}
