// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reading and writing for the picture tools: a read takes only a
// regular file, up to a bound, and a write replaces its target (a regular
// file, or none) only by renaming a complete temporary file made beside it,
// so a failed write leaves the target as it was and no temporary file
// behind. A terminating signal while a temporary file exists removes it
// before the process ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/file_stamp.h"  // same_file: whether two names reach one file


// Opens path for reading: a descriptor, with the file's length in *size, or
// -1 with one line in *error when it cannot be opened, is not a regular file
// or is longer than max_bytes.
int open_regular_file(const char *path, size_t max_bytes, uint64_t *size, std::string *error);

// The rest of the file open on fd, from where it stands, size bytes
// expected (it may have grown, up to max_bytes); false with one line in
// *error. The descriptor stays open.
bool read_open_file(int fd, uint64_t size, size_t max_bytes, std::vector<uint8_t> *bytes, std::string *error);

// Reads the whole of path into *bytes. Fails (false, one line in *error,
// no line end) when it cannot be opened, is not a regular file, cannot be
// read, or is longer than max_bytes.
bool read_whole_file(const char *path, size_t max_bytes, std::vector<uint8_t> *bytes,
                     std::string *error);

// How a replacement gets its permission bits.
enum file_mode_rule {
    MODE_NEW_FILE,      // 0666 less the umask, as a newly created file
    MODE_KEEP_TARGET,   // the target's own bits (the target must exist)
};

// A replacement being written: a temporary file made with O_EXCL in the
// target's folder, open for writing on fd, that becomes the target only when
// committed. Its name is short whatever the target's, so any name that fits
// its folder can be written, and random (".morventa.", 16 hex digits,
// ".tmp"), so no other process can take it first. The target must be a
// regular file, a link to one, or missing: what else stands at the name (a
// FIFO, a device, a socket, a folder) is refused, before the temporary file
// is made and again before the rename.
struct file_replacement {
    std::string path;  // the target
    std::string temp;  // the temporary file beside it
    int fd;            // open on temp; -1 once closed
    file_mode_rule mode;
    unsigned bits;     // the permission bits the result gets
};

// Makes the temporary file. false with one line in *error, and nothing made
// ("it is a FIFO, not a regular file; nothing is written" for a target that
// may not be replaced).
bool replacement_begin(file_replacement *r, const char *path, file_mode_rule mode, std::string *error);
// Syncs and closes the temporary file and renames it over the target; on any
// failure (a target that may no longer be replaced too) removes it, the
// target keeping what it had, with one line in *error.
bool replacement_commit(file_replacement *r, std::string *error);
// Closes and removes the temporary file; the target keeps what it had.
void replacement_abandon(file_replacement *r);

// Writes data[0..n) at offset in the existing regular file path, in place,
// through a link as through the file itself: no byte outside them changes,
// but that a file shorter than offset + n grows to that length (the bytes
// it lacked before offset become 0). A file longer than max_bytes is
// refused. On a failed write the file gets its old length back. False with
// one line in *error ("cannot open it: ..." when it cannot be opened).
bool write_into_file(const char *path, size_t offset, const uint8_t *data, size_t n, size_t max_bytes,
                     std::string *error);

// Writes data[0..n) as the new content of the existing regular file path
// (not through a link) in place: emptied, written and synced, so that a
// process holding it open reads the new bytes. A failed write leaves it
// short. False with one line in *error.
bool rewrite_file(const char *path, const uint8_t *data, size_t n, std::string *error);

// Writes data[0..n) as the new content of path through a replacement.
bool replace_file(const char *path, const uint8_t *data, size_t n, file_mode_rule mode,
                  std::string *error);
