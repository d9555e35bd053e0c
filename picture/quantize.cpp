// SPDX-License-Identifier: GPL-3.0-or-later
// Quantizing (see quantize.h). libimagequant chooses the colours: a
// posterization of 4 bits makes it choose colours of 16 levels a channel,
// each then taken to its nearest 4-bit level. The pixels are mapped here,
// onto those levels as the screen shows them (17 v): the nearest colour, or
// with dithering a serpentine Floyd-Steinberg in integers, so that the
// picture's levels and the colours the dithering aimed at agree, and the
// same numbers come on every system.
#include "picture/quantize.h"

#include <dlfcn.h>
#include <libimagequant.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "picture/levels.h"

// libimagequant runs its loops on OpenMP threads, as many as processors.
// For a picture of 640 x 400 one thread is as fast, and many are far slower
// on a busy machine; libgomp, loaded with libimagequant, is told so when it
// is there. Told at every call: the lookup costs far less than a quantizing.
static void use_one_thread(void) {
    using set_threads = void (*)(int);
    if (void *f = dlsym(RTLD_DEFAULT, "omp_set_num_threads")) reinterpret_cast<set_threads>(f)(1);
}

// The colours the pixels are mapped onto: count entries of 8-bit samples
// (17 times a level), held apart per channel for the search.
struct remap_palette {
    alignas(16) float r[ZQ_COLOURS], g[ZQ_COLOURS], b[ZQ_COLOURS];
    int count;
};

static void set_remap_palette(remap_palette *p, const uint8_t levels[][3], int count) {
    p->count = count;
    for (int i = 0; i < ZQ_COLOURS; i++) {
        // Slots past the count lie far off, and are never the nearest.
        const bool live = i < count;
        p->r[i] = live ? 17.0f * levels[i][0] : 1e6f;
        p->g[i] = live ? 17.0f * levels[i][1] : 1e6f;
        p->b[i] = live ? 17.0f * levels[i][2] : 1e6f;
    }
}

// The entry nearest to (r, g, b), each 0..255, by the sum of squared
// differences; the first of equals. The sums are whole numbers below 2^24,
// exact in a float, so the vector and the plain forms agree.
static inline int nearest(const remap_palette &p, int r, int g, int b) {
#if defined(__SSE2__)
    const __m128 vr = _mm_set1_ps(static_cast<float>(r)), vg = _mm_set1_ps(static_cast<float>(g)),
                 vb = _mm_set1_ps(static_cast<float>(b));
    __m128 d[ZQ_COLOURS / 4];
    for (int k = 0; k < ZQ_COLOURS / 4; k++) {
        const __m128 dr = _mm_sub_ps(vr, _mm_load_ps(p.r + 4 * k)), dg = _mm_sub_ps(vg, _mm_load_ps(p.g + 4 * k)),
                     db = _mm_sub_ps(vb, _mm_load_ps(p.b + 4 * k));
        d[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
    }
    __m128 m = _mm_min_ps(_mm_min_ps(d[0], d[1]), _mm_min_ps(d[2], d[3]));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
    unsigned equal = 0;
    for (int k = 0; k < ZQ_COLOURS / 4; k++)
        equal |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(d[k], m))) << (4 * k);
    return __builtin_ctz(equal);
#else
    int best = 0;
    float best_d = 0;
    for (int i = 0; i < ZQ_COLOURS; i++) {
        const float dr = r - p.r[i], dg = g - p.g[i], db = b - p.b[i], d = dr * dr + dg * dg + db * db;
        if (i == 0 || d < best_d) best = i, best_d = d;
    }
    return best;
#endif
}

// The bound on a dithered pixel's miss (its squared distance, summed over
// the channels) past which only 3/4 of it is passed on: 2.4 times the mean
// of the plain mapping's over the pixels, and at least 2048 (a miss of 45).
// Without it, where the palette holds no colour on one side of the
// pixels', their error grows until a colour far off is taken: green specks
// in a grey-yellow ramp.
static int64_t damping_bound(const remap_palette &p, const uint8_t *rgba, size_t pixels) {
    uint64_t sum = 0;
    for (size_t at = 0; at < pixels; at++) {
        const uint8_t *px = rgba + 4 * at;
        const int i = nearest(p, px[0], px[1], px[2]);
        const int dr = px[0] - static_cast<int>(p.r[i]), dg = px[1] - static_cast<int>(p.g[i]),
                  db = px[2] - static_cast<int>(p.b[i]);
        sum += static_cast<uint64_t>(dr * dr + dg * dg + db * db);
    }
    const uint64_t mean24 = pixels ? sum * 24 / (10 * pixels) : 0;
    return static_cast<int64_t>(std::max<uint64_t>(2048, mean24));
}

// Maps w x h opaque RGBA pixels onto the palette, one entry number a pixel.
// Dithering: Floyd-Steinberg, left to right on even rows and right to left
// on odd ones; each pixel aims at its colour plus the error that reached it
// (in sixteenths), held within 0..255, and passes on 15/16 of what its entry
// misses by (7 ahead; 3, 5, 1 below), so that errors fade rather than run
// on, and 3/4 of that past the damping bound.
static void remap(const uint8_t *rgba, int w, int h, const remap_palette &p, bool dither, int64_t bound,
                  uint8_t *index) {
    if (!dither) {
        for (size_t at = 0; at < static_cast<size_t>(w) * h; at++)
            index[at] = static_cast<uint8_t>(nearest(p, rgba[4 * at], rgba[4 * at + 1], rgba[4 * at + 2]));
        return;
    }
    // Per column and channel, with one column of room at each end.
    std::vector<int> errors(static_cast<size_t>(w + 2) * 3 * 2, 0);
    int *here = errors.data(), *below = here + static_cast<size_t>(w + 2) * 3;
    for (int y = 0; y < h; y++) {
        std::fill(below, below + static_cast<size_t>(w + 2) * 3, 0);
        const int dir = (y & 1) ? -1 : 1;
        for (int i = 0, x = dir > 0 ? 0 : w - 1; i < w; i++, x += dir) {
            const size_t at = static_cast<size_t>(y) * w + x;
            const uint8_t *px = rgba + 4 * at;
            int *e = here + 3 * (x + 1);
            int aim[3];
            for (int c = 0; c < 3; c++) aim[c] = std::clamp(px[c] + (e[c] >> 4), 0, 255);
            const int n = nearest(p, aim[0], aim[1], aim[2]);
            index[at] = static_cast<uint8_t>(n);
            int miss[3] = {(aim[0] - static_cast<int>(p.r[n])) * 15 / 16, (aim[1] - static_cast<int>(p.g[n])) * 15 / 16,
                           (aim[2] - static_cast<int>(p.b[n])) * 15 / 16};
            if (miss[0] * miss[0] + miss[1] * miss[1] + miss[2] * miss[2] > bound)
                for (int &m : miss) m = m * 3 / 4;
            int *ahead = here + 3 * (x + 1 + dir), *b = below + 3 * (x + 1);
            for (int c = 0; c < 3; c++) {
                ahead[c] += 7 * miss[c];
                b[c - 3 * dir] += 3 * miss[c];
                b[c] += 5 * miss[c];
                b[c + 3 * dir] += miss[c];
            }
        }
        std::swap(here, below);
    }
}

// One step of k-means on the chosen levels, as libimagequant takes on its
// own mapping: each entry becomes the level nearest to the mean of the
// pixels nearest to it (an entry no pixel is nearest to stays). The colours
// it chose are those of 4-bit buckets, a little off the colours they hold.
static void refine_levels(uint8_t levels[][3], int count, const uint8_t *rgba, size_t pixels) {
    remap_palette p;
    set_remap_palette(&p, levels, count);
    uint64_t sums[ZQ_COLOURS][3] = {}, n[ZQ_COLOURS] = {};
    for (size_t at = 0; at < pixels; at++) {
        const uint8_t *px = rgba + 4 * at;
        const int i = nearest(p, px[0], px[1], px[2]);
        for (int c = 0; c < 3; c++) sums[i][c] += px[c];
        n[i]++;
    }
    for (int i = 0; i < count; i++)
        for (int c = 0; n[i] && c < 3; c++)
            levels[i][c] = level_from_sample(static_cast<unsigned>((sums[i][c] + n[i] / 2) / n[i]), 255);
}

// libimagequant's histogram of a picture of at least this many pixels is
// made from every other pixel of every other row: the colours it chooses
// are as good (the mapping sees every pixel), in a third of the time.
constexpr size_t SAMPLED_FROM_PIXELS = 1u << 17;

bool quantize_to_picture(const quantize_request &q, zq_picture *pic, int *quality, int *used,
                         std::string *error) {
    use_one_thread();
    liq_attr *attr = liq_attr_create();
    if (!attr) {
        *error = "out of memory";
        return false;
    }
    // Mapping onto a palette, libimagequant is asked for those colours only:
    // its quality is then the palette's.
    liq_set_max_colors(attr, q.palette_count > 0 ? std::max(2, q.palette_count) : q.colours);
    liq_set_min_posterization(attr, 4);
    liq_set_speed(attr, q.speed);
    std::vector<uint8_t> sample;
    const uint8_t *seen_rgba = q.rgba;
    int seen_w = q.width, seen_h = q.height;
    if (static_cast<size_t>(q.width) * q.height >= SAMPLED_FROM_PIXELS) {
        seen_w = (q.width + 1) / 2;
        seen_h = (q.height + 1) / 2;
        sample.resize(static_cast<size_t>(seen_w) * seen_h * 4);
        for (int y = 0; y < seen_h; y++)
            for (int x = 0; x < seen_w; x++)
                std::memcpy(&sample[(static_cast<size_t>(y) * seen_w + x) * 4],
                            q.rgba + (static_cast<size_t>(2 * y) * q.width + 2 * x) * 4, 4);
        seen_rgba = sample.data();
    }
    liq_image *image = liq_image_create_rgba(attr, seen_rgba, seen_w, seen_h, 0);
    liq_histogram *histogram = image ? liq_histogram_create(attr) : nullptr;
    if (!image || !histogram || liq_histogram_add_image(histogram, attr, image) != LIQ_OK) {
        if (histogram) liq_histogram_destroy(histogram);
        if (image) liq_image_destroy(image);
        liq_attr_destroy(attr);
        *error = "libimagequant took no image";
        return false;
    }
    for (int i = 0; i < q.palette_count; i++) {
        liq_color c = {static_cast<unsigned char>(17 * q.palette[i][0]), static_cast<unsigned char>(17 * q.palette[i][1]),
                       static_cast<unsigned char>(17 * q.palette[i][2]), 255};
        liq_histogram_add_fixed_color(histogram, c, 0);
    }
    liq_result *res = nullptr;
    liq_error err = liq_histogram_quantize(histogram, attr, &res);
    liq_histogram_destroy(histogram);
    liq_image_destroy(image);
    if (err != LIQ_OK || !res) {
        liq_attr_destroy(attr);
        *error = "libimagequant error " + std::to_string(static_cast<int>(err));
        return false;
    }
    const liq_palette *lp = liq_get_palette(res);
    const bool ok = lp && lp->count >= 1 && lp->count <= static_cast<unsigned>(ZQ_COLOURS);
    uint8_t levels[ZQ_COLOURS][3] = {};
    int count = 0;
    if (ok && q.palette_count > 0) {
        std::memcpy(levels, q.palette, sizeof q.palette);
        count = q.palette_count;
    } else if (ok) {
        count = static_cast<int>(lp->count);
        for (int i = 0; i < count; i++) {
            levels[i][0] = level_from_sample(lp->entries[i].r, 255);
            levels[i][1] = level_from_sample(lp->entries[i].g, 255);
            levels[i][2] = level_from_sample(lp->entries[i].b, 255);
        }
        refine_levels(levels, count, seen_rgba, static_cast<size_t>(seen_w) * seen_h);
    }
    if (ok) *quality = liq_get_quantization_quality(res);
    liq_result_destroy(res);
    liq_attr_destroy(attr);
    if (!ok) {
        *error = "libimagequant gave no palette";
        return false;
    }

    remap_palette rp;
    set_remap_palette(&rp, levels, count);
    std::vector<uint8_t> index(static_cast<size_t>(q.width) * q.height);
    const int64_t bound = q.dither ? damping_bound(rp, seen_rgba, static_cast<size_t>(seen_w) * seen_h) : 0;
    remap(q.rgba, q.width, q.height, rp, q.dither, bound, index.data());

    // A palette of libimagequant's choosing takes its colours in the order
    // the pixels first use them (as an exact conversion does), and a colour
    // no pixel took is black: libimagequant orders colours of equal weight
    // as the C library's qsort leaves them, not the same on every system.
    uint8_t number_of[ZQ_COLOURS];
    decltype(pic->palette) palette = {};
    if (q.palette_count > 0) {
        for (int i = 0; i < ZQ_COLOURS; i++) number_of[i] = static_cast<uint8_t>(i);
        std::memcpy(palette, q.palette, sizeof q.palette);
    } else {
        int first[ZQ_COLOURS], order[ZQ_COLOURS];
        for (int i = 0; i < count; i++) first[i] = -1;
        for (size_t at = 0; at < index.size(); at++)
            if (first[index[at]] < 0) first[index[at]] = static_cast<int>(at);
        auto key = [&](int i) {
            return std::make_tuple(first[i] < 0, first[i] < 0 ? 0 : first[i], levels[i][0], levels[i][1], levels[i][2], i);
        };
        for (int i = 0; i < count; i++) order[i] = i;
        std::sort(order, order + count, [&](int a, int b) { return key(a) < key(b); });
        for (int k = 0; k < count; k++) {
            number_of[order[k]] = static_cast<uint8_t>(k);
            if (first[order[k]] >= 0) std::memcpy(palette[k], levels[order[k]], 3);
        }
    }
    std::memcpy(pic->palette, palette, sizeof palette);
    pic->width = q.width;
    pic->height = q.height;
    bool seen[ZQ_COLOURS] = {};
    for (int y = 0; y < q.height; y++)
        for (int x = 0; x < q.width; x++) {
            const uint8_t v = number_of[index[static_cast<size_t>(y) * q.width + x]];
            pic->pixels[y][x] = v;
            seen[v] = true;
        }
    *used = 0;
    for (bool s : seen) *used += s;
    return true;
}
