// SPDX-License-Identifier: GPL-3.0-or-later
// iconv for the page's build: emscripten's C library has no CP932, so
// its conversions to and from CP932 are ours (iconv_cp932.cpp), over
// tables read off glibc at build time; every other conversion is
// the library's.
#pragma once
#include_next <iconv.h>

#ifdef __cplusplus
extern "C" {
#endif
iconv_t web_iconv_open(const char *to, const char *from);
size_t web_iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left);
int web_iconv_close(iconv_t cd);
#ifdef __cplusplus
}
#endif
#define iconv_open web_iconv_open
#define iconv web_iconv
#define iconv_close web_iconv_close
