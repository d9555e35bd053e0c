// SPDX-License-Identifier: GPL-3.0-or-later
// make_sample: draws the sample picture, a mountain lake at sunset, in 16
// colours on 640 x 400, and writes it as a ZQ picture.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/zq_format.h"

// Palette numbers of the scene.
enum {
    NIGHT = 0,       // darkest: outlines, the boat, the door
    SKY_TOP = 1,
    SKY_VIOLET = 2,
    SKY_PINK = 3,
    GLOW = 4,        // the horizon around the sun
    SUN = 5,
    ROCK_SHADE = 6,
    ROCK_LIT = 7,
    SNOW = 8,
    PINE = 9,
    GRASS = 10,
    MEADOW = 11,
    WATER = 12,
    WATER_LIGHT = 13,
    WOOD = 14,
    ROOF = 15,
};

// Row n is the colour of palette number n in the enum above, so both lists must keep the same
// order. main() copies the whole table into pic.palette as raw bytes.
static const uint8_t LEVELS[ZQ_COLOURS][3] = {
    {1, 1, 3},    {3, 3, 9},   {6, 5, 12},  {12, 7, 11}, {15, 10, 6}, {15, 14, 8},
    {4, 4, 8},    {8, 7, 11},  {15, 15, 15}, {1, 5, 3},  {4, 9, 3},   {9, 12, 4},
    {2, 4, 9},    {5, 8, 13},  {7, 4, 2},    {13, 3, 2},
};

static zq_picture pic;

// Each threshold 0 to 15 occurs once, so the share passed to dither() becomes a count of cells in
// every 4 x 4 block. At 0.5 the test is 8.0 > threshold + 0.5, which 0 to 7 pass: 8 cells of 16.
static const int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// True where the dither pattern lets the second colour through at a share
// of frac (0..1).
static bool dither(int x, int y, double frac) { return frac * 16.0 > BAYER[y & 3][x & 3] + 0.5; }

static void put(int x, int y, int c) {
    if (x >= 0 && x < ZQ_MAX_W && y >= 0 && y < ZQ_MAX_H) pic.pixels[y][x] = static_cast<uint8_t>(c);
}

// Both corners are included; if x2 < x1 or y2 < y1 nothing is drawn.
static void fill_rect(int x1, int y1, int x2, int y2, int c) {
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) put(x, y, c);
}

// A filled triangle with its apex at (ax, ay) and its base on row by from
// bx1 to bx2.
static void fill_triangle(int ax, int ay, int bx1, int bx2, int by, int c) {
    for (int y = ay; y <= by; y++) {
        // A triangle one row high would divide by zero; t = 1 draws its full base instead.
        double t = by == ay ? 1.0 : static_cast<double>(y - ay) / (by - ay);
        // Both edges run straight from the apex to the base ends. The sail has its apex at (520,
        // 298) and its base from 520 to 544 on row 332, so row 315 has t = 0.5 and spans 520 to
        // 532.
        int l = static_cast<int>(std::lround(ax + (bx1 - ax) * t));
        int r = static_cast<int>(std::lround(ax + (bx2 - ax) * t));
        for (int x = l; x <= r; x++) put(x, y, c);
    }
}

static void fill_ellipse(int cx, int cy, int rx, int ry, int c) {
    for (int y = cy - ry; y <= cy + ry; y++)
        for (int x = cx - rx; x <= cx + rx; x++) {
            // Radii must be above zero: 0 / 0 gives a NaN, which fails the test below and leaves
            // the shape undrawn.
            double dx = static_cast<double>(x - cx) / rx, dy = static_cast<double>(y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) put(x, y, c);
        }
}

constexpr int SUN_X = 404, SUN_Y = 196, SUN_R = 30;
constexpr int SHORE_Y = 302;  // the lake begins here

static void draw_sky(void) {
    static const int bands[] = {SKY_TOP, SKY_VIOLET, SKY_PINK, GLOW};
    for (int y = 0; y < SHORE_Y; y++)
        for (int x = 0; x < ZQ_MAX_W; x++) {
            // Runs from 0 to 3 over the first 250 rows; the whole part picks the band, the
            // fraction the share of the next one. Row 100 gives 1.2: SKY_VIOLET with 3 pixels in
            // 16 of SKY_PINK.
            double p = std::fmin(y / 250.0, 1.0) * 3.0;
            int i = static_cast<int>(p);
            int c = bands[i > 3 ? 3 : i];
            if (i < 3 && dither(x, y, p - i)) c = bands[i + 1];
            // Stretching the rows by 1.6 makes the glow wider than it is high. It is solid up to a
            // distance of 50, half dithered at 80 and gone at 110.
            double d = std::hypot(x - SUN_X, (y - SUN_Y) * 1.6);
            if (d < 110 && dither(x, y, (110 - d) / 60)) c = GLOW;
            pic.pixels[y][x] = static_cast<uint8_t>(c);
        }
    // A few stars where the sky is darkest.
    unsigned seed = 12345;
    for (int i = 0; i < 40; i++) {
        // The fixed seed and the defined wraparound of unsigned arithmetic put the stars in the
        // same places on every run. The shift drops the low bits, which repeat soonest in such a
        // generator.
        seed = seed * 1103515245u + 12345u;
        int x = static_cast<int>((seed >> 8) % ZQ_MAX_W);
        seed = seed * 1103515245u + 12345u;
        int y = static_cast<int>((seed >> 8) % 70);
        put(x, y, i % 5 == 0 ? SNOW : ROCK_LIT);
    }
    // Long clouds lit from below.
    fill_ellipse(160, 120, 90, 7, SKY_PINK);
    fill_ellipse(190, 124, 60, 4, GLOW);
    fill_ellipse(560, 95, 70, 6, SKY_PINK);
    fill_ellipse(540, 99, 40, 3, GLOW);
    fill_ellipse(330, 160, 50, 4, SKY_PINK);
    fill_ellipse(SUN_X, SUN_Y, SUN_R, SUN_R, SUN);
}

// The summit's position and the rows its flanks drop per column: at 0.75, a point 100 columns away
// lies 75 rows lower, before the ripple is added.
struct peak {
    int x, y;
    double slope;
};

static const peak PEAKS[] = {{70, 180, 0.75}, {205, 140, 0.70}, {320, 190, 0.80},
                              {530, 132, 0.65}, {630, 182, 0.85}};

// For each column the peak whose flank reaches highest, meaning the smallest row, wins and alone
// decides light and snow.
static void draw_mountains(void) {
    for (int x = 0; x < ZQ_MAX_W; x++) {
        int best = -1;
        double top = 1e9;
        for (int i = 0; i < static_cast<int>(sizeof PEAKS / sizeof PEAKS[0]); i++) {
            // The sines roughen the outline by at most 5 rows; adding i shifts the ripple so that
            // the peaks don't share one pattern.
            double t = PEAKS[i].y + std::abs(x - PEAKS[i].x) * PEAKS[i].slope +
                       3.0 * std::sin(x * 0.21 + i) + 2.0 * std::sin(x * 0.53);
            if (t < top) top = t, best = i;
        }
        const peak &p = PEAKS[best];
        bool lit = p.x < SUN_X ? x >= p.x : x <= p.x;  // the side that faces the sun
        for (int y = static_cast<int>(top); y < SHORE_Y; y++) {
            if (y < 0) continue;
            int c = lit ? ROCK_LIT : ROCK_SHADE;
            // Measured from the summit, not from this column's top, so columns whose flank starts
            // below the line get no snow.
            int snow_line = p.y + 26 + static_cast<int>(6 * std::sin(x * 0.3));
            if (y < snow_line) c = lit ? SNOW : ROCK_LIT;
            else if (!lit && y < snow_line + 8 && dither(x, y, 0.3)) c = ROCK_LIT;
            pic.pixels[y][x] = static_cast<uint8_t>(c);
        }
    }
}

// Stays within 243 to 281, above the shore. main() also uses it to stand the pines and the cabin
// on the slope.
static int hill_top(int x) {
    return 262 + static_cast<int>(12 * std::sin(x * 0.011 + 0.5) + 7 * std::sin(x * 0.031 + 2.0));
}

static void draw_hills(void) {
    for (int x = 0; x < ZQ_MAX_W; x++)
        for (int y = hill_top(x); y < SHORE_Y; y++) {
            int depth = y - hill_top(x);
            int c = GRASS;
            // Six solid rows, then a fade: the share is 1 at depth 6, 0.5 at depth 10 and 1/8 at
            // depth 13.
            if (depth < 6 || (depth < 14 && dither(x, y, (14 - depth) / 8.0))) c = MEADOW;
            if (SHORE_Y - y < 6 && dither(x, y, 0.5)) c = PINE;
            pic.pixels[y][x] = static_cast<uint8_t>(c);
        }
}

static void draw_lake(void) {
    for (int y = SHORE_Y; y < ZQ_MAX_H; y++) {
        int depth = y - SHORE_Y;
        for (int x = 0; x < ZQ_MAX_W; x++) {
            int c = WATER;
            // Ripples: short light streaks, denser far away.
            int period = 9 + depth / 6;
            if (((x * 7 + y * 13) / period + y) % 5 == 0 && y % 3 == 0) c = WATER_LIGHT;
            // The sun's path on the water, narrowing towards the shore.
            int half = SUN_R + 8 - depth / 5;
            // half shrinks from 38 at the far shore to 19 on the last row; odd rows keep their
            // ripples.
            if (half > 4 && std::abs(x - SUN_X) < half && y % 2 == 0) {
                // Splits the half width into quarters. With half = 38, distances 0 to 9 are SUN,
                // 10 to 18 GLOW, and beyond that two pixels in three are WATER_LIGHT.
                int k = std::abs(x - SUN_X) * 4 / half;
                c = k == 0 ? SUN : k == 1 ? GLOW : ((x + y) % 3 ? WATER_LIGHT : c);
            }
            pic.pixels[y][x] = static_cast<uint8_t>(c);
        }
    }
    // The far shore's dark edge.
    for (int x = 0; x < ZQ_MAX_W; x++) put(x, SHORE_Y, PINE);
}

static void draw_pine(int x, int base, int height) {
    int tiers = 3;
    for (int t = 0; t < tiers; t++) {
        // Each tier starts a quarter of the height below the last but is half the height tall, so
        // they overlap. At height 40 the half widths are 8, 12 and 16.
        int top = base - height + t * height / 4;
        int bottom = top + height / 2;
        int half = height / 5 + t * height / 10;
        fill_triangle(x, top, x - half, x + half, bottom, PINE);
    }
    fill_rect(x - 1, base - height / 4, x + 1, base, WOOD);
    put(x, base - height, NIGHT);
}

static void draw_cabin(int x, int base) {
    fill_rect(x, base - 26, x + 56, base, WOOD);
    for (int y = base - 24; y <= base; y += 5) fill_rect(x, y, x + 56, y, NIGHT);  // log seams
    fill_triangle(x + 28, base - 52, x - 8, x + 64, base - 26, ROOF);
    fill_rect(x + 40, base - 50, x + 46, base - 36, ROCK_SHADE);  // chimney
    fill_rect(x + 8, base - 18, x + 20, base - 8, SUN);           // lit window
    fill_rect(x + 14, base - 18, x + 14, base - 8, WOOD);
    fill_rect(x + 34, base - 20, x + 46, base, NIGHT);            // door
    // Smoke from the chimney.
    fill_ellipse(x + 46, base - 58, 4, 3, ROCK_LIT);
    fill_ellipse(x + 52, base - 66, 5, 3, ROCK_LIT);
    fill_ellipse(x + 60, base - 75, 6, 3, ROCK_LIT);
}

static void draw_boat(int x, int y) {
    fill_triangle(x + 20, y - 40, x + 20, x + 44, y - 6, SNOW);  // sail
    fill_rect(x + 18, y - 42, x + 19, y - 2, NIGHT);             // mast
    // Each row loses a pixel at both ends, from 61 pixels down to 51.
    for (int r = 0; r < 6; r++) fill_rect(x + r, y + r - 2, x + 60 - r, y + r - 2, NIGHT);  // hull
    for (int k = 0; k < 70; k += 4) put(x - 5 + k, y + 6, WATER_LIGHT);  // its wake
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.zq\n");
        return 2;
    }
    pic.width = ZQ_MAX_W;
    pic.height = ZQ_MAX_H;
    std::memcpy(pic.palette, LEVELS, sizeof LEVELS);
    // Painted back to front, each layer covering the one before. Sky and lake together fill every
    // row, so no pixel is left unset.
    draw_sky();
    draw_mountains();
    draw_hills();
    draw_lake();
    static const int pines[][2] = {{22, 46}, {44, 60}, {70, 40}, {96, 52}, {268, 38},
                                   {290, 48}, {590, 44}, {612, 56}};
    for (const auto &p : pines) draw_pine(p[0], hill_top(p[0]) + 24, p[1]);
    // 178 is the cabin's middle column, 150 + 28, so its height follows the hill there.
    draw_cabin(150, hill_top(178) + 22);
    draw_boat(500, 338);

    std::vector<uint8_t> bytes = zq_encode(pic);
    FILE *f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose() comes first in the test so that the file is closed even after a short write; it
    // also flushes, so a full disk may show only here.
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
