// SPDX-License-Identifier: GPL-3.0-or-later
// Shift-JIS (CP932) and UTF-8 through iconv, and the arguments' own bytes:
// a name made of an argument's characters goes back to the host as them.
#include "platform/text/sjis.h"

#include <iconv.h>

#include <cstring>
#include <vector>

namespace {

const char REPLACEMENT[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One character of a converted argument: where its bytes lie in the
// Shift-JIS form and in the host's form. raw: passed as it is (not UTF-8,
// or no Shift-JIS code), the same bytes on both sides.
struct arg_unit {
    size_t sjis_at, sjis_len, host_at, host_len;
    bool raw;
};
struct arg_record {
    std::string host, sjis;
    std::vector<arg_unit> units;
    arg_record *prev;
};
// Every argument converted so far, newest first. Never freed: names taken
// from the arguments are looked up until the process ends, exit hooks
// included. Marked used so that the leak checker sees them reachable.
__attribute__((used)) arg_record *arg_records = nullptr;
constexpr size_t ARG_RECORD_MAX = 4096;  // PATH_MAX: a longer argument names no file

// Opened once; (iconv_t)-1 when the host lacks the CP932 tables, in which
// case only ASCII converts.
iconv_t sjis_in() {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    return cd;
}
iconv_t sjis_out() {
    static iconv_t cd = iconv_open("CP932", "UTF-8");
    return cd;
}

// Converts one character held in in[0..n); the result bytes in out, their
// count, or -1 when cd does not take it.
int convert_one(iconv_t cd, const char *in, size_t n, char *out, size_t room) {
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char *ip = const_cast<char *>(in);
    char *op = out;
    size_t il = n, ol = room;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1) || il != 0 || r != 0) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    return static_cast<int>(op - out);
}

std::string decode(const char *s, size_t n, bool pass_raw) {
    std::string out;
    out.reserve(n + n / 2);
    size_t i = 0;
    while (i < n) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        size_t len = sjis_char_len(s, n, i);
        char buf[8];
        int k = convert_one(sjis_in(), s + i, len, buf, sizeof buf);
        if (k > 0)
            out.append(buf, static_cast<size_t>(k));
        else if (pass_raw)
            out.append(s + i, len);
        else
            out += REPLACEMENT;
        i += len;
    }
    return out;
}

}  // namespace

size_t sjis_char_len(const char *s, size_t n, size_t i) {
    if (i + 1 >= n || !sjis_name_lead(static_cast<uint8_t>(s[i]))) return 1;
    return sjis_trail(static_cast<uint8_t>(s[i + 1])) ? 2 : 1;
}

std::string sjis_to_utf8(const char *s, size_t n) { return decode(s, n, false); }

std::string sjis_to_host(const char *s, size_t n) { return decode(s, n, true); }

int unicode_to_sjis(uint32_t cp, uint8_t out[2]) {
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    char in[4];
    int n = utf8_encode(cp, in);
    if (n == 0) return 0;
    char buf[8];
    int k = convert_one(sjis_out(), in, static_cast<size_t>(n), buf, sizeof buf);
    if (k < 1 || k > 2) return 0;
    out[0] = static_cast<uint8_t>(buf[0]);
    if (k == 2) out[1] = static_cast<uint8_t>(buf[1]);
    return k;
}

namespace {

// UTF-8 to Shift-JIS, one character at a time; each character's bytes on
// both sides go to units when it is given.
std::string convert_utf8(const char *s, size_t n, std::vector<arg_unit> *units) {
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        uint32_t cp;
        size_t len = utf8_decode_one(s + i, n - i, &cp);
        uint8_t b[2];
        int k = len ? unicode_to_sjis(cp, b) : 0;
        if (len == 0) len = 1;  // not UTF-8: the byte as it is
        size_t at = out.size();
        if (k == 0)  // not UTF-8, or no Shift-JIS code: the bytes as they are
            out.append(s + i, len);
        else
            out.append(reinterpret_cast<const char *>(b), static_cast<size_t>(k));
        if (units) units->push_back({at, out.size() - at, i, len, k == 0});
        i += len;
    }
    return out;
}

// The longest run of one recorded argument's characters, from a character
// boundary of it, whose Shift-JIS bytes are name[p..end); the run may end in
// the first bytes of a character passed as it is (a name cut there), where
// the program's own scan ends a character (boundary, indexed from the
// component's start, from). Its
// host bytes go to host; the bytes of name it covers are returned, 0 when
// no argument has the character at p.
size_t argument_run(const char *name, size_t p, size_t end, size_t from_at, const std::vector<bool> &boundary,
                    std::string *host) {
    size_t best = 0;
    const arg_record *best_rec = nullptr;
    size_t best_from = 0, best_units = 0, best_tail = 0;
    for (const arg_record *rec = arg_records; rec; rec = rec->prev) {
        const std::vector<arg_unit> &u = rec->units;
        for (size_t from = 0; from < u.size(); ++from) {
            size_t q = p, k = from, tail = 0;
            while (k < u.size() && q < end) {
                const arg_unit &a = u[k];
                size_t room = end - q;
                if (a.sjis_len <= room && rec->sjis.compare(a.sjis_at, a.sjis_len, name + q, a.sjis_len) == 0) {
                    q += a.sjis_len;
                    ++k;
                    continue;
                }
                if (a.raw) {
                    size_t same = 0;
                    while (same < a.sjis_len - 1 && same < room && rec->sjis[a.sjis_at + same] == name[q + same]) ++same;
                    while (same > 0 && !boundary[q + same - from_at]) --same;
                    tail = same;
                    q += same;
                }
                break;
            }
            if (q - p > best) {
                best = q - p;
                best_rec = rec;
                best_from = from;
                best_units = k - from;
                best_tail = tail;
            }
        }
    }
    if (!best_rec) return 0;
    const std::vector<arg_unit> &u = best_rec->units;
    for (size_t k = best_from; k < best_from + best_units; ++k) host->append(best_rec->host, u[k].host_at, u[k].host_len);
    if (best_tail) host->append(best_rec->sjis, u[best_from + best_units].sjis_at, best_tail);
    return best;
}

// One component of a name (no separator in it) for the host: where its
// characters come from an argument, that argument's own bytes; the rest
// decoded, bytes that do not decode passing as they are.
std::string component_for_host(const char *name, size_t from, size_t end) {
    std::string host;
    // boundary[i - from]: a character ends before name[i], as fnsplit scans
    std::vector<bool> boundary(end - from + 1, false);
    for (size_t i = from; i < end; i += sjis_char_len(name, end, i)) boundary[i - from] = true;
    boundary[end - from] = true;
    size_t p = from;
    while (p < end) {
        size_t got = argument_run(name, p, end, from, boundary, &host);
        if (got) {
            p += got;
            continue;
        }
        size_t len = sjis_char_len(name, end, p);
        host += decode(name + p, len, true);
        p += len;
    }
    return host;
}

}  // namespace

std::string utf8_to_sjis(const char *s, size_t n) { return convert_utf8(s, n, nullptr); }

std::string argument_to_host(const char *s, size_t n) { return component_for_host(s, 0, n); }

std::string argument_to_sjis(const char *s, size_t n) {
    arg_record *rec = new arg_record;
    rec->sjis = convert_utf8(s, n, &rec->units);
    rec->host.assign(s, n);
    if (n > ARG_RECORD_MAX) {
        // Longer than any path: nothing to map back, and no cost to every look-up.
        std::string sjis = rec->sjis;
        delete rec;
        return sjis;
    }
    rec->prev = arg_records;
    arg_records = rec;
    return rec->sjis;
}
