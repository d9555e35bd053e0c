// SPDX-License-Identifier: GPL-3.0-or-later
// A file's stamp on Windows: volume, file index, length and last write time.
#include "platform/process/file_stamp.h"

#include <windows.h>

#include "platform/win32/wide.h"

// Clears *s before anything can fail, so a false return leaves a default stamp, not an earlier
// file's; s must not be null.
bool file_stamp_of(const char *path, file_stamp *s) {
    *s = file_stamp{};
    if (!path) return false;
    std::wstring w = host_wide_path(path);
    // Asking for attributes alone, with all sharing allowed, keeps another program's open handle
    // from blocking this; the backup flag lets a folder open too.
    HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION bi;
    bool ok = GetFileInformationByHandle(h, &bi);
    CloseHandle(h);
    if (!ok) return false;
    s->volume = bi.dwVolumeSerialNumber;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1, low 5 give
    // 0x100000005.
    s->id = (static_cast<unsigned long long>(bi.nFileIndexHigh) << 32) | bi.nFileIndexLow;
    s->size = static_cast<long long>((static_cast<unsigned long long>(bi.nFileSizeHigh) << 32) | bi.nFileSizeLow);
    // Counts 100-nanosecond steps since 1601, not Unix seconds.
    s->written = static_cast<long long>((static_cast<unsigned long long>(bi.ftLastWriteTime.dwHighDateTime) << 32) |
                                        bi.ftLastWriteTime.dwLowDateTime);
    return true;
}
