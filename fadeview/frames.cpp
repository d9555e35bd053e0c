// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's pictures and frames: reading the script and its pictures,
// resolving a script's picture names inside its folder, and putting a frame
// on the emulated screen.
#include "fadeview/frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "picture/file_io.h"
#include "platform/machine/screen.h"
#include "platform/dos/host_path.h"
#include "platform/text/sjis.h"

namespace {

// Brings a script and its pictures from disk into memory and turns a single frame into pixels and
// registers. The script is fed to the reader in blocks; the picture names it yields are then
// resolved inside the script's folder and decoded into lists that share the script's picture
// numbers. For display, a caller picks the frame's picture, works out its levels, and puts the two
// into a gfx_block separately, so the pixels can stay while only the palette changes.
constexpr int STRIP_BAR_W = SCREEN_W / FV_ENTRIES;  // 40 pixels per swatch
// A frame's levels are the registers' (fv_set_registers copies them whole).
static_assert(FV_ENTRIES == REG_COUNT && FIELD_LEVEL_MAX == REG_LEVEL_MAX);
static_assert(sizeof(fv_frame::levels) == sizeof(gfx_block::regs));

// Gives an empty string on failure, which no resolved path can be.
std::string real_path(const std::string &p) {
    char buf[PATH_MAX];
    if (!realpath(p.c_str(), buf)) return "";
    return buf;
}

}  // namespace

bool fv_load_script(const std::string &path, fv_script *s, std::string *why, int keep) {
    uint64_t size = 0;
    int fd = open_regular_file(path.c_str(), FV_SCRIPT_MAX, &size, why);
    if (fd < 0) return false;
    fv_reader r;
    // The reader fills s as it is fed, so each failure from here on puts an empty script back;
    // otherwise the caller would be left with part of one.
    fv_reader_start(&r, s);
    r.keep = keep;
    std::vector<uint8_t> block(FV_READ_BLOCK);
    size_t total = 0;
    for (;;) {
        ssize_t n = read(fd, block.data(), block.size());
        // A signal arrived before any byte was read, so trying again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::string("cannot read it: ") + std::strerror(errno);
            close(fd);
            *s = fv_script{};
            return false;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
        // The size asked for at opening does not bind a file that is still being written. Counting
        // here stops at most one block past the limit.
        if (total > FV_SCRIPT_MAX) {
            *why = "the file grew past the size this takes while it was read";
            close(fd);
            *s = fv_script{};
            return false;
        }
        fv_reader_feed(&r, block.data(), static_cast<size_t>(n));
    }
    close(fd);
    fv_reader_finish(&r);
    return true;
}

bool fv_load_picture(const std::string &path, zq_picture *pic, std::string *why) {
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path.c_str(), ZQ_MAX_FILE_SIZE, &bytes, why)) return false;
    return zq_decode(bytes.data(), bytes.size(), pic, why);
}

bool fv_resolve_picture(const std::string &dir, const std::string &sjis_name, std::string *path,
                        std::string *why) {
    std::string s = dos_host_spelling(sjis_name.c_str());
    std::vector<std::string> parts;
    // The step to j + 1 passes the end after the last component, which ends the loop. PIC//A.ZQ
    // splits into PIC, an empty part and A.ZQ, and the empty part is dropped below.
    for (size_t i = 0; i <= s.size();) {
        size_t j = s.find('/', i);
        if (j == std::string::npos) j = s.size();
        std::string comp = s.substr(i, j - i);
        if (comp == "..") {
            *why = "the name leads out of the script's folder";
            return false;
        }
        if (!comp.empty() && comp != ".") parts.push_back(comp);
        i = j + 1;
    }
    if (parts.empty()) {
        *why = "the name is empty";
        return false;
    }
    // An absolute name (C:\PIC\A.ZQ on the machine) is looked for by its last part here.
    if (!s.empty() && s[0] == '/') parts.erase(parts.begin(), parts.end() - 1);
    // Walks down one component at a time, taking the spelling found on disk, which may differ in
    // case from the script's.
    std::string cur = dir;
    for (const std::string &comp : parts) {
        std::string found = dos_host_entry(cur, comp);
        if (found.empty()) {
            *why = "no such file in the script's folder";
            return false;
        }
        cur += "/" + found;
    }
    // Refusing .. is not enough, since a link inside the folder can point elsewhere; so the
    // resolved paths are compared. The caller still gets the unresolved one.
    std::string base = real_path(dir), target = real_path(cur);
    if (base.empty() || target.empty()) {
        *why = std::strerror(errno);
        return false;
    }
    // A shared prefix alone proves nothing: /a/pic also begins /a/pics/x.zq, but there the next
    // character is s, not a slash. A base of / already ends in the slash and is exempt.
    if (target.compare(0, base.size(), base) != 0 || (target.size() > base.size() && base != "/" &&
                                                     target[base.size()] != '/')) {
        *why = "the file lies outside the script's folder";
        return false;
    }
    *path = cur;
    return true;
}

void fv_load_script_pictures(const fv_script &s, const std::string &dir, fv_pictures *p,
                             std::vector<std::string> *warnings) {
    p->by_index.clear();
    p->paths.clear();
    // Each name adds one entry to both lists, readable or not, so a frame's picture number indexes
    // them directly. Skipping a bad picture would shift all later ones.
    for (const std::string &name : s.pictures) {
        std::string path, why;
        auto pic = std::make_unique<zq_picture>();
        if (fv_resolve_picture(dir, name, &path, &why) && fv_load_picture(path, pic.get(), &why)) {
            p->by_index.push_back(std::move(pic));
            p->paths.push_back(path);
            continue;
        }
        std::string shown = sjis_to_utf8(name.data(), name.size());
        warnings->push_back("picture \"" + shown + "\" cannot be read (" + why +
                            "): its frames show the palette as swatches");
        p->by_index.push_back(nullptr);
        p->paths.push_back("");
    }
}

const zq_picture *fv_frame_picture(const fv_pictures &p, const fv_frame &f) {
    if (p.chosen) return p.chosen.get();
    // A negative or too large number means no picture, and the caller gets the strip.
    if (f.picture < 0 || static_cast<size_t>(f.picture) >= p.by_index.size()) return nullptr;
    return p.by_index[f.picture].get();
}

int fv_frame_image(const fv_pictures &p, const fv_frame &f) {
    if (p.chosen) return -2;
    return fv_frame_picture(p, f) ? f.picture : -1;
}

void fv_frame_levels(const fv_frame &f, const zq_picture *pic, uint8_t out[FV_ENTRIES][3]) {
    // The switch is tested first, so a hidden plane is black whatever palette the frame carries.
    if (!f.graphics_on) {
        std::memset(out, 0, FV_ENTRIES * 3);
        return;
    }
    if (f.source == PAL_SET) {
        std::memcpy(out, f.levels, FV_ENTRIES * 3);
        return;
    }
    // When the picture is missing, this case falls through to the start colours.
    if (f.source == PAL_PICTURE && pic) {
        for (int k = 0; k < FV_ENTRIES; k++)
            for (int c = 0; c < 3; c++)
                out[k][c] = pic->palette[k][c] > REG_LEVEL_MAX ? REG_LEVEL_MAX : pic->palette[k][c];
        return;
    }
    gfx_block start;
    screen_default_registers(&start);
    std::memcpy(out, start.regs, FV_ENTRIES * 3);
}

void fv_draw_image(const zq_picture *pic, gfx_block *g) {
    if (pic) {
        zq_draw(*pic, g);
        return;
    }
    // Column 39 gives 39 / 40 = 0, column 40 gives 1, and column 639 gives 15, the last entry.
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) g->pixels[y][x] = static_cast<uint8_t>(x / STRIP_BAR_W);
    // Writing the pixels directly leaves the serial alone, so it is bumped here.
    touch(g);
}

void fv_set_registers(gfx_block *g, const uint8_t levels[FV_ENTRIES][3]) {
    // The size is taken from regs because levels is only a pointer here; the assertion at the top
    // keeps both at the same size.
    std::memcpy(g->regs, levels, sizeof g->regs);
    touch(g);
}

screen *fv_screen(void) {
    // One block and one screen serve the whole process: the pointer stays valid, but a second call
    // sets up the same screen again under anyone still using it.
    static gfx_block block;
    static screen own;
    own = screen_own(&block);
    return &own;
}

std::string fv_dir_of(const std::string &path) {
    size_t k = path.rfind('/');
    if (k == std::string::npos) return ".";
    // A file in the root needs its own case, as the cut below would give an empty string: /s.mml
    // gives /, while a/s.mml gives a.
    if (k == 0) return "/";
    return path.substr(0, k);
}
