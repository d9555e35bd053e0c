// SPDX-License-Identifier: GPL-3.0-or-later
// --fit: a picture larger than 640 x 400 scaled down while its pixels come
// in, laid over the background first, so that memory does not grow with the
// picture. Two results are kept at once, and the better one taken at the
// end:
//   - a whole factor k, when the picture is made of k x k blocks of one
//     colour each (pixel art drawn at 2x, 3x...): each block becomes one
//     pixel, crisp; the smallest such factor that fits is taken;
//   - otherwise the area average onto the largest size of the picture's
//     proportions within 640 x 400, each output pixel the mean of the part
//     of the picture it covers (640 x 480 becomes 533 x 400).
// Integer arithmetic throughout: the same pixels on every machine.
#pragma once
#include <cstdint>
#include <vector>

#include "picture/zq_format.h"

struct fit_size {
    uint32_t w, h;
};

// The area average's size for a picture of w x h (either side past 640 x 400).
fit_size fit_target(uint32_t w, uint32_t h);

// A block grid for one whole factor still possible: per cell red, green,
// blue and 1 once a pixel of the block was seen.
struct fit_blocks {
    uint32_t factor = 0;
    uint8_t *cells = nullptr;  // null once a block was found of two colours
};

constexpr int FIT_FACTORS_TRIED = 8;

struct fit_state;
// Frees what a fit holds (fit_end and the state's end do it too).
void fit_release(fit_state *f);

struct fit_state {
    uint32_t source_w = 0, source_h = 0;  // the picture's own size
    uint32_t rows_w = 0, rows_h = 0;      // the size the pixels come at (a decoder may have scaled them)
    fit_size target{};
    uint8_t background[3] = {0, 0, 0};
    // target w x h x 3 weighted sums, and one row's horizontal sums: in 32
    // bits when a sum cannot pass them (256 x rows_w x rows_h below 2^32),
    // else in 64.
    bool narrow = false;
    std::vector<uint32_t> sums32, line32;
    std::vector<uint64_t> sums64, line64;
    std::vector<uint32_t> col_out;        // per column of the rows: its first output column
    std::vector<uint32_t> col_weight;     // and the weight that falls into it (the rest into the next)
    fit_blocks blocks[FIT_FACTORS_TRIED];
    int live_blocks = 0;

    fit_state() = default;
    fit_state(const fit_state &) = delete;
    fit_state &operator=(const fit_state &) = delete;
    ~fit_state() { fit_release(this); }
};

// Starts a fit of a source_w x source_h picture whose pixels will come as
// rows_w x rows_h (at least the target size, at most the source's): whole
// factors are looked for only when they come at the picture's own size.
void fit_begin(fit_state *f, uint32_t source_w, uint32_t source_h, uint32_t rows_w, uint32_t rows_h,
               const uint8_t background[3]);
// count 8-bit RGBA pixels of row y, the first at column x0 and each step
// columns after the one before. Every pixel comes once, in any order.
void fit_add(fit_state *f, const uint8_t *rgba, uint32_t count, uint32_t x0, uint32_t step, uint32_t y);
// The result as opaque 8-bit RGBA, w x h within 640 x 400; *factor is the
// whole factor taken, or 0 for the area average. Frees the state's memory.
void fit_end(fit_state *f, std::vector<uint8_t> *rgba, uint32_t *w, uint32_t *h, int *factor);
