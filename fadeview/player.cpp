// SPDX-License-Identifier: GPL-3.0-or-later
// The window player. Each step puts the frame's palette into the emulated
// screen's registers, composes the screen into a streaming texture and
// presents it scaled by a whole factor with black bars (as morventa's window
// does). Between steps the player sleeps in SDL's event wait, up to the next
// step's due moment; under --watch it also looks at the script's folder
// (inotify, or the file's size and time every 250 ms where inotify is
// missing) and reads the script again after a write.
#include "fadeview/player.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "fadeview/describe.h"
#include "fadeview/watch.h"
#include "platform/machine/compose.h"
#include "platform/machine/screen.h"
#include "platform/process/file_stamp.h"
#include "platform/frontends/window/window_input.h"
#include "platform/frontends/window/window_video.h"

namespace {

using clock_type = std::chrono::steady_clock;
using ms_double = std::chrono::duration<double, std::milli>;

constexpr int WATCH_TURN_MS = 20;     // longest event wait while watching
constexpr int POLL_EVERY_MS = 250;    // stat polling without inotify
constexpr int SETTLE_MS = 150;        // quiet after a write before reading again

struct player {
    const fv_player_options *opt;
    fv_script *s;
    fv_pictures *p;
    SDL_Window *win;
    SDL_Renderer *ren;
    SDL_Texture *tex;
    screen *own;               // fadeview's screen, drawn into and composed
    gfx_block *g;              // its graphics block
    int drawn_image;           // image in the plane (fv_frame_image), -3 none
    int pos;                   // frame shown
    int view_first, view_end;  // frames that play: all, or the --transition
    int loop_first;            // where a loop and Home start: view_first, or the newest transition under --watch
    bool playing, looping, at_end;
    clock_type::time_point due;  // the next step
    bool dirty;                // present again (exposed, resized, frame changed)
    int prepared;              // frame drawn ahead into the back buffer for the next step, -1 none
    std::string title;
    // --watch
    std::string script_dir, script_name;
    // The folders watched and the name looked for in each: the script's own,
    // and where the script is a link, the real file's folder, where its
    // writes happen.
    fv_folder_watch watch;
    bool reread_due;
    clock_type::time_point reread_at, next_poll;
    file_stamp last_stamp;
    std::set<std::string> told;  // warnings already printed
    // FADEVIEW_STEP_LOG
    std::vector<double> late_ms, work_ms;  // per step: due to presented; the presenting itself
    std::vector<double> error_ms;          // per step: how far its time from the one before is from --step-ms
    clock_type::time_point last_shown;     // when the last step's frame was presented
    bool last_valid;
};

// SIGINT, SIGTERM, SIGHUP: the player ends at its next turn, as by Q.
volatile sig_atomic_t stop_signal;
void on_stop_signal(int sig) { stop_signal = sig; }

void catch_stop_signals(void) {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Where the window system tells the frame (Windows before the window is
// shown, an X11 window manager once it has framed it), the default size and
// the place keep the whole frame inside the usable area: under --watch the
// frame, not the picture, stands at the top right, in the room the editor's
// framed window leaves at the left (scaled to that room when a half size is
// still too wide).
void fit_frame(player &pl, SDL_Rect usable, int asked, int x, int y, int *w, int *h, bool shown) {
    window_borders frame = shown ? window_frame_once_shown(pl.win) : window_frame_of(pl.win);
    if (usable.w <= 0 || usable.h <= 0 || !(frame.top || frame.left || frame.bottom || frame.right)) return;
    const int frame_w = frame.left + frame.right, frame_h = frame.top + frame.bottom;
    if (pl.opt->scale_halves == 0) {
        int editor = window_initial_scale(asked ? asked : WINDOW_DEFAULT_SCALE, usable.w - frame_w, usable.h - frame_h);
        int nw, nh;
        if (pl.opt->watch) {
            const int room = usable.w - (SCREEN_W * editor + frame_w) - frame_w;
            nw = SCREEN_W * fv_watch_scale_halves(usable.w - 2 * frame_w, usable.h - frame_h, editor) / 2;
            if (nw > room && room >= SCREEN_W / 4) nw = room;
            nh = nw * SCREEN_H / SCREEN_W;
            x = usable.x + usable.w;  // moved left until the frame fits
        } else {
            nw = SCREEN_W * (asked ? asked : editor);
            nh = SCREEN_H * (asked ? asked : editor);
        }
        if (nw != *w || nh != *h) {
            SDL_SetWindowSize(pl.win, nw, nh);
            *w = nw;
            *h = nh;
        }
    }
    SDL_Point at = window_frame_place(x, y, *w, *h, frame, usable);
    SDL_SetWindowPosition(pl.win, at.x, at.y);
}

bool open_window(player &pl) {
    // --scale, then MORVENTA_SCALE, are taken as they are; the default
    // shrinks to fit the display, and under --watch stands at its right edge
    // beside the editor's window.
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable.w = usable.h = 0;
    int halves = pl.opt->scale_halves;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int asked = window_scale_asked("fadeview");
    if (halves == 0 && pl.opt->watch && usable.w > 0) {
        int editor = window_initial_scale(asked ? asked : WINDOW_DEFAULT_SCALE, usable.w, usable.h);
        halves = fv_watch_scale_halves(usable.w, usable.h, editor);
        x = usable.x + std::max(0, usable.w - SCREEN_W * halves / 2);
        y = usable.y;
    }
    if (halves == 0) halves = 2 * (asked ? asked : window_initial_scale(WINDOW_DEFAULT_SCALE, usable.w, usable.h));
    int w = SCREEN_W * halves / 2, h = SCREEN_H * halves / 2;
    pl.win = SDL_CreateWindow("fadeview", x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!pl.win) return false;
    pl.ren = SDL_CreateRenderer(pl.win, -1, SDL_RENDERER_ACCELERATED);
    if (!pl.ren) pl.ren = SDL_CreateRenderer(pl.win, -1, SDL_RENDERER_SOFTWARE);
    if (!pl.ren) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    pl.tex = SDL_CreateTexture(pl.ren, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_W, SCREEN_H);
    if (!pl.tex) return false;
    SDL_SetTextureScaleMode(pl.tex, SDL_ScaleModeNearest);
    SDL_SetWindowMinimumSize(pl.win, SCREEN_W / 4, SCREEN_H / 4);
    fit_frame(pl, usable, asked, x, y, &w, &h, false);
    SDL_ShowWindow(pl.win);
    fit_frame(pl, usable, asked, x, y, &w, &h, true);
    return true;
}

}  // namespace

int fv_watch_scale_halves(int usable_w, int usable_h, int editor_scale) {
    int room = usable_w - SCREEN_W * editor_scale;
    for (int scale = WINDOW_DEFAULT_SCALE; scale >= 1; scale--)
        if (SCREEN_W * scale <= room && SCREEN_H * scale <= usable_h) return 2 * scale;
    return 1;  // half size: the composed screen shrinks, keeping its shape
}

namespace {

int frame_count(const player &pl) { return static_cast<int>(pl.s->frames.size()); }

void set_view(player &pl) {
    int t = pl.opt->transition;
    if (t >= 0 && t < static_cast<int>(pl.s->transitions.size())) {
        pl.view_first = pl.s->transitions[t].first_frame;
        pl.view_end = pl.view_first + pl.s->transitions[t].frame_count;
    } else {
        pl.view_first = 0;
        pl.view_end = t >= 0 ? 0 : frame_count(pl);
    }
    pl.loop_first = pl.view_first;
    pl.pos = std::clamp(pl.pos, pl.view_first, std::max(pl.view_first, pl.view_end - 1));
}

bool has_frames(const player &pl) { return pl.view_end > pl.view_first; }

void update_title(player &pl) {
    std::string t = "fadeview - ";
    if (!has_frames(pl)) {
        t += pl.script_name + " - no frames yet";
    } else {
        const fv_frame &f = pl.s->frames[pl.pos];
        const fv_transition &tr = pl.s->transitions[f.transition];
        std::string comment = fv_comment_utf8(tr);
        t += (comment.empty() ? "(no comment)" : comment) + " - frame " + std::to_string(pl.pos - tr.first_frame + 1) +
             "/" + std::to_string(tr.frame_count) + " - transition " + std::to_string(f.transition + 1) + "/" +
             std::to_string(pl.s->transitions.size());
        if (!pl.playing) t += pl.at_end ? " - end" : " - paused";
    }
    if (t != pl.title) {
        SDL_SetWindowTitle(pl.win, t.c_str());
        pl.title = t;
    }
}

// Composes the frame at index pos (or black, without frames) into the
// renderer's back buffer, ready to present.
void draw_frame(player &pl, int pos) {
    if (has_frames(pl)) {
        const fv_frame &f = pl.s->frames[pos];
        const zq_picture *pic = fv_frame_picture(*pl.p, f);
        int image = fv_frame_image(*pl.p, f);
        if (image != pl.drawn_image) {
            fv_draw_image(pic, pl.g);
            pl.drawn_image = image;
        }
        uint8_t levels[FV_ENTRIES][3];
        fv_frame_levels(f, pic, levels);
        fv_set_registers(pl.g, levels);
    } else {
        uint8_t black[FV_ENTRIES][3] = {};
        fv_set_registers(pl.g, black);
    }
    void *pixels;
    int pitch;
    if (SDL_LockTexture(pl.tex, nullptr, &pixels, &pitch) == 0) {
        compose_xrgb32(*pl.own, static_cast<uint32_t *>(pixels), pitch / 4);
        SDL_UnlockTexture(pl.tex);
    }
    int ow, oh;
    if (SDL_GetRendererOutputSize(pl.ren, &ow, &oh) == 0) {
        SDL_Rect dst = window_fit(ow, oh);
        SDL_SetRenderDrawColor(pl.ren, 0, 0, 0, 255);
        SDL_RenderClear(pl.ren);
        SDL_RenderCopy(pl.ren, pl.tex, nullptr, &dst);
    }
}

// The frame at pos drawn and presented now.
void present(player &pl) {
    draw_frame(pl, pl.pos);
    SDL_RenderPresent(pl.ren);
    update_title(pl);
    pl.dirty = false;
    pl.prepared = -1;
}

void restart_clock(player &pl) {
    pl.due = clock_type::now() + std::chrono::milliseconds(pl.opt->step_ms);
    pl.last_valid = false;  // the time from the last step is not a step's
}

void go_to(player &pl, int pos) {
    if (!has_frames(pl)) return;
    pl.pos = std::clamp(pos, pl.view_first, pl.view_end - 1);
    pl.at_end = false;
    restart_clock(pl);
    pl.dirty = true;
}

// Start of the transition holding frame pos, and of the one after it.
int transition_start(const player &pl, int pos) { return pl.s->transitions[pl.s->frames[pos].transition].first_frame; }

void jump_transition(player &pl, int dir) {
    if (!has_frames(pl)) return;
    int t = pl.s->frames[pl.pos].transition;
    int start = transition_start(pl, pl.pos);
    if (dir < 0) {
        // To the start of this transition, or of the one before when already there.
        int to = start;
        if (pl.pos == start)
            for (int u = t - 1; u >= 0; u--)
                if (pl.s->transitions[u].frame_count > 0 && pl.s->transitions[u].first_frame >= 0) {
                    to = pl.s->transitions[u].first_frame;
                    break;
                }
        go_to(pl, to);
    } else {
        for (size_t u = t + 1; u < pl.s->transitions.size(); u++)
            if (pl.s->transitions[u].frame_count > 0 && pl.s->transitions[u].first_frame >= 0) {
                go_to(pl, pl.s->transitions[u].first_frame);
                return;
            }
    }
}

// The frame that the next step shows; -1 at the end of a run that does not loop.
int next_pos(const player &pl) {
    if (pl.pos + 1 < pl.view_end) return pl.pos + 1;
    return pl.looping ? pl.loop_first : -1;
}

// One step of time: the next frame, the loop's wrap, or the end.
// False when the player is to end.
bool advance(player &pl) {
    int next = next_pos(pl);
    if (next >= 0) {
        pl.pos = next;
        return true;
    }
    if (!pl.opt->watch) return false;
    pl.playing = false;
    pl.at_end = true;
    return true;
}

// What a run of frames shows, as a number: two runs alike have the same.
uint64_t run_hash(const fv_frame_run &run) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto mix = [&h](const void *p, size_t n) {
        for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const uint8_t *>(p)[i]) * 1099511628211ull;
    };
    mix(run.levels, sizeof run.levels);
    mix(&run.source, 1);
    mix(&run.graphics_on, 1);
    mix(&run.picture, sizeof run.picture);
    mix(&run.transition, sizeof run.transition);
    return h;
}

// A reading's runs as marks, 12 bytes a run: where each starts and what it shows.
struct run_marks {
    std::vector<uint32_t> first;
    std::vector<uint64_t> hash;
    size_t count;  // frames
};

run_marks marks_of(const fv_frame_list &l) {
    run_marks m;
    m.first.reserve(l.runs.size());
    m.hash.reserve(l.runs.size());
    for (const fv_frame_run &run : l.runs) {
        m.first.push_back(run.first);
        m.hash.push_back(run_hash(run));
    }
    m.count = l.size();
    return m;
}

// How many frames from the start the old reading (as marks) and the new share.
size_t frames_alike(const run_marks &a, const fv_frame_list &b) {
    size_t runs = std::min(a.first.size(), b.runs.size());
    for (size_t j = 0; j < runs; j++) {
        size_t a_end = j + 1 < a.first.size() ? a.first[j + 1] : a.count;
        size_t b_end = j + 1 < b.runs.size() ? b.runs[j + 1].first : b.size();
        if (a.first[j] != b.runs[j].first || a.hash[j] != run_hash(b.runs[j])) return std::min<size_t>(a.first[j], b.runs[j].first);
        if (a_end != b_end) return std::min(a_end, b_end);
    }
    return std::min(a.count, b.size());
}

// --watch: the script read again; playing goes to the first frame that is
// new. The old reading is let go before the new one is made, so that two are
// never held at once: only a mark of each of its runs is kept to compare.
void reread(player &pl) {
    std::string why;
    int probe = open(pl.opt->script_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) {
        std::string line = pl.opt->script_path + ": cannot open it: " + std::strerror(errno);
        if (pl.told.insert(line).second) std::fprintf(stderr, "fadeview: %s\n", line.c_str());
        return;
    }
    close(probe);
    run_marks old_marks = marks_of(pl.s->frames);
    std::vector<std::string> old_pictures = pl.s->pictures;
    *pl.s = fv_script{};
    fv_script &fresh = *pl.s;
    if (!fv_load_script(pl.opt->script_path, &fresh, &why, pl.opt->transition)) {
        std::string line = pl.opt->script_path + ": " + why;
        if (pl.told.insert(line).second) std::fprintf(stderr, "fadeview: %s\n", line.c_str());
        set_view(pl);
        pl.dirty = true;
        return;
    }
    for (const fv_warning &w : fresh.warnings) {
        std::string line = pl.opt->script_path + ":" + std::to_string(w.line) + ": " + w.text;
        if (pl.told.insert(line).second) std::fprintf(stderr, "fadeview: %s\n", line.c_str());
    }
    size_t same = frames_alike(old_marks, fresh.frames);
    bool grew = same < fresh.frames.size();
    bool pictures_changed = old_pictures != fresh.pictures;
    if (pl.opt->picture.empty() && (pictures_changed || grew)) {
        std::vector<std::string> warnings;
        fv_load_script_pictures(*pl.s, pl.script_dir, pl.p, &warnings);
        for (const std::string &w : warnings) {
            std::string line = pl.opt->script_path + ": " + w;
            if (pl.told.insert(line).second) std::fprintf(stderr, "fadeview: %s\n", line.c_str());
        }
        pl.drawn_image = -3;
    }
    set_view(pl);
    if (grew && pl.opt->transition < 0) {
        // The transition that holds the first new frame plays from its start.
        int to = transition_start(pl, static_cast<int>(same));
        pl.loop_first = to;
        pl.playing = true;
        go_to(pl, to);
    } else if (grew) {
        pl.playing = true;
        go_to(pl, pl.view_first);
    }
    pl.dirty = true;
}

// Where a link at path leads, as a folder and a name: every link resolved,
// the last one even when what it names does not exist yet. False when path
// is no link or leads nowhere.
bool link_target(const std::string &path, std::string *dir, std::string *name) {
    std::string at = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char buf[PATH_MAX];
        ssize_t n = readlink(at.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return false;
        std::string to(buf, static_cast<size_t>(n));
        at = to[0] == '/' ? to : fv_dir_of(at) + "/" + to;
    }
    if (at == path) return false;
    char real[PATH_MAX];
    if (!realpath(fv_dir_of(at).c_str(), real)) return false;
    size_t slash = at.rfind('/');
    *dir = real;
    *name = slash == std::string::npos ? at : at.substr(slash + 1);
    return !name->empty();
}

void watch_start(player &pl) {
    if (fv_watch_add(&pl.watch, pl.script_dir, pl.script_name)) {
        std::string dir, name;
        if (link_target(pl.opt->script_path, &dir, &name)) fv_watch_add(&pl.watch, dir, name);
    }
    file_stamp_of(pl.opt->script_path.c_str(), &pl.last_stamp);
    pl.next_poll = clock_type::now() + std::chrono::milliseconds(POLL_EVERY_MS);
}

void watch_check(player &pl) {
    auto now = clock_type::now();
    if (pl.watch.fd >= 0) {
        for (bool complete : fv_watch_changes(&pl.watch)) {
            // A closed write or a rename is complete now; a write still open settles first.
            auto at = complete ? now : now + std::chrono::milliseconds(SETTLE_MS);
            if (!pl.reread_due || complete || at > pl.reread_at) pl.reread_at = at;
            pl.reread_due = true;
        }
    } else if (now >= pl.next_poll) {
        pl.next_poll = now + std::chrono::milliseconds(POLL_EVERY_MS);
        file_stamp st;
        file_stamp_of(pl.opt->script_path.c_str(), &st);
        if (!same_stamp(st, pl.last_stamp)) {
            pl.last_stamp = st;
            pl.reread_due = true;
            pl.reread_at = now;
        }
    }
    if (pl.reread_due && now >= pl.reread_at) {
        pl.reread_due = false;
        reread(pl);
    }
}

// A key; false to end.
bool handle_key(player &pl, const SDL_KeyboardEvent &k) {
    if (window_key_byte(k.keysym.sym, k.keysym.scancode, k.keysym.mod) == KEY_FULLSCREEN) {
        if (!k.repeat) {
            bool full = SDL_GetWindowFlags(pl.win) & SDL_WINDOW_FULLSCREEN;
            SDL_SetWindowFullscreen(pl.win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            pl.dirty = true;
        }
        return true;
    }
    switch (k.keysym.sym) {
    case SDLK_q:
    case SDLK_ESCAPE: return false;
    case SDLK_SPACE:
        if (k.repeat) break;
        if (pl.at_end) go_to(pl, pl.loop_first);
        pl.playing = !pl.playing;
        restart_clock(pl);
        pl.dirty = true;
        break;
    case SDLK_LEFT:
    case SDLK_RIGHT: {
        pl.playing = false;
        int to = pl.pos + (k.keysym.sym == SDLK_RIGHT ? 1 : -1);
        if (pl.looping && has_frames(pl))  // steps wrap round as the loop does
            to = to < pl.view_first ? pl.view_end - 1 : to >= pl.view_end ? pl.view_first : to;
        go_to(pl, to);
        break;
    }
    case SDLK_PAGEUP: jump_transition(pl, -1); break;
    case SDLK_PAGEDOWN: jump_transition(pl, 1); break;
    case SDLK_HOME:
        pl.playing = true;
        go_to(pl, pl.loop_first);
        break;
    case SDLK_l:
        if (k.repeat) break;
        pl.looping = !pl.looping;
        pl.dirty = true;
        break;
    default: break;
    }
    return true;
}

// A event; false to end.
bool handle_event(player &pl, const SDL_Event &ev) {
    switch (ev.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        pl.dirty = true;
        return true;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: pl.dirty = true; return true;
    case SDL_KEYDOWN: return handle_key(pl, ev.key);
    default: return true;
    }
}

void write_step_log(player &pl) {
    const char *path = std::getenv(FV_STEP_LOG_ENV);
    if (!path || !*path) return;
    std::FILE *f = std::fopen(path, "w");
    if (!f) {
        std::fprintf(stderr, "fadeview: cannot write %s: %s\n", path, std::strerror(errno));
        return;
    }
    auto pct = [](std::vector<double> v, double q) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        size_t rank = static_cast<size_t>(q / 100.0 * static_cast<double>(v.size()) + 0.999999);
        return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
    };
    SDL_RendererInfo info;
    const char *renderer = SDL_GetRendererInfo(pl.ren, &info) == 0 && info.name ? info.name : "none";
    std::fprintf(f, "steps %zu\nrenderer %s\n", pl.late_ms.size(), renderer);
    std::fprintf(f, "p50_ms %.3f\np95_ms %.3f\nmax_ms %.3f\n", pct(pl.error_ms, 50), pct(pl.error_ms, 95),
                 pct(pl.error_ms, 100));
    std::fprintf(f, "late_p50_ms %.3f\nlate_p95_ms %.3f\n", pct(pl.late_ms, 50), pct(pl.late_ms, 95));
    std::fprintf(f, "present_p50_ms %.3f\npresent_p95_ms %.3f\n", pct(pl.work_ms, 50), pct(pl.work_ms, 95));
    std::fclose(f);
}

}  // namespace

int fv_play_window(const fv_player_options &o, fv_script *s, fv_pictures *p) {
    if (!window_video_start()) {
        std::fprintf(stderr, "fadeview: no display for the window (%s); -o, --sheet and --list need none\n",
                     SDL_GetError());
        return 1;
    }
    player pl{};
    pl.opt = &o;
    pl.s = s;
    pl.p = p;
    pl.own = fv_screen();
    pl.g = pl.own->gfx;
    pl.drawn_image = -3;
    pl.prepared = -1;
    pl.looping = o.loop;
    pl.playing = true;
    pl.script_dir = fv_dir_of(o.script_path);
    size_t slash = o.script_path.rfind('/');
    pl.script_name = slash == std::string::npos ? o.script_path : o.script_path.substr(slash + 1);
    if (!open_window(pl)) {
        std::fprintf(stderr, "fadeview: the window could not be opened: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    set_view(pl);
    if (!has_frames(pl) && !o.watch) {
        std::fprintf(stderr, "fadeview: %s: no frames to show (no rest line, block frame or palette)\n",
                     o.script_path.c_str());
        SDL_Quit();
        return 1;
    }
    if (o.watch) watch_start(pl);
    pl.pos = pl.view_first;
    present(pl);
    restart_clock(pl);

    catch_stop_signals();
    bool running = true;
    while (running && !stop_signal) {
        auto now = clock_type::now();
        if (pl.playing && has_frames(pl) && now >= pl.due) {
            auto due = pl.due;
            if (!advance(pl)) break;
            auto t0 = clock_type::now();
            if (pl.prepared == pl.pos && !pl.dirty) {
                // Drawn ahead: the step only presents.
                SDL_RenderPresent(pl.ren);
                update_title(pl);
                pl.prepared = -1;
            } else {
                present(pl);
            }
            auto t1 = clock_type::now();
            pl.late_ms.push_back(ms_double(t1 - due).count());
            pl.work_ms.push_back(ms_double(t1 - t0).count());
            if (pl.last_valid && ms_double(due - pl.last_shown).count() < 2.0 * o.step_ms)  // not after a pause
                pl.error_ms.push_back(std::abs(ms_double(t1 - pl.last_shown).count() - o.step_ms));
            pl.last_shown = t1;
            pl.last_valid = true;
            pl.due = due + std::chrono::milliseconds(o.step_ms);
            if (pl.due < t1) pl.due = t1 + std::chrono::milliseconds(o.step_ms);  // fell behind: no burst
            continue;
        }
        if (pl.dirty) present(pl);
        if (pl.playing && has_frames(pl) && pl.prepared < 0) {
            // The next step's frame, drawn now so that its moment only presents it.
            int next = next_pos(pl);
            if (next >= 0) {
                draw_frame(pl, next);
                pl.prepared = next;
            }
        }
        // Sleep in the event wait up to the step, then to the moment itself.
        int wait_ms = o.watch ? WATCH_TURN_MS : 250;  // a stop signal is seen within this
        if (pl.playing && has_frames(pl)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pl.due - now).count();
            wait_ms = static_cast<int>(std::min<long long>(wait_ms, left > 1 ? left - 1 : 0));
        }
        SDL_Event ev;
        if (wait_ms > 0 ? SDL_WaitEventTimeout(&ev, wait_ms) : SDL_PollEvent(&ev)) {
            running = handle_event(pl, ev);
            while (running && SDL_PollEvent(&ev)) running = handle_event(pl, ev);
        } else if (pl.playing && has_frames(pl)) {
            std::this_thread::sleep_until(std::min(pl.due, clock_type::now() + std::chrono::milliseconds(2)));
        }
        if (o.watch) watch_check(pl);
    }
    write_step_log(pl);
    fv_watch_close(&pl.watch);
    SDL_DestroyTexture(pl.tex);
    SDL_DestroyRenderer(pl.ren);
    SDL_DestroyWindow(pl.win);
    SDL_Quit();
    return 0;
}

#ifndef _WIN32
// The program's calls, from the entry (player_host_calls.cpp).
extern const fv_player_host *fv_host;
#endif

extern "C" __attribute__((visibility("default"))) int fadeview_play_window_v2(const fv_player_host *host,
                                                                               const fv_player_options *o,
                                                                               fv_script *s, fv_pictures *p) {
    if (!host || host->version != FV_PLAYER_HOST_VERSION || host->size < sizeof(fv_player_host)) {
        std::fprintf(stderr, "fadeview: the window module cannot be loaded: it does not take this program's calls\n");
        return 1;
    }
#ifndef _WIN32
    fv_host = host;
#endif
    return fv_play_window(*o, s, p);
}
