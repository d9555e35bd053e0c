// SPDX-License-Identifier: GPL-3.0-or-later
// Scaling down to fit while the pixels come in (see fit.h). The area
// average in exact integers: along x, a pixel of the rows covers
// [x tw, (x + 1) tw) and output column ox covers [ox rw, (ox + 1) rw), so a
// pixel falls into one output column or splits between two, with whole
// weights; the same along y. Each output pixel's weights add up to rw x rh.
#include "picture/fit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "picture/levels.h"

fit_size fit_target(uint32_t w, uint32_t h) {
    const uint64_t W = w, H = h;
    fit_size t;
    if (W * ZQ_MAX_H >= H * ZQ_MAX_W) {  // the width decides
        t.w = ZQ_MAX_W;
        t.h = static_cast<uint32_t>((H * ZQ_MAX_W * 2 + W) / (2 * W));
    } else {
        t.h = ZQ_MAX_H;
        t.w = static_cast<uint32_t>((W * ZQ_MAX_H * 2 + H) / (2 * H));
    }
    t.w = std::clamp<uint32_t>(t.w, 1, std::min<uint32_t>(w, ZQ_MAX_W));
    t.h = std::clamp<uint32_t>(t.h, 1, std::min<uint32_t>(h, ZQ_MAX_H));
    return t;
}

static uint32_t gcd(uint32_t a, uint32_t b) {
    while (b) {
        const uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

void fit_release(fit_state *f) {
    for (fit_blocks &b : f->blocks) {
        std::free(b.cells);
        b.cells = nullptr;
    }
    f->live_blocks = 0;
    std::vector<uint32_t>().swap(f->sums32);
    std::vector<uint32_t>().swap(f->line32);
    std::vector<uint64_t>().swap(f->sums64);
    std::vector<uint64_t>().swap(f->line64);
    std::vector<uint32_t>().swap(f->col_out);
    std::vector<uint32_t>().swap(f->col_weight);
}

void fit_begin(fit_state *f, uint32_t source_w, uint32_t source_h, uint32_t rows_w, uint32_t rows_h,
               const uint8_t background[3]) {
    fit_release(f);
    f->source_w = source_w;
    f->source_h = source_h;
    f->rows_w = rows_w;
    f->rows_h = rows_h;
    f->target = fit_target(source_w, source_h);
    std::memcpy(f->background, background, 3);
    const uint32_t tw = f->target.w, th = f->target.h;
    f->narrow = static_cast<uint64_t>(rows_w) * rows_h * 256 < (1ull << 32);  // the rounding half too
    if (f->narrow) {
        f->sums32.assign(static_cast<size_t>(tw) * th * 3, 0);
        f->line32.assign(static_cast<size_t>(tw) * 3, 0);
    } else {
        f->sums64.assign(static_cast<size_t>(tw) * th * 3, 0);
        f->line64.assign(static_cast<size_t>(tw) * 3, 0);
    }
    f->col_out.resize(rows_w);
    f->col_weight.resize(rows_w);
    for (uint32_t x = 0; x < rows_w; x++) {
        const uint64_t start = static_cast<uint64_t>(x) * tw;
        const uint32_t ox = static_cast<uint32_t>(start / rows_w);
        f->col_out[x] = ox;
        f->col_weight[x] = static_cast<uint32_t>(std::min<uint64_t>((ox + 1ull) * rows_w, start + tw) - start);
    }
    // Whole factors: the divisors of both sides that make the picture fit,
    // smallest first. Each grid is calloc'd: pages a photograph never
    // reaches (it leaves every grid at its first pixels) are never touched.
    if (rows_w != source_w || rows_h != source_h) return;
    const uint32_t g = gcd(source_w, source_h);
    int n = 0;
    for (uint32_t k = 2; k <= g && n < FIT_FACTORS_TRIED; k++) {
        if (g % k || source_w / k > static_cast<uint32_t>(ZQ_MAX_W) || source_h / k > static_cast<uint32_t>(ZQ_MAX_H))
            continue;
        const size_t cells = static_cast<size_t>(source_w / k) * (source_h / k);
        f->blocks[n].factor = k;
        f->blocks[n].cells = static_cast<uint8_t *>(std::calloc(cells, 4));
        if (f->blocks[n].cells) f->live_blocks++;
        n++;
    }
}

// Each live grid's block of (x, y) takes the colour or, holding another, dies.
static void check_blocks(fit_state *f, const uint8_t rgb[3], uint32_t x, uint32_t y) {
    for (fit_blocks &b : f->blocks) {
        if (!b.cells) continue;
        const uint32_t k = b.factor, cw = f->source_w / k;
        uint8_t *cell = b.cells + (static_cast<size_t>(y / k) * cw + x / k) * 4;
        if (!cell[3]) {
            std::memcpy(cell, rgb, 3);
            cell[3] = 1;
        } else if (std::memcmp(cell, rgb, 3) != 0) {
            std::free(b.cells);
            b.cells = nullptr;
            f->live_blocks--;
        }
    }
}

// fit_add for sums of type T (see fit_state::narrow).
template <typename T>
static void add_pixels(fit_state *f, T *sums, T *line, const uint8_t *rgba, uint32_t count, uint32_t x0,
                       uint32_t step, uint32_t y) {
    const uint32_t tw = f->target.w, th = f->target.h, rw = f->rows_w, rh = f->rows_h;
    const uint64_t top = static_cast<uint64_t>(y) * th;
    const uint32_t oy = static_cast<uint32_t>(top / rh);
    const T wy0 = static_cast<T>(std::min<uint64_t>((oy + 1ull) * rh, top + th) - top), wy1 = static_cast<T>(th - wy0);
    T *row0 = sums + static_cast<size_t>(oy) * tw * 3;
    T *row1 = wy1 ? row0 + static_cast<size_t>(tw) * 3 : nullptr;
    const bool whole_row = x0 == 0 && step == 1 && count == rw;
    if (whole_row) std::fill(line, line + static_cast<size_t>(tw) * 3, T(0));
    const uint32_t *col_out = f->col_out.data(), *col_weight = f->col_weight.data();
    for (uint32_t i = 0, x = x0; i < count && x < rw; i++, x += step) {
        const uint8_t *px = rgba + 4 * static_cast<size_t>(i);
        uint8_t rgb[3] = {px[0], px[1], px[2]};
        if (px[3] != 255)
            for (int c = 0; c < 3; c++) rgb[c] = over(px[c], px[3], f->background[c]);
        if (f->live_blocks) check_blocks(f, rgb, x, y);
        const uint32_t ox = col_out[x];
        const T wx0 = static_cast<T>(col_weight[x]), wx1 = static_cast<T>(tw - col_weight[x]);
        if (whole_row) {
            T *l = line + static_cast<size_t>(ox) * 3;
            for (int c = 0; c < 3; c++) l[c] += rgb[c] * wx0;
            if (wx1)
                for (int c = 0; c < 3; c++) l[c + 3] += rgb[c] * wx1;
            continue;
        }
        for (int c = 0; c < 3; c++) {
            const size_t at = static_cast<size_t>(ox) * 3 + c;
            row0[at] += rgb[c] * wx0 * wy0;
            if (wx1) row0[at + 3] += rgb[c] * wx1 * wy0;
            if (row1) {
                row1[at] += rgb[c] * wx0 * wy1;
                if (wx1) row1[at + 3] += rgb[c] * wx1 * wy1;
            }
        }
    }
    if (!whole_row) return;
    for (size_t at = 0; at < static_cast<size_t>(tw) * 3; at++) row0[at] += line[at] * wy0;
    if (row1)
        for (size_t at = 0; at < static_cast<size_t>(tw) * 3; at++) row1[at] += line[at] * wy1;
}

void fit_add(fit_state *f, const uint8_t *rgba, uint32_t count, uint32_t x0, uint32_t step, uint32_t y) {
    if (y >= f->rows_h || count == 0) return;
    if (f->narrow) add_pixels(f, f->sums32.data(), f->line32.data(), rgba, count, x0, step, y);
    else add_pixels(f, f->sums64.data(), f->line64.data(), rgba, count, x0, step, y);
}

// The means of the sums, rounded, as opaque RGBA.
template <typename T> static void means(const T *sums, T total, uint8_t *rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; i++)
        for (int c = 0; c < 3; c++) rgba[4 * i + c] = static_cast<uint8_t>((sums[3 * i + c] + total / 2) / total);
}

void fit_end(fit_state *f, std::vector<uint8_t> *rgba, uint32_t *w, uint32_t *h, int *factor) {
    for (const fit_blocks &b : f->blocks) {
        if (!b.cells) continue;
        // The smallest whole factor whose blocks all hold one colour.
        const uint32_t k = b.factor, cw = f->source_w / k, ch = f->source_h / k;
        rgba->assign(static_cast<size_t>(cw) * ch * 4, 255);
        for (size_t i = 0; i < static_cast<size_t>(cw) * ch; i++) std::memcpy(rgba->data() + 4 * i, b.cells + 4 * i, 3);
        *w = cw;
        *h = ch;
        *factor = static_cast<int>(k);
        fit_release(f);
        return;
    }
    const uint32_t tw = f->target.w, th = f->target.h;
    const uint64_t total = static_cast<uint64_t>(f->rows_w) * f->rows_h;
    rgba->assign(static_cast<size_t>(tw) * th * 4, 255);
    if (f->narrow) means(f->sums32.data(), static_cast<uint32_t>(total), rgba->data(), static_cast<size_t>(tw) * th);
    else means(f->sums64.data(), total, rgba->data(), static_cast<size_t>(tw) * th);
    *w = tw;
    *h = th;
    *factor = 0;
    fit_release(f);
}
