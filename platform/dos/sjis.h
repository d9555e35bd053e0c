// SPDX-License-Identifier: GPL-3.0-or-later
// Shift-JIS (CP932) and the host's UTF-8, and DOS names on the host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos/sjis_bytes.h"

// Bytes taken by the character at s[i] of a name of n bytes: 2 for a name
// lead byte followed by a trail byte (0x40..0x7E, 0x80..0xFC), else 1.
size_t sjis_char_len(const char *s, size_t n, size_t i);
// Shift-JIS to UTF-8; what cannot be decoded becomes U+FFFD.
std::string sjis_to_utf8(const char *s, size_t n);
// Shift-JIS to UTF-8 for the host: bytes that cannot be decoded pass as
// they are, so that a child's own conversion back gives the same bytes.
std::string sjis_to_host(const char *s, size_t n);
// The same for an argument of a child program, with the rule host_path has
// for names: where the bytes are a run of a command-line argument's
// characters, that argument's own bytes, so the child gets a name as it was
// typed (an emoji, which has no Shift-JIS code, or U+301C, not what 0x8160
// decodes to).
std::string argument_to_host(const char *s, size_t n);
// UTF-8 to Shift-JIS; bytes that are not valid UTF-8, and a character with
// no Shift-JIS code, pass as they are.
std::string utf8_to_sjis(const char *s, size_t n);
// The same for a command-line argument, which is also recorded for the rest
// of the run: a name made of its characters goes back to the host as the
// argument's own bytes, not as what its Shift-JIS form decodes to (U+301C
// and U+FF5E are both 0x8160; a character passed as it is decodes to
// another).
std::string argument_to_sjis(const char *s, size_t n);
// One character: its Shift-JIS bytes in out, the count (1 or 2), 0 when it has none.
int unicode_to_sjis(uint32_t cp, uint8_t out[2]);
// A DOS name as a host path: a drive prefix "X:" dropped (the rest stands
// relative to the current directory, or to / when it begins with a
// separator), '\' as '/', UTF-8 (characters that came from an argument as
// the argument's bytes); for each component, when the exact name is
// missing, the entry of that directory that matches ignoring ASCII case, or
// else one whose name converts to the same Shift-JIS bytes (several: the
// first in byte order). A name that matches nothing stays as given, so new
// files get the name as typed.
std::string host_path(const char *dos_name);
// The spelling part of host_path alone: drive dropped, '\' as '/', UTF-8;
// no look-up in any directory.
std::string host_spelling(const char *dos_name);
// The entry of host directory dir ("" for the current one) named name, or
// else the one matching it ignoring ASCII case, or else (when sjis, the
// name's Shift-JIS form, is given) one whose name converts to sjis ignoring
// ASCII case; "" when there is none.
std::string host_entry(const std::string &dir, const std::string &name, const std::string &sjis = "");
