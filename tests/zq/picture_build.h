// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the other formats built in code for the tests: JPEGs through
// libjpeg (any colour space, with or without Adobe's marker, progressive),
// a progressive JPEG of any number of empty scans, and small TIFFs whose
// every tag the test chooses.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "zq/byte_fields.h"

// A JPEG of w x h pixels of `components` samples each (in, the colour space
// of the samples given; as, the one stored), quality 95.
inline std::string jpeg_of(int w, int h, int components, J_COLOR_SPACE in, J_COLOR_SPACE as,
                           const std::vector<uint8_t> &samples, bool adobe_marker = true, bool progressive = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = in;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, as);
    jpeg_set_quality(&c, 95, TRUE);
    c.write_Adobe_marker = adobe_marker ? TRUE : FALSE;
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    while (c.next_scanline < c.image_height) {
        row.assign(samples.begin() + static_cast<long>(c.next_scanline) * w * components,
                   samples.begin() + static_cast<long>(c.next_scanline + 1) * w * components);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string s(reinterpret_cast<char *>(out), size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return s;
}

// A grey progressive JPEG of side x side pixels: one DC scan whose every
// block is 0 (a one-code table, one bit a block), then `scans` AC scans with
// no data at all, then EOI. A few tens of kilobytes.
inline std::string jpeg_of_empty_scans(uint32_t side, int scans) {
    auto segment = [](int marker, const std::string &body) {
        return std::string("\xff") + static_cast<char>(marker) + be(static_cast<uint32_t>(body.size() + 2), 2) + body;
    };
    std::string s = "\xff\xd8";
    s += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    s += segment(0xC2, "\x08" + be(side, 2) + be(side, 2) + std::string("\x01\x01\x11\x00", 4));
    const std::string one_code = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
    s += segment(0xC4, std::string(1, '\x00') + one_code);
    s += segment(0xC4, std::string(1, '\x10') + one_code);
    const size_t blocks = static_cast<size_t>((side + 7) / 8) * ((side + 7) / 8);
    s += segment(0xDA, std::string("\x01\x01\x00\x00\x00\x00", 6)) + std::string((blocks + 7) / 8, '\0');
    for (int i = 0; i < scans; i++) s += segment(0xDA, std::string("\x01\x01\x00\x01\x3f\x00", 6));
    return s + "\xff\xd9";
}

// A little-endian TIFF: the directory's entries (tag, type, count, value or
// offset), sorted by tag, then data. Offsets in entries are the caller's:
// the directory starts at 8 and data follows it.
struct tiff_entry {
    uint16_t tag, type;
    uint32_t count, value;
};

inline size_t tiff_data_offset(size_t entries) { return 8 + 2 + 12 * entries + 4; }

inline std::string tiff_of(const std::vector<tiff_entry> &entries, const std::string &data) {
    std::string s = std::string("II*\0", 4) + le(8, 4) + le(static_cast<uint32_t>(entries.size()), 2);
    for (const tiff_entry &e : entries) s += le(e.tag, 2) + le(e.type, 2) + le(e.count, 4) + le(e.value, 4);
    return s + le(0, 4) + data;
}

// An 8-bit RGB TIFF of w x h, one strip uncompressed; photometric and
// compression as given, and any extra entries.
inline std::string tiff_rgb(uint32_t w, uint32_t h, const std::string &pixels, uint32_t photometric = 2,
                            uint32_t compression = 1, std::vector<tiff_entry> extra = {}) {
    std::vector<tiff_entry> e = {{256, 4, 1, w}, {257, 4, 1, h}, {258, 3, 3, 0}, {259, 3, 1, compression},
                                 {262, 3, 1, photometric}, {273, 4, 1, 0}, {277, 3, 1, 3}, {278, 4, 1, h},
                                 {279, 4, 1, static_cast<uint32_t>(pixels.size())}};
    e.insert(e.end(), extra.begin(), extra.end());
    std::sort(e.begin(), e.end(), [](const tiff_entry &a, const tiff_entry &b) { return a.tag < b.tag; });
    const uint32_t base = static_cast<uint32_t>(tiff_data_offset(e.size()));
    for (tiff_entry &x : e) {
        if (x.tag == 258) x.value = base;      // three 8s
        if (x.tag == 273) x.value = base + 6;  // the strip
    }
    return tiff_of(e, le(8, 2) + le(8, 2) + le(8, 2) + pixels);
}
