// SPDX-License-Identifier: GPL-3.0-or-later
// Shift-JIS (CP932) and the host's UTF-8, and the command-line arguments'
// own bytes. A leaf: it includes nothing of the platform but the byte
// primitives beside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text/sjis_bytes.h"

// Bytes taken by the character at s[i] of a name of n bytes: 2 for a name
// lead byte followed by a trail byte (0x40..0x7E, 0x80..0xFC), else 1.
size_t sjis_char_len(const char *s, size_t n, size_t i);
// Shift-JIS to UTF-8; what cannot be decoded becomes U+FFFD.
std::string sjis_to_utf8(const char *s, size_t n);
// Shift-JIS to UTF-8 for the host: bytes that cannot be decoded pass as
// they are, so that a child's own conversion back gives the same bytes.
std::string sjis_to_host(const char *s, size_t n);
// The same for an argument of a child program, with the rule dos_host_path has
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
