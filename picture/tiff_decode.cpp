// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff (picture_decode.h), in the module zqconv-tiff.so:
// the first directory, read from memory band by band (a strip, or a row of
// tiles) through libtiff's RGBA interface, which takes every photometric
// interpretation it knows. A single allocation of libtiff's is capped, a
// tile far larger than the picture is refused before anything is read, and
// a compression libtiff was built without is refused by name. libtiff's
// messages never reach the terminal: the first error is the reason given.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <tiffio.h>

#include "picture/decode_support.h"

namespace {

// libtiff may take no more than this at once (a 32-million-pixel picture
// of 16-bit RGBA samples in one strip).
constexpr tmsize_t TIFF_MAX_ALLOCATION = static_cast<tmsize_t>(256) << 20;
// A tile may pass the picture's side by its rounding to 16 or up to this.
constexpr uint32_t TIFF_TILE_SIDE_FREE = 1024;

// One job per file, shared by libtiff's callbacks and the decoder: its address is both the client
// handle of the I/O functions and the user pointer of the message handlers, so it must outlive the
// TIFF handle. The picture bytes are borrowed from the call.
struct tiff_job {
    picture_decode_call *call;
    const uint8_t *d;
    // at may pass n after a seek; read_proc then gives nothing instead of letting n - at wrap
    // round.
    size_t n, at;
    // Empty until the first error; fail_read tests its first character to see whether there is a
    // message.
    char error[160];  // libtiff's first error
};

// Copies at most what is left: with n = 100 and at = 90, a request for 20 bytes gives 10 and moves
// at to 100. The short count is how libtiff learns that the data has ended.
tsize_t read_proc(thandle_t h, tdata_t out, tsize_t k) {
    auto *j = static_cast<tiff_job *>(h);
    if (k < 0 || j->at > j->n) return 0;
    const size_t take = static_cast<size_t>(k) < j->n - j->at ? static_cast<size_t>(k) : j->n - j->at;
    if (take) std::memcpy(out, j->d + j->at, take);
    j->at += take;
    return static_cast<tsize_t>(take);
}
tsize_t write_proc(thandle_t, tdata_t, tsize_t) { return 0; }
// Seeking past the end is accepted, as with an ordinary file, and the next read returns 0. Only a
// sum that would overflow 64 bits is refused, with -1.
toff_t seek_proc(thandle_t h, toff_t off, int whence) {
    auto *j = static_cast<tiff_job *>(h);
    uint64_t base = whence == SEEK_CUR ? j->at : whence == SEEK_END ? j->n : 0;
    if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
    j->at = static_cast<size_t>(base + off);
    return static_cast<toff_t>(j->at);
}
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return static_cast<tiff_job *>(h)->n; }
// Hands libtiff the whole file as if it were memory-mapped, so it can take data straight from the
// caller's buffer. The mapping owns nothing, which is why unmap_proc has nothing to release.
int map_proc(thandle_t h, tdata_t *base, toff_t *size) {
    auto *j = static_cast<tiff_job *>(h);
    *base = const_cast<uint8_t *>(j->d);
    *size = j->n;
    return 1;
}
void unmap_proc(thandle_t, tdata_t, toff_t) {}

int on_error(TIFF *, void *user, const char *, const char *fmt, va_list ap) {
    auto *j = static_cast<tiff_job *>(user);
    // Later errors are often consequences of the first, so only an empty buffer is written. Longer
    // messages are cut to 159 characters and the terminator.
    if (!j->error[0]) std::vsnprintf(j->error, sizeof j->error, fmt, ap);
    // A nonzero return marks the message as handled, so libtiff does not pass it on to its
    // process-wide handler.
    return 1;
}
int on_warning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

const char *photometric_name(uint16_t p) {
    switch (p) {
    case PHOTOMETRIC_SEPARATED: return "separated ink";
    case PHOTOMETRIC_CIELAB: return "CIE L*a*b*";
    case PHOTOMETRIC_ICCLAB: return "ICC L*a*b*";
    case PHOTOMETRIC_ITULAB: return "ITU L*a*b*";
    case PHOTOMETRIC_LOGL: return "LogL";
    case PHOTOMETRIC_LOGLUV: return "LogLuv";
    case PHOTOMETRIC_MASK: return "a transparency mask";
    default: return "an unknown kind";
    }
}

// The first error libtiff gave, as the reason a file cannot be read.
void fail_read(tiff_job *j, const char *what) {
    // The kind of failure is told from the wording of libtiff's message, tested in order: a cut
    // file first, then memory, and anything else counts as corrupt. The caller's own phrase serves
    // only when libtiff left no message.
    const char *e = j->error;
    const bool cut = std::strstr(e, "Read error") || std::strstr(e, "Not enough data") ||
                     std::strstr(e, "premature") || std::strstr(e, "end of file") || std::strstr(e, "Cannot read");
    if (cut) decode_fail(j->call, PICTURE_DECODE_TRUNCATED, "not a valid TIFF file (it ends before its last row)");
    else if (std::strstr(e, "Memory allocation") || std::strstr(e, "Out of memory") || std::strstr(e, "limit"))
        decode_fail(j->call, PICTURE_DECODE_LIMIT, "the TIFF asks for more memory than its picture needs");
    else decode_fail(j->call, PICTURE_DECODE_CORRUPT, "not a valid TIFF file (%s)", e[0] ? e : what);
}

// Runs its checks from cheap to costly: size, compression, band shape, then libtiff's own opinion,
// and only then allocates. Each refusal reports its reason through decode_fail and returns; the
// caller closes tif in every case.
void decode_pictures(tiff_job *j, TIFF *tif) {
    picture_decode_call *c = j->call;
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) || !w || !h) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid TIFF file (it gives no width and height)");
        return;
    }
    uint16_t compression = COMPRESSION_NONE, photometric = 0;
    // The defaulted getter supplies the standard's value when the tag is absent, so a missing
    // compression tag does not count as an error.
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression)) {
        const TIFFCodec *codec = TIFFFindCODEC(compression);
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a TIFF of compression %u (%s) is not read", compression,
                    codec && codec->name ? codec->name : "unknown");
        return;
    }
    const bool tiled = TIFFIsTiled(tif);
    // Rows decoded per step: the tile height, or the rows of a strip. Keeping to these units means
    // that no strip or tile has to be decoded twice for neighbouring bands.
    uint32_t band = 0;
    if (tiled) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        // Largest tile side accepted for a picture side: 1024 for small pictures, otherwise the
        // side rounded up to a multiple of 16. A side of 100 allows 1024, and 3000 allows 3008.
        auto room = [](uint32_t side) { return side > TIFF_TILE_SIDE_FREE - 15 ? ((side + 15) & ~15u) : TIFF_TILE_SIDE_FREE; };
        if (!tw || !th) {
            decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid TIFF file (its tiles have no size)");
            return;
        }
        if (tw > room(w) || th > room(h)) {
            decode_fail(c, PICTURE_DECODE_LIMIT, "its tiles of %u x %u pixels are larger than the picture (%u x %u)", tw,
                        th, w, h);
            return;
        }
        band = th;
    } else {
        uint32_t rps = h;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        // An absent tag defaults to the largest 32-bit number, meaning one strip for the whole
        // picture, so the value is capped at h to keep the raster no taller than the picture.
        band = rps == 0 || rps > h ? h : rps;
    }
    uint32_t least_w, least_h;
    if (!decode_header(c, w, h, 1, &least_w, &least_h)) return;
    // libtiff writes its reason here without being told the size; its interface requires 1024
    // bytes.
    char why[1024] = "";
    if (!TIFFRGBAImageOK(tif, why)) {
        // The photometric value is needed only for the message, so it is fetched only on refusal.
        TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        if (std::strstr(why, "PhotometricInterpretation"))
            decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a TIFF of photometric interpretation %u (%s) is not read",
                        photometric, photometric_name(photometric));
        else
            decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a TIFF of this kind is not read (%s)", why);
        return;
    }
    TIFFRGBAImage img;
    // The 1 asks libtiff to stop at the first error, so a damaged band makes TIFFRGBAImageGet fail
    // instead of returning partly filled pixels.
    if (!TIFFRGBAImageBegin(&img, tif, 1, why)) {
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a TIFF of this kind is not read (%s)", why);
        return;
    }
    // Must follow TIFFRGBAImageBegin, which fills the structure and sets its own default of a
    // bottom-left origin.
    img.req_orientation = ORIENTATION_TOPLEFT;
    // Files stored from the bottom come flipped within each band.
    const bool from_bottom = img.orientation == ORIENTATION_BOTLEFT || img.orientation == ORIENTATION_BOTRIGHT ||
                             img.orientation == ORIENTATION_LEFTBOT || img.orientation == ORIENTATION_RIGHTBOT;
    // Room for one band, not the picture. Widening w first keeps the product out of 32-bit
    // arithmetic.
    auto *raster = static_cast<uint32_t *>(std::malloc(static_cast<size_t>(w) * band * 4));
    auto *row = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(w) * 4));
    if (!raster || !row) {
        decode_fail(c, PICTURE_DECODE_NO_MEMORY, "out of memory");
    } else if (decode_start(c, w, h)) {
        for (uint32_t y0 = 0; y0 < h; y0 += band) {
            // The last band may be short: 10 rows in bands of 4 give k = 4, 4 and 2.
            const uint32_t k = band < h - y0 ? band : h - y0;
            // TIFFRGBAImageGet starts at this stored row, so it has to be set again before each
            // band.
            img.row_offset = static_cast<int>(y0);
            img.col_offset = 0;
            if (!TIFFRGBAImageGet(&img, raster, w, k)) {
                fail_read(j, "a band cannot be decoded");
                break;
            }
            // A false from decode_rows leaves both loops without reporting a failure here; the
            // cleanup below still runs.
            bool going = true;
            for (uint32_t i = 0; i < k && going; i++) {
                const uint32_t *in = raster + static_cast<size_t>(i) * w;
                for (uint32_t x = 0; x < w; x++) {
                    // libtiff gives alpha premultiplied: taken back out.
                    const uint32_t a = TIFFGetA(in[x]);
                    uint8_t *px = row + 4 * static_cast<size_t>(x);
                    // Dividing by alpha restores the colour, with a / 2 added to round: 64 at
                    // alpha 128 becomes (16320 + 64) / 128 = 128. Alpha 0 is left alone to avoid
                    // dividing by zero, and the cap at 255 covers a colour larger than its alpha.
                    const uint32_t v[3] = {TIFFGetR(in[x]), TIFFGetG(in[x]), TIFFGetB(in[x])};
                    for (int ch = 0; ch < 3; ch++)
                        px[ch] = static_cast<uint8_t>(a == 255 || a == 0 ? v[ch] : std::min(255u, (v[ch] * 255 + a / 2) / a));
                    px[3] = static_cast<uint8_t>(a);
                }
                // For a file stored from the bottom, the first band holds the picture's last rows.
                // With h = 10 and bands of 4, the bands land on rows 6 to 9, 2 to 5 and 0 to 1;
                // within a band, i already runs downwards.
                going = decode_rows(c, row, from_bottom ? h - y0 - k + i : y0 + i, 1, static_cast<size_t>(w) * 4);
            }
            if (!going) break;
        }
    }
    // Reached on every path once TIFFRGBAImageBegin has succeeded. Either buffer may be null here,
    // which free accepts.
    std::free(raster);
    std::free(row);
    TIFFRGBAImageEnd(&img);
}

void decode_tiff(picture_decode_call *c) {
    // These two handlers are process-wide; clearing them silences anything that does not go
    // through the per-file handlers set below.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    tiff_job j{c, c->data, c->size, 0, ""};
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    if (!opts) {
        decode_fail(c, PICTURE_DECODE_NO_MEMORY, "out of memory");
        return;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, TIFF_MAX_ALLOCATION);
    TIFFOpenOptionsSetErrorHandlerExtR(opts, on_error, &j);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, on_warning, &j);
    TIFF *tif = TIFFClientOpenExt("picture", "r", &j, read_proc, write_proc, seek_proc, close_proc, size_proc, map_proc,
                                  unmap_proc, opts);
    // libtiff copies the settings while opening, so the options can go at once, whether or not the
    // open succeeded.
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        fail_read(&j, "its first directory cannot be read");
        return;
    }
    decode_pictures(&j, tif);
    // Has to happen while j is alive, since closing still goes through the callbacks.
    TIFFClose(tif);
}

}  // namespace

// C linkage keeps the symbol unmangled, so it can be looked up in the module by this exact name.
extern "C" PICTURE_DECODER_ENTRY void zqconv_decode_tiff_v1(picture_decode_call *call) {
    decode_tiff(call);
}
