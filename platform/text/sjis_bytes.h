// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-level Shift-JIS and UTF-8: which bytes begin and end a double-byte
// character, and one UTF-8 character decoded or encoded. Inline, with no
// conversion tables: the console interpreter tests every byte with these.
#pragma once
#include <cstddef>
#include <cstdint>

// The first byte of a double-byte character as the PC-98 console and the
// key fields take it: 0x80..0xA0 or 0xE0..0xFF. The byte after it is its
// second byte, whatever it is.
constexpr bool sjis_lead(uint8_t b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

// The lead bytes of CP932's two-byte characters, 0x81..0x9F and 0xE0..0xFC:
// the set that names (fnsplit, dos_host_path) are scanned with, so that a 0x5C
// after such a byte is part of the character and not a separator.
constexpr bool sjis_name_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The second bytes of CP932's two-byte characters: 0x40..0x7E, 0x80..0xFC.
constexpr bool sjis_trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// One UTF-8 character at s[0..n): its code point in *cp and the bytes it
// takes, or 0 when the bytes there are not valid UTF-8 (a stray or cut-short
// sequence, an overlong form, a surrogate, above U+10FFFF; n == 0).
inline size_t utf8_decode_one(const char *s, size_t n, uint32_t *cp) {
    if (n == 0) return 0;
    uint8_t b = static_cast<uint8_t>(s[0]);
    size_t len;
    uint32_t v, min;
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) { len = 2; v = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; v = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; v = b & 0x07; min = 0x10000; }
    else return 0;
    if (len > n) return 0;
    for (size_t k = 1; k < len; ++k) {
        uint8_t c = static_cast<uint8_t>(s[k]);
        if ((c & 0xC0) != 0x80) return 0;
        v = (v << 6) | (c & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return len;
}

// cp as UTF-8 in out: the count of bytes, 1 to 4; 0 for a surrogate or a
// value above U+10FFFF, which UTF-8 has no form for.
inline int utf8_encode(uint32_t cp, char out[4]) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// True when a[0..n) and b[0..n) are the same bytes but for the case of
// ASCII letters, as a look-up that ignores case takes them.
inline bool ascii_case_equal(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// True when s[0..n) is valid UTF-8 throughout.
inline bool utf8_valid(const char *s, size_t n) {
    uint32_t cp;
    for (size_t i = 0, len; i < n; i += len)
        if ((len = utf8_decode_one(s + i, n - i, &cp)) == 0) return false;
    return true;
}
