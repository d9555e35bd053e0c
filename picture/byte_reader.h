// SPDX-License-Identifier: GPL-3.0-or-later
// A file's bytes in memory, read by offset as the picture formats store
// their fields: little- and big-endian words, each read only after has()
// said the bytes are there.
#pragma once
#include <cstddef>
#include <cstdint>

struct byte_reader {
    const uint8_t *d;
    size_t n;
    bool has(size_t at, size_t k) const { return at <= n && k <= n - at; }
    uint32_t le16(size_t at) const { return d[at] | d[at + 1] << 8; }
    uint32_t be16(size_t at) const { return d[at] << 8 | d[at + 1]; }
    uint32_t le24(size_t at) const { return le16(at) | static_cast<uint32_t>(d[at + 2]) << 16; }
    uint32_t le32(size_t at) const { return le16(at) | le16(at + 2) << 16; }
    uint32_t be32(size_t at) const { return be16(at) << 16 | be16(at + 2); }
};
