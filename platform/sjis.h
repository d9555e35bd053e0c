// Shift-JIS (CP932) and the host's UTF-8, and DOS names on the host.
#pragma once
#include <cstdint>
#include <string>

bool sjis_lead(uint8_t b);  // 0x80..0xA0 or 0xE0..0xFF: first byte of a pair
// Shift-JIS to UTF-8; what cannot be decoded becomes U+FFFD.
std::string sjis_to_utf8(const char *s, size_t n);
// UTF-8 to Shift-JIS; bytes that are not valid UTF-8 pass as they are, and a
// character with no Shift-JIS code becomes '?'.
std::string utf8_to_sjis(const char *s, size_t n);
// One character: its Shift-JIS bytes in out, the count (1 or 2), 0 when it has none.
int unicode_to_sjis(uint32_t cp, uint8_t out[2]);
// A DOS name as a host path: a drive prefix dropped, '\' as '/', UTF-8; an
// existing file is matched ignoring ASCII case when the exact name is missing.
std::string host_path(const char *dos_name);
