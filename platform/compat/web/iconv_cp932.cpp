// SPDX-License-Identifier: GPL-3.0-or-later
// CP932 for the page's build (see iconv.h): to and from UTF-8, and to
// UTF-32LE, over tables read off glibc's CP932 at build time
// (web/make_cp932.py), so that the page converts each code as the Linux
// build does. Any other conversion is the C library's.
#include <iconv.h>
// The library's own calls, under their names, beneath the shim's.
#undef iconv_open
#undef iconv
#undef iconv_close

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/text/sjis_bytes.h"

extern const uint32_t CP932_DECODE[][2];  // code, code point; ascending codes
extern const size_t CP932_DECODE_COUNT;
extern const uint32_t CP932_ENCODE[][2];  // code point, code; ascending code points
extern const size_t CP932_ENCODE_COUNT;

extern "C" {
iconv_t web_iconv_open(const char *to, const char *from);
size_t web_iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left);
int web_iconv_close(iconv_t cd);
}

namespace {

enum kind { TO_UTF8, FROM_UTF8, TO_UTF32LE };
char tags[3];  // their addresses stand for our three converters

iconv_t handle(kind k) { return reinterpret_cast<iconv_t>(&tags[k]); }

int kind_of(iconv_t cd) {
    for (int k = 0; k < 3; k++)
        if (cd == handle(static_cast<kind>(k))) return k;
    return -1;
}

bool named(const char *name, const char *a, const char *b) {
    return name && (strcasecmp(name, a) == 0 || strcasecmp(name, b) == 0);
}

// The value for key in a table of ascending keys; -1 when none.
long look_up(const uint32_t (*table)[2], size_t n, uint32_t key) {
    const uint32_t(*end)[2] = table + n;
    const uint32_t(*it)[2] = std::lower_bound(table, end, key, [](const uint32_t(&e)[2], uint32_t k) { return e[0] < k; });
    return it != end && (*it)[0] == key ? static_cast<long>((*it)[1]) : -1;
}

size_t fail(int e) {
    errno = e;
    return static_cast<size_t>(-1);
}

bool put(char **out, size_t *out_left, const unsigned char *bytes, size_t n) {
    if (*out_left < n) return false;
    for (size_t i = 0; i < n; i++) *(*out)++ = static_cast<char>(bytes[i]);
    *out_left -= n;
    return true;
}

size_t decode(kind k, char **in, size_t *in_left, char **out, size_t *out_left) {
    while (*in_left > 0) {
        const unsigned char *s = reinterpret_cast<unsigned char *>(*in);
        size_t len = 1;
        uint32_t cp;
        if (s[0] < 0x80) {
            cp = s[0];
        } else {
            long one = look_up(CP932_DECODE, CP932_DECODE_COUNT, s[0]);
            if (one >= 0) {
                cp = static_cast<uint32_t>(one);
            } else {
                if (*in_left < 2) return fail(EINVAL);
                long two = look_up(CP932_DECODE, CP932_DECODE_COUNT, static_cast<uint32_t>(s[0] << 8 | s[1]));
                if (two < 0) return fail(EILSEQ);
                cp = static_cast<uint32_t>(two);
                len = 2;
            }
        }
        unsigned char b[4];
        size_t n;
        if (k == TO_UTF32LE) {
            for (int i = 0; i < 4; i++) b[i] = static_cast<unsigned char>(cp >> (8 * i));
            n = 4;
        } else {
            n = static_cast<size_t>(utf8_encode(cp, reinterpret_cast<char *>(b)));
        }
        if (!put(out, out_left, b, n)) return fail(E2BIG);
        *in += len;
        *in_left -= len;
    }
    return 0;
}

size_t encode(char **in, size_t *in_left, char **out, size_t *out_left) {
    while (*in_left > 0) {
        const unsigned char *s = reinterpret_cast<unsigned char *>(*in);
        const unsigned c = s[0];
        const size_t k = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (k == 0) return fail(EILSEQ);
        if (k > *in_left) return fail(EINVAL);
        // One whole character, or the bytes glibc refuses too (an overlong
        // form, a surrogate, past U+10FFFF).
        uint32_t cp;
        if (utf8_decode_one(*in, k, &cp) != k) return fail(EILSEQ);
        long code = cp < 0x80 ? static_cast<long>(cp) : look_up(CP932_ENCODE, CP932_ENCODE_COUNT, cp);
        if (code < 0) return fail(EILSEQ);
        unsigned char b[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
        const bool two = code > 0xFF;
        if (!put(out, out_left, two ? b : b + 1, two ? 2 : 1)) return fail(E2BIG);
        *in += k;
        *in_left -= k;
    }
    return 0;
}

}  // namespace

iconv_t web_iconv_open(const char *to, const char *from) {
    const bool from_cp932 = named(from, "CP932", "WINDOWS-31J"), to_cp932 = named(to, "CP932", "WINDOWS-31J");
    if (from_cp932 && named(to, "UTF-8", "UTF8")) return handle(TO_UTF8);
    if (from_cp932 && named(to, "UTF-32LE", "UTF32LE")) return handle(TO_UTF32LE);
    if (to_cp932 && named(from, "UTF-8", "UTF8")) return handle(FROM_UTF8);
    return ::iconv_open(to, from);
}

size_t web_iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left) {
    const int k = kind_of(cd);
    if (k < 0) return ::iconv(cd, in, in_left, out, out_left);
    if (!in || !*in) return 0;  // no shift state to reset
    return k == FROM_UTF8 ? encode(in, in_left, out, out_left) : decode(static_cast<kind>(k), in, in_left, out, out_left);
}

int web_iconv_close(iconv_t cd) { return kind_of(cd) >= 0 ? 0 : ::iconv_close(cd); }
