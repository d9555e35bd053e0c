// SPDX-License-Identifier: GPL-3.0-or-later
// PNG to ZQ picture, from bytes in memory. A PNG that fits (at most 640 x
// 400, every pixel opaque, at most 16 colours) converts exactly: an indexed
// PNG whose pixels use indices 0 to 15 keeps its indices and palette order,
// any other takes its colours in order of first appearance, and levels
// become 4-bit by rounding. With quantize, any other PNG is reduced to at
// most 16 colours on the 4-bit grid (libimagequant), or mapped onto a given
// palette. A refusal carries a fixed code and one sentence for the user.
// The other formats come through picture_import.h under the same rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/zq_format.h"
#include "picture/levels.h"

enum png_import_code {
    PNG_IMPORT_OK = 0,
    PNG_IMPORT_NOT_PNG,           // no PNG signature
    PNG_IMPORT_CORRUPT,           // the decoder refused it, or its first chunk is not IHDR
    PNG_IMPORT_EXTRA_DATA,        // more image data follows the last row
    PNG_IMPORT_TOO_LARGE,         // larger than 640 x 400 (and no fit asked, or too large to fit)
    PNG_IMPORT_TRANSPARENT,       // a pixel that is not fully opaque
    PNG_IMPORT_TOO_MANY_COLOURS,  // more colours than the picture may take
    PNG_IMPORT_BAD_INDEX,         // a pixel's index lies beyond its palette
    PNG_IMPORT_NO_MEMORY,
    PNG_IMPORT_QUANTIZE_FAILED,   // libimagequant gave no result
    PNG_IMPORT_TRUNCATED,         // the file ends before the picture does
    PNG_IMPORT_UNSUPPORTED,       // a valid file of a kind not read
    PNG_IMPORT_LIMIT,             // past a bound on the work a file may ask for
};

// The code's short stable name ("too-many-colours"), for scripts and tests.
const char *png_import_code_name(png_import_code code);

struct png_import_options {
    bool quantize = false;            // reduce what does not fit exactly
    bool dither = true;               // dithering while quantizing
    int colours = ZQ_COLOURS;         // at most this many, 2..16
    // When palette_count > 0: map onto these levels (0..15) instead of
    // choosing a palette; entry i becomes palette number i.
    uint8_t palette[ZQ_COLOURS][3] = {};
    int palette_count = 0;
    uint8_t background[3] = {0, 0, 0};  // 8-bit; alpha is composited over it
    bool fit = false;                 // scale a larger picture down to fit (fit.h)
    int speed = 3;                    // libimagequant's speed, 1 (best) to 10 (fastest)
};

struct png_import_result {
    png_import_code code = PNG_IMPORT_OK;
    std::string message;     // one sentence, no line end, when code is not OK
    int source_width = 0, source_height = 0;
    bool quantized = false;  // false: the exact path
    int quality = -1;        // libimagequant's quality, 0..100, when quantized and measured
    int colours = 0;         // palette numbers the pixels use
    bool fitted = false;     // scaled down to fit
    int fit_factor = 0;      // fitted: the whole factor taken, or 0 for the area average
    uint32_t frames = 1;     // frames in the file; the first is taken (counted up to 65535)
};

struct fit_state;

// Converts the PNG held in data[0..n) into *pic. Reads nothing outside
// data; writes *pic only on success.
bool png_import(const uint8_t *data, size_t n, const png_import_options &opt, zq_picture *pic,
                png_import_result *result);

// The same for the PNG file open on fd, size bytes long, read in blocks:
// memory stays flat however large the file and the picture are.
bool png_import_file(int fd, uint64_t size, const png_import_options &opt, zq_picture *pic,
                     png_import_result *result);

// The same rules for a picture decoded from another format as 8-bit RGBA,
// w x h (at least 1 x 1), as if it were an 8-bit RGBA PNG; the import
// takes the pixels' buffer over.
bool rgba_import(std::vector<uint8_t> &&rgba, int w, int h, const png_import_options &opt, zq_picture *pic,
                 png_import_result *result);

// The end of a fit that took every pixel of a picture: its result
// converted as an 8-bit RGBA PNG that fits (exactly when it can be, else
// reduced). result keeps what it held and learns how the picture was fitted.
bool fitted_import(fit_state *fit, const png_import_options &opt, zq_picture *pic, png_import_result *result);

// For a picture before it is decoded: false, with the refusal the import
// would give, when its declared w x h does not fit and cannot be fitted
// (no --quantize --fit, or more pixels than --fit takes), so that no
// decoder is asked to decode it. True for any other size.
bool declared_size_allowed(uint32_t w, uint32_t h, const png_import_options &opt, png_import_result *result);

// Encodes pic as a 4-bit indexed PNG with a 16-entry palette, each level v
// shown as 17 v (levels above 15 as 255). False with one line in *error.
bool png_export(const zq_picture &pic, std::vector<uint8_t> *png, std::string *error);
