// SPDX-License-Identifier: GPL-3.0-or-later
// What tells one file from another on Windows: marks of files this process
// wrote (volume, file index, length, write and change times) and names that
// lead to one file.
#include "platform/dos/dos.h"

#include <windows.h>
#include <io.h>

#include <string>

#include "platform/dos/dos_internal.h"
#include "platform/dos/host_path.h"
#include "platform/text/sjis.h"
#include "platform/win32/wide.h"

namespace {

// Identifies files by volume serial and file index, read from an open handle, and compares those
// identities. A mark is taken from a stream with dos_mark and later checked against a stream or a
// path; one difference in identity, length or times makes the check fail. Telling whether a name
// and a stream are one file uses volume and index alone, since contents may change meanwhile.
struct file_id {
    unsigned long long volume, index;
    long long size, written, changed;
    bool regular;
};

// Fills id only after both queries succeed, so on false the caller's struct is untouched.
bool id_of_handle(HANDLE h, file_id *id) {
    BY_HANDLE_FILE_INFORMATION bi;
    FILE_BASIC_INFO basic;
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &bi) ||
        !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        return false;
    id->volume = bi.dwVolumeSerialNumber;
    id->index = (static_cast<unsigned long long>(bi.nFileIndexHigh) << 32) | bi.nFileIndexLow;
    // The halves join as unsigned before the cast: high 1 and low 5 give 4294967301.
    id->size = static_cast<long long>((static_cast<unsigned long long>(bi.nFileSizeHigh) << 32) | bi.nFileSizeLow);
    id->written = basic.LastWriteTime.QuadPart;
    id->changed = basic.ChangeTime.QuadPart;
    id->regular = !(bi.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    return true;
}

bool id_of_path(const std::string &path, file_id *id) {
    std::wstring w = host_wide_path(path.c_str());
    if (w.empty()) return false;
    // Asking for attributes only, with full sharing, lets this open succeed while others hold the
    // file; backup semantics is what allows a folder to be opened.
    HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = id_of_handle(h, id);
    CloseHandle(h);
    return ok;
}

bool id_of_stream(dos_file *f, file_id *id) {
    // The handle stays owned by the stream, so it is not closed here.
    return f && id_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(dos_fileno(f))), id);
}

bool same_file(const file_id &a, const file_id &b) { return a.volume == b.volume && a.index == b.index; }

bool same_mark(const file_id &id, const dos_file_mark &m) {
    return id.regular && id.volume == m.dev && id.index == m.ino && id.size == m.size &&
           id.written == m.mtime_sec && id.changed == m.ctime_sec;
}

}  // namespace

bool dos_mark(dos_file *f, dos_file_mark *m) {
    file_id id;
    if (!f || !m) return false;
    // Bytes still buffered would change the length and times after the mark was taken.
    dos_flush(f);
    if (!id_of_stream(f, &id)) return false;
    m->dev = id.volume;
    m->ino = id.index;
    m->size = id.size;
    m->mtime_sec = id.written;  // 100 ns units since 1601
    // The whole 100 ns count sits in the seconds field, so same_mark leaves the nanosecond fields
    // out.
    m->mtime_nsec = 0;
    m->ctime_sec = id.changed;
    m->ctime_nsec = 0;
    return true;
}

bool dos_is_marked(dos_file *f, const dos_file_mark &m) {
    file_id id;
    return id_of_stream(f, &id) && same_mark(id, m);
}

int dos_unlink_marked(const char *name, const dos_file_mark &m) {
    if (!name) return -1;
    std::string path = dos_host_path(name);
    file_id id;
    // A missing, changed or non-regular file gives -1 and nothing is deleted.
    if (path.empty() || !id_of_path(path, &id) || !same_mark(id, m)) return -1;
    return unlink(path.c_str()) == 0 ? 0 : -1;
}

bool dos_names_file(const char *name, dos_file *f) {
    if (!name || !f) return false;
    std::string path = dos_host_path(name);
    file_id at, st;
    return !path.empty() && id_of_path(path, &at) && id_of_stream(f, &st) && same_file(at, st);
}

const char HOST_FOLDER_SEPARATORS[] = "\\/";

std::string dos_name_refusal(const std::string &path) { return windows_name_refusal(path.c_str()); }

// Links are followed by the look-up itself.
std::string dos_link_end(std::string path) { return path; }
