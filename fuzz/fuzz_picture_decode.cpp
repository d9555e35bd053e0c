// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: every format's decoder (JPEG, GIF, WebP, TIFF, QOI, BMP,
// TGA), through the import in memory. The first byte chooses the format
// (its value modulo the number of rows of PICTURE_FORMATS with a decoder,
// in the table's order, as the picture_size target's), the rest is the
// file; the decoder is the row's.
// The import either refuses with a known code and one sentence, or gives a
// picture of the size the file declares (within 640 x 400), levels and
// pixels 0 to 15, quantized to at most the colours asked for when asked;
// a picture larger than 640 x 400 is fitted within it. The file of a
// picture less its last byte gives a refusal or the very same picture: a
// file cut short is never taken as another picture.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "picture/picture_import.h"

namespace fuzz_picture_decode {

// The rows whose files go through a decoder (all but PNG's), in order.
const picture_format &decoded_format(uint8_t pick) {
    int count = 0;
    for (int i = 0; i < PICTURE_FORMAT_COUNT; i++) count += !PICTURE_FORMATS[i].import_file;
    int k = pick % count;
    for (int i = 0; i < PICTURE_FORMAT_COUNT; i++)
        if (!PICTURE_FORMATS[i].import_file && k-- == 0) return PICTURE_FORMATS[i];
    return PICTURE_FORMATS[0];
}

picture_decoder decoder_of(const picture_format &f) { return f.own ? f.own : picture_codec_linked(f.entry); }

// One line, and a reason this path gives: none of the PNG reader's own
// (no signature, data after the last row, an index past the palette);
// colours and transparency only on the exact path, a failed quantizing
// only when quantizing.
void check_refusal(const png_import_result &r, const png_import_options &opt) {
    FUZZ_CHECK(r.code > PNG_IMPORT_OK && r.code <= PNG_IMPORT_LIMIT);
    FUZZ_CHECK(r.code != PNG_IMPORT_NOT_PNG && r.code != PNG_IMPORT_EXTRA_DATA && r.code != PNG_IMPORT_BAD_INDEX);
    if (r.code == PNG_IMPORT_TOO_MANY_COLOURS || r.code == PNG_IMPORT_TRANSPARENT) FUZZ_CHECK(!opt.quantize);
    if (r.code == PNG_IMPORT_QUANTIZE_FAILED) FUZZ_CHECK(opt.quantize);
    FUZZ_CHECK(!r.message.empty());
    FUZZ_CHECK(r.message.find('\n') == std::string::npos);
}

void check_picture(const zq_picture &pic) {
    FUZZ_CHECK(pic.width >= 1 && pic.width <= ZQ_MAX_W && pic.height >= 1 && pic.height <= ZQ_MAX_H);
    for (int i = 0; i < ZQ_COLOURS; i++)
        for (int c = 0; c < 3; c++) FUZZ_CHECK(pic.palette[i][c] <= ZQ_LEVEL_MAX);
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++) FUZZ_CHECK(pic.pixels[y][x] < ZQ_COLOURS);
}

// Imports file under opt: the picture's ZQ bytes, or empty for a refusal.
std::vector<uint8_t> import(const std::vector<uint8_t> &file, const picture_format &f, const png_import_options &opt,
                            png_import_result *r) {
    auto pic = std::make_unique<zq_picture>();
    if (!picture_import(file.data(), file.size(), decoder_of(f), f, opt, pic.get(), r)) {
        check_refusal(*r, opt);
        return {};
    }
    FUZZ_CHECK(r->code == PNG_IMPORT_OK && r->message.empty());
    FUZZ_CHECK(r->frames >= 1);
    check_picture(*pic);
    if (!r->fitted) FUZZ_CHECK(pic->width == r->source_width && pic->height == r->source_height);
    if (r->fitted) FUZZ_CHECK(r->source_width > ZQ_MAX_W || r->source_height > ZQ_MAX_H);
    return zq_encode(*pic);
}

}  // namespace fuzz_picture_decode

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_picture_decode;
    if (size < 1) return 0;
    const picture_format &f = decoded_format(data[0]);
    // The file in a buffer of its own exact size, so that a read past it shows.
    const std::vector<uint8_t> file(data + 1, data + size);
    png_import_options opt;
    // Quantizing and fitting when the file's last byte is odd (cheap
    // settings: the decoders are what is fuzzed), at most 1 million
    // pixels, so that a run stays short.
    const bool quantize = !file.empty() && (file.back() & 1);
    if (quantize) {
        opt.quantize = true;
        opt.fit = true;
        opt.speed = 10;
        opt.colours = 2 + static_cast<int>(size % 15);
        opt.dither = (size & 16) != 0;
    }
    png_import_result r;
    uint32_t dw = 0, dh = 0;
    if (f.size(file.data(), file.size(), &dw, &dh) && static_cast<uint64_t>(dw) * dh > (1u << 20) &&
        (dw > ZQ_MAX_W || dh > ZQ_MAX_H))
        opt.fit = false;
    const std::vector<uint8_t> whole = import(file, f, opt, &r);
    if (!whole.empty() && r.quantized) FUZZ_CHECK(r.colours >= 1 && r.colours <= opt.colours);
    if (file.empty() || whole.empty()) return 0;
    const std::vector<uint8_t> cut(file.begin(), file.end() - 1);
    png_import_result rc;
    const std::vector<uint8_t> less = import(cut, f, opt, &rc);
    if (!less.empty()) FUZZ_CHECK(less == whole);
    return 0;
}
