// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target shares: the property check that stops the run, the
// text plane's invariants, and a work folder for the targets that use files.
// Header only: each target and the replay main include it.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/screen.h"

// The input being replayed, named in the message of a failed property.
inline const char *fuzz_current_input = "";

[[noreturn]] inline void fuzz_property_failed(const char *what, const char *file, int line) {
    std::fprintf(stderr, "fuzz property failed: %s (%s:%d)%s%s\n", what, file, line,
                 *fuzz_current_input ? " input " : "", fuzz_current_input);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(cond)                                                   \
    do {                                                                   \
        if (!(cond)) fuzz_property_failed(#cond, __FILE__, __LINE__);      \
    } while (0)

// Every cell a valid single-byte character or one half of a pair, every
// attribute one of the eight colours, the cursor on the plane.
inline void fuzz_check_text_plane(const text_plane &tp) {
    FUZZ_CHECK(tp.row >= 0 && tp.row < TEXT_ROWS);
    FUZZ_CHECK(tp.col >= 0 && tp.col < TEXT_COLS);
    FUZZ_CHECK(tp.attr >= 30 && tp.attr <= 37);
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLS; c++) {
            const text_cell &cell = tp.cell[r][c];
            FUZZ_CHECK(cell.attr >= 30 && cell.attr <= 37);
            bool lead = (cell.code >= 0x80 && cell.code <= 0xA0) || cell.code >= 0xE0;
            switch (cell.kind) {
            case CELL_SINGLE:
                FUZZ_CHECK(cell.code >= 0x20 && !lead);
                break;
            case CELL_LEAD:
                FUZZ_CHECK(lead);
                FUZZ_CHECK(c + 1 < TEXT_COLS && tp.cell[r][c + 1].kind == CELL_TRAIL);
                break;
            case CELL_TRAIL:
                FUZZ_CHECK(c > 0 && tp.cell[r][c - 1].kind == CELL_LEAD);
                break;
            default:
                fuzz_property_failed("a cell of a known kind", __FILE__, __LINE__);
            }
        }
}

inline std::string &fuzz_work_dir_name() {
    static std::string dir;
    return dir;
}

// Removes the work folder and the files the targets left in it.
inline void fuzz_remove_work_dir() {
    const std::string &dir = fuzz_work_dir_name();
    if (dir.empty()) return;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(dir.c_str());
}

// The folder for the process's files: MORVENTA_FUZZ_DIR when set (made if
// missing, left to whoever set it: the fuzzer may end without running exit
// handlers), else a fresh one on tmpfs when there is one, gone at the end of
// the process. The targets that need a current folder enter it for one
// input and leave it.
inline const std::string &fuzz_work_dir() {
    std::string &dir = fuzz_work_dir_name();
    if (dir.empty()) {
        if (const char *given = std::getenv("MORVENTA_FUZZ_DIR"); given && *given) {
            mkdir(given, 0700);
            dir = given;
            return dir;
        }
        const char *base = std::getenv("TMPDIR");
        struct stat st;
        std::string root = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0
                               ? "/dev/shm"
                               : (base && *base ? base : "/tmp");
        std::string tmpl = root + "/morventa-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) fuzz_property_failed("a work folder can be made", __FILE__, __LINE__);
        dir = tmpl;
        std::atexit(fuzz_remove_work_dir);
    }
    return dir;
}

inline int fuzz_saved_cwd = -1;

inline void fuzz_enter_work_dir() {
    fuzz_saved_cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(chdir(fuzz_work_dir().c_str()) == 0);
}

inline void fuzz_leave_work_dir() {
    if (fuzz_saved_cwd < 0) return;
    FUZZ_CHECK(fchdir(fuzz_saved_cwd) == 0);
    close(fuzz_saved_cwd);
    fuzz_saved_cwd = -1;
}

inline void fuzz_write_file(const char *name, const uint8_t *data, size_t n) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0);
    size_t done = 0;
    while (done < n) {
        ssize_t k = write(fd, data + done, n - done);
        FUZZ_CHECK(k > 0);
        done += static_cast<size_t>(k);
    }
    FUZZ_CHECK(close(fd) == 0);
}

// The whole file; missing reads as "" and sets *exists false.
inline std::string fuzz_read_file(const char *name, bool *exists = nullptr) {
    std::string out;
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (exists) *exists = fd >= 0;
    if (fd < 0) return out;
    char buf[65536];
    ssize_t k;
    while ((k = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(k));
    close(fd);
    return out;
}
