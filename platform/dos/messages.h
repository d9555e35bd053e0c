// SPDX-License-Identifier: GPL-3.0-or-later
// The program's texts in the language the locale asks for: message
// catalogues in gettext's .mo form (the original text as msgid, UTF-8),
// chosen from LANGUAGE, LC_ALL, LC_MESSAGES and LANG by their values, as
// gettext chooses, whether or not the locale is generated on the machine.
// Under C, POSIX and Japanese, and whenever no catalogue is found, every
// text is the original.
#pragma once
#include <string>
#include <vector>

// The text to show for one of the program's own texts, given as the program
// holds it (Shift-JIS): its translation, in Shift-JIS, or the text itself.
// The result lives for the whole run.
const char *tr(const char *sjis) __attribute__((format_arg(1)));
// The same for a text of the platform's own, given and returned in UTF-8
// (the window title, lines for the terminal).
const char *tr_utf8(const char *utf8) __attribute__((format_arg(1)));

// The catalogue names to try, best first, from the variables' values (null
// or "" for an unset one); empty when the original texts are wanted. A
// locale of C or POSIX (with any codeset) ignores LANGUAGE; Japanese, C or
// POSIX in the list ends it: the original texts are Japanese. A value, or
// an element of LANGUAGE, that is not of the form ll[_CC][.codeset][@modifier]
// (ll 2 or 3 ASCII letters, CC 2 or 3 letters or digits, codeset and
// modifier ASCII letters, digits, '-' and '_') names no language, so every
// name given is a plain folder name. A list that names languages and does
// not end at the originals ends in "en": a language with no catalogue of its
// own gets English, never the Japanese originals.
std::vector<std::string> message_languages(const char *language, const char *lc_all, const char *lc_messages,
                                           const char *lang);

// A .mo catalogue's entries (UTF-8 msgid, msgstr) from its bytes; false for
// bytes that are no catalogue, or whose charset is not UTF-8. Entries whose
// printf directives differ from their msgid's, and untranslated ones, are
// left out.
bool messages_parse_mo(const std::string &bytes, std::vector<std::pair<std::string, std::string>> *entries);
// A text's printf directives in order, flags and widths included ("%%"
// too): a translation is taken only when its directives are the original's,
// so that it cannot take arguments its text does not get.
std::string message_directives(const std::string &s);
