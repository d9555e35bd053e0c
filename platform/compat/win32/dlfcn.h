// SPDX-License-Identifier: GPL-3.0-or-later
// Symbol look-up for the Windows build: only the program's own exports
// (RTLD_DEFAULT), by GetProcAddress.
#pragma once
#define RTLD_DEFAULT ((void *)0)
#ifdef __cplusplus
extern "C"
#endif
void *dlsym(void *handle, const char *name);
