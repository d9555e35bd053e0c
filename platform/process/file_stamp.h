// SPDX-License-Identifier: GPL-3.0-or-later
// What shows that the file at a path changed, for a watcher that looks now
// and then: the file's identity, length and last write time; and whether
// two paths name one file.
#pragma once

struct file_stamp {
    unsigned long long volume, id;  // which file stands at the path
    long long size;                 // its length in bytes
    long long written;              // its last write, in the host's finest units
};

// The stamp of what stands at path; false, with every field 0, when nothing
// can be looked at there.
bool file_stamp_of(const char *path, file_stamp *s);
inline bool same_stamp(const file_stamp &a, const file_stamp &b) {
    return a.volume == b.volume && a.id == b.id && a.size == b.size && a.written == b.written;
}

// True when host paths a and b both name one existing file, links
// followed: the same volume and file, under any name.
inline bool same_file(const char *a, const char *b) {
    file_stamp sa, sb;
    return file_stamp_of(a, &sa) && file_stamp_of(b, &sb) && sa.volume == sb.volume && sa.id == sb.id;
}
