// Shift-JIS (CP932) and UTF-8 through iconv, and DOS names turned into host
// paths: drive dropped, '\' as '/', each missing component matched ignoring
// ASCII case.
#include "platform/sjis.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// Converts text one character at a time, so that a character iconv refuses costs only itself.
// Decoding splits the input with sjis_char_len and passes each piece to convert_one; encoding
// checks each sequence in utf8_char and goes through unicode_to_sjis. host_path builds on the
// decoding side: host_spelling makes the UTF-8 path, then host_entry looks its components up on
// disk. The two iconv descriptors are shared between calls and stay open.
const char REPLACEMENT[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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
    // A positive r counts characters converted irreversibly, so a substitute is refused just like
    // an error or leftover input.
    if (r == static_cast<size_t>(-1) || il != 0 || r != 0) {
        // Resets the descriptor to its initial state, so that a refused character cannot affect
        // the next call.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    return static_cast<int>(op - out);
}

// pass_raw chooses what a refused character becomes: its own bytes when true, U+FFFD when false.
// The bytes 0x41 0x82 0xA0 are taken as one ASCII byte and one pair.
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
        // A broken or cut-off pair counts as one byte, so the loop moves on and the byte after it
        // is examined afresh.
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

// One UTF-8 sequence at s[i]: its code point and length, or length 0 when the
// bytes are not valid UTF-8 (overlong forms and surrogates included).
size_t utf8_char(const char *s, size_t n, size_t i, uint32_t &cp) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    size_t len;
    uint32_t min;
    if (b < 0x80) { cp = b; return 1; }
    if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; min = 0x10000; }
    else return 0;
    // Checked before the continuation bytes are read, so a sequence cut off by the end never reads
    // past n.
    if (i + len > n) return 0;
    for (size_t k = 1; k < len; ++k) {
        uint8_t c = static_cast<uint8_t>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // min catches overlong forms that the lead byte alone does not show: E0 80 80 gives cp 0,
    // below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Folds only A-Z, so the bytes of multi-byte UTF-8 characters must match exactly.
bool ascii_case_equal(const char *a, const std::string &b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    // Both must end together, or "AB" would match "ABC".
    return a[i] == 0 && i == b.size();
}

}  // namespace

bool sjis_lead(uint8_t b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

// Narrower than sjis_lead: 0x80, 0xA0 and 0xFD..0xFF start no pair here.
bool sjis_name_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Gives 2 only when a valid trail byte follows within n, otherwise 1, never 0; callers rely on
// that to advance.
size_t sjis_char_len(const char *s, size_t n, size_t i) {
    if (i + 1 >= n || !sjis_name_lead(static_cast<uint8_t>(s[i]))) return 1;
    uint8_t t = static_cast<uint8_t>(s[i + 1]);
    return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC) ? 2 : 1;
}

std::string sjis_to_utf8(const char *s, size_t n) { return decode(s, n, false); }

std::string sjis_to_host(const char *s, size_t n) { return decode(s, n, true); }

// Builds the UTF-8 form by hand and lets iconv find the code. out[1] is written only when the
// count is 2.
int unicode_to_sjis(uint32_t cp, uint8_t out[2]) {
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    char in[4];
    size_t n;
    if (cp < 0x800) {
        in[0] = static_cast<char>(0xC0 | (cp >> 6));
        in[1] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        // U+3042 becomes E3 81 82: the top 4 bits, then two groups of 6.
        in[0] = static_cast<char>(0xE0 | (cp >> 12));
        in[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        in[2] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        in[0] = static_cast<char>(0xF0 | (cp >> 18));
        in[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        in[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        in[3] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    char buf[8];
    int k = convert_one(sjis_out(), in, n, buf, sizeof buf);
    if (k < 1 || k > 2) return 0;
    out[0] = static_cast<uint8_t>(buf[0]);
    if (k == 2) out[1] = static_cast<uint8_t>(buf[1]);
    return k;
}

std::string utf8_to_sjis(const char *s, size_t n) {
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        uint32_t cp;
        size_t len = utf8_char(s, n, i, cp);
        if (len == 0) {  // not UTF-8: the byte as it is
            out += s[i];
            ++i;
            continue;
        }
        uint8_t b[2];
        int k = unicode_to_sjis(cp, b);
        if (k == 0)
            out += '?';
        else
            out.append(reinterpret_cast<const char *>(b), static_cast<size_t>(k));
        i += len;
    }
    return out;
}

std::string host_spelling(const char *dos_name) {
    if (!dos_name) return "";
    size_t n = strlen(dos_name);
    size_t i = 0;
    // ':' is not a valid trail byte, so this cannot cut a double-byte character in half.
    if (n >= 2 && dos_name[1] == ':') i = 2;  // drive: no meaning on the host
    std::string sj;
    sj.reserve(n);
    while (i < n) {
        size_t len = sjis_char_len(dos_name, n, i);
        // A trail byte may be 0x5C, the code of '\', as in the pair 0x95 0x5C; only a '\' standing
        // alone is a separator.
        if (len == 1 && dos_name[i] == '\\')
            sj += '/';
        else
            sj.append(dos_name + i, len);
        i += len;
    }
    // Bytes that do not decode are kept, so different undecodable names stay different.
    return sjis_to_host(sj.data(), sj.size());
}

// Returns the name as the directory spells it, or "" when nothing matches or the directory cannot
// be opened. An exact match wins without a scan.
std::string host_entry(const std::string &dir, const std::string &name) {
    if (name.empty()) return "";
    std::string full = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link still counts as present.
    if (lstat(full.c_str(), &st) == 0) return name;
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return "";
    std::string best;
    while (dirent *e = readdir(d)) {
        // readdir has no fixed order; taking the smallest name makes the choice repeatable. For
        // "readme", "README" wins over "Readme".
        if (ascii_case_equal(e->d_name, name) && (best.empty() || strcmp(e->d_name, best.c_str()) < 0))
            best = e->d_name;
    }
    closedir(d);
    return best;
}

// With a directory "data" on disk, "C:\DATA\new.txt" becomes "/DATA/new.txt", then
// "/data/new.txt": a missing last component keeps the spelling given, so the path can serve to
// create a file.
std::string host_path(const char *dos_name) {
    std::string s = host_spelling(dos_name);
    std::string res;
    size_t i = 0;
    if (!s.empty() && s[0] == '/') {
        res = "/";
        i = 1;
    }
    bool resolving = true;  // false once a component is missing: nothing below it exists
    while (i <= s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string::npos) j = s.size();
        std::string comp = s.substr(i, j - i);
        if (!comp.empty()) {
            if (resolving && comp != "." && comp != "..") {
                std::string e = host_entry(res, comp);
                if (e.empty())
                    resolving = false;
                else
                    comp = e;
            }
            res += comp;
        }
        if (j == s.size()) break;
        // Separators are copied even around empty components, so a doubled or trailing '/'
        // survives.
        res += '/';
        i = j + 1;
    }
    return res;
}
