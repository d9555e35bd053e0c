// SPDX-License-Identifier: GPL-3.0-or-later
// A colour profile that libpng takes for a known-incorrect sRGB profile: it
// recognises those by length (3144), rendering intent (0), an empty profile
// ID and the Adler-32 and CRC-32 of the whole profile. Made here from a
// valid header with no tags: units placed in the free bytes give the Adler
// sums, then byte triples toggled from 00 02 00 to 01 00 01 (which leaves
// both Adler sums alone) give the CRC.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace icc_detail {
inline void put32(std::string *p, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) (*p)[at + k] = static_cast<char>(v >> (24 - 8 * k));
}
inline uint32_t adler_of(const std::string &p) {
    return static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(p.data()),
                                         static_cast<uInt>(p.size())));
}
inline uint32_t crc_of(const std::string &p) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(p.data()), static_cast<uInt>(p.size())));
}
}  // namespace icc_detail

// "" if the sums could not be met (they always are for these constants).
inline std::string known_incorrect_srgb_profile() {
    using namespace icc_detail;
    constexpr size_t N = 3144;
    constexpr uint32_t WANT_ADLER = 0xf784f3fb, WANT_CRC = 0x182ea552, MOD = 65521;
    constexpr size_t TRIPLES_AT = 200, TRIPLES = 64, UNITS_FROM = 600;
    std::string p(N, '\0');
    put32(&p, 0, N);
    put32(&p, 8, 0x02100000);  // version 2.1
    p.replace(12, 12, "mntrRGB XYZ ");
    p.replace(36, 4, "acsp");
    put32(&p, 64, 0);  // perceptual
    put32(&p, 68, 0x0000F6D6);  // the D50 illuminant
    put32(&p, 72, 0x00010000);
    put32(&p, 76, 0x0000D32D);
    put32(&p, 128, 0);  // no tags
    for (size_t t = 0; t < TRIPLES; t++) p[TRIPLES_AT + 4 * t + 1] = 2;

    // Adler: a byte v at index i adds v to the first sum and v (N - i) to
    // the second. Pack units from UNITS_FROM, then move them right one at a
    // time, each move taking (distance) off the second sum.
    const uint32_t a = adler_of(p);
    uint64_t units = ((WANT_ADLER & 0xFFFF) + MOD - (a & 0xFFFF)) % MOD;
    if (units < 1000) units += MOD;
    std::vector<unsigned> b(N, 0);
    uint64_t second = 0;
    for (size_t i = UNITS_FROM, left = units; left > 0; i++) {
        b[i] = left > 255 ? 255 : static_cast<unsigned>(left);
        left -= b[i];
        second += static_cast<uint64_t>(b[i]) * (N - i);
    }
    const uint64_t want_second = ((WANT_ADLER >> 16) + MOD - (a >> 16)) % MOD;
    uint64_t excess = (second % MOD + MOD - want_second) % MOD;
    while (excess > 0) {
        size_t q = N - 1;
        while (q > UNITS_FROM && b[q] == 0) q--;
        size_t r = q + excess < N - 1 ? q + excess : N - 1;
        while (r > q && b[r] == 255) r--;
        if (r == q) {  // the last unit cannot move: move an earlier one a step
            q = N - 2;
            while (q > UNITS_FROM && (b[q] == 0 || b[q + 1] == 255)) q--;
            r = q + 1;
        }
        b[q]--, b[r]++;
        excess -= r - q;
    }
    for (size_t i = UNITS_FROM; i < N; i++) p[i] = static_cast<char>(b[i]);
    if (adler_of(p) != WANT_ADLER) return "";

    // CRC: each toggle XORs 01 02 01 into its triple; the CRC changes by a
    // fixed value per triple. Solve for the set that gives the CRC wanted.
    const uint32_t c0 = crc_of(p);
    uint32_t rows[TRIPLES];
    uint64_t used[TRIPLES];
    for (size_t t = 0; t < TRIPLES; t++) {
        std::string q = p;
        q[TRIPLES_AT + 4 * t] ^= 1, q[TRIPLES_AT + 4 * t + 1] ^= 2, q[TRIPLES_AT + 4 * t + 2] ^= 1;
        rows[t] = crc_of(q) ^ c0;
        used[t] = uint64_t{1} << t;
    }
    uint32_t need = c0 ^ WANT_CRC;
    uint64_t chosen = 0;
    for (int bit = 31, row = 0; bit >= 0; bit--) {
        int pivot = -1;
        for (int t = row; t < static_cast<int>(TRIPLES) && pivot < 0; t++)
            if (rows[t] >> bit & 1) pivot = t;
        if (pivot < 0) continue;
        std::swap(rows[row], rows[pivot]);
        std::swap(used[row], used[pivot]);
        for (int t = 0; t < static_cast<int>(TRIPLES); t++)
            if (t != row && (rows[t] >> bit & 1)) rows[t] ^= rows[row], used[t] ^= used[row];
        if (need >> bit & 1) need ^= rows[row], chosen ^= used[row];
        row++;
    }
    if (need != 0) return "";
    for (size_t t = 0; t < TRIPLES; t++)
        if (chosen >> t & 1) p[TRIPLES_AT + 4 * t] = 1, p[TRIPLES_AT + 4 * t + 1] = 0, p[TRIPLES_AT + 4 * t + 2] = 1;
    return adler_of(p) == WANT_ADLER && crc_of(p) == WANT_CRC ? p : "";
}
