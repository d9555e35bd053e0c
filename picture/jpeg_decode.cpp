// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG through libjpeg-turbo (picture_decode.h), in the module
// zqconv-jpeg.so. Before libjpeg sees the file its markers are walked and
// its scans counted: a progressive file may hold any number of scans, each
// of which libjpeg decodes over the whole picture, so a file of a few
// kilobytes could ask for minutes; more than JPEG_MAX_SCANS is refused
// there (and a progress monitor holds to the same bound). A picture to be
// fitted is decoded at the smallest scale of eighths that still covers the
// size asked for (the inverse DCT at 1/8 gives each 8 x 8 block's mean).
// Cut-short and corrupt data, which libjpeg passes with a warning and grey
// rows, are refused. CMYK and YCCK become RGB (Adobe's inverted form when
// the file carries Adobe's marker).
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <jerror.h>

#include "picture/decode_support.h"

namespace {

// Far above any real file's (libjpeg's own progressions take 10, tuned
// encoders seldom more than 20).
constexpr unsigned JPEG_MAX_SCANS = 100;

// The scans (SOS markers) in the file, counted up to stop_after + 1.
unsigned count_scans(const uint8_t *d, size_t n, unsigned stop_after) {
    unsigned scans = 0;
    size_t at = 2;
    while (at < n && scans <= stop_after) {
        if (d[at] != 0xFF) {  // bytes between segments, which libjpeg skips
            const void *ff = std::memchr(d + at, 0xFF, n - at);
            if (!ff) break;
            at = static_cast<size_t>(static_cast<const uint8_t *>(ff) - d);
        }
        while (at < n && d[at] == 0xFF) at++;
        if (at >= n) break;
        const uint8_t m = d[at++];
        if (m == 0xD9) break;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;
        if (at + 2 > n) break;
        at += static_cast<size_t>(d[at]) << 8 | d[at + 1];
        if (m != 0xDA) continue;
        scans++;
        // The entropy-coded data: up to a marker that is not a stuffed
        // zero, a restart or a fill byte.
        while (at < n) {
            const void *ff = std::memchr(d + at, 0xFF, n - at);
            if (!ff) {
                at = n;
                break;
            }
            at = static_cast<size_t>(static_cast<const uint8_t *>(ff) - d);
            if (at + 1 >= n) {
                at = n;
                break;
            }
            const uint8_t next = d[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                at += next == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
    }
    return scans;
}

struct jpeg_job {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_progress_mgr progress;
    jmp_buf jump;
    picture_decode_call *call;
    bool created = false;
    JSAMPLE *rows = nullptr;     // a band of decoded rows
    uint8_t *rgba = nullptr;     // CMYK rows as RGBA
};

jpeg_job *job_of(j_common_ptr cinfo) {
    return reinterpret_cast<jpeg_job *>(reinterpret_cast<char *>(cinfo) - offsetof(jpeg_job, cinfo));
}

// libjpeg's fault, told in our words where we have them, and the decoding ended.
[[noreturn]] void fail_with(j_common_ptr cinfo) {
    jpeg_job *job = job_of(cinfo);
    const int code = cinfo->err->msg_code;
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    switch (code) {
    case JWRN_JPEG_EOF:
        decode_fail(job->call, PICTURE_DECODE_TRUNCATED, "not a valid JPEG file (it ends before its last row)");
        break;
    case JWRN_HIT_MARKER:
        decode_fail(job->call, PICTURE_DECODE_TRUNCATED, "not a valid JPEG file (a scan ends before its data does)");
        break;
    case JERR_BAD_PRECISION:
        decode_fail(job->call, PICTURE_DECODE_UNSUPPORTED, "a JPEG of %d-bit samples is not read (8-bit only)",
                    cinfo->err->msg_parm.i[0]);
        break;
    case JERR_SOF_UNSUPPORTED:
        decode_fail(job->call, PICTURE_DECODE_UNSUPPORTED,
                    "a lossless or hierarchical JPEG (SOF type 0x%02x) is not read", cinfo->err->msg_parm.i[0]);
        break;
    case JERR_NO_BACKING_STORE:
        decode_fail(job->call, PICTURE_DECODE_LIMIT, "the JPEG asks for more memory than its picture needs");
        break;
    case JERR_OUT_OF_MEMORY:
        decode_fail(job->call, PICTURE_DECODE_NO_MEMORY, "out of memory");
        break;
    default:
        decode_fail(job->call, PICTURE_DECODE_CORRUPT, "not a valid JPEG file (%s)", text);
    }
    std::longjmp(job->jump, 1);
}

void on_error_exit(j_common_ptr cinfo) { fail_with(cinfo); }

// Warnings (level -1) that mean the picture is not all there end the
// decoding; the rest (an unknown Adobe transform, bytes between segments,
// an unknown JFIF revision, a bad ICC marker) pass.
void on_emit_message(j_common_ptr cinfo, int level) {
    if (level != -1) return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        fail_with(cinfo);
    default:
        break;
    }
}

void on_output_message(j_common_ptr) {}

void on_progress(j_common_ptr cinfo) {
    auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > static_cast<int>(JPEG_MAX_SCANS)) {
        decode_fail(job_of(cinfo)->call, PICTURE_DECODE_LIMIT, "a JPEG of more than %u scans is not read",
                    JPEG_MAX_SCANS);
        std::longjmp(job_of(cinfo)->jump, 1);
    }
}

// C, M, Y, K (each 0 for no ink, or stored inverted by Adobe's tools) to RGB.
void cmyk_to_rgba(const JSAMPLE *in, uint8_t *out, uint32_t w, bool inverted) {
    for (uint32_t x = 0; x < w; x++, in += 4, out += 4) {
        const unsigned k = inverted ? in[3] : 255u - in[3];
        for (int c = 0; c < 3; c++) {
            const unsigned v = inverted ? in[c] : 255u - in[c];
            out[c] = static_cast<uint8_t>((v * k + 127) / 255);
        }
        out[3] = 255;
    }
}

// The decoding proper; longjmps back to decode_jpeg on any fault.
void run(jpeg_job *job) {
    picture_decode_call *c = job->call;
    j_decompress_ptr cinfo = &job->cinfo;
    jpeg_mem_src(cinfo, c->data, static_cast<unsigned long>(c->size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid JPEG file (it holds no picture)");
        return;
    }
    const uint32_t w = cinfo->image_width, h = cinfo->image_height;
    uint32_t least_w, least_h;
    if (!decode_header(c, w, h, 1, &least_w, &least_h)) return;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    if (cinfo->num_components == 4 && !cmyk) {
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a JPEG of four components that are not CMYK is not read");
        return;
    }
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    cinfo->scale_num = decode_scale_eighths(w, h, least_w, least_h);
    cinfo->scale_denom = 8;
    // The whole-picture coefficients a progressive file is read into, and
    // room for the rest: libjpeg may take no more.
    uint64_t need = 64ull << 20;
    for (int i = 0; i < cinfo->num_components; i++) {
        const jpeg_component_info &comp = cinfo->comp_info[i];
        const uint64_t bw = (static_cast<uint64_t>(w) * comp.h_samp_factor + 8 * cinfo->max_h_samp_factor - 1) /
                            (8 * cinfo->max_h_samp_factor);
        const uint64_t bh = (static_cast<uint64_t>(h) * comp.v_samp_factor + 8 * cinfo->max_v_samp_factor - 1) /
                            (8 * cinfo->max_v_samp_factor);
        need += (bw + comp.h_samp_factor) * (bh + comp.v_samp_factor) * sizeof(JBLOCK);
    }
    cinfo->mem->max_memory_to_use = static_cast<long>(need);
    jpeg_start_decompress(cinfo);
    const uint32_t ow = cinfo->output_width, oh = cinfo->output_height;
    if (!decode_start(c, ow, oh)) return;
    const uint32_t band = static_cast<uint32_t>(cinfo->rec_outbuf_height > 0 ? cinfo->rec_outbuf_height : 1);
    const size_t stride = static_cast<size_t>(ow) * 4;
    job->rows = static_cast<JSAMPLE *>(std::malloc(stride * band));
    if (cmyk) job->rgba = static_cast<uint8_t *>(std::malloc(stride));
    if (!job->rows || (cmyk && !job->rgba)) {
        decode_fail(c, PICTURE_DECODE_NO_MEMORY, "out of memory");
        return;
    }
    JSAMPROW pointers[16];
    while (cinfo->output_scanline < oh) {
        const uint32_t y = cinfo->output_scanline;
        const uint32_t want = band < 16 ? band : 16;
        for (uint32_t i = 0; i < want; i++) pointers[i] = job->rows + stride * i;
        const uint32_t got = jpeg_read_scanlines(cinfo, pointers, want);
        if (got == 0) {
            decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid JPEG file (it ends before its last row)");
            return;
        }
        if (!cmyk) {
            if (!decode_rows(c, job->rows, y, got, stride)) return;
            continue;
        }
        for (uint32_t i = 0; i < got; i++) {
            cmyk_to_rgba(job->rows + stride * i, job->rgba, ow, cinfo->saw_Adobe_marker);
            if (!decode_rows(c, job->rgba, y + i, 1, stride)) return;
        }
    }
    jpeg_finish_decompress(cinfo);
}

void decode_jpeg(picture_decode_call *c) {
    if (c->size < 4) {
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid JPEG file (it ends inside its first marker)");
        return;
    }
    if (count_scans(c->data, c->size, JPEG_MAX_SCANS) > JPEG_MAX_SCANS) {
        decode_fail(c, PICTURE_DECODE_LIMIT, "a JPEG of more than %u scans is not read", JPEG_MAX_SCANS);
        return;
    }
    auto *job = static_cast<jpeg_job *>(std::calloc(1, sizeof(jpeg_job)));
    if (!job) {
        decode_fail(c, PICTURE_DECODE_NO_MEMORY, "out of memory");
        return;
    }
    job->call = c;
    job->cinfo.err = jpeg_std_error(&job->err);
    job->err.error_exit = on_error_exit;
    job->err.emit_message = on_emit_message;
    job->err.output_message = on_output_message;
    if (setjmp(job->jump) == 0) {
        jpeg_create_decompress(&job->cinfo);
        job->created = true;
        job->progress.progress_monitor = on_progress;
        job->cinfo.progress = &job->progress;
        run(job);
    }
    if (job->created) jpeg_destroy_decompress(&job->cinfo);
    std::free(job->rows);
    std::free(job->rgba);
    std::free(job);
}

}  // namespace

extern "C" PICTURE_DECODER_ENTRY void zqconv_decode_jpeg_v1(picture_decode_call *call) {
    decode_jpeg(call);
}
