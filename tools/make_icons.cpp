// SPDX-License-Identifier: GPL-3.0-or-later
// make_icons: the application icons, made from a ZQ picture (the sample) by
// the project's own decoder and composition: the picture is drawn on the
// emulated screen, composed, its middle square cut out and averaged down to
// each size, and written as OUTDIR/NxN/apps/NAME.png (the hicolor layout).
// Each icon is written to a temporary file beside it and renamed into place.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "picture/zq_format.h"
#include "platform/machine/compose.h"
#include "platform/machine/png_out.h"
#include "platform/machine/screen.h"

namespace {

constexpr int SIZES[] = {16, 24, 32, 48, 64, 128, 256};
constexpr const char PROGRAM[] = "make_icons";

const char USAGE[] =
    "Usage: make_icons [--name NAME] PICTURE.zq OUTDIR\n"
    "Writes OUTDIR/NxN/apps/NAME.png (NAME default morventa) for N in\n"
    "16 24 32 48 64 128 256, from the middle square of the picture.\n"
    "  -n, --name NAME  the icon's name\n"
    "      --help       show this help and exit\n"
    "      --version    show the version and exit\n";

gfx_block screen_block;
uint8_t file_bytes[ZQ_MAX_FILE_SIZE + 1];

bool make_dirs(const std::string &path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The square of side `side` at (x0, y0) of the composed screen, averaged down to size x size.
std::vector<uint8_t> scale_down(const std::vector<uint8_t> &rgb, int x0, int y0, int side, int size) {
    std::vector<uint8_t> out((size_t)size * size * 3);
    for (int oy = 0; oy < size; oy++)
        for (int ox = 0; ox < size; ox++) {
            int ya = y0 + oy * side / size, yb = y0 + (oy + 1) * side / size;
            int xa = x0 + ox * side / size, xb = x0 + (ox + 1) * side / size;
            if (yb <= ya) yb = ya + 1;  // a picture smaller than the icon: nearest pixel
            if (xb <= xa) xb = xa + 1;
            unsigned long sum[3] = {0, 0, 0}, n = 0;
            for (int y = ya; y < yb; y++)
                for (int x = xa; x < xb; x++, n++)
                    for (int c = 0; c < 3; c++) sum[c] += rgb[((size_t)y * SCREEN_W + x) * 3 + c];
            for (int c = 0; c < 3; c++) out[((size_t)oy * size + ox) * 3 + c] = (uint8_t)((sum[c] + n / 2) / n);
        }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    static const option LONG_OPTIONS[] = {
        {"name", required_argument, nullptr, 'n'},
        {"help", no_argument, nullptr, 'H'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    std::string name = "morventa";
    for (int c; (c = getopt_long(argc, argv, "n:", LONG_OPTIONS, nullptr)) != -1;) {
        switch (c) {
        case 'n': name = optarg; break;
        case 'H': fputs(USAGE, stdout); return 0;
        case 'V': printf("%s (morventa)\n", PROGRAM); return 0;
        default: fputs(USAGE, stderr); return 2;
        }
    }
    if (argc - optind != 2 || name.empty() || name.find('/') != std::string::npos) {
        fputs(USAGE, stderr);
        return 2;
    }
    const char *picture_path = argv[optind];
    std::string out_dir = argv[optind + 1];

    FILE *f = fopen(picture_path, "rb");
    if (!f) {
        fprintf(stderr, "%s: %s: %s\n", PROGRAM, picture_path, strerror(errno));
        return 1;
    }
    size_t n = fread(file_bytes, 1, sizeof file_bytes, f);
    bool read_failed = ferror(f) != 0;
    fclose(f);
    zq_picture pic;
    std::string error;
    if (read_failed || n > ZQ_MAX_FILE_SIZE || !zq_decode(file_bytes, n, &pic, &error)) {
        fprintf(stderr, "%s: %s: %s\n", PROGRAM, picture_path,
                read_failed ? "cannot read the file" : n > ZQ_MAX_FILE_SIZE ? "not a ZQ picture" : error.c_str());
        return 1;
    }

    // The picture on a screen of our own with a blank text plane, composed.
    screen own = screen_own(&screen_block);
    zq_draw(pic, own.gfx);
    std::vector<uint8_t> rgb((size_t)SCREEN_W * SCREEN_H * 3);
    compose_rgb24(own, rgb.data());

    // The middle square of the picture's own area.
    int side = pic.width < pic.height ? pic.width : pic.height;
    int x0 = (pic.width - side) / 2, y0 = (pic.height - side) / 2;
    for (int size : SIZES) {
        std::string dir = out_dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::string path = dir + "/" + name + ".png", tmp = dir + "/." + name + ".png.tmp";
        std::vector<uint8_t> icon = scale_down(rgb, x0, y0, side, size);
        if (!make_dirs(dir) || !write_png_rgb(tmp.c_str(), icon.data(), size, size) ||
            rename(tmp.c_str(), path.c_str()) != 0) {
            fprintf(stderr, "%s: cannot write %s: %s\n", PROGRAM, path.c_str(), strerror(errno));
            unlink(tmp.c_str());
            return 1;
        }
    }
    return 0;
}
