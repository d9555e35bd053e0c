// SPDX-License-Identifier: GPL-3.0-or-later
// The conversions the platform asks of iconv (CP932 to and from UTF-8, CP932
// to UTF-32LE), over Windows' own code page 932, for the Windows build.
// Each call converts its whole input or nothing.
#pragma once
#include <stddef.h>
typedef void *iconv_t;
#ifdef __cplusplus
extern "C" {
#endif
iconv_t iconv_open(const char *to, const char *from);
size_t iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left);
int iconv_close(iconv_t cd);
#ifdef __cplusplus
}
#endif
