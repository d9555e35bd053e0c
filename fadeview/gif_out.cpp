// SPDX-License-Identifier: GPL-3.0-or-later
// GIF output, encoded here. A fade changes colours, never pixels, so every
// GIF frame after the first holds only the rectangle around the pixels whose
// colour changed, and its colour table only the colours it needs:
//
// - steps that look the same (the same image and the same colours on the
//   palette numbers the image uses) are one GIF frame, their delays added;
//   a step of no hundredths is left out (the rounding gave its time to the
//   steps around it), the last one excepted;
// - in a frame the pixels that change take their new colour and the others
//   the transparent index (when every pixel of the rectangle changes there
//   is none). Palette numbers that show the same colour share one index, so
//   a black frame is one colour and a frame where a few entries change has
//   a few indices and short codes. When half or more of the rectangle's
//   pixels change, the frame is the whole image instead, every number its
//   own index: all such frames have the same image data, coded once;
// - the first frame's table is the global colour table; a frame whose table
//   is the same uses it;
// - a frame held longer than a GIF delay can say (655.35 s) is followed by
//   1 x 1 transparent frames that carry the rest of its time;
// - the frames of a batch are coded on several threads, a coding that
//   comes again (the same pixels through the same indices) is reused, and
//   the bytes go out through one large buffer.
//
// Layout: "GIF89a", logical screen 640 x 400 with the global table, the
// NETSCAPE2.0 loop extension when looping, then per frame a graphic control
// extension (delay in hundredths, disposal 1 "leave in place", the
// transparent index if any), the image descriptor (rectangle, local table if
// any), the LZW minimum code size and the data sub-blocks; the trailer 0x3B.
#include "fadeview/gif_out.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "fadeview/out_file.h"
#include "platform/machine/screen.h"

namespace {

constexpr int LZW_CODES = 4096;          // codes of at most 12 bits
constexpr int LZW_SYMBOLS_MAX = 32;      // 16 colours and the transparent index fit 5 bits
constexpr int LZW_SUB_BLOCK = 255;       // data bytes of a full sub-block
constexpr size_t OUT_FLUSH = 1u << 20;   // bytes gathered before one fwrite
constexpr size_t CACHE_MAX = 64u << 20;  // codings kept for reuse, in bytes
constexpr size_t BATCH = 256;            // frames planned and coded before they are written
constexpr size_t THREADS_MAX = 8;
constexpr size_t THREAD_PIXELS = 2u << 20;  // pixels of coding worth a thread
constexpr long OPAQUE_SHARE = 50;  // percent of a rectangle's pixels changing from which the whole image is coded
constexpr int NO_TRANSPARENT = -1;
constexpr int DISPOSE_LEAVE = 1;         // graphic control: leave the frame in place

// ---- output ----

struct gif_sink {
    std::FILE *f;
    std::vector<uint8_t> buf;
    bool failed;
    int err;  // errno of the failed write
};

void sink_flush(gif_sink *s) {
    if (!s->failed && !s->buf.empty() && std::fwrite(s->buf.data(), 1, s->buf.size(), s->f) != s->buf.size()) {
        s->failed = true;
        s->err = errno ? errno : EIO;
    }
    s->buf.clear();
}

void put(gif_sink *s, const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    s->buf.insert(s->buf.end(), b, b + n);
    if (s->buf.size() >= OUT_FLUSH) sink_flush(s);
}

void put8(gif_sink *s, int v) {
    uint8_t b = static_cast<uint8_t>(v);
    put(s, &b, 1);
}

void put16(gif_sink *s, int v) {
    uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
    put(s, b, 2);
}

// ---- LZW ----

// The coder's table: child code of (prefix code, symbol), 0 for none (no
// child is ever code 0).
struct lzw_table {
    std::vector<uint16_t> child = std::vector<uint16_t>(static_cast<size_t>(LZW_CODES) * LZW_SYMBOLS_MAX);
};

struct bit_packer {
    std::vector<uint8_t> *out;
    size_t length_at;  // the length byte of the sub-block being filled
    uint64_t acc;
    int bits;
};

void pack_byte(bit_packer *b, uint8_t v) {
    b->out->push_back(v);
    if (b->out->size() - b->length_at == 1 + LZW_SUB_BLOCK) {
        (*b->out)[b->length_at] = LZW_SUB_BLOCK;
        b->length_at = b->out->size();
        b->out->push_back(0);
    }
}

inline void pack_code(bit_packer *b, int code, int width) {
    b->acc |= static_cast<uint64_t>(code) << b->bits;
    b->bits += width;
    while (b->bits >= 8) {
        pack_byte(b, static_cast<uint8_t>(b->acc));
        b->acc >>= 8;
        b->bits -= 8;
    }
}

// The image data's start: the LZW minimum code size and the open length
// byte of the first sub-block.
bit_packer lzw_begin(int bits, std::vector<uint8_t> *out) {
    out->push_back(static_cast<uint8_t>(bits));
    bit_packer b{out, out->size(), 0, 0};
    out->push_back(0);
    return b;
}

// The image data's end: the last string's code, the end code (one bit
// wider when the last string filled the width), the last byte, the last
// sub-block's length and the empty sub-block. With no data yet the open
// length byte, 0, is itself the end.
void lzw_end(bit_packer *b, int last, int width, unsigned next, unsigned eoi) {
    std::vector<uint8_t> *out = b->out;
    pack_code(b, last, width);
    if (next >= (1u << width) && width < 12) width++;
    pack_code(b, static_cast<int>(eoi), width);
    if (b->bits > 0) pack_byte(b, static_cast<uint8_t>(b->acc));
    size_t data = out->size() - b->length_at - 1;
    if (data > 0) {
        (*out)[b->length_at] = static_cast<uint8_t>(data);
        out->push_back(0);
    }
}

// Appends the image data of a w x h rectangle whose row y starts at
// src + y * stride, each byte through lut (its results below 1 << bits):
// the LZW minimum code size, the sub-blocks, the empty one. Codes widen as
// a decoder's table grows; the table is cleared before code 4095 would be
// made, as the common encoders do.
void lzw_encode(lzw_table *t, const uint8_t *src, size_t stride, int w, int h, const uint8_t *lut, int bits,
                std::vector<uint8_t> *out) {
    const unsigned clear = 1u << bits, eoi = clear + 1;
    const size_t table = static_cast<size_t>(LZW_CODES) << bits;
    uint16_t *child = t->child.data();
    bit_packer b = lzw_begin(bits, out);
    int width = bits + 1;
    unsigned next = eoi + 1;
    std::memset(child, 0, table * sizeof *child);
    pack_code(&b, static_cast<int>(clear), width);
    unsigned cur = lut[src[0]];
    for (int y = 0; y < h; y++) {
        const uint8_t *row = src + static_cast<size_t>(y) * stride;
        for (int x = y == 0 ? 1 : 0; x < w; x++) {
            const unsigned c = lut[row[x]];
            uint16_t &k = child[cur << bits | c];
            if (k) {
                cur = k;
                continue;
            }
            pack_code(&b, static_cast<int>(cur), width);
            if (next >= (1u << width) && width < 12) width++;
            if (next >= LZW_CODES - 1) {
                pack_code(&b, static_cast<int>(clear), width);
                std::memset(child, 0, table * sizeof *child);
                width = bits + 1;
                next = eoi + 1;
            } else {
                k = static_cast<uint16_t>(next++);
            }
            cur = c;
        }
    }
    lzw_end(&b, static_cast<int>(cur), width, next, eoi);
}

// The same for n pixels that are all index sym, without a look at each:
// the coder then emits the strings of sym of length 1, 2, 3 and so on,
// each one longer than the last, from 1 again after a clear.
void lzw_encode_run(unsigned sym, size_t n, int bits, std::vector<uint8_t> *out) {
    const unsigned clear = 1u << bits, eoi = clear + 1;
    bit_packer b = lzw_begin(bits, out);
    int width = bits + 1;
    unsigned next = eoi + 1;
    size_t longest = 1, left = n;  // the longest string of sym the table holds; pixels still to go
    pack_code(&b, static_cast<int>(clear), width);
    auto code_of = [&](size_t len) { return static_cast<int>(len == 1 ? sym : eoi + len - 1); };
    while (left > longest) {
        pack_code(&b, code_of(longest), width);
        left -= longest;
        if (next >= (1u << width) && width < 12) width++;
        if (next >= LZW_CODES - 1) {
            pack_code(&b, static_cast<int>(clear), width);
            width = bits + 1;
            next = eoi + 1;
            longest = 1;
        } else {
            next++;
            longest++;
        }
    }
    lzw_end(&b, code_of(left), width, next, eoi);
}

// ---- images, steps and frames ----

struct image_info {
    std::vector<uint8_t> plane;  // SCREEN_H rows of SCREEN_W palette numbers
    unsigned used;               // bit e: some pixel has palette number e
    int box[FV_ENTRIES][4];      // per palette number: x0, y0, x1, y1 (ends exclusive)
    long count[FV_ENTRIES];      // pixels per palette number
};

struct step_look {
    int image;                    // fv_frame_image
    uint32_t colour[FV_ENTRIES];  // 0xRRGGBB by palette number
};

struct rect {
    int x0, y0, x1, y1;  // ends exclusive
};

// One GIF frame, planned: the rectangle, the colour table, the indices
// the pixels take, and where its coded image data is.
struct frame_plan {
    rect r;
    int colours;                      // entries used of table
    uint32_t table[LZW_SYMBOLS_MAX];
    int transparent;                  // index, or NO_TRANSPARENT
    uint8_t lut[FV_ENTRIES];          // index by palette number
    const image_info *im;
    // On a change of image: a pixel whose colour is the one prev_im showed
    // under prev_colour takes the transparent index.
    const image_info *prev_im;
    uint32_t colour[FV_ENTRIES], prev_colour[FV_ENTRIES];
    std::string key;                  // of the coding, empty when it is not kept
    std::vector<uint8_t> own;         // the coding when it is not kept in the cache
    const std::vector<uint8_t> *data; // the coding
    long long delay_cs;
};

struct encoder {
    std::map<int, image_info> images;
    std::map<std::string, std::vector<uint8_t>> cache;  // codings by image, rectangle and indices
    size_t cached;
};

const image_info &image_of(encoder *e, const fv_pictures &p, const fv_frame &fr) {
    int id = fv_frame_image(p, fr);
    auto it = e->images.find(id);
    if (it != e->images.end()) return it->second;
    image_info &im = e->images[id];
    gfx_block *g = fv_screen()->gfx;
    fv_draw_image(fv_frame_picture(p, fr), g);
    im.plane.assign(&g->pixels[0][0], &g->pixels[0][0] + SCREEN_W * SCREEN_H);
    // Which numbers each row and each column holds, and how many of each.
    std::vector<uint16_t> in_col(SCREEN_W), in_row(SCREEN_H);
    long counts[4][FV_ENTRIES] = {};
    for (int y = 0; y < SCREEN_H; y++) {
        uint8_t *row = &im.plane[static_cast<size_t>(y) * SCREEN_W];
        unsigned m = 0;
        for (int x = 0; x < SCREEN_W; x++) {
            const unsigned v = row[x] &= FV_ENTRIES - 1;
            m |= 1u << v;
            in_col[x] = static_cast<uint16_t>(in_col[x] | 1u << v);
            counts[x & 3][v]++;
        }
        in_row[y] = static_cast<uint16_t>(m);
    }
    for (int k = 0; k < FV_ENTRIES; k++) {
        int *b = im.box[k];
        b[0] = SCREEN_W, b[1] = SCREEN_H, b[2] = 0, b[3] = 0;
        for (int x = 0; x < SCREEN_W; x++)
            if (in_col[x] >> k & 1) b[0] = b[0] < x ? b[0] : x, b[2] = x + 1;
        for (int y = 0; y < SCREEN_H; y++)
            if (in_row[y] >> k & 1) b[1] = b[1] < y ? b[1] : y, b[3] = y + 1;
        im.count[k] = counts[0][k] + counts[1][k] + counts[2][k] + counts[3][k];
    }
    im.used = 0;
    for (int k = 0; k < FV_ENTRIES; k++)
        if (im.box[k][2] > 0) im.used |= 1u << k;
    return im;
}

step_look look_of(encoder *e, const fv_pictures &p, const fv_frame &fr) {
    step_look l;
    l.image = fv_frame_image(p, fr);
    image_of(e, p, fr);
    uint8_t levels[FV_ENTRIES][3];
    fv_frame_levels(fr, fv_frame_picture(p, fr), levels);
    for (int k = 0; k < FV_ENTRIES; k++)
        l.colour[k] = static_cast<uint32_t>(17 * levels[k][0]) << 16 | static_cast<uint32_t>(17 * levels[k][1]) << 8 |
                      static_cast<uint32_t>(17 * levels[k][2]);
    return l;
}

// Palette numbers in used whose colour differs between a and b.
unsigned changed_entries(const step_look &a, const step_look &b, unsigned used) {
    unsigned m = 0;
    for (int k = 0; k < FV_ENTRIES; k++)
        if ((used >> k & 1) && a.colour[k] != b.colour[k]) m |= 1u << k;
    return m;
}

// Whether two looks show the same pixels.
bool same_look(encoder *e, const step_look &a, const step_look &b) {
    const image_info &ia = e->images[a.image];
    if (a.image == b.image) return changed_entries(a, b, ia.used) == 0;
    const image_info &ib = e->images[b.image];
    for (size_t i = 0; i < ia.plane.size(); i++)
        if (a.colour[ia.plane[i]] != b.colour[ib.plane[i]]) return false;
    return true;
}

// Index per palette number: one per distinct colour among the numbers in
// mask, in the order of the numbers (so the same grouping gives the same
// indices); the others get rest. Returns the count.
int colour_classes(const uint32_t colour[FV_ENTRIES], unsigned mask, uint8_t lut[FV_ENTRIES], uint32_t table[],
                   int rest) {
    int n = 0;
    for (int k = 0; k < FV_ENTRIES; k++) {
        lut[k] = static_cast<uint8_t>(rest);
        if (!(mask >> k & 1)) continue;
        int j = 0;
        while (j < n && table[j] != colour[k]) j++;
        if (j == n) table[n++] = colour[k];
        lut[k] = static_cast<uint8_t>(j);
    }
    return n;
}

int bits_for(int colours) {
    int b = 1;
    while ((1 << b) < colours) b++;
    return b;
}

int min_code_bits(int colours) {
    int b = bits_for(colours);
    return b < 2 ? 2 : b;
}

void add_to(rect *r, const int *b) {
    if (b[0] < r->x0) r->x0 = b[0];
    if (b[1] < r->y0) r->y0 = b[1];
    if (b[2] > r->x1) r->x1 = b[2];
    if (b[3] > r->y1) r->y1 = b[3];
}

// Gives the plan its colours: the changed numbers (all for the first
// frame) by colour, then the transparent index unless every number of the
// image is among them.
void plan_colours(frame_plan *f, const step_look &cur, unsigned changed, unsigned used) {
    f->colours = colour_classes(cur.colour, changed, f->lut, f->table, 0);
    f->transparent = NO_TRANSPARENT;
    if (changed != used) {
        f->transparent = f->colours;
        for (int k = 0; k < FV_ENTRIES; k++)
            if (!(changed >> k & 1)) f->lut[k] = static_cast<uint8_t>(f->colours);
        f->table[f->colours++] = 0;
    }
}

// Plans the frame that shows cur after prev (null for the first frame).
void plan_frame(encoder *e, const step_look *prev, const step_look &cur, frame_plan *f) {
    const image_info &im = e->images[cur.image];
    f->im = &im;
    f->prev_im = nullptr;
    f->r = rect{SCREEN_W, SCREEN_H, 0, 0};
    f->key.clear();
    f->data = nullptr;
    if (!prev || prev->image == cur.image) {
        // The rectangle around the numbers that change; the whole screen at first.
        unsigned changed = prev ? changed_entries(*prev, cur, im.used) : im.used;
        if (prev)
            for (int k = 0; k < FV_ENTRIES; k++) {
                if (changed >> k & 1) add_to(&f->r, im.box[k]);
            }
        else
            f->r = rect{0, 0, SCREEN_W, SCREEN_H};
        long area = static_cast<long>(f->r.x1 - f->r.x0) * (f->r.y1 - f->r.y0), changing = 0;
        for (int k = 0; k < FV_ENTRIES; k++)
            if (changed >> k & 1) changing += im.count[k];
        if (prev && changing >= area * OPAQUE_SHARE / 100) {
            // Most pixels change: the whole image, every number its own
            // index, none transparent, so that every such frame has the
            // same coding, made once.
            f->r = rect{SCREEN_W, SCREEN_H, 0, 0};
            for (int k = 0; k < FV_ENTRIES; k++)
                if (im.used >> k & 1) add_to(&f->r, im.box[k]);
            f->colours = FV_ENTRIES;
            for (int k = 0; k < FV_ENTRIES; k++) f->lut[k] = static_cast<uint8_t>(k), f->table[k] = cur.colour[k];
            f->transparent = NO_TRANSPARENT;
        } else {
            plan_colours(f, cur, changed, im.used);
        }
        f->key.assign(reinterpret_cast<const char *>(&cur.image), sizeof cur.image);
        f->key.append(reinterpret_cast<const char *>(&f->r), sizeof f->r);
        f->key.append(reinterpret_cast<const char *>(f->lut), FV_ENTRIES);
        f->key.push_back(static_cast<char>(min_code_bits(f->colours)));
        return;
    }
    // Another image: the rectangle around the pixels whose colour changes.
    const image_info &pm = e->images[prev->image];
    unsigned at_changes = 0;
    bool any_kept = false;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            size_t i = static_cast<size_t>(y) * SCREEN_W + x;
            if (cur.colour[im.plane[i]] == prev->colour[pm.plane[i]]) continue;
            at_changes |= 1u << im.plane[i];
            int b[4] = {x, y, x + 1, y + 1};
            add_to(&f->r, b);
        }
    for (int y = f->r.y0; y < f->r.y1 && !any_kept; y++)
        for (int x = f->r.x0; x < f->r.x1; x++) {
            size_t i = static_cast<size_t>(y) * SCREEN_W + x;
            if (cur.colour[im.plane[i]] == prev->colour[pm.plane[i]]) {
                any_kept = true;
                break;
            }
        }
    plan_colours(f, cur, at_changes, any_kept ? ~0u : at_changes);
    f->prev_im = &pm;
    std::memcpy(f->colour, cur.colour, sizeof f->colour);
    std::memcpy(f->prev_colour, prev->colour, sizeof f->prev_colour);
}

// Codes the plan's pixels: straight from the image through its index
// map, or, on a change of image, through indices made first.
void code_frame(lzw_table *t, std::vector<uint8_t> *idx, frame_plan *f) {
    static const uint8_t SAME[256] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    const rect &r = f->r;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    const int bits = min_code_bits(f->colours);
    f->own.clear();
    if (!f->prev_im && f->colours == 1) {  // one colour, no transparency: every pixel index 0
        lzw_encode_run(0, static_cast<size_t>(w) * h, bits, &f->own);
        return;
    }
    if (!f->prev_im) {
        lzw_encode(t, &f->im->plane[static_cast<size_t>(r.y0) * SCREEN_W + r.x0], SCREEN_W, w, h, f->lut, bits,
                   &f->own);
        return;
    }
    idx->resize(static_cast<size_t>(w) * h);
    uint8_t *o = idx->data();
    for (int y = r.y0; y < r.y1; y++, o += w) {
        const size_t at = static_cast<size_t>(y) * SCREEN_W + r.x0;
        const uint8_t *row = &f->im->plane[at], *before = &f->prev_im->plane[at];
        for (int x = 0; x < w; x++)
            o[x] = f->colour[row[x]] == f->prev_colour[before[x]] ? static_cast<uint8_t>(f->transparent)
                                                                 : f->lut[row[x]];
    }
    lzw_encode(t, idx->data(), static_cast<size_t>(w), w, h, SAME, bits, &f->own);
}

// Codes the plans that need it, each coding once, on up to THREADS_MAX
// threads; keeps the codings in the cache while it has room.
void code_batch(encoder *e, std::vector<frame_plan> &plans) {
    std::vector<frame_plan *> jobs;
    std::map<std::string, frame_plan *> pending;
    for (frame_plan &f : plans) {
        if (!f.key.empty()) {
            auto it = e->cache.find(f.key);
            if (it != e->cache.end()) {
                f.data = &it->second;
                continue;
            }
            auto [at, added] = pending.emplace(f.key, &f);
            if (!added) continue;  // given the first one's coding below
        }
        jobs.push_back(&f);
    }
    std::atomic<size_t> taken{0};
    auto work = [&] {
        lzw_table t;
        std::vector<uint8_t> idx;
        for (size_t j; (j = taken.fetch_add(1)) < jobs.size();) code_frame(&t, &idx, jobs[j]);
    };
    // A thread for each THREAD_PIXELS of work or part of it: a thread costs
    // more than it gains on less, and on a busy machine.
    size_t pixels = 0;
    for (const frame_plan *f : jobs) pixels += static_cast<size_t>(f->r.x1 - f->r.x0) * (f->r.y1 - f->r.y0);
    size_t n = (pixels + THREAD_PIXELS - 1) / THREAD_PIXELS;
    size_t cores = std::thread::hardware_concurrency();
    if (n > cores) n = cores;
    if (n > THREADS_MAX) n = THREADS_MAX;
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < n; i++) helpers.emplace_back(work);
    if (n > 0) work();
    for (std::thread &h : helpers) h.join();
    for (frame_plan *f : jobs) {
        f->data = &f->own;
        if (f->key.empty() || e->cached + f->own.size() > CACHE_MAX) continue;
        e->cached += f->own.size();
        f->data = &(e->cache[f->key] = std::move(f->own));
    }
    for (frame_plan &f : plans)
        if (!f.data) {
            auto it = e->cache.find(f.key);
            f.data = it != e->cache.end() ? &it->second : &pending[f.key]->own;
        }
}

void put_table(gif_sink *s, const uint32_t *table, int colours) {
    for (int k = 0; k < (1 << bits_for(colours)); k++) {
        uint32_t c = k < colours ? table[k] : 0;
        uint8_t rgb[3] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
        put(s, rgb, 3);
    }
}

struct global_table {
    int colours;
    uint32_t table[LZW_SYMBOLS_MAX];
};

bool is_global(const frame_plan &f, const global_table &g) {
    if (bits_for(f.colours) != bits_for(g.colours)) return false;
    for (int k = 0; k < (1 << bits_for(f.colours)); k++)
        if ((k < f.colours ? f.table[k] : 0) != (k < g.colours ? g.table[k] : 0)) return false;
    return true;
}

void put_control(gif_sink *s, long long delay_cs, int transparent) {
    static const uint8_t HEAD[3] = {0x21, 0xF9, 4};
    put(s, HEAD, 3);
    put8(s, DISPOSE_LEAVE << 2 | (transparent != NO_TRANSPARENT ? 1 : 0));
    put16(s, static_cast<int>(delay_cs));
    put8(s, transparent != NO_TRANSPARENT ? transparent : 0);
    put8(s, 0);
}

// The frame, and after it the 1 x 1 transparent frames that hold it for
// the part of its time past FV_GIF_DELAY_MAX, in near-equal pieces.
void put_frame(gif_sink *s, const frame_plan &f, const global_table &g) {
    long long pieces = f.delay_cs > FV_GIF_DELAY_MAX ? (f.delay_cs + FV_GIF_DELAY_MAX - 1) / FV_GIF_DELAY_MAX : 1;
    long long piece = f.delay_cs / pieces, extra = f.delay_cs % pieces;  // the first `extra` pieces one more
    put_control(s, piece + (extra > 0), f.transparent);
    put8(s, 0x2C);
    put16(s, f.r.x0);
    put16(s, f.r.y0);
    put16(s, f.r.x1 - f.r.x0);
    put16(s, f.r.y1 - f.r.y0);
    if (is_global(f, g)) {
        put8(s, 0);
    } else {
        put8(s, 0x80 | (bits_for(f.colours) - 1));
        put_table(s, f.table, f.colours);
    }
    put(s, f.data->data(), f.data->size());
    if (pieces == 1) return;
    // Code size 2: the clear code, index 0, the end code, 3 bits each.
    const uint8_t hold[11] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2};
    const uint8_t pixel[4] = {2, 0x44, 0x01, 0};
    for (long long j = 1; j < pieces; j++) {
        put_control(s, piece + (j < extra), 0);
        put(s, hold, sizeof hold);
        put(s, pixel, sizeof pixel);
    }
}

}  // namespace

int fv_gif_delay_cs(int i, int step_ms) {
    long long a = static_cast<long long>(i) * step_ms, b = a + step_ms;
    return static_cast<int>((b + 5) / 10 - (a + 5) / 10);
}

bool fv_write_gif_stream(std::FILE *f, const fv_script &s, const fv_pictures &p, int first, int count,
                         const fv_gif_options &o, std::string *why) {
    if (count <= 0 || first < 0 || static_cast<size_t>(first + count) > s.frames.size()) {
        *why = "no frames to write";
        return false;
    }
    encoder e{};
    gif_sink out{f, {}, false, 0};
    out.buf.reserve(OUT_FLUSH + (64u << 10));
    global_table g{};
    // Runs of steps that look the same, with their hundredths, a batch at
    // a time: the last run of a batch waits for the step that ends it.
    std::vector<step_look> looks;
    std::vector<long long> delays;
    std::vector<frame_plan> plans;
    step_look written{};  // the last run written, which the next frame follows
    bool started = false;
    auto write_runs = [&](size_t n) {
        plans.clear();
        plans.resize(n);
        for (size_t k = 0; k < n; k++) {
            plan_frame(&e, k ? &looks[k - 1] : started ? &written : nullptr, looks[k], &plans[k]);
            plans[k].delay_cs = delays[k];
        }
        code_batch(&e, plans);
        if (!started) {
            // The first frame's colours are the global table.
            g.colours = plans[0].colours;
            std::memcpy(g.table, plans[0].table, sizeof g.table);
            put(&out, "GIF89a", 6);
            put16(&out, SCREEN_W);
            put16(&out, SCREEN_H);
            put8(&out, 0x80 | 0x70 | (bits_for(g.colours) - 1));  // global table, 8-bit levels
            put8(&out, 0);                                         // background index
            put8(&out, 0);                                         // no aspect ratio
            put_table(&out, g.table, g.colours);
            if (o.loop) {
                static const uint8_t LOOP[19] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                                 'E',  '2',  '.', '0', 3,   1,   0,   0,   0};  // loop count 0: for ever
                put(&out, LOOP, sizeof LOOP);
            }
            started = true;
        }
        for (const frame_plan &fp : plans) put_frame(&out, fp, g);
        written = looks[n - 1];
        looks.erase(looks.begin(), looks.begin() + static_cast<long>(n));
        delays.erase(delays.begin(), delays.begin() + static_cast<long>(n));
    };
    for (int i = 0; i < count; i++) {
        int cs = fv_gif_delay_cs(i, o.step_ms);
        if (cs == 0 && i + 1 < count) continue;
        step_look l = look_of(&e, p, s.frames[first + i]);
        if (!looks.empty() && same_look(&e, looks.back(), l)) {
            delays.back() += cs;
            continue;
        }
        if (looks.size() == BATCH) write_runs(BATCH - 1);
        looks.push_back(l);
        delays.push_back(cs);
    }
    write_runs(looks.size());
    put8(&out, 0x3B);
    sink_flush(&out);
    if (out.failed) {
        *why = std::string("cannot write it: ") + std::strerror(out.err);
        return false;
    }
    return true;
}

bool fv_write_gif(const std::string &path, const fv_script &s, const fv_pictures &p, int first, int count,
                  const fv_gif_options &o, std::string *why) {
    fv_out out;
    if (!fv_out_open(&out, path, why)) return false;
    if (!fv_write_gif_stream(out.f, s, p, first, count, o, why)) {
        fv_out_abort(&out);
        return false;
    }
    return fv_out_commit(&out, why);
}
