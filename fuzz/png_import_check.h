// The properties of zqconv's PNG import, shared by the fuzz target (which
// runs the converter in its own process) and the corpus replay test (which
// runs the built zqconv). The import either refuses with exactly one line on
// standard error and leaves no picture, or writes a ZQ picture that decodes,
// has the PNG's width and height within 640 x 400, and comes back byte for
// byte through ZQ to PNG and PNG to ZQ again.
#pragma once
#include <cstdint>
#include <string>

#include "displayer/zq_format.h"
#include "fuzz/fuzz_check.h"

// Runs the converter on in and out (the direction from their endings);
// gives its exit status and what it wrote on standard error.
typedef int (*png_import_convert)(const std::string &in, const std::string &out, std::string *err);

inline unsigned png_import_be32(const uint8_t *p) {
    return (static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
           (static_cast<unsigned>(p[2]) << 8) | p[3];
}

inline bool png_import_one_line(const std::string &err, const char *tag) {
    return err.size() > 1 && err.rfind(tag, 0) == 0 && err.back() == '\n' && err.find('\n') == err.size() - 1;
}

inline uint32_t png_import_crc32(const uint8_t *p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Recomputes the CRC of every whole chunk after the signature, so that a
// mutated chunk reaches the decoder instead of stopping at its CRC (corrupt
// CRCs are PngSuite's x*.png, replayed as they are).
inline std::string png_import_fix_crcs(const uint8_t *png, size_t n) {
    std::string out(reinterpret_cast<const char *>(png), n);
    uint8_t *p = reinterpret_cast<uint8_t *>(out.data());
    size_t at = 8;
    while (at + 12 <= n) {
        size_t len = png_import_be32(p + at);
        if (len > n - at - 12) break;
        uint32_t crc = png_import_crc32(p + at + 4, len + 4);
        for (int k = 0; k < 4; k++) p[at + 8 + len + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
        at += 12 + len;
    }
    return out;
}

// The PNG that an input stands for: the input itself, or when its last byte
// is odd the input with its chunk CRCs made right (every whole PNG ends in
// IEND's CRC, whose last byte 0x82 is even).
inline std::string png_import_input(const uint8_t *data, size_t n) {
    if (n && (data[n - 1] & 1)) return png_import_fix_crcs(data, n);
    return std::string(reinterpret_cast<const char *>(data), n);
}

// dir: a folder of the caller's own; png: the bytes to convert.
inline void png_import_check(const std::string &dir, const uint8_t *png, size_t n, png_import_convert convert) {
    static zq_picture pic;
    const std::string in = dir + "/in.png", out = dir + "/out.zq", back = dir + "/back.png",
                      again = dir + "/again.zq";
    for (const std::string *p : {&in, &out, &back, &again}) unlink(p->c_str());
    int fd = open(in.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, png, n) == static_cast<ssize_t>(n));
    close(fd);

    std::string err;
    int status = convert(in, out, &err);
    bool made = false;
    std::string zq = fuzz_read_file(out.c_str(), &made);
    FUZZ_CHECK(status == 0 || status == 1);
    if (status == 1) {
        FUZZ_CHECK(png_import_one_line(err, "zqconv: "));
        FUZZ_CHECK(!made);
        return;
    }
    FUZZ_CHECK(err.empty());
    FUZZ_CHECK(made);
    std::string why;
    const uint8_t *z = reinterpret_cast<const uint8_t *>(zq.data());
    FUZZ_CHECK(zq_decode(z, zq.size(), &pic, &why));
    FUZZ_CHECK(n >= 24);  // a PNG that converts has its IHDR at offset 16
    FUZZ_CHECK(static_cast<unsigned>(pic.width) == png_import_be32(png + 16));
    FUZZ_CHECK(static_cast<unsigned>(pic.height) == png_import_be32(png + 20));
    for (int i = 0; i < ZQ_COLOURS; i++)
        for (int c = 0; c < 3; c++) FUZZ_CHECK(pic.palette[i][c] <= ZQ_LEVEL_MAX);

    FUZZ_CHECK(convert(out, back, &err) == 0);
    FUZZ_CHECK(convert(back, again, &err) == 0);
    FUZZ_CHECK(fuzz_read_file(again.c_str()) == zq);
}
