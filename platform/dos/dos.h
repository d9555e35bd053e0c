// SPDX-License-Identifier: GPL-3.0-or-later
// DOS services on the host: file streams with binary and text modes, file
// length, delete, name splitting and running a program.
#pragma once
#include <cstddef>
#include <cstdio>

struct dos_file;  // a stream; text mode writes LF as CR LF and reads stop at Ctrl-Z

// mode as DOS: "r", "w", "a", optional "+", optional "b" or "t" (text is the
// default), and "x" (fail if the file exists). name is Shift-JIS. Only a
// regular file opens: a FIFO, socket or device fails at once (errno EPERM,
// EISDIR for a directory), without waiting for another end.
dos_file *dos_fopen(const char *name, const char *mode);
// From now on, a name that the host opens no file at (Windows: a device
// name it reserves, a character it forbids) is told on standard error with
// the reason when dos_fopen fails on it, once for each name: for a program
// whose own texts say only that the open failed.
void dos_tell_refused_names(void);
int dos_fclose(dos_file *f);  // 0, or EOF when the close or any earlier write failed
size_t dos_fread(void *buf, size_t size, size_t count, dos_file *f);
size_t dos_fwrite(const void *buf, size_t size, size_t count, dos_file *f);
int dos_fgetc(dos_file *f);   // text mode: EOF at a Ctrl-Z byte, CR LF read as LF
int dos_fputc(int c, dos_file *f);  // c, or EOF when the write failed
int dos_fputs(const char *s, dos_file *f);  // non-negative, or EOF
int dos_fprintf(dos_file *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int dos_fseek(dos_file *f, long offset, int whence);
long dos_ftell(dos_file *f);
// Non-zero once a write or read failed. Writes are buffered: a full disk
// shows at the latest in the result of dos_fclose.
int dos_ferror(dos_file *f);
int dos_fileno(dos_file *f);

// Length of an open file, -1 on error; bytes still in a stream's buffer are
// not counted.
long filelength(int handle);
int dos_unlink(const char *name);     // 0, or -1
bool dos_exists(const char *name);    // anything but a directory stands at that name (any case)

// What tells a file this process wrote from any other at its name: device,
// inode, length and the times of its last change.
struct dos_file_mark {
    unsigned long long dev, ino;
    long long size, mtime_sec, mtime_nsec, ctime_sec, ctime_nsec;
};
// After the last write: flushes f (a failure shows in dos_ferror), then
// takes its mark; false when the file cannot be looked at.
bool dos_mark(dos_file *f, dos_file_mark *m);
bool dos_is_marked(dos_file *f, const dos_file_mark &m);   // f is that file, unchanged since
// Deletes name only when it is the marked file, unchanged; 0, or -1.
int dos_unlink_marked(const char *name, const dos_file_mark &m);
// True when name leads to f's file now (the look-up that opening it takes).
bool dos_names_file(const char *name, dos_file *f);
// True when the two names lead to one file (for a file not there yet: the
// same folder and the same name but for ASCII case).
bool dos_same_name(const char *a, const char *b);

// Splits path as DOS does: drive "X:", directory up to the last '\' or '/'
// (never the second byte of a double-byte character), name cut to 8 bytes
// (7 when the 8th would be the first half of a double-byte character),
// extension from the last '.'. Leading blanks are skipped. Outputs hold at
// most MAXDRIVE, MAXDIR, MAXFILE, MAXEXT bytes with the NUL; any may be null.
constexpr int MAXDRIVE = 3;
constexpr int MAXDIR = 256;
constexpr int MAXFILE = 9;
constexpr int MAXEXT = 256;
void fnsplit(const char *path, char *drive, char *dir, char *name, char *ext);

constexpr int P_WAIT = 0;
// Runs a program and waits: searched in the directory of the running
// executable, then in absolute PATH entries (never the current directory
// by itself); a name holding a separator is taken as it is. No shell; the
// arguments go to the host as UTF-8. The child keeps only descriptors 0, 1
// and 2 and inherits the environment. Returns its exit status, 128 + the
// signal that ended it, or -1 when it could not be started (not found, not
// executable, mode not P_WAIT). The argument list ends with a null pointer.
// A child still running after MORVENTA_DISPLAYER_TIMEOUT seconds (default
// 30) is killed: the result is then 128 + SIGKILL.
int spawnlp(int mode, const char *path, const char *arg0, ...);
