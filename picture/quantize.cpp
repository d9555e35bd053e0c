// SPDX-License-Identifier: GPL-3.0-or-later
// Quantizing with libimagequant (see quantize.h). A posterization of 4 bits
// makes libimagequant choose colours of 16 levels a channel; each chosen
// colour is then taken to its nearest 4-bit level, so the picture's levels
// and the colours the dithering aimed at agree.
#include "picture/quantize.h"

#include <dlfcn.h>
#include <libimagequant.h>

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

bool quantize_to_picture(const quantize_request &q, zq_picture *pic, int *quality, int *used,
                         std::string *error) {
    use_one_thread();
    liq_attr *attr = liq_attr_create();
    if (!attr) {
        *error = "out of memory";
        return false;
    }
    liq_set_max_colors(attr, q.colours);
    liq_set_min_posterization(attr, 4);
    liq_set_speed(attr, q.speed);
    liq_image *image = liq_image_create_rgba(attr, q.rgba, q.width, q.height, 0);
    if (!image) {
        liq_attr_destroy(attr);
        *error = "libimagequant took no image";
        return false;
    }
    for (int i = 0; i < q.palette_count; i++) {
        liq_color c = {static_cast<unsigned char>(17 * q.palette[i][0]), static_cast<unsigned char>(17 * q.palette[i][1]),
                       static_cast<unsigned char>(17 * q.palette[i][2]), 255};
        liq_image_add_fixed_color(image, c);
    }
    liq_result *res = nullptr;
    liq_error err = liq_image_quantize(image, attr, &res);
    if (err != LIQ_OK || !res) {
        liq_image_destroy(image);
        liq_attr_destroy(attr);
        *error = "libimagequant error " + std::to_string(static_cast<int>(err));
        return false;
    }
    liq_set_dithering_level(res, q.dither ? 1.0f : 0.0f);
    std::vector<uint8_t> index(static_cast<size_t>(q.width) * q.height);
    err = liq_write_remapped_image(res, image, index.data(), index.size());
    const liq_palette *lp = liq_get_palette(res);
    bool ok = err == LIQ_OK && lp && lp->count >= 1 && lp->count <= static_cast<unsigned>(ZQ_COLOURS);

    uint8_t number_of[256] = {};
    decltype(pic->palette) palette = {};  // the caller's picture is written only on success
    if (ok) {
        // A palette of libimagequant's choosing takes its colours in the
        // order the pixels first use them (as an exact conversion does), and
        // a colour no pixel took is black: libimagequant orders colours of
        // equal weight as the C library's qsort leaves them, and fills a slot
        // nothing needs with whatever its arithmetic left, neither the same
        // on every system.
        int order[256], first[256];
        if (q.palette_count == 0) {
            for (unsigned i = 0; i < lp->count; i++) first[i] = -1;
            for (size_t at = 0; at < index.size(); at++)
                if (index[at] < lp->count && first[index[at]] < 0) first[index[at]] = static_cast<int>(at);
            auto key = [&](unsigned i) {
                const liq_color &e = lp->entries[i];
                return std::make_tuple(first[i] < 0, first[i] < 0 ? 0 : first[i], e.r, e.g, e.b, i);
            };
            for (unsigned i = 0; i < lp->count; i++) order[i] = static_cast<int>(i);
            std::sort(order, order + lp->count, [&](int a, int b) { return key(a) < key(b); });
        }
        for (unsigned k = 0; k < lp->count; k++) {
            const unsigned i = q.palette_count == 0 ? static_cast<unsigned>(order[k]) : k;
            const uint8_t level[3] = {level_from_sample(lp->entries[i].r, 255), level_from_sample(lp->entries[i].g, 255),
                                      level_from_sample(lp->entries[i].b, 255)};
            if (q.palette_count == 0) {
                number_of[i] = static_cast<uint8_t>(k);
                if (first[i] >= 0) std::memcpy(palette[k], level, 3);
                continue;
            }
            // libimagequant keeps the fixed colours but not their order: the
            // nearest given entry, the first of equals.
            int best = 0, best_d = 1 << 30;
            for (int j = 0; j < q.palette_count; j++) {
                int dd = 0;
                for (int c = 0; c < 3; c++) dd += (q.palette[j][c] - level[c]) * (q.palette[j][c] - level[c]);
                if (dd < best_d) best = j, best_d = dd;
            }
            number_of[i] = static_cast<uint8_t>(best);
        }
        if (q.palette_count > 0) std::memcpy(palette, q.palette, sizeof q.palette);
        *quality = liq_get_quantization_quality(res);
        if (*quality < 0) *quality = liq_get_remapping_quality(res);
    } else {
        *error = "libimagequant gave no palette";
    }
    liq_result_destroy(res);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    if (!ok) return false;

    std::memcpy(pic->palette, palette, sizeof palette);

    pic->width = q.width;
    pic->height = q.height;
    bool seen[ZQ_COLOURS] = {};
    for (int y = 0; y < q.height; y++)
        for (int x = 0; x < q.width; x++) {
            uint8_t v = index[static_cast<size_t>(y) * q.width + x];
            pic->pixels[y][x] = number_of[v];
            seen[number_of[v]] = true;
        }
    *used = 0;
    for (bool s : seen) *used += s;
    return true;
}
