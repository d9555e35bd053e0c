// SPDX-License-Identifier: GPL-3.0-or-later
// Writing RGB PNG files through libpng: 8 bits per channel, no interlace.
// libpng's errors come back here by longjmp and become a false result; a
// regular file left half-written is removed.
#include "platform/machine/png_out.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

// Writes the image to an open stream; false on any libpng error or write error.
bool write_stream(FILE *f, const uint8_t *rgb, int w, int h) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Nothing here has a destructor: longjmp past this frame is safe.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row_bytes = (size_t)w * 3;
    for (int y = 0; y < h; y++) png_write_row(png, rgb + (size_t)y * row_bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png_rgb(const char *path, const uint8_t *rgb, int w, int h) {
    if (!path || !*path || !rgb || w <= 0 || h <= 0) return false;
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    bool ok = write_stream(f, rgb, w, h);
    ok = fflush(f) == 0 && ok;
    ok = !ferror(f) && ok;
    struct stat opened {};
    bool regular = fstat(fileno(f), &opened) == 0 && S_ISREG(opened.st_mode);
    ok = fclose(f) == 0 && ok;
    if (!ok && regular) {
        // Remove only the file written here: not a device, a pipe or a link's target.
        struct stat named {};
        if (lstat(path, &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            unlink(path);
    }
    return ok;
}
