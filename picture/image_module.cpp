// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv-images.so: SDL2_image decoding a picture file into 8-bit RGBA (see
// image_module.h). SDL itself is never initialised: only its surfaces are
// used.
#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "picture/image_module.h"

extern "C" __attribute__((visibility("default"))) int zqconv_image_decode_v2(const uint8_t *data, size_t n,
                                                                            const char *type, uint8_t **rgba, int *w,
                                                                            int *h, char *error, size_t error_size) {
    *rgba = nullptr;
    *w = *h = 0;
    SDL_RWops *rw = n <= INT_MAX ? SDL_RWFromConstMem(data, static_cast<int>(n)) : nullptr;
    if (!rw) {
        std::snprintf(error, error_size, "cannot be decoded (%s)", n > INT_MAX ? "too long" : SDL_GetError());
        return 0;
    }
    SDL_Surface *s = IMG_LoadTyped_RW(rw, 1, type);
    if (!s) {
        std::snprintf(error, error_size, "cannot be decoded (%s)", IMG_GetError());
        return 0;
    }
    // RGBA in byte order, whatever the surface held (a GIF's first frame,
    // indexed BMPs and TGAs, grey TIFFs).
    SDL_Surface *c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) {
        std::snprintf(error, error_size, "cannot be decoded (%s)", SDL_GetError());
        return 0;
    }
    const size_t row = static_cast<size_t>(c->w) * 4;
    uint8_t *out = static_cast<uint8_t *>(std::malloc(row * static_cast<size_t>(c->h) + 1));
    if (!out) {
        SDL_FreeSurface(c);
        std::snprintf(error, error_size, "out of memory");
        return 0;
    }
    SDL_LockSurface(c);
    for (int y = 0; y < c->h; y++)
        std::memcpy(out + row * static_cast<size_t>(y), static_cast<const uint8_t *>(c->pixels) + static_cast<size_t>(y) * c->pitch, row);
    SDL_UnlockSurface(c);
    *w = c->w;
    *h = c->h;
    SDL_FreeSurface(c);
    *rgba = out;
    return 1;
}
