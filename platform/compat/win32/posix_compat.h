// SPDX-License-Identifier: GPL-3.0-or-later
// The few POSIX calls that the portable sources use and MinGW's C runtime
// lacks, for the Windows build only (included before every source there).
// Names are UTF-8: the programs run with the UTF-8 code page (their
// manifest), so the runtime's narrow calls reach the disk as UTF-16.
#pragma once
#ifdef __cplusplus
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
// The C runtime's own spawnlp and P_WAIT stand aside for the DOS services'.
#define spawnlp mv_crt_spawnlp
#include <process.h>
#undef spawnlp
#undef P_WAIT
#include <direct.h>
#include <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif

// Every descriptor opened in binary mode: bytes as they are, as on POSIX.
#undef O_RDONLY
#undef O_WRONLY
#undef O_RDWR
#define O_RDONLY (_O_RDONLY | _O_BINARY)
#define O_WRONLY (_O_WRONLY | _O_BINARY)
#define O_RDWR (_O_RDWR | _O_BINARY)
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
#ifndef EWOULDBLOCK
#define EWOULDBLOCK EAGAIN
#endif
#define F_GETFD 1
#define F_SETFD 2
#define F_GETFL 3
#define F_SETFL 4
#define FD_CLOEXEC 1
// Only what the sources ask: whether a descriptor is open, and flags that
// Windows has no use for (non-blocking, close-on-exec) taken as set.
int fcntl(int fd, int cmd, ...);

#ifndef S_ISLNK
#define S_ISLNK(m) 0
#endif
#define lstat(path, st) stat(path, st)

// Windows files have no POSIX modes to set.
int fchmod(int fd, mode_t mode);
#define mkdir(path, mode) _mkdir(path)
int pipe2(int fds[2], int flags);
ssize_t readlink(const char *path, char *buf, size_t size);
#ifndef PATH_MAX
#define PATH_MAX 4096
#endif

// Positioned reads and writes that leave the descriptor's offset alone.
ssize_t pread(int fd, void *buf, size_t n, off_t offset);
ssize_t pwrite(int fd, const void *buf, size_t n, off_t offset);
int fsync(int fd);
// open (posix_compat.cpp, in place of the runtime's) as POSIX has it: a
// file open here can still be removed or renamed over (the handle shares
// deletion), and the name is UTF-8.
// rename that replaces an existing target, as POSIX rename does.
int mv_rename(const char *from, const char *to);
#define rename(from, to) mv_rename(from, to)
char *realpath(const char *path, char *resolved);
// length (at most 256) random bytes from the system's generator; -1 with
// EIO when it fails, EINVAL for a longer request.
int getentropy(void *buffer, size_t length);
int setenv(const char *name, const char *value, int overwrite);
int unsetenv(const char *name);
// errno of open() for a name Windows opens no file at (windows_name_refusal):
// a device name it reserves, a character it forbids; strerror tells them.
#define MV_ENAME_DEVICE 0x4D01
#define MV_ENAME_CHARACTER 0x4D02
char *mv_strerror(int e);
#define strerror(e) mv_strerror(e)
// The program's file name without folder or ".exe".
const char *mv_program_short_name(void);
#define program_invocation_short_name mv_program_short_name()

#ifdef __cplusplus
}
namespace std {
using ::mv_strerror;
}  // namespace std
#endif

// Text for a console in whole pieces (console_streams.h).
#include "console_streams.h"
