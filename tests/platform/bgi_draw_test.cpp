// SPDX-License-Identifier: GPL-3.0-or-later
// The display calls: registers through the colour relation, boxes and
// lines, and rectangle images, all clipped to the plane.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/display/bgi.h"
#include "platform/machine/screen.h"
#include "support/core_test.h"

namespace {

// Drawing colour d shows register SLOT[d] (the machine's colour relation).
const int SLOT[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

// Each test starts on a plane of zeros, so count() and box_is() see only what the test itself
// drew.
class Draw : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        memset(pc98.gfx->pixels, 0, sizeof pc98.gfx->pixels);
    }
    // How many pixels of the plane hold v.
    static int count(uint8_t v) {
        int n = 0;
        for (auto &row : pc98.gfx->pixels)
            for (uint8_t p : row) n += p == v;
        return n;
    }
    // Both corners are inclusive and index the plane directly, so callers must keep them inside
    // it.
    static bool box_is(int x1, int y1, int x2, int y2, uint8_t v) {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                if (pc98.gfx->pixels[y][x] != v) return false;
        return true;
    }
    static void box(int x1, int y1, int x2, int y2, int colour) {  // as the menu bar paints one
        // The corners go round the box clockwise without repeating the first, as fillpoly closes
        // the shape itself. Fill and border share one colour here, so the whole box comes out
        // uniform. The drawing colour and fill style stay set afterwards.
        int pts[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
        setcolor(colour);
        setfillstyle(SOLID_FILL, colour);
        fillpoly(4, pts);
    }
    // Gives neighbouring pixels differing values from 0 to 15, so a shifted or swapped image shows
    // up. Other tests work out expected pixels from this same formula, so a change here must be
    // made there too.
    static void pattern() {
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++) pc98.gfx->pixels[y][x] = static_cast<uint8_t>((x * 7 + y * 3 + x / 5) & 15);
    }
};

TEST_F(Draw, SetRgbPaletteSetsTheRegisterOfTheDrawingColour) {
    for (int d = 0; d < 16; d++) {
        // Clearing all registers before each colour makes a write to a wrong register visible,
        // since the other fifteen must still be 0.
        memset(pc98.gfx->regs, 0, sizeof pc98.gfx->regs);
        setrgbpalette(d, 15, 7, 3);
        for (int r = 0; r < 16; r++) {
            bool set = r == SLOT[d];
            EXPECT_EQ(pc98.gfx->regs[r][0], set ? 15 : 0) << "colour " << d << " register " << r;
            EXPECT_EQ(pc98.gfx->regs[r][1], set ? 7 : 0);
            EXPECT_EQ(pc98.gfx->regs[r][2], set ? 3 : 0);
        }
    }
}

TEST_F(Draw, SetRgbPaletteLimitsLevelsAndIgnoresOtherColours) {
    memset(pc98.gfx->regs, 0, sizeof pc98.gfx->regs);
    // Colour 4 lands in register 2, as SLOT[4] is 2. The levels are held to 0..15: 200 becomes 15,
    // -3 becomes 0 and 16 becomes 15.
    setrgbpalette(4, 200, -3, 16);
    EXPECT_EQ(pc98.gfx->regs[2][0], 15);
    EXPECT_EQ(pc98.gfx->regs[2][1], 0);
    EXPECT_EQ(pc98.gfx->regs[2][2], 15);
    uint8_t before[16][3];
    memcpy(before, pc98.gfx->regs, sizeof before);
    // The serial must stand still both for colours outside 0..15 and for a write that changes
    // nothing. It must move once a level really differs, as when red goes from 15 to 14 below.
    uint32_t serial = pc98.gfx->serial;
    for (int bad : {-1, 16, 255, INT_MIN}) setrgbpalette(bad, 9, 9, 9);
    EXPECT_EQ(memcmp(before, pc98.gfx->regs, sizeof before), 0);
    setrgbpalette(4, 15, 0, 15);  // the values it already holds
    EXPECT_EQ(pc98.gfx->serial, serial);
    setrgbpalette(4, 14, 0, 15);
    EXPECT_NE(pc98.gfx->serial, serial);
}

TEST_F(Draw, FillpolyBoxCoversEveryPixelInclusiveInTheColoursRegister) {
    // Swatch of slot 0 with the bar at the bottom, then one in drawing colour 4.
    box(2, 353, 13, 366, 5);
    // Columns 2 to 13 are 12 pixels and rows 353 to 366 are 14, both ends included. The count
    // catches pixels spilled outside the box, which box_is cannot see.
    EXPECT_TRUE(box_is(2, 353, 13, 366, SLOT[5]));
    EXPECT_EQ(count(SLOT[5]), 12 * 14);
    box(362, 353, 373, 366, 4);
    EXPECT_TRUE(box_is(362, 353, 373, 366, SLOT[4]));
    EXPECT_EQ(count(SLOT[4]), 12 * 14);
    EXPECT_EQ(count(0), SCREEN_W * SCREEN_H - 2 * 12 * 14);
    // The bar band, 640 x 48.
    box(0, 352, 639, 399, 0);
    // The band painted in colour 0 just before has wiped both swatches, which lie in rows 353 to
    // 366. The whole band must now hold register 10, the one for colour 12.
    box(0, 352, 639, 399, 12);
    EXPECT_TRUE(box_is(0, 352, 639, 399, SLOT[12]));
    EXPECT_EQ(count(SLOT[12]), 640 * 48);
}

TEST_F(Draw, FillpolyFillsInFillColourAndBordersInDrawingColour) {
    int pts[8] = {10, 20, 19, 20, 19, 29, 10, 29};
    setcolor(4);
    setfillstyle(SOLID_FILL, 2);
    fillpoly(4, pts);
    // The border lies over the fill: of the 10 x 10 box, the inner 8 x 8 shows the fill colour and
    // the 36 edge pixels, corners included, show the drawing colour.
    EXPECT_TRUE(box_is(11, 21, 18, 28, SLOT[2]));
    for (int i = 10; i <= 19; i++) {
        EXPECT_EQ(pc98.gfx->pixels[20][i], SLOT[4]);
        EXPECT_EQ(pc98.gfx->pixels[29][i], SLOT[4]);
    }
    for (int i = 20; i <= 29; i++) {
        EXPECT_EQ(pc98.gfx->pixels[i][10], SLOT[4]);
        EXPECT_EQ(pc98.gfx->pixels[i][19], SLOT[4]);
    }
    EXPECT_EQ(count(0), SCREEN_W * SCREEN_H - 100);
}

TEST_F(Draw, DegenerateBoxesAreLinesAndPoints) {
    box(5, 5, 5, 5, 1);
    box(20, 7, 30, 7, 1);
    box(40, 2, 40, 12, 1);
    // One pixel, then 11 across (20 to 30), then 11 down (2 to 12). Colour 1 shows register 1, so
    // no SLOT lookup is needed.
    EXPECT_EQ(count(1), 1 + 11 + 11);
    EXPECT_TRUE(box_is(20, 7, 30, 7, 1));
    EXPECT_TRUE(box_is(40, 2, 40, 12, 1));
}

TEST_F(Draw, DrawpolyDrawsTheClosedBorderOnly) {
    int pts[10] = {10, 10, 20, 10, 20, 15, 10, 15, 10, 10};
    setcolor(6);
    drawpoly(5, pts);
    // Two rows of 11 pixels, and two sides of 4 for rows 11 to 14, since the corners already
    // belong to the rows.
    EXPECT_EQ(count(SLOT[6]), 2 * 11 + 2 * 4);
    EXPECT_TRUE(box_is(11, 11, 19, 14, 0));
    EXPECT_EQ(pc98.gfx->pixels[10][10], SLOT[6]);
    EXPECT_EQ(pc98.gfx->pixels[15][20], SLOT[6]);
    // An open polyline is not closed: the last corner does not join the first.
    memset(pc98.gfx->pixels, 0, sizeof pc98.gfx->pixels);
    drawpoly(4, pts);
    // Each corner counts once: 11 along the top, 5 more down the right side to row 15, then 10
    // more back along the bottom. The left side between the rows stays empty.
    EXPECT_EQ(count(SLOT[6]), 11 + 5 + 10);
    EXPECT_EQ(pc98.gfx->pixels[12][10], 0);
}

TEST_F(Draw, LinesJoinTheirEndsAlongTheLongerAxis) {
    int diag[4] = {0, 0, 8, 4};
    setcolor(1);
    drawpoly(2, diag);
    // The longer axis sets the pixel count: 8 steps in x give 9 pixels although y moves only 4.
    // The steep line below takes 10 steps in y and gives 11.
    EXPECT_EQ(count(1), 9);
    EXPECT_EQ(pc98.gfx->pixels[0][0], 1);
    EXPECT_EQ(pc98.gfx->pixels[4][8], 1);
    int steep[4] = {100, 300, 97, 310};
    drawpoly(2, steep);
    EXPECT_EQ(count(1), 9 + 11);
    EXPECT_EQ(pc98.gfx->pixels[300][100], 1);
    EXPECT_EQ(pc98.gfx->pixels[310][97], 1);
}

TEST_F(Draw, DrawingIsClippedToThePlane) {
    box(-5, -5, 3, 3, 1);
    // Only columns and rows 0 to 3 are on the plane, 4 x 4 pixels. The next box keeps columns 630
    // to 639 and rows 390 to 399.
    EXPECT_EQ(count(1), 16);
    box(630, 390, 700, 500, 3);
    EXPECT_EQ(count(SLOT[3]), 10 * 10);
    int far[4] = {-100000, 200, 100000, 200};
    setcolor(7);
    drawpoly(2, far);
    // Only the part of the line on the plane is drawn: row 200 from end to end, one pixel for each
    // of the 640 columns.
    EXPECT_EQ(count(7), 640);
    // Corners at the ends of int: the whole plane, quickly.
    box(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 9);
    EXPECT_EQ(count(9), SCREEN_W * SCREEN_H);
    memset(pc98.gfx->pixels, 0, sizeof pc98.gfx->pixels);
    // The distance from INT_MIN to INT_MAX does not fit an int, so edge arithmetic needs a wider
    // type. Nothing is compared after these calls; the test only needs them to return, also for a
    // count of 0, a null array and a negative count.
    int wild[8] = {INT_MIN, 0, INT_MAX, 399, INT_MAX, INT_MIN, 0, INT_MAX};
    fillpoly(4, wild);  // no overflow, nothing out of the plane
    drawpoly(4, wild);
    fillpoly(0, wild);
    fillpoly(4, nullptr);
    drawpoly(-3, wild);
}

struct size_case {
    int x1, y1, x2, y2;
    unsigned want;
};

class ImageSize : public CoreTest {};

TEST_F(ImageSize, Values) {
    // A size is a 6-byte head plus 4 planes for each row, each plane row rounded up to whole
    // bytes. 640 x 48 gives 6 + 4 * 48 * 80 = 15366. Eight pixels need one byte per plane, 10 in
    // all, and a ninth pixel makes it 14.
    const size_case cases[] = {
        {0, 352, 639, 399, 15366},  // the 640 x 48 bar area
        {0, 0, 639, 48, 15686},     // 640 x 49, what the restore reads
        {0, 0, 0, 0, 10},
        {0, 0, 7, 0, 10},
        {0, 0, 8, 0, 14},
        {639, 399, 0, 352, 15366},  // corners in either order
        {0, 0, 639, 399, IMAGE_SIZE_TOO_BIG},  // 128006 bytes: does not fit 16 bits
        {INT_MIN, 0, INT_MAX, 0, IMAGE_SIZE_TOO_BIG},
    };
    for (const size_case &c : cases)
        EXPECT_EQ(imagesize(c.x1, c.y1, c.x2, c.y2), c.want) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

// A buffer that ends at an inaccessible page: reading or writing one byte
// past its end faults.
struct fenced {
    uint8_t *base = nullptr;
    size_t span = 0;
    uint8_t *data = nullptr;
    explicit fenced(size_t n) {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Room for n bytes in whole pages, plus one page for the fence.
        size_t pages = (n + page - 1) / page + 1;
        span = pages * page;
        base = static_cast<uint8_t *>(mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + span - page, page, PROT_NONE);
        // The data is pushed up against the fence, not placed at the start of the mapping. With n
        // = 22 and 4096-byte pages, span is 8192 and data is base + 4074, so it has no particular
        // alignment.
        data = base + span - page - n;
    }
    ~fenced() { munmap(base, span); }
};

TEST_F(Draw, GetimageWritesTheHeadAndPlanes) {
    // The values are picked to tell the planes apart: 0xF sets all four, 0x1 only plane 0, 0x8
    // only plane 3 and 0x6 planes 1 and 2. Pixel 9 falls in the second byte of a plane row as
    // 0x40, because the leftmost pixel is the highest bit.
    pc98.gfx->pixels[0][0] = 0xF;
    pc98.gfx->pixels[0][1] = 0x1;
    pc98.gfx->pixels[0][9] = 0x8;
    pc98.gfx->pixels[1][0] = 0x6;
    fenced img(imagesize(0, 0, 9, 1));
    getimage(0, 0, 9, 1, img.data);
    const uint8_t want[] = {9, 0, 1, 0, 0, 0,
                            // row 0: planes of bits 0..3, two bytes each
                            0xC0, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x40,
                            // row 1
                            0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00};
    ASSERT_EQ(imagesize(0, 0, 9, 1), sizeof want);
    EXPECT_EQ(std::vector<uint8_t>(img.data, img.data + sizeof want), std::vector<uint8_t>(want, want + sizeof want));
}

TEST_F(Draw, StripRoundTripAtBottomAndTopLeavesOtherPixelsAlone) {
    for (int top : {352, 0}) {
        SCOPED_TRACE(top);
        pattern();
        std::vector<uint8_t> before(&pc98.gfx->pixels[0][0], &pc98.gfx->pixels[0][0] + sizeof pc98.gfx->pixels);
        static uint8_t strip[16000];
        unsigned n = imagesize(0, top, 639, top + 47);
        getimage(0, top, 639, top + 47, strip);
        // The head holds width - 1 and height - 1, low byte first.
        EXPECT_EQ(strip[0] | strip[1] << 8, 639);
        EXPECT_EQ(strip[2] | strip[3] << 8, 47);
        box(0, top, 639, top + 47, 3);  // the bar
        // The restore reads the larger 640 x 49 size; the head still says 48 rows.
        static uint8_t back[16000];
        // The filler stands in for whatever lies after the image. If putimage went by the larger
        // size, the extra row would be drawn from 0xEE bytes and the comparison with the whole
        // plane would fail.
        memset(back, 0xEE, sizeof back);
        memcpy(back, strip, n);
        putimage(0, top, back, COPY_PUT);
        EXPECT_EQ(memcmp(before.data(), pc98.gfx->pixels, sizeof pc98.gfx->pixels), 0);
    }
}

TEST_F(Draw, PutimageElsewhereChangesOnlyItsRectangle) {
    pattern();
    static uint8_t strip[16000];
    getimage(0, 352, 639, 399, strip);
    memset(pc98.gfx->pixels, 0, sizeof pc98.gfx->pixels);
    putimage(0, 100, strip, COPY_PUT);
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            // Row 100 receives what was row 352, so the pattern is worked out for y + 252.
            uint8_t want = (y >= 100 && y < 148) ? static_cast<uint8_t>((x * 7 + (y + 252) * 3 + x / 5) & 15) : 0;
            ASSERT_EQ(pc98.gfx->pixels[y][x], want) << x << "," << y;
        }
}

TEST_F(Draw, ImagesAreClippedAtEveryEdge) {
    pattern();
    fenced img(imagesize(0, 0, 15, 3));
    getimage(0, 0, 15, 3, img.data);
    memset(pc98.gfx->pixels, 0, sizeof pc98.gfx->pixels);
    putimage(632, 398, img.data, COPY_PUT);  // 8 x 2 of it on the plane
    putimage(-8, -2, img.data, COPY_PUT);    // its lower right 8 x 2
    int set = 0;
    for (auto &row : pc98.gfx->pixels)
        for (uint8_t p : row) set += p != 0;
    // The two visible pieces have 16 pixels each. This is an upper limit because the pattern
    // itself contains zeros.
    EXPECT_LE(set, 32);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(pc98.gfx->pixels[398 + y][632 + x], (x * 7 + y * 3 + x / 5) & 15);
            EXPECT_EQ(pc98.gfx->pixels[y][x], ((x + 8) * 7 + (y + 2) * 3 + (x + 8) / 5) & 15);
        }
    // Adding the image's width to INT_MAX would overflow an int, so clipping must cope with
    // positions at both ends of the range.
    putimage(INT_MAX, INT_MIN, img.data, COPY_PUT);  // wholly off the plane
    putimage(INT_MIN, INT_MAX, img.data, COPY_PUT);

    // Off-plane pixels read as 0, and exactly imagesize bytes are written.
    memset(pc98.gfx->pixels, 0, sizeof pc98.gfx->pixels);
    pc98.gfx->pixels[0][0] = 5;
    // The 8 x 8 area takes one byte per plane, so 4 bytes per row, and plane row 0 starts at byte
    // 6 + 4 * 4. Value 5 sets bits 0 and 2, hence the two planes checked.
    fenced part(imagesize(-4, -4, 3, 3));
    getimage(-4, -4, 3, 3, part.data);
    EXPECT_EQ(part.data[6 + 4 * 4 + 0], 0x08);  // row 4, plane 0: pixel (0, 0) is the fifth
    EXPECT_EQ(part.data[6 + 4 * 4 + 2], 0x08);  // plane 2
    EXPECT_EQ(part.data[6], 0);
}

struct head_case {
    const char *title;
    unsigned w1, h1;  // the head's width - 1 and height - 1
    bool draws;
};

TEST_F(Draw, PutimageReadsNoMoreThanTheHeadSaysAndRefusesAbsurdHeads) {
    const head_case cases[] = {
        {"640 x 49, the largest the program keeps", 639, 48, true},
        {"8 x 3998: 15998 bytes, clipped to the plane", 7, 3997, true},
        {"8 x 3999: 16002 bytes", 7, 3998, false},
        {"65536 x 1", 0xFFFF, 0, false},
        {"65536 x 65536", 0xFFFF, 0xFFFF, false},
        {"1 x 65536", 0, 0xFFFF, false},
    };
    for (const head_case &c : cases) {
        SCOPED_TRACE(c.title);
        memset(pc98.gfx->pixels, 0, sizeof pc98.gfx->pixels);
        // The size the head claims, by the same rule as imagesize: 8 x 3998 needs 6 + 4 * 3998 =
        // 15998 bytes and one row more needs 16002, just over the 16000 limit.
        uint64_t need = 6 + 4ull * (c.h1 + 1) * ((c.w1 + 1 + 7) / 8);
        size_t n = need <= 16000 ? need : 16000;  // what a caller's 16000-byte buffer holds
        // The fence follows right after the bytes available, so an oversized image must be refused
        // from its head alone; reading on would fault.
        fenced img(n);
        memset(img.data, 0xFF, n);
        img.data[0] = static_cast<uint8_t>(c.w1);
        img.data[1] = static_cast<uint8_t>(c.w1 >> 8);
        img.data[2] = static_cast<uint8_t>(c.h1);
        img.data[3] = static_cast<uint8_t>(c.h1 >> 8);
        img.data[4] = img.data[5] = 0;
        putimage(0, 0, img.data, COPY_PUT);
        // All data bytes are 0xFF, so a drawn pixel has all four plane bits set and reads 15,
        // while a refused image leaves the cleared 0.
        EXPECT_EQ(pc98.gfx->pixels[0][0], c.draws ? 15 : 0);
    }
}

}  // namespace
