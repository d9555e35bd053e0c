// SPDX-License-Identifier: GPL-3.0-or-later
// PNG to ZQ picture and back, in memory (see png_import.h). Before libpng
// sees a file, its chunks are walked once: the first must be IHDR, and the
// image data is inflated into nothing to see that it ends with the image's
// last row, so that data padded with a huge compressed tail is refused at
// that row instead of being decompressed to its end.
#include "picture/png_import.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "picture/fit.h"
#include "picture/levels.h"
#include "picture/quantize.h"

// A picture larger than 640 x 400 that is to be fitted is read row by row
// into the sums of its output pixels: at most this many pixels (a
// 24-megapixel photograph fits).
constexpr uint64_t FIT_MAX_PIXELS = 32u << 20;

const char *png_import_code_name(png_import_code code) {
    switch (code) {
    case PNG_IMPORT_OK: return "ok";
    case PNG_IMPORT_NOT_PNG: return "not-png";
    case PNG_IMPORT_CORRUPT: return "corrupt";
    case PNG_IMPORT_EXTRA_DATA: return "extra-data";
    case PNG_IMPORT_TOO_LARGE: return "too-large";
    case PNG_IMPORT_TRANSPARENT: return "transparent";
    case PNG_IMPORT_TOO_MANY_COLOURS: return "too-many-colours";
    case PNG_IMPORT_BAD_INDEX: return "bad-index";
    case PNG_IMPORT_NO_MEMORY: return "no-memory";
    case PNG_IMPORT_QUANTIZE_FAILED: return "quantize-failed";
    case PNG_IMPORT_TRUNCATED: return "truncated";
    case PNG_IMPORT_UNSUPPORTED: return "unsupported";
    case PNG_IMPORT_LIMIT: return "limit";
    }
    return "unknown";
}

static bool refuse(png_import_result *r, png_import_code code, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
static bool refuse(png_import_result *r, png_import_code code, const char *fmt, ...) {
    char line[240];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    r->code = code;
    r->message = line;
    return false;
}

// ---- where the bytes come from ----

// A PNG in memory, or in a file read in blocks (so a large file costs no
// more memory than a small one).
struct png_source {
    const uint8_t *data;  // the whole file, or null
    uint64_t n;           // its length
    int fd;               // read with pread when data is null
};

// len bytes at offset at; false when they are not all there.
static bool read_at(const png_source &src, uint64_t at, void *out, size_t len) {
    if (at > src.n || len > src.n - at) return false;
    if (src.data) {
        std::memcpy(out, src.data + at, len);
        return true;
    }
    uint8_t *o = static_cast<uint8_t *>(out);
    while (len > 0) {
        ssize_t r = pread(src.fd, o, len, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        o += r, at += static_cast<uint64_t>(r), len -= static_cast<size_t>(r);
    }
    return true;
}

static uint32_t be32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// ---- the chunk walk ----

struct ihdr_fields {
    uint32_t width, height;
    int bit_depth, colour_type, interlace;
};

// Bytes of inflated image data the header calls for: per row (of each
// Adam7 pass when interlaced) a filter byte and the packed samples. 0 when
// the header is not one libpng would take (it says why later).
static uint64_t image_data_size(const ihdr_fields &h) {
    int channels;
    switch (h.colour_type) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return 0;
    }
    if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu) return 0;
    if (h.bit_depth != 1 && h.bit_depth != 2 && h.bit_depth != 4 && h.bit_depth != 8 && h.bit_depth != 16)
        return 0;
    const uint64_t bits = static_cast<uint64_t>(channels) * static_cast<uint64_t>(h.bit_depth);
    auto rows_of = [&](uint64_t cols, uint64_t rows) -> uint64_t {
        return cols && rows ? rows * (1 + (cols * bits + 7) / 8) : 0;
    };
    if (h.interlace == 0) return rows_of(h.width, h.height);
    if (h.interlace != 1) return 0;
    uint64_t total = 0;
    for (int pass = 0; pass < 7; pass++)
        total += rows_of(PNG_PASS_COLS(h.width, pass), PNG_PASS_ROWS(h.height, pass));
    return total;
}

// Checks the signature, IHDR first, and the image data's length; leaves
// everything else to libpng.
static bool walk_chunks(const png_source &src, ihdr_fields *h, png_import_result *r) {
    uint8_t head[8 + 8 + 13];
    const uint64_t n = src.n;
    if (n < 8 || !read_at(src, 0, head, 8) || png_sig_cmp(head, 0, 8) != 0)
        return refuse(r, PNG_IMPORT_NOT_PNG, "not a PNG file");
    if (n < sizeof head || !read_at(src, 0, head, sizeof head) || be32(head + 8) != 13 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return refuse(r, PNG_IMPORT_CORRUPT, "not a valid PNG file (its first chunk is not IHDR)");
    const uint8_t *d = head;
    h->width = be32(d + 16);
    h->height = be32(d + 20);
    h->bit_depth = d[24];
    h->colour_type = d[25];
    h->interlace = d[28];
    const uint64_t want = image_data_size(*h);
    if (want == 0) return true;

    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) return refuse(r, PNG_IMPORT_NO_MEMORY, "out of memory");
    constexpr size_t BLOCK = 1 << 16;
    std::unique_ptr<uint8_t[]> sink(new uint8_t[BLOCK]), in(src.data ? nullptr : new uint8_t[BLOCK]);
    bool ended = false, broken = false, extra = false;
    uint64_t at = 8;
    uint8_t chunk[8];
    while (!broken && !extra && at + 12 <= n && read_at(src, at, chunk, 8)) {
        const uint32_t len = be32(chunk);
        if (len > 0x7FFFFFFFu || len > n - at - 12) break;
        const uint8_t *type = chunk + 4;
        if (std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "IDAT", 4) == 0 && len > 0) {
            if (ended) {
                extra = true;
                break;
            }
            for (uint64_t done = 0; done < len && !ended && !extra && !broken;) {
                const size_t take = static_cast<size_t>(std::min<uint64_t>(BLOCK, len - done));
                if (src.data) {
                    z.next_in = const_cast<Bytef *>(src.data + at + 8 + done);
                } else {
                    if (!read_at(src, at + 8 + done, in.get(), take)) {
                        broken = true;
                        break;
                    }
                    z.next_in = in.get();
                }
                z.avail_in = static_cast<uInt>(take);
                done += take;
                while (z.avail_in > 0) {
                    z.next_out = sink.get();
                    z.avail_out = BLOCK;
                    int ret = inflate(&z, Z_NO_FLUSH);
                    if (z.total_out > want) {
                        extra = true;
                        break;
                    }
                    if (ret == Z_STREAM_END) {
                        ended = true;
                        extra = z.avail_in > 0 || done < len;
                        break;
                    }
                    if (ret != Z_OK && ret != Z_BUF_ERROR) {
                        broken = true;  // libpng names the fault
                        break;
                    }
                    if (ret == Z_BUF_ERROR && z.avail_out != 0) break;
                }
            }
        }
        at += 12 + len;
    }
    inflateEnd(&z);
    if (extra) return refuse(r, PNG_IMPORT_EXTRA_DATA,
                             "not a valid PNG file (more image data follows its last row)");
    return true;
}

// ---- libpng from memory ----

struct png_failure {
    char message[200];
    png_import_code code = PNG_IMPORT_CORRUPT;  // a file that ends too soon: PNG_IMPORT_TRUNCATED
};

// libpng's reads, from a source through a block buffer.
struct source_reader {
    const png_source *src;
    uint64_t at;                    // the next byte libpng takes
    std::vector<uint8_t> block;     // file bytes from block_at on
    uint64_t block_at;
};

static void on_png_error(png_structp png, png_const_charp msg) {
    png_failure *f = static_cast<png_failure *>(png_get_error_ptr(png));
    std::snprintf(f->message, sizeof f->message, "%s", msg);
    png_longjmp(png, 1);
}

static void on_png_warning(png_structp, png_const_charp) {}

static void read_from_source(png_structp png, png_bytep out, png_size_t len) {
    source_reader *s = static_cast<source_reader *>(png_get_io_ptr(png));
    const png_source &src = *s->src;
    if (s->at > src.n || len > src.n - s->at) {
        static_cast<png_failure *>(png_get_error_ptr(png))->code = PNG_IMPORT_TRUNCATED;
        png_error(png, "the file ends inside a chunk");
    }
    if (src.data) {
        std::memcpy(out, src.data + s->at, len);
        s->at += len;
        return;
    }
    while (len > 0) {
        if (s->at < s->block_at || s->at >= s->block_at + s->block.size()) {
            s->block_at = s->at;
            s->block.resize(static_cast<size_t>(std::min<uint64_t>(1 << 16, src.n - s->at)));
            if (!read_at(src, s->block_at, s->block.data(), s->block.size())) png_error(png, "the file cannot be read");
        }
        const size_t off = static_cast<size_t>(s->at - s->block_at);
        const size_t k = std::min(len, s->block.size() - off);
        std::memcpy(out, s->block.data() + off, k);
        out += k, s->at += k, len -= k;
    }
}

// The decoded rows of a PNG at its own depth (one byte per sample below 16
// bits after unpacking, two big-endian at 16), or 8-bit RGBA from elsewhere.
struct png_pixels {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, channels = 0;
    std::vector<uint8_t> data;
    size_t row_bytes = 0;
    png_color palette[256];
    int palette_count = 0;
    uint8_t palette_alpha[256];  // 255 where tRNS gives nothing
    bool has_key = false;        // grey or RGB tRNS colour
    png_color_16 key;
};

// Reads the PNG: whole at its own depth, or (fit given) row by row through
// libpng's 8-bit RGBA transforms into the fit, so that memory does not grow
// with the picture.
static bool decode(const png_source &src, fit_state *fit, png_pixels *p, png_import_result *r) {
    source_reader reader{&src, 0, {}, 0};
    png_failure failure{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return refuse(r, PNG_IMPORT_NO_MEMORY, "out of memory");
    }
    // A chunk may claim up to 2 GiB; a picture needs no ancillary chunk over
    // 1 MiB, and a chunk past the end of the file is an error, not a warning.
    png_set_chunk_malloc_max(png, 1 << 20);
    png_set_benign_errors(png, 0);
    // Colour profiles are not applied (samples are taken as stored): iCCP
    // is passed over unread but for its CRC, so a profile libpng would
    // question (many photographs carry a known-incorrect sRGB profile)
    // cannot refuse a picture.
    static const png_byte ICCP[] = {'i', 'C', 'C', 'P', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ICCP, 1);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return refuse(r, failure.code, "not a valid PNG file (%s)", failure.message);
    }
    png_set_read_fn(png, &reader, read_from_source);
    png_read_info(png, info);
    int interlace;
    png_get_IHDR(png, info, &p->width, &p->height, &p->bit_depth, &p->colour_type, &interlace,
                 nullptr, nullptr);
    p->palette_count = 0;
    std::memset(p->palette_alpha, 255, sizeof p->palette_alpha);
    p->has_key = false;
    if (p->colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp plte = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &plte, &count) & PNG_INFO_PLTE) {
            p->palette_count = count;
            std::memcpy(p->palette, plte, sizeof(png_color) * static_cast<size_t>(count));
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
    if (!fit) {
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
        return true;
    }

    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // No interlace handling: an interlaced picture comes pass by pass, each
    // row holding that pass's pixels only, which the fit takes as well.
    png_read_update_info(png, info);
    const uint32_t w = p->width, h = p->height;
    std::vector<uint8_t> &row = p->data;
    row.assign(static_cast<size_t>(w) * 4, 0);
    const int passes = interlace == PNG_INTERLACE_NONE ? 1 : 7;
    for (int pass = 0; pass < passes; pass++) {
        const uint32_t cols = passes == 1 ? w : PNG_PASS_COLS(w, pass);
        const uint32_t count = passes == 1 ? h : PNG_PASS_ROWS(h, pass);
        if (cols == 0 || count == 0) continue;
        for (uint32_t i = 0; i < count; i++) {
            png_read_row(png, row.data(), nullptr);
            if (passes == 1) fit_add(fit, row.data(), cols, 0, 1, i);
            else
                fit_add(fit, row.data(), cols, PNG_PASS_START_COL(pass), PNG_PASS_COL_OFFSET(pass),
                        PNG_PASS_START_ROW(pass) + i * PNG_PASS_ROW_OFFSET(pass));
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::vector<uint8_t>().swap(row);
    return true;
}

// ---- the exact path ----

static const char TRANSPARENT_LINE[] = "it has transparent pixels, which a ZQ picture cannot hold";

// Fills pic from p without reducing anything; result->colours is the count
// of colours the pixels use, or, once it passes give_up (when not 0), a
// count above give_up.
static bool convert_exact(const png_pixels &p, zq_picture *pic, png_import_result *r, int give_up) {
    std::memset(pic->palette, 0, sizeof pic->palette);
    pic->width = static_cast<int>(p.width);
    pic->height = static_cast<int>(p.height);
    const int w = pic->width, h = pic->height;
    const bool wide = p.bit_depth == 16;
    const unsigned maxval = wide ? 65535u : p.bit_depth < 8 ? (1u << p.bit_depth) - 1 : 255u;
    auto sample = [&](const uint8_t *row, int x, int c) -> unsigned {
        const uint8_t *s = row + (static_cast<size_t>(x) * p.channels + c) * (wide ? 2 : 1);
        return wide ? (static_cast<unsigned>(s[0]) << 8 | s[1]) : s[0];
    };

    if (p.colour_type == PNG_COLOR_TYPE_PALETTE) {
        int used_max = -1;
        bool used[256] = {};
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int i = p.data[static_cast<size_t>(y) * p.row_bytes + x];
                if (i >= p.palette_count)
                    return refuse(r, PNG_IMPORT_BAD_INDEX,
                                  "pixel (%d, %d) has colour index %d, beyond its palette of %d", x, y, i,
                                  p.palette_count);
                if (p.palette_alpha[i] != 255) return refuse(r, PNG_IMPORT_TRANSPARENT, "%s", TRANSPARENT_LINE);
                used[i] = true;
                if (i > used_max) used_max = i;
            }
        if (used_max < ZQ_COLOURS) {
            // The pixels fit a 16-entry palette: keep indices and palette order.
            for (int i = 0; i < ZQ_COLOURS && i < p.palette_count; i++) {
                pic->palette[i][0] = level_from_sample(p.palette[i].red, 255);
                pic->palette[i][1] = level_from_sample(p.palette[i].green, 255);
                pic->palette[i][2] = level_from_sample(p.palette[i].blue, 255);
            }
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) pic->pixels[y][x] = p.data[static_cast<size_t>(y) * p.row_bytes + x];
            r->colours = 0;
            for (int i = 0; i < ZQ_COLOURS; i++) r->colours += used[i];
            return true;
        }
    }

    // Colours in order of first appearance, compared at the file's own depth.
    std::unordered_map<uint64_t, int> index_of;
    uint64_t first[ZQ_COLOURS];
    unsigned first_maxval = maxval;
    for (int y = 0; y < h; y++) {
        const uint8_t *row = p.data.data() + static_cast<size_t>(y) * p.row_bytes;
        for (int x = 0; x < w; x++) {
            unsigned red, green, blue;
            bool opaque = true;
            if (p.colour_type == PNG_COLOR_TYPE_PALETTE) {
                const png_color &c = p.palette[row[x]];
                red = c.red, green = c.green, blue = c.blue;
                first_maxval = 255;
            } else if (p.colour_type & PNG_COLOR_MASK_COLOR) {
                red = sample(row, x, 0), green = sample(row, x, 1), blue = sample(row, x, 2);
                if (p.colour_type & PNG_COLOR_MASK_ALPHA) opaque = sample(row, x, 3) == maxval;
                else if (p.has_key) opaque = !(red == p.key.red && green == p.key.green && blue == p.key.blue);
            } else {
                red = green = blue = sample(row, x, 0);
                if (p.colour_type & PNG_COLOR_MASK_ALPHA) opaque = sample(row, x, 1) == maxval;
                else if (p.has_key) opaque = red != p.key.gray;
            }
            if (!opaque) return refuse(r, PNG_IMPORT_TRANSPARENT, "%s", TRANSPARENT_LINE);
            uint64_t key = static_cast<uint64_t>(red) << 32 | static_cast<uint64_t>(green) << 16 | blue;
            auto [it, added] = index_of.emplace(key, static_cast<int>(index_of.size()));
            if (added && it->second < ZQ_COLOURS) first[it->second] = key;
            if (it->second < ZQ_COLOURS) pic->pixels[y][x] = static_cast<uint8_t>(it->second);
        }
        if (give_up && index_of.size() > static_cast<size_t>(give_up)) break;
    }
    r->colours = static_cast<int>(index_of.size());
    if (index_of.size() > static_cast<size_t>(ZQ_COLOURS))
        return refuse(r, PNG_IMPORT_TOO_MANY_COLOURS, "it has %zu colours; a ZQ picture holds at most 16",
                      index_of.size());
    for (size_t i = 0; i < index_of.size(); i++) {
        pic->palette[i][0] = level_from_sample(static_cast<unsigned>(first[i] >> 32) & 0xFFFF, first_maxval);
        pic->palette[i][1] = level_from_sample(static_cast<unsigned>(first[i] >> 16) & 0xFFFF, first_maxval);
        pic->palette[i][2] = level_from_sample(static_cast<unsigned>(first[i]) & 0xFFFF, first_maxval);
    }
    return true;
}

// ---- the quantizing path ----

// 16 bits to 8, as libpng's png_set_scale_16 does.
static inline uint8_t scale_16(const uint8_t *s) {
    int v = s[0];
    v += ((static_cast<int>(s[1]) - v + 128) * 65535) >> 24;
    return static_cast<uint8_t>(v);
}

// The pixels read at their own depth as opaque 8-bit RGBA over the
// background, as libpng's expand, scale-16 and grey-to-RGB transforms give
// them, so a picture that fits is decoded once for both paths.
static std::vector<uint8_t> stored_to_rgba(const png_pixels &p, const uint8_t background[3]) {
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    const bool wide = p.bit_depth == 16;
    const unsigned maxval = wide ? 65535u : p.bit_depth < 8 ? (1u << p.bit_depth) - 1 : 255u;
    const unsigned mask = wide ? 0xFFFFu : maxval;  // libpng compares a tRNS colour within the depth's bits
    for (int y = 0; y < h; y++) {
        const uint8_t *row = p.data.data() + static_cast<size_t>(y) * p.row_bytes;
        for (int x = 0; x < w; x++) {
            unsigned rgb[3], alpha = 255, raw[3] = {0, 0, 0};
            if (p.colour_type == PNG_COLOR_TYPE_PALETTE) {
                const png_color &c = p.palette[row[x]];
                rgb[0] = c.red, rgb[1] = c.green, rgb[2] = c.blue;
                alpha = p.palette_alpha[row[x]];
            } else {
                const int colours = p.colour_type & PNG_COLOR_MASK_COLOR ? 3 : 1;
                const uint8_t *s = row + static_cast<size_t>(x) * p.channels * (wide ? 2 : 1);
                for (int c = 0; c < colours; c++) {
                    const uint8_t *v = s + c * (wide ? 2 : 1);
                    raw[c] = wide ? (static_cast<unsigned>(v[0]) << 8 | v[1]) : v[0];
                    rgb[c] = wide ? scale_16(v) : raw[c] * 255 / maxval;
                }
                if (colours == 1) rgb[1] = rgb[2] = rgb[0], raw[1] = raw[2] = raw[0];
                if (p.colour_type & PNG_COLOR_MASK_ALPHA) {
                    const uint8_t *v = s + colours * (wide ? 2 : 1);
                    alpha = wide ? scale_16(v) : v[0];
                } else if (p.has_key) {
                    const bool keyed = colours == 1 ? raw[0] == (p.key.gray & mask)
                                                    : raw[0] == (p.key.red & mask) && raw[1] == (p.key.green & mask) &&
                                                          raw[2] == (p.key.blue & mask);
                    if (keyed) alpha = 0;
                }
            }
            uint8_t *px = out.data() + (static_cast<size_t>(y) * w + x) * 4;
            for (int c = 0; c < 3; c++) px[c] = over(rgb[c], alpha, background[c]);
            px[3] = 255;
        }
    }
    return out;
}

// Quantizes w x h opaque RGBA into pic.
static bool quantize_rgba(const std::vector<uint8_t> &rgba, int w, int h, const png_import_options &opt,
                          zq_picture *pic, png_import_result *r) {
    quantize_request q;
    q.rgba = rgba.data();
    q.width = w;
    q.height = h;
    q.colours = opt.palette_count > 0 ? opt.palette_count : opt.colours;
    q.dither = opt.dither;
    q.speed = opt.speed;
    q.palette_count = opt.palette_count;
    std::memcpy(q.palette, opt.palette, sizeof q.palette);
    std::string why;
    if (!quantize_to_picture(q, pic, &r->quality, &r->colours, &why))
        return refuse(r, PNG_IMPORT_QUANTIZE_FAILED, "it cannot be reduced to %d colours (%s)", q.colours, why.c_str());
    r->quantized = true;
    return true;
}

static bool fits_as_it_is(uint32_t w, uint32_t h) {
    return w <= static_cast<uint32_t>(ZQ_MAX_W) && h <= static_cast<uint32_t>(ZQ_MAX_H);
}

// The refusal of a picture larger than 640 x 400 that is not to be fitted,
// or too large to fit.
static bool fit_allowed(uint32_t w, uint32_t h, const png_import_options &opt, png_import_result *r) {
    if (!opt.quantize || !opt.fit)
        return refuse(r, PNG_IMPORT_TOO_LARGE, "%lu x %lu pixels is larger than a ZQ picture (640 x 400); %s",
                      static_cast<unsigned long>(w), static_cast<unsigned long>(h),
                      opt.quantize ? "--fit scales it down" : "--quantize --fit scales it down");
    if (static_cast<uint64_t>(w) * h > FIT_MAX_PIXELS)
        return refuse(r, PNG_IMPORT_TOO_LARGE, "%lu x %lu pixels is too large to fit (at most %llu million pixels)",
                      static_cast<unsigned long>(w), static_cast<unsigned long>(h),
                      static_cast<unsigned long long>(FIT_MAX_PIXELS >> 20));
    return true;
}

bool declared_size_allowed(uint32_t w, uint32_t h, const png_import_options &opt, png_import_result *result) {
    *result = png_import_result{};
    return fits_as_it_is(w, h) || fit_allowed(w, h, opt, result);
}

// A picture that fits, read at its own depth: exact when it can be, else
// (with quantize) reduced.
static bool from_stored(std::unique_ptr<png_pixels> p, const png_import_options &opt, zq_picture *pic,
                        png_import_result *result) {
    png_import_result &r = *result;
    if (!(opt.quantize && opt.palette_count > 0)) {
        auto exact = std::make_unique<zq_picture>();
        // Quantizing, the exact path needs to count colours only past the limit.
        if (convert_exact(*p, exact.get(), &r, opt.quantize ? opt.colours : 0)) {
            if (!opt.quantize || r.colours <= opt.colours) {
                *pic = *exact;
                return true;
            }
        } else if (!opt.quantize || (r.code != PNG_IMPORT_TRANSPARENT && r.code != PNG_IMPORT_TOO_MANY_COLOURS)) {
            if (r.code == PNG_IMPORT_TOO_MANY_COLOURS) r.message += " (--quantize reduces them)";
            if (r.code == PNG_IMPORT_TRANSPARENT) r.message += " (--quantize lays them over a background)";
            return false;
        }
        r.code = PNG_IMPORT_OK;
        r.message.clear();
    } else {
        // Mapping onto a palette: an index beyond the PNG's palette is still refused.
        for (png_uint_32 y = 0; p->colour_type == PNG_COLOR_TYPE_PALETTE && y < p->height; y++)
            for (png_uint_32 x = 0; x < p->width; x++) {
                int i = p->data[static_cast<size_t>(y) * p->row_bytes + x];
                if (i >= p->palette_count)
                    return refuse(&r, PNG_IMPORT_BAD_INDEX, "pixel (%d, %d) has colour index %d, beyond its palette of %d",
                                  static_cast<int>(x), static_cast<int>(y), i, p->palette_count);
            }
    }
    std::vector<uint8_t> rgba = stored_to_rgba(*p, opt.background);
    const int w = static_cast<int>(p->width), h = static_cast<int>(p->height);
    p.reset();
    return quantize_rgba(rgba, w, h, opt, pic, &r);
}

static bool import(const png_source &src, const png_import_options &opt, zq_picture *pic, png_import_result *result) {
    png_import_result &r = *result;
    r = png_import_result();
    ihdr_fields h{};
    if (!walk_chunks(src, &h, &r)) return false;
    r.source_width = static_cast<int>(h.width);
    r.source_height = static_cast<int>(h.height);
    auto p = std::make_unique<png_pixels>();
    if (!fits_as_it_is(h.width, h.height)) {
        if (!fit_allowed(h.width, h.height, opt, &r)) return false;
        auto fit = std::make_unique<fit_state>();
        fit_begin(fit.get(), h.width, h.height, h.width, h.height, opt.background);
        if (!decode(src, fit.get(), p.get(), &r)) return false;
        return fitted_import(fit.get(), opt, pic, &r);
    }
    if (!decode(src, nullptr, p.get(), &r)) return false;
    return from_stored(std::move(p), opt, pic, &r);
}

// 8-bit RGBA of at most 640 x 400, as an 8-bit RGBA PNG read at its own depth.
static bool from_rgba(std::vector<uint8_t> &&rgba, uint32_t w, uint32_t h, const png_import_options &opt,
                      zq_picture *pic, png_import_result *r) {
    auto p = std::make_unique<png_pixels>();
    p->width = w;
    p->height = h;
    p->bit_depth = 8;
    p->colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    p->channels = 4;
    p->row_bytes = static_cast<size_t>(w) * 4;
    std::memset(p->palette_alpha, 255, sizeof p->palette_alpha);
    p->data = std::move(rgba);
    return from_stored(std::move(p), opt, pic, r);
}

bool fitted_import(fit_state *fit, const png_import_options &opt, zq_picture *pic, png_import_result *result) {
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    int factor = 0;
    fit_end(fit, &rgba, &w, &h, &factor);
    result->fitted = true;
    result->fit_factor = factor;
    return from_rgba(std::move(rgba), w, h, opt, pic, result);
}

bool rgba_import(std::vector<uint8_t> &&rgba, int w, int h, const png_import_options &opt, zq_picture *pic,
                 png_import_result *result) {
    png_import_result &r = *result;
    r = png_import_result();
    r.source_width = w;
    r.source_height = h;
    const size_t row = static_cast<size_t>(w) * 4;
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    if (!fits_as_it_is(uw, uh)) {
        if (!fit_allowed(uw, uh, opt, &r)) return false;
        auto fit = std::make_unique<fit_state>();
        fit_begin(fit.get(), uw, uh, uw, uh, opt.background);
        for (uint32_t y = 0; y < uh; y++) fit_add(fit.get(), rgba.data() + row * y, uw, 0, 1, y);
        return fitted_import(fit.get(), opt, pic, &r);
    }
    rgba.resize(row * uh);
    return from_rgba(std::move(rgba), uw, uh, opt, pic, &r);
}

bool png_import(const uint8_t *data, size_t n, const png_import_options &opt, zq_picture *pic,
                png_import_result *result) {
    return import(png_source{data, n, -1}, opt, pic, result);
}

bool png_import_file(int fd, uint64_t size, const png_import_options &opt, zq_picture *pic,
                     png_import_result *result) {
    return import(png_source{nullptr, size, fd}, opt, pic, result);
}

// ---- ZQ to PNG ----

static void append_png_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

static void flush_nothing(png_structp) {}

bool png_export(const zq_picture &pic, std::vector<uint8_t> *encoded, std::string *error) {
    encoded->clear();
    png_failure failure{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return false;
    }
    const size_t rb = zq_row_bytes(pic.width);
    std::vector<uint8_t> packed(rb * static_cast<size_t>(pic.height));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = std::string("cannot encode the PNG (") + failure.message + ")";
        return false;
    }
    png_set_write_fn(png, encoded, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color plte[ZQ_COLOURS];
    auto shown = [](uint8_t v) { return static_cast<png_byte>(17 * (v > ZQ_LEVEL_MAX ? ZQ_LEVEL_MAX : v)); };
    for (int i = 0; i < ZQ_COLOURS; i++) {
        plte[i].red = shown(pic.palette[i][0]);
        plte[i].green = shown(pic.palette[i][1]);
        plte[i].blue = shown(pic.palette[i][2]);
    }
    png_set_PLTE(png, info, plte, ZQ_COLOURS);
    png_write_info(png, info);
    for (int y = 0; y < pic.height; y++) {
        uint8_t *row = packed.data() + static_cast<size_t>(y) * rb;
        for (int x = 0; x < pic.width; x++)
            row[x >> 1] |= (x & 1) ? (pic.pixels[y][x] & 0x0F) : static_cast<uint8_t>(pic.pixels[y][x] << 4);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
