// SPDX-License-Identifier: GPL-3.0-or-later
// make_icons: the application icons, drawn for each size rather than
// scaled: a 4 x 4 grid of palette swatches on a dark ground, one swatch
// framed in the editor's selection yellow from 32 pixels on. Every swatch
// and gap is a whole number of pixels, so the 16 and 24 pixel icons stay
// sharp. Writes OUTDIR/NxN/apps/NAME.png (the hicolor layout) and
// OUTDIR/scalable/apps/NAME.svg, the same drawing at 256 units, and with
// --ico a Windows icon holding every size as a 32-bit bitmap; each file is
// written to a temporary file beside it and renamed into place. Beside them,
// the picture type's icon: a sheet with a folded corner holding the same
// swatches, in OUTDIR/NxN/mimetypes and OUTDIR/scalable/mimetypes, and with
// --type-ico as a Windows icon, clear around the sheet.
#include <getopt.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/machine/png_out.h"

namespace {

constexpr int SIZES[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int GRID = 4;               // swatches per row and column
constexpr int SVG_SIZE = 256;         // the SVG's drawing units
constexpr int SELECTED = 2 * GRID + 1;  // the framed swatch: row 2, column 1
constexpr int FRAME_FROM = 32;        // the smallest size with the frame
constexpr const char PROGRAM[] = "make_icons";
constexpr const char TYPE_ICON[] = "image-x-morventa-zq";  // the MIME type's icon name

struct rgb4 {
    int r, g, b;  // levels 0..15, as the PC-98 sets them; shown as 17 v
};
// Row by row: warm, green to blue, violet to pink, greys and brown.
constexpr rgb4 SWATCHES[GRID * GRID] = {
    {15, 0, 0}, {15, 8, 0},  {15, 15, 0}, {8, 15, 0}, {0, 12, 0},   {0, 15, 10}, {0, 13, 15}, {0, 6, 15},
    {5, 0, 15}, {11, 0, 15}, {15, 0, 12}, {15, 7, 10}, {15, 15, 15}, {10, 10, 10}, {5, 5, 5},  {9, 5, 2},
};
constexpr rgb4 GROUND = {2, 2, 3};
constexpr rgb4 SELECTION = {15, 15, 0};  // the editor's yellow (attribute 33)
constexpr rgb4 SHEET = {14, 14, 14};  // a shade under the white swatch, which shows on it
constexpr rgb4 SHEET_EDGE = {5, 5, 6};
constexpr rgb4 SHEET_FOLD = {11, 11, 12};

const char USAGE[] =
    "Usage: make_icons [--name NAME] [--ico FILE.ico] [--type-ico FILE.ico] OUTDIR\n"
    "       make_icons [--ico FILE.ico] [--type-ico FILE.ico]\n"
    "Writes OUTDIR/NxN/apps/NAME.png (NAME default morventa) for N in\n"
    "16 24 32 48 64 128 256, and OUTDIR/scalable/apps/NAME.svg; the picture\n"
    "type's icon as OUTDIR/NxN/mimetypes/image-x-morventa-zq.png and .svg.\n"
    "  -n, --name NAME  the icon's name\n"
    "      --ico FILE   also write a Windows icon with every size\n"
    "      --type-ico FILE  and one of the picture type's icon\n"
    "      --help       show this help and exit\n"
    "      --version    show the version and exit\n";

// Where the swatches lie at one size, in pixels.
struct layout {
    int border;  // dark ground left of and above the grid (right and below: the same, or one more)
    int gap;     // dark ground between swatches
    int swatch;  // side of a swatch
};

layout layout_for(int size) {
    layout l;
    int least_border = size <= 24 ? 0 : size / 16;
    l.gap = size / 32 > 1 ? size / 32 : 1;
    l.swatch = (size - 2 * least_border - (GRID - 1) * l.gap) / GRID;
    // What the whole swatches leave goes around them, the odd pixel right and below.
    l.border = (size - GRID * l.swatch - (GRID - 1) * l.gap) / 2;
    return l;
}

int swatch_at(const layout &l, int i) { return l.border + i * (l.swatch + l.gap); }

bool make_dirs(const std::string &path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

void fill(std::vector<uint8_t> &px, int size, int x0, int y0, int w, int h, rgb4 c) {
    for (int y = y0; y < y0 + h && y < size; y++)
        for (int x = x0; x < x0 + w && x < size; x++) {
            uint8_t *p = &px[(static_cast<size_t>(y) * size + x) * 3];
            p[0] = static_cast<uint8_t>(17 * c.r);
            p[1] = static_cast<uint8_t>(17 * c.g);
            p[2] = static_cast<uint8_t>(17 * c.b);
        }
}

std::vector<uint8_t> draw(int size) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 3);
    fill(px, size, 0, 0, size, size, GROUND);
    layout l = layout_for(size);
    if (size >= FRAME_FROM) {
        int x = swatch_at(l, SELECTED % GRID), y = swatch_at(l, SELECTED / GRID);
        fill(px, size, x - l.gap, y - l.gap, l.swatch + 2 * l.gap, l.swatch + 2 * l.gap, SELECTION);
    }
    for (int k = 0; k < GRID * GRID; k++)
        fill(px, size, swatch_at(l, k % GRID), swatch_at(l, k / GRID), l.swatch, l.swatch, SWATCHES[k]);
    return px;
}

std::string hex(rgb4 c) {
    char buf[8];
    snprintf(buf, sizeof buf, "#%02x%02x%02x", 17 * c.r, 17 * c.g, 17 * c.b);
    return buf;
}

std::string svg(void) {
    layout l = layout_for(SVG_SIZE);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    s += "  <rect width=\"256\" height=\"256\" fill=\"" + hex(GROUND) + "\"/>\n";
    auto rect = [&](int x, int y, int side, rgb4 c) {
        s += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(side) +
             "\" height=\"" + std::to_string(side) + "\" fill=\"" + hex(c) + "\"/>\n";
    };
    rect(swatch_at(l, SELECTED % GRID) - l.gap, swatch_at(l, SELECTED / GRID) - l.gap, l.swatch + 2 * l.gap, SELECTION);
    for (int k = 0; k < GRID * GRID; k++) rect(swatch_at(l, k % GRID), swatch_at(l, k / GRID), l.swatch, SWATCHES[k]);
    return s + "</svg>\n";
}

// Where the sheet and its swatches lie at one size, in pixels (inclusive
// edges): the sheet narrower than it is tall, its top right corner folded
// down, the 4 x 4 swatches below the fold.
struct sheet_layout {
    int x0, y0, x1, y1;  // the sheet's edge
    int fold;            // the folded corner's side
    int gx, gy;          // the grid's top left
    int swatch, gap;
};

sheet_layout sheet_for(int size) {
    sheet_layout l;
    l.x0 = size / 8;
    l.x1 = size - size / 8 - 1;
    l.y0 = size / 16;
    l.y1 = size - size / 16 - 1;
    // Small sheets keep a smaller fold and no margin, so that each swatch
    // is 2 pixels at 16 and 4 at 24.
    l.fold = (l.x1 - l.x0 + 1) / (size <= 24 ? 4 : 3);
    const int pad = size >= 32 ? size / 16 : 0;
    l.gap = size >= 32 ? (size / 32 > 1 ? size / 32 : 1) : 0;
    const int left = l.x0 + 1 + pad, right = l.x1 - 1 - pad, top = l.y0 + l.fold + pad, bottom = l.y1 - 1 - pad;
    const int across = (right - left + 1 - (GRID - 1) * l.gap) / GRID, down = (bottom - top + 1 - (GRID - 1) * l.gap) / GRID;
    l.swatch = across < down ? across : down;
    const int grid = GRID * l.swatch + (GRID - 1) * l.gap;
    l.gx = left + (right - left + 1 - grid) / 2;
    l.gy = top + (bottom - top + 1 - grid) / 2;
    return l;
}

// The sheet as RGBA: clear around it and above the fold's diagonal.
std::vector<uint8_t> draw_sheet(int size) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 0);
    const sheet_layout l = sheet_for(size);
    auto set = [&](int x, int y, rgb4 c) {
        uint8_t *p = &px[(static_cast<size_t>(y) * size + x) * 4];
        p[0] = static_cast<uint8_t>(17 * c.r);
        p[1] = static_cast<uint8_t>(17 * c.g);
        p[2] = static_cast<uint8_t>(17 * c.b);
        p[3] = 255;
    };
    const int fx = l.x1 - l.fold + 1;  // where the fold begins along the top
    for (int y = l.y0; y <= l.y1; y++)
        for (int x = l.x0; x <= l.x1; x++) {
            const int into = x - fx, down = y - l.y0;  // within the corner box when both are 0..fold-1
            if (into >= 0 && down < l.fold) {
                if (into > down) continue;  // cut off
                // The diagonal and the fold's own left and bottom edges are the sheet's edge colour.
                set(x, y, into == down || into == 0 || down == l.fold - 1 ? SHEET_EDGE : SHEET_FOLD);
                continue;
            }
            bool edge = x == l.x0 || x == l.x1 || y == l.y0 || y == l.y1;
            set(x, y, edge ? SHEET_EDGE : SHEET);
        }
    for (int k = 0; k < GRID * GRID; k++) {
        int x = l.gx + (k % GRID) * (l.swatch + l.gap), y = l.gy + (k / GRID) * (l.swatch + l.gap);
        for (int dy = 0; dy < l.swatch; dy++)
            for (int dx = 0; dx < l.swatch; dx++) set(x + dx, y + dy, SWATCHES[k]);
    }
    return px;
}

std::string sheet_svg(void) {
    const sheet_layout l = sheet_for(SVG_SIZE);
    const int fx = l.x1 - l.fold + 1;
    auto n = [](int v) { return std::to_string(v); };
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    // Edges as lines one unit wide, on the pixel edges the bitmaps use.
    s += "  <polygon points=\"" + n(l.x0) + "," + n(l.y0) + " " + n(fx) + "," + n(l.y0) + " " + n(l.x1 + 1) + "," +
         n(l.y0 + l.fold) + " " + n(l.x1 + 1) + "," + n(l.y1 + 1) + " " + n(l.x0) + "," + n(l.y1 + 1) + "\" fill=\"" +
         hex(SHEET) + "\" stroke=\"" + hex(SHEET_EDGE) + "\" stroke-width=\"2\"/>\n";
    s += "  <polygon points=\"" + n(fx) + "," + n(l.y0) + " " + n(fx) + "," + n(l.y0 + l.fold) + " " + n(l.x1 + 1) + "," +
         n(l.y0 + l.fold) + "\" fill=\"" + hex(SHEET_FOLD) + "\" stroke=\"" + hex(SHEET_EDGE) + "\" stroke-width=\"2\"/>\n";
    for (int k = 0; k < GRID * GRID; k++)
        s += "  <rect x=\"" + n(l.gx + (k % GRID) * (l.swatch + l.gap)) + "\" y=\"" + n(l.gy + (k / GRID) * (l.swatch + l.gap)) +
             "\" width=\"" + n(l.swatch) + "\" height=\"" + n(l.swatch) + "\" fill=\"" + hex(SWATCHES[k]) + "\"/>\n";
    return s + "</svg>\n";
}

bool write_png_rgba(const char *path, const std::vector<uint8_t> &px, int size) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(size);
    img.height = static_cast<png_uint_32>(size);
    img.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&img, path, 0, px.data(), 0, nullptr) != 0;
}

bool write_text(const char *path, const std::string &text) {
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

bool put(const std::string &dir, const std::string &file, bool (*write)(const char *, const void *), const void *what) {
    std::string path = dir + "/" + file, tmp = dir + "/." + file + ".tmp";
    if (!make_dirs(dir) || !write(tmp.c_str(), what) || rename(tmp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "%s: cannot write %s: %s\n", PROGRAM, path.c_str(), strerror(errno));
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

void put_le(std::vector<uint8_t> &b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One icon image as Windows reads it: a BITMAPINFOHEADER of twice the
// height (colour and mask), the BGRA rows bottom up, then the 1-bit mask
// rows (set where a pixel is clear), each padded to 4 bytes. px holds RGB
// (opaque) or RGBA pixels, by channels.
std::vector<uint8_t> ico_bitmap(const std::vector<uint8_t> &px, int size, int channels) {
    std::vector<uint8_t> b;
    int mask_row = (size + 31) / 32 * 4;
    put_le(b, 40, 4);
    put_le(b, static_cast<uint32_t>(size), 4);
    put_le(b, static_cast<uint32_t>(2 * size), 4);
    put_le(b, 1, 2);   // planes
    put_le(b, 32, 2);  // bits per pixel
    put_le(b, 0, 4);   // no compression
    put_le(b, static_cast<uint32_t>(size * size * 4 + mask_row * size), 4);
    for (int i = 0; i < 4; i++) put_le(b, 0, 4);  // resolution, palette: none
    auto alpha = [&](int x, int y) {
        return channels == 4 ? px[(static_cast<size_t>(y) * size + x) * 4 + 3] : uint8_t{0xff};
    };
    for (int y = size - 1; y >= 0; y--)
        for (int x = 0; x < size; x++) {
            const uint8_t *p = &px[(static_cast<size_t>(y) * size + x) * channels];
            b.insert(b.end(), {p[2], p[1], p[0], alpha(x, y)});
        }
    for (int y = size - 1; y >= 0; y--) {
        std::vector<uint8_t> row(static_cast<size_t>(mask_row), 0);
        for (int x = 0; x < size; x++)
            if (alpha(x, y) == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// The icon file: its directory (one entry per size), then each image.
struct ico_job {
    std::vector<std::vector<uint8_t>> images;
};

bool write_ico(const char *path, const void *what) {
    auto *j = static_cast<const ico_job *>(what);
    std::vector<uint8_t> b;
    put_le(b, 0, 2);
    put_le(b, 1, 2);  // an icon, not a cursor
    put_le(b, static_cast<uint32_t>(j->images.size()), 2);
    uint32_t at = static_cast<uint32_t>(6 + 16 * j->images.size());
    for (size_t k = 0; k < j->images.size(); k++) {
        int size = SIZES[k];
        b.push_back(static_cast<uint8_t>(size % 256));  // 256 is written as 0
        b.push_back(static_cast<uint8_t>(size % 256));
        b.push_back(0);   // no palette
        b.push_back(0);
        put_le(b, 1, 2);  // planes
        put_le(b, 32, 2);
        put_le(b, static_cast<uint32_t>(j->images[k].size()), 4);
        put_le(b, at, 4);
        at += static_cast<uint32_t>(j->images[k].size());
    }
    for (const auto &image : j->images) b.insert(b.end(), image.begin(), image.end());
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

// The application's icon, or with sheet the picture type's.
bool put_ico(const std::string &path, bool sheet) {
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    ico_job job;
    for (int size : SIZES) job.images.push_back(sheet ? ico_bitmap(draw_sheet(size), size, 4) : ico_bitmap(draw(size), size, 3));
    return put(dir, file, write_ico, &job);
}

// One icon in the hicolor layout: OUTDIR/NxN/CONTEXT/NAME.png for every
// size and OUTDIR/scalable/CONTEXT/NAME.svg; the sheet or the swatches.
bool put_theme(const std::string &out_dir, const char *context, const std::string &name, bool sheet) {
    for (int size : SIZES) {
        struct png_job {
            std::vector<uint8_t> px;
            int size;
            bool rgba;
        } job{sheet ? draw_sheet(size) : draw(size), size, sheet};
        auto write_png = [](const char *path, const void *what) {
            auto *j = static_cast<const png_job *>(what);
            return j->rgba ? write_png_rgba(path, j->px, j->size) : write_png_rgb(path, j->px.data(), j->size, j->size);
        };
        std::string dir = out_dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/" + context;
        if (!put(dir, name + ".png", write_png, &job)) return false;
    }
    std::string text = sheet ? sheet_svg() : svg();
    auto write_svg = [](const char *path, const void *what) {
        return write_text(path, *static_cast<const std::string *>(what));
    };
    return put(out_dir + "/scalable/" + context, name + ".svg", write_svg, &text);
}

}  // namespace

int main(int argc, char **argv) {
    static const option LONG_OPTIONS[] = {
        {"name", required_argument, nullptr, 'n'},
        {"ico", required_argument, nullptr, 'I'},
        {"type-ico", required_argument, nullptr, 'T'},
        {"help", no_argument, nullptr, 'H'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    std::string name = "morventa", ico, type_ico;
    for (int c; (c = getopt_long(argc, argv, "n:", LONG_OPTIONS, nullptr)) != -1;) {
        switch (c) {
        case 'n': name = optarg; break;
        case 'I': ico = optarg; break;
        case 'T': type_ico = optarg; break;
        case 'H': fputs(USAGE, stdout); return 0;
        case 'V': printf("%s (morventa)\n", PROGRAM); return 0;
        default: fputs(USAGE, stderr); return 2;
        }
    }
    int dirs = argc - optind;
    if (dirs > 1 || (dirs == 0 && ico.empty() && type_ico.empty()) || name.empty() ||
        name.find('/') != std::string::npos) {
        fputs(USAGE, stderr);
        return 2;
    }
    if (!ico.empty() && !put_ico(ico, false)) return 1;
    if (!type_ico.empty() && !put_ico(type_ico, true)) return 1;
    if (dirs == 0) return 0;
    std::string out_dir = argv[optind];
    if (!put_theme(out_dir, "apps", name, false) || !put_theme(out_dir, "mimetypes", TYPE_ICON, true)) return 1;
    return 0;
}
