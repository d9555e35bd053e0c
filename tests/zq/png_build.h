// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files built chunk by chunk for the tests that need files no encoder
// writes: chunks out of order, image data past the last row.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>

inline std::string png_be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// One chunk; crc_xor spoils its CRC when not 0.
inline std::string png_chunk(const char *type, const std::string &data, uint32_t crc_xor = 0) {
    std::string body = std::string(type, 4) + data;
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size())));
    return png_be32(static_cast<uint32_t>(data.size())) + body + png_be32(crc ^ crc_xor);
}

inline std::string png_signature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

// IHDR of an 8-bit grey picture of w x h, not interlaced.
inline std::string png_grey_ihdr(uint32_t w, uint32_t h) {
    return png_chunk("IHDR", png_be32(w) + png_be32(h) + std::string("\x08\x00\x00\x00\x00", 5));
}

// The zlib stream of raw followed by extra zero bytes, compressed as it goes
// so that a huge tail costs little memory.
inline std::string png_deflate(const std::string &raw, uint64_t extra_zeros) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    char buf[1 << 16];
    static const char zeros[1 << 16] = {};
    auto pump = [&](const char *data, size_t n, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = reinterpret_cast<Bytef *>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    };
    pump(raw.data(), raw.size(), Z_NO_FLUSH);
    while (extra_zeros > 0) {
        size_t n = extra_zeros < sizeof zeros ? static_cast<size_t>(extra_zeros) : sizeof zeros;
        pump(zeros, n, Z_NO_FLUSH);
        extra_zeros -= n;
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return out;
}
