// SPDX-License-Identifier: GPL-3.0-or-later
// The program's texts by the locale: the language chosen from the variables
// as gettext chooses, a value that is no language name naming none (so no
// catalogue outside the program's folders is read); the .mo reader on the
// built catalogue and on broken ones; English screens under an English
// locale that fit the screen; the original bytes under C, POSIX and
// Japanese; and every catalogue in po/ fitting the rows and fields of the
// original.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/messages.h"
#include "support/test_support.h"

namespace {

const std::vector<std::string> ENGLISH = {"LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "LANG=en_US.UTF-8"};

TEST(Messages, LanguageIsChosenAsGettextChoosesIt) {
    struct choice {
        const char *language, *lc_all, *lc_messages, *lang;
        std::vector<std::string> names;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {}},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", {"en_US.UTF-8", "en_US", "en"}},
        {"", "", "", "en", {"en"}},                                      // empty counts as unset
        {nullptr, nullptr, "en_GB", "ja_JP.UTF-8", {"en_GB", "en"}},      // LC_MESSAGES over LANG
        {nullptr, "ja_JP.UTF-8", "en_GB", "en_US", {}},                   // LC_ALL over both: Japanese
        {nullptr, "C", nullptr, "en_US.UTF-8", {}},
        {"en", "C.UTF-8", nullptr, nullptr, {}},                          // LANGUAGE ignored under C
        {"en", nullptr, nullptr, "POSIX", {}},
        {"en", nullptr, nullptr, nullptr, {}},                            // no locale at all is C
        {"fr:en_AU", nullptr, nullptr, "de_DE.UTF-8", {"fr", "en_AU", "en"}},
        {"ja:en", nullptr, nullptr, "en_US.UTF-8", {}},                   // Japanese first: the originals
        {"fr:ja:en", nullptr, nullptr, "en_US.UTF-8", {"fr"}},
        {nullptr, nullptr, nullptr, "en_US.utf8@euro", {"en_US.utf8@euro", "en_US@euro", "en_US.utf8", "en_US",
                                                          "en@euro", "en"}},
        // A language with no catalogue of its own gets English, the last to try.
        {nullptr, nullptr, nullptr, "sr_RS@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr", "en"}},
        {nullptr, nullptr, nullptr, "de_DE.ISO-8859-1", {"de_DE.ISO-8859-1", "de_DE", "de", "en"}},
        {nullptr, nullptr, nullptr, "es_419", {"es_419", "es", "en"}},
        {nullptr, nullptr, nullptr, "fil_PH", {"fil_PH", "fil", "en"}},
        {"fr:de", nullptr, nullptr, "ja_JP.UTF-8", {"fr", "de", "en"}},
        // A value that is no language name names no language: a folder
        // climbed to, a path, a name of the wrong form. Each element of
        // LANGUAGE is judged alone.
        {"../../../../tmp/x", nullptr, nullptr, "en_US.UTF-8", {}},
        {"/tmp/x:en_GB/../..:fr", nullptr, nullptr, "en_US.UTF-8", {"fr", "en"}},
        {"..:en", nullptr, nullptr, "de_DE", {"en"}},
        {"ja_JP/../../x:en", nullptr, nullptr, "de_DE", {"en"}},  // no Japanese: the search goes on
        {nullptr, "../../../../tmp/x", nullptr, "en_US.UTF-8", {}},
        {nullptr, nullptr, "/tmp/x", "en_US.UTF-8", {}},
        {nullptr, nullptr, nullptr, "en_US.UTF-8/../../x", {}},
        {"en", nullptr, nullptr, "../x", {"en"}},  // not a C locale: LANGUAGE still counts
        {nullptr, nullptr, nullptr, "en\\..\\x", {}},
        {"english:e:en_:en_USAX:en_US.:en@:en_U$:en.UTF 8:en@x.y:\xc3\xa9n", nullptr, nullptr, "de_DE", {}},
    };
    for (const choice &c : cases)
        EXPECT_EQ(message_languages(c.language, c.lc_all, c.lc_messages, c.lang), c.names)
            << (c.language ? c.language : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
            << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(Messages, CatalogueReaderTakesTheBuiltOneAndRefusesBrokenOnes) {
    const std::string mo = read_file(std::string(MV_BINARY_DIR) + "/locale/en/LC_MESSAGES/morventa.mo");
    ASSERT_FALSE(mo.empty());
    std::vector<std::pair<std::string, std::string>> entries;
    ASSERT_TRUE(messages_parse_mo(mo, &entries));
    bool found = false;
    for (const auto &e : entries) found = found || e.second == "Palette saved (^-^)";
    EXPECT_TRUE(found);
    EXPECT_GT(entries.size(), 40u);
    // Every cut of it is read without a fault: refused, or read in part.
    for (size_t n = 0; n < mo.size(); n++) messages_parse_mo(mo.substr(0, n), &entries);
    EXPECT_FALSE(messages_parse_mo(std::string(64, '\0'), &entries));
    EXPECT_FALSE(messages_parse_mo(mo.substr(0, 27), &entries));
    std::string wild = mo;
    wild[12] = '\xff';  // the originals' table far past the end
    EXPECT_FALSE(messages_parse_mo(wild, &entries));

    // A translation whose printf directives differ from its text's is left out.
    std::string dir = make_temp_dir("mo");
    write_file(dir + "/x.po",
               "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
               "msgid \"tool %s\"\nmsgstr \"tool %n%s\"\n\nmsgid \"ok\"\nmsgstr \"fine\"\n\n"
               "msgid \"100%% sure\"\nmsgstr \"100%% certain\"\n");
    run_result fmt = run_program("/usr/bin/msgfmt", {"-o", "x.mo", "x.po"}, "", dir);
    ASSERT_EQ(fmt.status, 0) << fmt.err;
    ASSERT_TRUE(messages_parse_mo(read_file(dir + "/x.mo"), &entries));
    std::vector<std::pair<std::string, std::string>> want = {{"100%% sure", "100%% certain"}, {"ok", "fine"}};
    EXPECT_EQ(entries, want);
    write_file(dir + "/y.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
                              "msgid \"ok\"\nmsgstr \"fine\"\n");
    ASSERT_EQ(run_program("/usr/bin/msgfmt", {"-o", "y.mo", "y.po"}, "", dir).status, 0);
    EXPECT_FALSE(messages_parse_mo(read_file(dir + "/y.mo"), &entries));
}

struct session {
    run_result r;
    std::string dump;  // the text plane at the end, UTF-8
    std::string log;   // every console byte
};

session run_editor(const std::vector<std::string> &args, const std::string &keys,
                   const std::vector<std::string> &locale, const std::string &picture = "sample.zq") {
    std::string dir = make_temp_dir("messages");
    write_file(dir + "/" + picture, read_file(MV_SAMPLE_ZQ));
    std::vector<std::string> env = locale;
    env.push_back("MORVENTA_TEXT_DUMP=" + dir + "/dump.txt");
    env.push_back("MORVENTA_CONSOLE_LOG=" + dir + "/console.log");
    session s;
    s.r = run_program(MV_MORVENTA_BIN, args, keys, dir, env);
    s.dump = read_file(dir + "/dump.txt");
    s.log = read_file(dir + "/console.log");
    return s;
}

std::vector<std::string> rows(const std::string &dump) {
    std::vector<std::string> out;
    for (size_t at = 0, nl; (nl = dump.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(dump.substr(at, nl - at));
    return out;
}

TEST(Messages, EnglishScreensFitTheScreen) {
    // The usage text on the rows of the original.
    session usage = run_editor({}, "", ENGLISH);
    EXPECT_EQ(usage.r.status, 0) << usage.r.err;
    std::vector<std::string> u = rows(usage.dump);
    ASSERT_EQ(u.size(), 25u);
    EXPECT_EQ(u[0], "");
    EXPECT_EQ(u[1], "Palette maker for Vek Ver2.03                           Present By.Zorvik");
    EXPECT_EQ(u[3].rfind("MORVENTA.exe -m<*.ZQ file> -o<output data file>", 0), 0u) << u[3];
    EXPECT_EQ(u[5].rfind("e.g. morventa -mtest.zq -otest.gfl -c6", 0), 0u) << u[5];
    EXPECT_EQ(u[10], "    the channel count is then the sync channel");
    for (int r = 11; r < 25; r++) EXPECT_EQ(u[r], "") << r;

    // The help screen: no row scrolled away, none wrapped, the keys it adds named.
    session help = run_editor({"-msample.zq", "-oout.mml"}, "?", ENGLISH);
    EXPECT_EQ(help.r.status, 3) << help.r.err;
    std::vector<std::string> h = rows(help.dump);
    ASSERT_EQ(h.size(), 25u);
    EXPECT_EQ(h[0], "");
    EXPECT_EQ(h[1], "     4 or 6 : Select the palette number of the palette to change (in yellow)");
    EXPECT_EQ(h[12], "     O or 5 : Store the current palette as the original palette.");
    EXPECT_NE(h[19].find("Q or Esc : Quit."), std::string::npos) << h[19];
    EXPECT_NE(h[19].find("F11"), std::string::npos) << h[19];
    EXPECT_EQ(h[21], "  -- Hit Return Key --");
    size_t from = help.log.find("\r\n     4 or 6"), to = help.log.find("-- Hit Return Key --");
    ASSERT_LT(from, to);
    for (size_t at = from + 2, end; (end = help.log.find("\r\n", at)) < to; at = end + 2)
        EXPECT_LT(end - at, 80u) << help.log.substr(at, end - at);

    // A prompt and a message on the readout row.
    session prompt = run_editor({"-msample.zq", "-oout.mml"}, "b", ENGLISH);
    EXPECT_EQ(rows(prompt.dump)[23], "Black in:0 Black out:1");
    session saved = run_editor({"-msample.zq", "-oout.mml"}, "s", ENGLISH);
    EXPECT_EQ(rows(saved.dump)[23], "Palette saved (^-^)");
    session steps = run_editor({"-msample.zq", "-oout.mml"}, "p", ENGLISH);
    EXPECT_EQ(rows(steps.dump)[23], "How many steps? (Enter alone: 16, 1: none)");
}

// Every prompt and message of the editor, and the failures of both files.
const std::string EVERY_TEXT = "o\rb12\rfirst\rw0\r\rp1x\rmabc\rrabcd\rs\r?\r";

// The console's bytes with the menu bar's squares (0x81 0xA0) taken out.
std::string without_squares(std::string log) {
    for (size_t at; (at = log.find("\x81\xa0")) != std::string::npos;) log.erase(at, 2);
    return log;
}

TEST(Messages, EveryTextIsEnglishUnderAnEnglishLocale) {
    std::vector<session> runs = {
        run_editor({"-msample.zq", "-oout.mml"}, EVERY_TEXT, ENGLISH),
        run_editor({"-mmissing.zq", "-onowhere/out.mml"}, "x\rs\r", ENGLISH),  // the script and the picture fail
        run_editor({}, "", ENGLISH),
        run_editor({"-\xb6"}, "", ENGLISH),
    };
    for (const session &s : runs) {
        std::string log = without_squares(s.log);
        for (size_t i = 0; i < log.size(); i++)
            ASSERT_LT(static_cast<unsigned char>(log[i]), 0x80u) << "untranslated at " << i << ": " << s.dump;
    }
    EXPECT_NE(runs[1].log.find("Can't open the output file (;_;)"), std::string::npos) << runs[1].log;
    EXPECT_NE(runs[1].log.find("Can't open the zq file (;_;)"), std::string::npos) << runs[1].log;
    EXPECT_NE(runs[3].dump.find("There is no such thing as a hidden option"), std::string::npos);
}

// Under any language but Japanese the texts are English: the catalogue the
// program ships stands in for one it has not; Japanese anywhere in the list
// before it keeps the originals.
TEST(Messages, OtherLanguagesGetEnglish) {
    const std::string english = run_editor({}, "", ENGLISH).log;
    const std::string originals = run_editor({}, "", {}).log;
    ASSERT_NE(english, originals);
    const std::vector<std::vector<std::string>> others = {
        {"LC_ALL=", "LANG=de_DE.UTF-8"},
        {"LC_ALL=fr_FR.UTF-8", "LANG=ja_JP.UTF-8"},
        {"LC_ALL=", "LC_MESSAGES=pt_BR", "LANG="},
        {"LC_ALL=", "LANG=ja_JP.UTF-8", "LANGUAGE=fr:de"},
        {"LC_ALL=", "LANG=sr_RS@latin"},
    };
    for (const auto &env : others) EXPECT_EQ(run_editor({}, "", env).log, english) << env[1];
    EXPECT_EQ(run_editor({}, "", {"LC_ALL=", "LANG=de_DE.UTF-8", "LANGUAGE=fr:ja"}).log, originals);
}

TEST(Messages, OriginalBytesUnderCPosixAndJapanese) {
    // The pinned test locale (C.UTF-8) gives the originals.
    session base = run_editor({"-msample.zq", "-oout.mml"}, EVERY_TEXT, {});
    const std::string black_prompt =  // ブラックイン:0 ブラックアウト:1
        "\x83u\x83\x89\x83" "b\x83N\x83" "C\x83\x93:0 \x83u\x83\x89\x83" "b\x83N\x83" "A\x83" "E\x83g:1 ";
    EXPECT_NE(base.log.find(black_prompt), std::string::npos);
    const std::vector<std::vector<std::string>> locales = {
        {"LC_ALL=C", "LANG=en_US.UTF-8"},
        {"LC_ALL=", "LANG=C.UTF-8", "LANGUAGE=en"},
        {"LC_ALL=", "LANG=POSIX", "LANGUAGE=en_US"},
        {"LC_ALL=", "LANG="},
        {"LC_ALL=", "LANG=ja_JP.UTF-8"},
        {"LC_ALL=ja_JP.eucJP", "LANG=en_US.UTF-8"},
        {"LC_ALL=", "LC_MESSAGES=ja_JP", "LANG=en_US.UTF-8"},
        {"LC_ALL=", "LANG=en_US.UTF-8", "LANGUAGE=ja:en"},
    };
    for (const auto &env : locales) {
        session s = run_editor({"-msample.zq", "-oout.mml"}, EVERY_TEXT, env);
        EXPECT_EQ(s.log, base.log) << env[0] << " " << env[1];
    }
    session usage = run_editor({}, "", {"LC_ALL=", "LANG=ja_JP.UTF-8"});
    EXPECT_NE(usage.log.find("\nVek\x97\x70Palette\x90\xb6\x90\xactool Ver2.03"), std::string::npos);
}

TEST(Messages, ACatalogueOutsideTheProgramsFoldersIsNeverRead) {
    // The built English catalogue planted in a folder of the test's; each
    // variable climbs there from the program's locale folder. The locale is
    // Japanese, so a text in English is a text from the planted catalogue.
    std::string planted = make_temp_dir("planted");
    mkdir((planted + "/LC_MESSAGES").c_str(), 0755);
    write_file(planted + "/LC_MESSAGES/morventa.mo",
               read_file(std::string(MV_BINARY_DIR) + "/locale/en/LC_MESSAGES/morventa.mo"));
    std::string climb;
    for (int i = 0; i < 40; i++) climb += "../";
    climb += planted.substr(1);
    const session base = run_editor({}, "", {"LC_ALL=", "LANG=ja_JP.UTF-8"});
    ASSERT_NE(base.log.find("\nVek\x97\x70Palette\x90\xb6\x90\xactool Ver2.03"), std::string::npos);
    const std::vector<std::vector<std::string>> planting = {
        {"LC_ALL=", "LANG=ja_JP.UTF-8", "LANGUAGE=" + climb},
        {"LC_ALL=", "LANG=ja_JP.UTF-8", "LANGUAGE=" + planted},
        {"LC_ALL=" + climb, "LANG=ja_JP.UTF-8"},
        {"LC_ALL=", "LC_MESSAGES=" + climb, "LANG=ja_JP.UTF-8"},
        {"LC_ALL=", "LANG=" + climb},
    };
    for (const auto &env : planting) {
        SCOPED_TRACE(env[env.size() - 1].substr(0, 12));
        session s = run_editor({}, "", env);
        EXPECT_EQ(s.r.status, 0) << s.r.err;
        EXPECT_EQ(s.log, base.log);
    }
    // A good name beside a planted one still counts.
    session en = run_editor({}, "", {"LC_ALL=", "LANG=ja_JP.UTF-8", "LANGUAGE=" + climb + ":en"});
    EXPECT_NE(en.dump.find("Palette maker for Vek Ver2.03"), std::string::npos) << en.dump;
}

// ---- every catalogue in po/: same directives, and room on the screen ----

std::string po_unquote(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char n = s[++i];
        out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    }
    return out;
}

// msgid and msgstr pairs of a .po file (no plurals or contexts used).
std::vector<std::pair<std::string, std::string>> read_po(const std::string &text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string id, str, *cur = nullptr;
    auto flush = [&] {
        if (!id.empty()) out.emplace_back(id, str);
        id.clear();
        str.clear();
        cur = nullptr;
    };
    for (const std::string &line : rows(text + "\n")) {
        auto quoted = [&](size_t from) {
            size_t a = line.find('"', from), b = line.rfind('"');
            return a == std::string::npos || b <= a ? std::string() : po_unquote(line.substr(a + 1, b - a - 1));
        };
        if (line.rfind("msgid ", 0) == 0) {
            flush();
            id = quoted(6);
            cur = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            str = quoted(7);
            cur = &str;
        } else if (!line.empty() && line[0] == '"' && cur) {
            *cur += quoted(0);
        } else if (line.empty() || line[0] == '#') {
            if (cur == &str) flush();
        }
    }
    flush();
    return out;
}

// Columns of a UTF-8 text on the PC-98 screen: half-width katakana and
// what lies below U+1100 take one, other characters two.
size_t columns(const std::string &s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        uint32_t cp = b;
        int len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        if (len > 1) cp = b & (0x3f >> (len - 1));
        for (int k = 1; k < len && i + k < s.size(); k++) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        n += cp < 0x1100 || (cp >= 0xff61 && cp <= 0xff9f) ? 1 : 2;
        i += len;
    }
    return n;
}

// The msgids of a .po file whose reference names a file under folder:
// texts that never reach the PC-98 screen (the launcher's refusals, for
// standard error and a dialog), so that the screen's room does not bind them.
std::vector<std::string> ids_from(const std::string &text, const std::string &folder) {
    std::vector<std::string> ids;
    bool from = false;
    std::string joined;
    for (const std::string &line : rows(text + "\n")) {
        if (line.rfind("#: ", 0) == 0) from = line.compare(3, folder.size(), folder) == 0;
        else if (line.rfind("msgid ", 0) == 0 && from) joined = line.substr(6);
        else if (!joined.empty() && !line.empty() && line[0] == '"') joined += line;
        else if (!joined.empty()) {
            std::vector<std::pair<std::string, std::string>> one = read_po("msgid " + joined + "\nmsgstr \"x\"\n");
            if (!one.empty()) ids.push_back(one[0].first);
            joined.clear();
            from = false;
        }
    }
    return ids;
}

TEST(Messages, EveryCatalogueFitsTheRowsAndFieldsOfTheOriginal) {
    const std::string po_dir = std::string(MV_SOURCE_DIR) + "/po";
    std::vector<std::pair<std::string, std::string>> pot = read_po(read_file(po_dir + "/morventa.pot"));
    const std::vector<std::string> off_screen = ids_from(read_file(po_dir + "/morventa.pot"), "launcher/");
    ASSERT_FALSE(off_screen.empty());
    ASSERT_GT(pot.size(), 40u);
    run_result ls = run_program("/bin/sh", {"-c", "cd \"$0\" && ls *.po", po_dir}, "", "/");
    std::vector<std::string> catalogues = rows(ls.out);
    ASSERT_FALSE(catalogues.empty());
    for (const std::string &file : catalogues) {
        std::vector<std::pair<std::string, std::string>> po = read_po(read_file(po_dir + "/" + file));
        for (const auto &[id, str] : po) {
            if (str.empty()) continue;
            EXPECT_EQ(message_directives(str), message_directives(id)) << file << ": " << str;
            if (id.find('\n') == std::string::npos) {
                if (std::find(off_screen.begin(), off_screen.end(), id) != off_screen.end()) continue;
                // A prompt or message of the readout row: its field keeps the room it had.
                EXPECT_LE(columns(str), columns(id)) << file << ": " << str;
            } else {
                for (const std::string &line : rows(str + "\n")) EXPECT_LT(columns(line), 80u) << file << ": " << line;
            }
        }
        if (file == "en.po") {  // English is whole: every text of the template translated
            for (const auto &entry : pot) {
                bool translated = false;
                for (const auto &[id, str] : po) translated = translated || (id == entry.first && !str.empty());
                EXPECT_TRUE(translated) << entry.first;
            }
        }
    }
}

TEST(Messages, NoDisplayLineFollowsTheLocale) {
    std::string dir = make_temp_dir("nodisplay");
    run_result en = run_program(MV_MORVENTA_BIN, {"-?"}, "k", dir,
                                {"MORVENTA_VIDEO=none", "LC_ALL=", "LANG=en_GB.UTF-8"});
    EXPECT_EQ(en.status, 1);
    EXPECT_EQ(en.err, "morventa: no display to open a window on: set DISPLAY, or run with MORVENTA_VIDEO=headless\n");
    EXPECT_NE(en.out.find("Press any key to halt:"), std::string::npos) << en.out;
    run_result ja = run_program(MV_MORVENTA_BIN, {"-?"}, "k", dir, {"MORVENTA_VIDEO=none"});
    EXPECT_EQ(ja.status, 1);
    EXPECT_NE(ja.err.find("DISPLAY \xe3\x82\x92"), std::string::npos) << ja.err;  // "DISPLAY を"
}

}  // namespace
