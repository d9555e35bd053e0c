// SPDX-License-Identifier: GPL-3.0-or-later
// flock over LockFileEx for the Windows build: a lock on the whole file,
// shared or exclusive, waiting or not.
#pragma once
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
#ifdef __cplusplus
extern "C"
#endif
int flock(int fd, int operation);
