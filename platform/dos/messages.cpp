// SPDX-License-Identifier: GPL-3.0-or-later
// Message catalogues: the language from the locale variables (values that
// are no locale name name none), the .mo file of the first language that
// has one, English for any other language but Japanese (share/locale beside
// the program's folder once installed, locale/ in the build tree, never
// elsewhere), and the look-up of a text in it, converted between the
// program's Shift-JIS and the catalogue's UTF-8.
#include "platform/dos/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/text/sjis.h"
#include "platform/process/host.h"

namespace {

constexpr const char DOMAIN[] = "morventa";
constexpr uint32_t MO_MAGIC = 0x950412de;
constexpr size_t MO_HEADER = 28;            // magic, revision, count, two table offsets, hash size and offset
constexpr size_t MO_MAX_SIZE = 4u << 20;    // far above any catalogue of ours
// The catalogue of a language that has none of its own: the one the
// program ships.
constexpr const char FALLBACK_LANGUAGE[] = "en";

struct catalogue {
    bool loaded;                                          // the choice has been made
    std::unordered_map<std::string, std::string> utf8;    // msgid to msgstr, UTF-8; empty: originals
    std::unordered_map<std::string, std::string> sjis;    // looked-up Shift-JIS texts to their translations
};
// Never destroyed: texts handed out stay valid during the exit work too.
catalogue &cat = *new catalogue();

bool blank(const char *s) { return !s || !*s; }

// C or POSIX, alone or with a codeset or modifier.
bool is_c_locale(const std::string &name) {
    std::string base = name.substr(0, name.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

// language[_territory][.codeset][@modifier], each part after the first with
// its leading separator ("" when absent).
struct locale_name {
    std::string language, territory, codeset, modifier;
};

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_letter_or_digit(char c) { return ascii_letter(c) || (c >= '0' && c <= '9'); }

// Whether part is sep followed by min to max characters that ok takes.
template <class F>
bool part_of(const std::string &part, char sep, size_t min, size_t max, F ok) {
    if (part.empty()) return true;
    if (part[0] != sep || part.size() - 1 < min || part.size() - 1 > max) return false;
    for (size_t i = 1; i < part.size(); i++)
        if (!ok(part[i])) return false;
    return true;
}

// Splits a locale name; false when it is not one: the language 2 or 3 ASCII
// letters (or C, POSIX), the territory 2 or 3 letters or digits, the codeset
// and modifier letters, digits, '-' and '_'. So a name that is taken holds no
// '/', '\' or "..", and can never lead out of the catalogues' folders.
bool split_locale_name(const std::string &name, locale_name *out) {
    size_t mod_at = name.find('@');
    out->modifier = mod_at == std::string::npos ? "" : name.substr(mod_at);
    std::string rest = name.substr(0, mod_at);
    size_t cs_at = rest.find('.');
    out->codeset = cs_at == std::string::npos ? "" : rest.substr(cs_at);
    rest = rest.substr(0, cs_at);
    size_t terr_at = rest.find('_');
    out->language = rest.substr(0, terr_at);
    out->territory = terr_at == std::string::npos ? "" : rest.substr(terr_at);
    auto codeset_char = [](char c) { return ascii_letter_or_digit(c) || c == '-' || c == '_'; };
    const std::string &l = out->language;
    const bool language = l == "C" || l == "POSIX" ||
                          (l.size() >= 2 && l.size() <= 3 && ascii_letter(l[0]) && ascii_letter(l[1]) &&
                           (l.size() == 2 || ascii_letter(l[2])));
    return language && part_of(out->territory, '_', 2, 3, ascii_letter_or_digit) &&
           part_of(out->codeset, '.', 1, 64, codeset_char) && part_of(out->modifier, '@', 1, 64, codeset_char);
}

uint32_t get32(const std::string &b, size_t at, bool swap) {
    uint32_t v = static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                 static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
    return swap ? __builtin_bswap32(v) : v;
}


// A catalogue's charset from its header entry (msgid ""): "Content-Type: ...; charset=X".
bool charset_is_utf8(const std::string &header) {
    size_t at = header.find("charset=");
    if (at == std::string::npos) return true;
    std::string cs = header.substr(at + 8, header.find_first_of(" \n;", at + 8) - at - 8);
    for (char &c : cs) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return cs == "UTF-8" || cs == "UTF8" || cs == "ASCII" || cs == "US-ASCII";
}

// The whole of a regular file of at most MO_MAX_SIZE bytes, through the
// host's open() (which takes a folder past MAX_PATH on Windows); false when
// there is none.
bool read_catalogue(const std::string &path, std::string *bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= MO_MAX_SIZE;
    bytes->assign(ok ? static_cast<size_t>(st.st_size) : 0, '\0');
    for (size_t got = 0; ok && got < bytes->size();) {
        ssize_t k = read(fd, bytes->data() + got, bytes->size() - got);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) ok = false;
        else got += static_cast<size_t>(k);
    }
    close(fd);
    return ok;
}

void load(void) {
    cat.loaded = true;
    // With no locale variable set, the host's own choice of language, where
    // it keeps one (Windows); on POSIX that is the C locale.
    const char *lang = getenv("LANG");
    const std::string host = blank(getenv("LC_ALL")) && blank(getenv("LC_MESSAGES")) && blank(lang) ? host_language() : "";
    std::vector<std::string> names = message_languages(getenv("LANGUAGE"), getenv("LC_ALL"), getenv("LC_MESSAGES"),
                                                       host.empty() ? lang : host.c_str());
    if (names.empty()) return;
    std::string own = program_folder();
    if (own.empty()) return;
    for (const std::string &name : names) {
        // Only a name inside the program's own folders (message_languages
        // gives no other).
        if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) continue;
        for (const std::string &dir : {own + "../share/locale/", own + "locale/"}) {
            std::string mo;
            if (!read_catalogue(dir + name + "/LC_MESSAGES/" + DOMAIN + ".mo", &mo)) continue;
            std::vector<std::pair<std::string, std::string>> entries;
            if (!messages_parse_mo(mo, &entries)) continue;
            for (auto &e : entries) cat.utf8.emplace(std::move(e.first), std::move(e.second));
            return;
        }
    }
}

}  // namespace

std::string message_directives(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '%') continue;
        size_t j = i + 1;
        while (j < s.size() && !strchr("diouxXeEfFgGaAcspn%", s[j])) {
            out += s[j];
            j++;
        }
        out += j < s.size() ? s[j] : '?';
        out += ';';
        i = j;
    }
    return out;
}

std::vector<std::string> message_languages(const char *language, const char *lc_all, const char *lc_messages,
                                           const char *lang) {
    const char *locale = !blank(lc_all) ? lc_all : !blank(lc_messages) ? lc_messages : !blank(lang) ? lang : "C";
    if (is_c_locale(locale)) return {};
    std::string list = !blank(language) ? language : locale;
    std::vector<std::string> out;
    bool originals = false;  // the search ended at Japanese, C or POSIX
    for (size_t at = 0; at <= list.size();) {
        size_t colon = list.find(':', at);
        if (colon == std::string::npos) colon = list.size();
        std::string name = list.substr(at, colon - at);
        at = colon + 1;
        // A name that is no locale name (empty, a path, another form) names
        // no language; the rest of the list still counts.
        locale_name n;
        if (!split_locale_name(name, &n)) continue;
        if (n.language == "ja" || n.language == "C" || n.language == "POSIX") {  // the original texts
            originals = true;
            break;
        }
        // Tried from the whole name down to the language.
        const std::string &lang_code = n.language, &territory = n.territory, &codeset = n.codeset,
                          &modifier = n.modifier;
        for (const std::string &v : {lang_code + territory + codeset + modifier, lang_code + territory + modifier,
                                     lang_code + territory + codeset, lang_code + territory, lang_code + modifier,
                                     lang_code}) {
            bool seen = false;
            for (const std::string &o : out) seen = seen || o == v;
            if (!seen && !v.empty()) out.push_back(v);
        }
    }
    // Languages named, none of them Japanese: English when none has a
    // catalogue of its own.
    if (!out.empty() && !originals && std::find(out.begin(), out.end(), FALLBACK_LANGUAGE) == out.end())
        out.push_back(FALLBACK_LANGUAGE);
    return out;
}

bool messages_parse_mo(const std::string &b, std::vector<std::pair<std::string, std::string>> *entries) {
    entries->clear();
    if (b.size() < MO_HEADER || b.size() > MO_MAX_SIZE) return false;
    bool swap;
    if (get32(b, 0, false) == MO_MAGIC) swap = false;
    else if (get32(b, 0, true) == MO_MAGIC) swap = true;
    else return false;
    if ((get32(b, 4, swap) >> 16) > 1) return false;  // major revisions 0 and 1
    uint64_t count = get32(b, 8, swap), originals = get32(b, 12, swap), translations = get32(b, 16, swap);
    if (originals + count * 8 > b.size() || translations + count * 8 > b.size()) return false;
    auto string_at = [&](uint64_t table, uint64_t i, std::string *out) {
        uint64_t len = get32(b, table + 8 * i, swap), off = get32(b, table + 8 * i + 4, swap);
        if (off + len >= b.size() || b[off + len] != 0) return false;
        *out = b.substr(off, len);
        return true;
    };
    for (uint64_t i = 0; i < count; i++) {
        std::string id, str;
        if (!string_at(originals, i, &id) || !string_at(translations, i, &str)) {
            entries->clear();
            return false;
        }
        if (id.empty()) {
            if (!charset_is_utf8(str)) {
                entries->clear();
                return false;
            }
            continue;
        }
        // Plural and context entries are not used by the program.
        if (id.find('\0') != std::string::npos || id.find('\4') != std::string::npos) continue;
        if (str.empty() || message_directives(id) != message_directives(str)) continue;
        entries->emplace_back(std::move(id), std::move(str));
    }
    return true;
}

const char *tr(const char *sjis) {
    if (!cat.loaded) load();
    if (cat.utf8.empty() || !sjis) return sjis;
    auto done = cat.sjis.find(sjis);
    if (done != cat.sjis.end()) return done->second.c_str();
    std::string text = sjis;
    auto it = cat.utf8.find(sjis_to_utf8(text.data(), text.size()));
    std::string shown = it == cat.utf8.end() ? text : utf8_to_sjis(it->second.data(), it->second.size());
    return cat.sjis.emplace(std::move(text), std::move(shown)).first->second.c_str();
}

const char *tr_utf8(const char *utf8) {
    if (!cat.loaded) load();
    if (cat.utf8.empty() || !utf8) return utf8;
    auto it = cat.utf8.find(utf8);
    return it == cat.utf8.end() ? utf8 : it->second.c_str();
}
