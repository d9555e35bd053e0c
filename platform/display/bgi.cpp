// SPDX-License-Identifier: GPL-3.0-or-later
// The display calls over the emulated screen: graphics start and end, the
// palette registers, filled and outlined polygons, and rectangle images.
// Drawing colour d paints register d with bits 1 and 2 exchanged; every
// drawing is clipped to the 640 x 400 plane.
#include "platform/display/bgi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/frontends/frontend_choice.h"
#include "platform/machine/screen.h"

// Paints shapes and moves rectangle images directly in the pixel plane behind pc98.gfx, one byte
// per pixel holding a register number. pc98.draw carries the colours, the fill pattern and the
// last result from call to call; a graphics start resets them and wipes the plane. The polygon
// calls turn drawing colours into register numbers once, and the helpers below them take finished
// pixel values. Images hold register numbers already, so they are copied without that exchange.
// The drawing and palette calls end in touch when they have written something.
static_assert(FRONTEND_OK == grOk && FRONTEND_NO_DISPLAY == grNotDetected);

const bgi_driver PC98_DRIVER = {"PC98"};

static_assert(DISPLAY_COLOURS == REG_COUNT && DISPLAY_LEVEL_MAX == REG_LEVEL_MAX);

namespace {

constexpr int PC98_DRIVER_NUMBER = 1;  // what initgraph and registerbgidriver give back
// Works as a mask because REG_COUNT is a power of two: 17 becomes 1 and -1 becomes 15.
constexpr int COLOUR_MASK = REG_COUNT - 1;
constexpr int DEFAULT_COLOUR = 15;
constexpr int IMAGE_HEAD = 6;   // three 16-bit words
constexpr int PLANES = 4;       // bits per pixel
constexpr int64_t HEAD_DIM_MAX = 65536;  // width and height as 16-bit "size - 1"

// A default-built drawing state has to equal what initgraph stores, so that colours and fill are
// the same before the first start as after it.
static_assert(machine_draw{}.colour == DEFAULT_COLOUR && machine_draw{}.fill_colour == DEFAULT_COLOUR &&
              machine_draw{}.fill_pattern == SOLID_FILL && machine_draw{}.last_result == grOk);

// Drawing colour to register number: bits 1 and 2 exchanged.
inline uint8_t reg_of(int d) { return colour_register(d); }

inline int level(int v) { return v < 0 ? 0 : v > REG_LEVEL_MAX ? REG_LEVEL_MAX : v; }

// floor(a / b) for b > 0.
inline int64_t floor_div(__int128 a, __int128 b) {
    // Integer division truncates towards zero, so a negative quotient with a remainder is one too
    // high: -7 / 2 gives -3 and is lowered to -4. Without this, lines would round differently left
    // of or above the origin.
    __int128 q = a / b;
    if ((a % b) != 0 && a < 0) q--;
    return static_cast<int64_t>(q);
}

// The line from (x0, y0) to (x1, y1), both ends included: along its longer
// axis one pixel per step, the other coordinate rounded. Only the steps
// over the plane are walked, so far-off ends cost nothing.
bool draw_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t v) {
    // Tells the caller whether a pixel fell on the plane, even if it already had the value v.
    bool any = false;
    int64_t dx = x1 - x0, dy = y1 - y0;
    auto plot = [&](int64_t x, int64_t y) {
        if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H) return;
        pc98.gfx->pixels[y][x] = v;
        any = true;
    };
    // A single point is handled here because both branches below divide by the longer extent,
    // which would be 0.
    if (dx == 0 && dy == 0) {
        plot(x0, y0);
        return any;
    }
    if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
        // Walking in rising order makes the divisor positive, as floor_div requires, and gives the
        // same pixels whichever end comes first.
        if (dx < 0) { std::swap(x0, x1); std::swap(y0, y1); dx = -dx; dy = -dy; }
        int64_t from = std::max<int64_t>(x0, 0), to = std::min<int64_t>(x1, SCREEN_W - 1);
        // Adding half the divisor rounds to nearest, halves upwards: from (0, 0) to (4, 2) the
        // rows are 0, 1, 1, 2, 2. The product is formed in 128 bits because extents of full int
        // range can overflow 64.
        for (int64_t x = from; x <= to; x++)
            plot(x, y0 + floor_div(static_cast<__int128>(2) * (x - x0) * dy + dx, static_cast<__int128>(2) * dx));
    } else {
        if (dy < 0) { std::swap(x0, x1); std::swap(y0, y1); dx = -dx; dy = -dy; }
        int64_t from = std::max<int64_t>(y0, 0), to = std::min<int64_t>(y1, SCREEN_H - 1);
        for (int64_t y = from; y <= to; y++)
            plot(x0 + floor_div(static_cast<__int128>(2) * (y - y0) * dx + dy, static_cast<__int128>(2) * dy), y);
    }
    return any;
}

bool draw_lines(int n, const int *p, bool closed, uint8_t v) {
    bool any = false;
    if (n == 1) return draw_line(p[0], p[1], p[0], p[1], v);
    for (int i = 0; i + 1 < n; i++)
        any |= draw_line(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3], v);
    // Two points need no closing line, as it would only retrace the first one.
    if (closed && n > 2) any |= draw_line(p[2 * (n - 1)], p[2 * (n - 1) + 1], p[0], p[1], v);
    return any;
}

// Even-odd scanline fill: each row crosses the edges that span it (upper end
// included, lower end excluded); pixels between pairs of crossings are set.
// The border drawn afterwards covers the polygon's own edges.
bool fill_polygon(int n, const int *p, uint8_t v) {
    // Needs at least one point; fillpoly passes three or more. The row range is cut to the plane
    // before the scan, so distant vertices add no rows.
    int64_t ymin = p[1], ymax = p[1];
    for (int i = 1; i < n; i++) {
        ymin = std::min<int64_t>(ymin, p[2 * i + 1]);
        ymax = std::max<int64_t>(ymax, p[2 * i + 1]);
    }
    ymin = std::max<int64_t>(ymin, 0);
    ymax = std::min<int64_t>(ymax, SCREEN_H - 1);
    bool any = false;
    std::vector<double> xs;
    for (int64_t y = ymin; y <= ymax; y++) {
        xs.clear();
        for (int i = 0; i < n; i++) {
            int j = (i + 1) % n;
            double xa = p[2 * i], ya = p[2 * i + 1], xb = p[2 * j], yb = p[2 * j + 1];
            if (ya == yb) continue;
            if (ya > yb) { std::swap(xa, xb); std::swap(ya, yb); }
            // Counting only one end of each edge keeps the number of crossings even where edges
            // meet at a vertex. For (10, 0), (0, 10), (20, 10), row 5 crosses at 5 and 15 and sets
            // pixels 5 to 15, while row 10 has no crossing and is left to the border.
            if (y < ya || y >= yb) continue;
            xs.push_back(xa + (static_cast<double>(y) - ya) * (xb - xa) / (yb - ya));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            double a = std::max(std::round(xs[k]), 0.0);
            double b = std::min(std::round(xs[k + 1]), static_cast<double>(SCREEN_W - 1));
            // A span wholly off the left or right side ends up with a above b after the limits;
            // the length below would be wrong for it.
            if (a > b) continue;
            memset(&pc98.gfx->pixels[y][static_cast<int>(a)], v, static_cast<size_t>(b - a) + 1);
            any = true;
        }
    }
    return any;
}

// Image size of a w x h rectangle, exactly.
inline uint64_t image_bytes(uint64_t w, uint64_t h) { return IMAGE_HEAD + PLANES * h * ((w + 7) / 8); }

// Reading and writing byte by byte keeps the head little-endian and lets the image buffer have any
// alignment.
inline unsigned get16(const uint8_t *p) { return p[0] | (p[1] << 8); }
inline void put16(uint8_t *p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// The driver is only checked, not stored. Success leaves last_result as it was, so an earlier
// failure stays readable through graphresult.
int registerbgidriver(const bgi_driver *driver) {
    if (!driver || !driver->name) {
        pc98.draw.last_result = grInvalidDriver;
        return grInvalidDriver;
    }
    return PC98_DRIVER_NUMBER;
}

void initgraph(int *driver, int *mode, const char *) {
    // A start while graphics are open keeps the picture and the colours, and leaves *driver and
    // *mode unwritten.
    if (graphics_state() == GRAPHICS_OPEN) {
        pc98.draw.last_result = grOk;
        return;
    }
    screen_init();
    // A graphics start clears the plane and sets the default colours.
    memset(pc98.gfx->pixels, 0, sizeof pc98.gfx->pixels);
    screen_default_registers(pc98.gfx);
    pc98.draw.colour = DEFAULT_COLOUR;
    pc98.draw.fill_pattern = SOLID_FILL;
    pc98.draw.fill_colour = DEFAULT_COLOUR;
    const frontend *fe = active_frontend();
    // The frontend's code is used directly as a graph result, which the assertion on FRONTEND_OK
    // and FRONTEND_NO_DISPLAY permits. A positive code becomes grError, so failures are always
    // negative.
    int code = fe->open ? fe->open() : grNotDetected;
    if (code > 0) code = grError;
    pc98.draw.last_result = code;
    if (code == grOk) {
        graphics_state_set(GRAPHICS_OPEN);
        if (driver) *driver = PC98_DRIVER_NUMBER;
        if (mode) *mode = 0;
        touch(pc98.gfx);
    } else {
        graphics_state_set(GRAPHICS_FAILED);
        // On failure the caller finds the negative code in *driver, and *mode keeps its value.
        if (driver) *driver = code;
    }
}

int graphresult(void) {
    // Reading clears the result, so a caller that needs it twice has to keep it.
    int r = pc98.draw.last_result;
    pc98.draw.last_result = grOk;
    return r;
}

const char *grapherrormsg(int code) {
    switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not started";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Driver file not found";
    case grInvalidDriver: return "Invalid display driver";
    case grNoLoadMem: return "Not enough memory for the driver";
    case grInvalidMode: return "Invalid graphics mode";
    case grError: return "Graphics error";
    default: return "Unknown graphics error";
    }
}

void closegraph(void) {
    // Closing when graphics are not open does nothing, so a repeated call does not reach the
    // frontend. The plane and registers keep their contents until the next start clears them.
    if (graphics_state() != GRAPHICS_OPEN) return;
    const frontend *fe = active_frontend();
    if (fe->close) fe->close();
    graphics_state_set(GRAPHICS_CLOSED);
}

void setrgbpalette(int colour, int red, int green, int blue) {
    // A colour outside the range is ignored here, whereas setcolor and setfillstyle wrap it with
    // the mask.
    if (colour < 0 || colour >= REG_COUNT) return;
    uint8_t *reg = pc98.gfx->regs[reg_of(colour)];
    uint8_t r = static_cast<uint8_t>(level(red)), g = static_cast<uint8_t>(level(green)),
            b = static_cast<uint8_t>(level(blue));
    if (reg[0] == r && reg[1] == g && reg[2] == b) return;
    reg[0] = r;
    reg[1] = g;
    reg[2] = b;
    touch(pc98.gfx);
}

int getcolor(void) { return pc98.draw.colour; }
void setcolor(int colour) { pc98.draw.colour = colour & COLOUR_MASK; }

void setfillstyle(int pattern, int colour) {
    pc98.draw.fill_pattern = pattern;
    pc98.draw.fill_colour = colour & COLOUR_MASK;
}

void fillpoly(int numpoints, const int *points) {
    if (numpoints <= 0 || !points) return;
    // EMPTY_FILL paints colour 0; every other pattern fills solidly with the fill colour.
    uint8_t fill = reg_of(pc98.draw.fill_pattern == EMPTY_FILL ? 0 : pc98.draw.fill_colour);
    bool any = numpoints >= 3 && fill_polygon(numpoints, points, fill);
    // The border comes after the fill so that it lies on top, and covers the bottom row the fill
    // leaves out. With one or two points it is all that is drawn.
    any |= draw_lines(numpoints, points, true, reg_of(pc98.draw.colour));
    if (any) touch(pc98.gfx);
}

void drawpoly(int numpoints, const int *points) {
    if (numpoints <= 0 || !points) return;
    if (draw_lines(numpoints, points, false, reg_of(pc98.draw.colour))) touch(pc98.gfx);
}

unsigned imagesize(int x1, int y1, int x2, int y2) {
    // Widened to 64 bits before subtracting, since corners at opposite ends of the int range would
    // overflow; the byte count still fits uint64_t.
    int64_t w = std::abs(static_cast<int64_t>(x2) - x1) + 1;
    int64_t h = std::abs(static_cast<int64_t>(y2) - y1) + 1;
    uint64_t n = image_bytes(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    // The width needs its own check: 100000 x 1 takes only 50006 bytes, but its width - 1 does not
    // fit the 16-bit head. A height that large always exceeds the byte limit, as each row takes at
    // least 4 bytes.
    if (w > HEAD_DIM_MAX || n >= IMAGE_SIZE_TOO_BIG) return IMAGE_SIZE_TOO_BIG;
    return static_cast<unsigned>(n);
}

void getimage(int x1, int y1, int x2, int y2, void *image) {
    // This check also bounds width and height, so the int arithmetic below cannot overflow.
    if (!image || imagesize(x1, y1, x2, y2) == IMAGE_SIZE_TOO_BIG) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int w = x2 - x1 + 1, h = y2 - y1 + 1, bpr = (w + 7) / 8;
    uint8_t *out = static_cast<uint8_t *>(image);
    put16(out, static_cast<unsigned>(w - 1));
    put16(out + 2, static_cast<unsigned>(h - 1));
    put16(out + 4, 0);
    uint8_t *row = out + IMAGE_HEAD;
    // Bits are only ever set below, so clearing first is what makes unset and off-screen pixels
    // read as 0.
    memset(row, 0, static_cast<size_t>(PLANES) * bpr * h);
    // The row pointer advances in the loop header, so rows skipped as off the screen still take
    // their place in the image.
    for (int r = 0; r < h; r++, row += PLANES * bpr) {
        int64_t y = static_cast<int64_t>(y1) + r;
        if (y < 0 || y >= SCREEN_H) continue;
        // Columns from..to-1 are those on the screen: x1 = -3 with w = 10 gives 3..9, so x1 + c
        // starts at 0.
        int from = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(x1), 0, w));
        int to = static_cast<int>(std::clamp<int64_t>(SCREEN_W - static_cast<int64_t>(x1), 0, w));
        const uint8_t *src = pc98.gfx->pixels[y];
        for (int c = from; c < to; c++) {
            uint8_t v = src[x1 + c];
            // Column 10, for example, is bit 0x20 of byte 1 in each plane.
            uint8_t bit = static_cast<uint8_t>(0x80 >> (c & 7));
            for (int pl = 0; pl < PLANES; pl++)
                if (v & (1 << pl)) row[pl * bpr + (c >> 3)] |= bit;
        }
    }
}

void putimage(int x, int y, const void *image, int op) {
    if (!image) return;
    const uint8_t *in = static_cast<const uint8_t *>(image);
    int w = static_cast<int>(get16(in)) + 1, h = static_cast<int>(get16(in + 2)) + 1;
    // The size comes from the image's own head, so the buffer must hold as much as the head says.
    // At 640 pixels wide, 49 rows take 15686 bytes and are drawn; 50 take 16006 and nothing is.
    if (image_bytes(static_cast<uint64_t>(w), static_cast<uint64_t>(h)) > PUTIMAGE_MAX_BYTES) return;
    int bpr = (w + 7) / 8;
    int from = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(x), 0, w));
    int to = static_cast<int>(std::clamp<int64_t>(SCREEN_W - static_cast<int64_t>(x), 0, w));
    bool any = false;
    const uint8_t *row = in + IMAGE_HEAD;
    for (int r = 0; r < h; r++, row += PLANES * bpr) {
        int64_t ty = static_cast<int64_t>(y) + r;
        if (ty < 0 || ty >= SCREEN_H) continue;
        uint8_t *dst = pc98.gfx->pixels[ty];
        for (int c = from; c < to; c++) {
            uint8_t bit = static_cast<uint8_t>(0x80 >> (c & 7));
            uint8_t v = 0;
            for (int pl = 0; pl < PLANES; pl++)
                if (row[pl * bpr + (c >> 3)] & bit) v |= static_cast<uint8_t>(1 << pl);
            uint8_t &d = dst[x + c];
            uint8_t nv;
            // The operations combine register numbers, not drawing colours. XOR_PUT applied twice
            // restores the pixels, and an unknown op copies like COPY_PUT.
            switch (op) {
            case XOR_PUT: nv = d ^ v; break;
            case OR_PUT: nv = d | v; break;
            case AND_PUT: nv = d & v; break;
            // The mask keeps the complement within four bits: 5 becomes 10.
            case NOT_PUT: nv = static_cast<uint8_t>(~v & COLOUR_MASK); break;
            default: nv = v; break;
            }
            // Only a real change counts, so putting an identical image again does not call touch.
            if (nv != d) {
                d = nv;
                any = true;
            }
        }
    }
    if (any) touch(pc98.gfx);
}
