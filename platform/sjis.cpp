// Shift-JIS and UTF-8, DOS names on the host.
#include "platform/sjis.h"

bool sjis_lead(uint8_t b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }
std::string sjis_to_utf8(const char *s, size_t n) { return std::string(s, n); }
std::string utf8_to_sjis(const char *s, size_t n) { return std::string(s, n); }
int unicode_to_sjis(uint32_t, uint8_t[2]) { return 0; }
std::string host_path(const char *dos_name) { return dos_name; }
