// zqconv: PNG to ZQ picture and back; the direction comes from the file
// endings. A PNG becomes a ZQ picture when it fits 640 x 400, has no
// transparent pixel and at most 16 colours: an indexed PNG whose pixels fit
// a 16-entry palette keeps its indices and palette order, any other PNG takes
// its colours in order of first appearance. Levels become 4-bit by rounding.
// A ZQ picture becomes a 4-bit indexed PNG with levels shown as 17 v.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "displayer/zq_format.h"

static const char USAGE[] =
    "usage: zqconv INPUT OUTPUT\n"
    "  INPUT.png OUTPUT.zq   PNG (16 colours or fewer, up to 640 x 400) to ZQ picture\n"
    "  INPUT.zq OUTPUT.png   ZQ picture to PNG\n";

static zq_picture picture;

struct png_failure {
    char message[200];
};

static void on_png_error(png_structp png, png_const_charp msg) {
    png_failure *f = static_cast<png_failure *>(png_get_error_ptr(png));
    std::snprintf(f->message, sizeof f->message, "%s", msg);
    png_longjmp(png, 1);
}

static void on_png_warning(png_structp, png_const_charp) {}

static bool ends_with(const char *s, const char *tail) {
    size_t n = std::strlen(s), k = std::strlen(tail);
    if (n <= k) return false;
    for (size_t i = 0; i < k; i++) {
        char c = s[n - k + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// An 8-bit or 16-bit sample (maxval 255 or 65535, or 1, 3, 15 for grey of
// fewer bits) as a 4-bit level, rounded.
static uint8_t to_level(unsigned v, unsigned maxval) {
    return static_cast<uint8_t>((v * 15ul + maxval / 2) / maxval);
}

static bool write_whole_file(const char *path, const uint8_t *data, size_t n, std::string *error) {
    FILE *f = std::fopen(path, "wb");
    if (!f) {
        *error = std::string("cannot create it: ") + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(data, 1, n, f) == n;
    int saved = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        std::remove(path);
        *error = std::string("cannot write it: ") + std::strerror(saved);
    }
    return ok;
}

// The decoded rows of a PNG, one byte per sample below 16 bits, two (big
// endian) at 16 bits.
struct png_pixels {
    png_uint_32 width, height;
    int bit_depth, colour_type, channels;
    std::vector<uint8_t> data;
    size_t row_bytes;
    png_color palette[256];
    int palette_count;
    uint8_t palette_alpha[256];  // 255 where tRNS gives nothing
    bool has_key;                // grey or RGB tRNS colour
    png_color_16 key;
};

static bool read_png(const char *path, png_pixels *p, std::string *error) {
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    uint8_t sig[8];
    if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        std::fclose(f);
        *error = "not a PNG file";
        return false;
    }
    png_failure failure{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error,
                                             on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(f);
        *error = "out of memory";
        return false;
    }
    // A chunk may claim up to 2 GiB; a picture this small needs no chunk
    // over 1 MiB, and a chunk past the end of the file is an error, not a warning.
    png_set_chunk_malloc_max(png, 1 << 20);
    png_set_benign_errors(png, 0);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        *error = std::string("not a valid PNG file (") + failure.message + ")";
        return false;
    }
    png_init_io(png, f);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    int interlace;
    png_get_IHDR(png, info, &p->width, &p->height, &p->bit_depth, &p->colour_type, &interlace,
                 nullptr, nullptr);
    if (p->width > static_cast<png_uint_32>(ZQ_MAX_W) || p->height > static_cast<png_uint_32>(ZQ_MAX_H)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        char line[120];
        std::snprintf(line, sizeof line, "%lu x %lu pixels is larger than a ZQ picture (640 x 400)",
                      static_cast<unsigned long>(p->width), static_cast<unsigned long>(p->height));
        *error = line;
        return false;
    }
    p->palette_count = 0;
    std::memset(p->palette_alpha, 255, sizeof p->palette_alpha);
    p->has_key = false;
    if (p->colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp plte = nullptr;
        int n = 0;
        if (png_get_PLTE(png, info, &plte, &n) & PNG_INFO_PLTE) {
            p->palette_count = n;
            std::memcpy(p->palette, plte, sizeof(png_color) * static_cast<size_t>(n));
        }
    }
    png_bytep trans_alpha = nullptr;
    int trans_count = 0;
    png_color_16p trans_colour = nullptr;
    if (png_get_tRNS(png, info, &trans_alpha, &trans_count, &trans_colour) & PNG_INFO_tRNS) {
        if (p->colour_type == PNG_COLOR_TYPE_PALETTE && trans_alpha) {
            for (int i = 0; i < trans_count && i < 256; i++) p->palette_alpha[i] = trans_alpha[i];
        } else if (trans_colour) {
            p->has_key = true;
            p->key = *trans_colour;
        }
    }
    if (p->bit_depth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    p->channels = png_get_channels(png, info);
    p->row_bytes = png_get_rowbytes(png, info);
    p->data.assign(p->row_bytes * p->height, 0);
    rows.resize(p->height);
    for (png_uint_32 y = 0; y < p->height; y++) rows[y] = p->data.data() + y * p->row_bytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

static bool png_to_zq(const char *in, const char *out, std::string *error) {
    static png_pixels p;
    if (!read_png(in, &p, error)) return false;
    std::memset(&picture, 0, sizeof picture);
    picture.width = static_cast<int>(p.width);
    picture.height = static_cast<int>(p.height);
    const int w = picture.width, h = picture.height;
    const bool wide = p.bit_depth == 16;
    const unsigned maxval = wide ? 65535u : p.bit_depth < 8 ? (1u << p.bit_depth) - 1 : 255u;
    auto sample = [&](const uint8_t *row, int x, int c) -> unsigned {
        const uint8_t *s = row + (static_cast<size_t>(x) * p.channels + c) * (wide ? 2 : 1);
        return wide ? (static_cast<unsigned>(s[0]) << 8 | s[1]) : s[0];
    };

    if (p.colour_type == PNG_COLOR_TYPE_PALETTE) {
        int used_max = -1;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int i = p.data[static_cast<size_t>(y) * p.row_bytes + x];
                if (i >= p.palette_count) {
                    char line[120];
                    std::snprintf(line, sizeof line,
                                  "pixel (%d, %d) has colour index %d, beyond its palette of %d",
                                  x, y, i, p.palette_count);
                    *error = line;
                    return false;
                }
                if (p.palette_alpha[i] != 255) {
                    *error = "it has transparent pixels, which a ZQ picture cannot hold";
                    return false;
                }
                if (i > used_max) used_max = i;
            }
        if (used_max < ZQ_COLOURS) {
            // The pixels fit a 16-entry palette: keep indices and palette order.
            for (int i = 0; i < ZQ_COLOURS && i < p.palette_count; i++) {
                picture.palette[i][0] = to_level(p.palette[i].red, 255);
                picture.palette[i][1] = to_level(p.palette[i].green, 255);
                picture.palette[i][2] = to_level(p.palette[i].blue, 255);
            }
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    picture.pixels[y][x] = p.data[static_cast<size_t>(y) * p.row_bytes + x];
            std::vector<uint8_t> bytes = zq_encode(picture);
            return write_whole_file(out, bytes.data(), bytes.size(), error);
        }
    }

    // Colours in order of first appearance, compared at the file's own depth.
    std::unordered_map<uint64_t, int> index_of;
    uint64_t first[ZQ_COLOURS];
    unsigned first_maxval = maxval;
    for (int y = 0; y < h; y++) {
        const uint8_t *row = p.data.data() + static_cast<size_t>(y) * p.row_bytes;
        for (int x = 0; x < w; x++) {
            unsigned r, g, b;
            bool opaque = true;
            if (p.colour_type == PNG_COLOR_TYPE_PALETTE) {
                const png_color &c = p.palette[row[x]];
                r = c.red, g = c.green, b = c.blue;
                first_maxval = 255;
            } else if (p.colour_type & PNG_COLOR_MASK_COLOR) {
                r = sample(row, x, 0), g = sample(row, x, 1), b = sample(row, x, 2);
                if (p.colour_type & PNG_COLOR_MASK_ALPHA) opaque = sample(row, x, 3) == maxval;
                else if (p.has_key) opaque = !(r == p.key.red && g == p.key.green && b == p.key.blue);
            } else {
                r = g = b = sample(row, x, 0);
                if (p.colour_type & PNG_COLOR_MASK_ALPHA) opaque = sample(row, x, 1) == maxval;
                else if (p.has_key) opaque = r != p.key.gray;
            }
            if (!opaque) {
                *error = "it has transparent pixels, which a ZQ picture cannot hold";
                return false;
            }
            uint64_t key = static_cast<uint64_t>(r) << 32 | static_cast<uint64_t>(g) << 16 | b;
            auto [it, added] = index_of.emplace(key, static_cast<int>(index_of.size()));
            if (added && it->second < ZQ_COLOURS) first[it->second] = key;
            if (it->second < ZQ_COLOURS) picture.pixels[y][x] = static_cast<uint8_t>(it->second);
        }
    }
    if (index_of.size() > static_cast<size_t>(ZQ_COLOURS)) {
        char line[120];
        std::snprintf(line, sizeof line, "it has %zu colours; a ZQ picture holds at most 16",
                      index_of.size());
        *error = line;
        return false;
    }
    for (size_t i = 0; i < index_of.size(); i++) {
        picture.palette[i][0] = to_level(static_cast<unsigned>(first[i] >> 32) & 0xFFFF, first_maxval);
        picture.palette[i][1] = to_level(static_cast<unsigned>(first[i] >> 16) & 0xFFFF, first_maxval);
        picture.palette[i][2] = to_level(static_cast<unsigned>(first[i]) & 0xFFFF, first_maxval);
    }
    std::vector<uint8_t> bytes = zq_encode(picture);
    return write_whole_file(out, bytes.data(), bytes.size(), error);
}

static void append_png_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

static void flush_nothing(png_structp) {}

static bool zq_to_png(const char *in, const char *out, std::string *error) {
    static uint8_t bytes[ZQ_MAX_FILE_SIZE + 1];
    FILE *f = std::fopen(in, "rb");
    if (!f) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    size_t n = std::fread(bytes, 1, sizeof bytes, f);
    bool read_failed = std::ferror(f) != 0;
    std::fclose(f);
    if (read_failed) {
        *error = "cannot read it";
        return false;
    }
    if (n > ZQ_MAX_FILE_SIZE) {
        *error = "the file is longer than any ZQ picture";
        return false;
    }
    if (!zq_decode(bytes, n, &picture, error)) return false;

    std::vector<uint8_t> encoded;
    png_failure failure{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error,
                                              on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return false;
    }
    std::vector<uint8_t> packed(zq_row_bytes(picture.width) * static_cast<size_t>(picture.height));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = std::string("cannot encode the PNG (") + failure.message + ")";
        return false;
    }
    png_set_write_fn(png, &encoded, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color plte[ZQ_COLOURS];
    for (int i = 0; i < ZQ_COLOURS; i++) {
        auto shown = [](uint8_t v) { return static_cast<png_byte>(17 * (v > ZQ_LEVEL_MAX ? ZQ_LEVEL_MAX : v)); };
        plte[i].red = shown(picture.palette[i][0]);
        plte[i].green = shown(picture.palette[i][1]);
        plte[i].blue = shown(picture.palette[i][2]);
    }
    png_set_PLTE(png, info, plte, ZQ_COLOURS);
    png_write_info(png, info);
    size_t rb = zq_row_bytes(picture.width);
    for (int y = 0; y < picture.height; y++) {
        uint8_t *row = packed.data() + static_cast<size_t>(y) * rb;
        for (int x = 0; x < picture.width; x++)
            row[x >> 1] |= (x & 1) ? picture.pixels[y][x] : static_cast<uint8_t>(picture.pixels[y][x] << 4);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return write_whole_file(out, encoded.data(), encoded.size(), error);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const char *in = argv[1], *out = argv[2];
    std::string error;
    bool ok;
    if (ends_with(in, ".png") && ends_with(out, ".zq")) {
        ok = png_to_zq(in, out, &error);
    } else if (ends_with(in, ".zq") && ends_with(out, ".png")) {
        ok = zq_to_png(in, out, &error);
    } else {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (!ok) {
        // Messages about writing name the output; all others the input.
        bool about_output = error.rfind("cannot create", 0) == 0 || error.rfind("cannot write", 0) == 0;
        std::fprintf(stderr, "zqconv: %s: %s\n", about_output ? out : in, error.c_str());
        return 1;
    }
    return 0;
}
