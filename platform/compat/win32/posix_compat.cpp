// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX calls of posix_compat.h, sys/file.h, dlfcn.h and iconv.h over
// the Win32 API. Names come in as UTF-8 and go to Windows as UTF-16.
#include <windows.h>
// RtlGenRandom (SystemFunction036, advapi32, linked by default).
#include <ntsecapi.h>

#include <cstdarg>
#include <string>

#include "platform/compat/win32/dlfcn.h"
#include "platform/compat/win32/iconv.h"
#include "platform/compat/win32/posix_compat.h"
#include <signal.h>
#include "platform/compat/win32/sys/file.h"
#include "platform/win32/wide.h"

extern "C" {

// The optional argument is never read, so flags given to F_SETFD or F_SETFL are accepted and
// dropped: F_GETFL still answers 0 afterwards, and F_GETFD answers FD_CLOEXEC for every open
// descriptor.
int fcntl(int fd, int cmd, ...) {
    if (_get_osfhandle(fd) == -1) {
        errno = EBADF;
        return -1;
    }
    switch (cmd) {
    case F_GETFD: return FD_CLOEXEC;
    case F_GETFL: return 0;
    case F_SETFD:
    case F_SETFL: return 0;
    default: errno = EINVAL; return -1;
    }
}

namespace {

// The shared body of pread and pwrite; writing picks the direction. It returns the bytes moved,
// which can be fewer than n, or -1 with errno set.
ssize_t positioned(int fd, void *buf, size_t n, off_t offset, bool writing) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    // The descriptor's own offset is kept: ReadFile and WriteFile at an
    // offset move it on a handle opened without overlapping.
    LARGE_INTEGER zero{}, before{};
    // A handle that cannot seek gets -1 here, which no real position can be, so the restoring step
    // below is skipped for it.
    if (!SetFilePointerEx(h, zero, &before, FILE_CURRENT)) before.QuadPart = -1;
    OVERLAPPED ov{};
    // The 64-bit offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    ov.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    DWORD done = 0;
    // Windows takes a 32-bit count, so one call moves at most 0x7FFFFFFF bytes and a caller
    // wanting more has to loop on the returned count.
    DWORD want = n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(n);
    BOOL ok = writing ? WriteFile(h, buf, want, &done, &ov) : ReadFile(h, buf, want, &done, &ov);
    // The error is taken before the offset is restored, since SetFilePointerEx may replace the
    // thread's last error.
    DWORD err = ok ? 0 : GetLastError();
    if (before.QuadPart >= 0) SetFilePointerEx(h, before, nullptr, FILE_BEGIN);
    if (!ok) {
        // A read at an offset at or past the end fails on Windows with this code, where POSIX
        // returns 0 bytes.
        if (!writing && err == ERROR_HANDLE_EOF) return 0;
        errno = err == ERROR_DISK_FULL ? ENOSPC : EIO;
        return -1;
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

ssize_t pread(int fd, void *buf, size_t n, off_t offset) { return positioned(fd, buf, n, offset, false); }

ssize_t pwrite(int fd, const void *buf, size_t n, off_t offset) {
    // The cast only serves the shared signature; with writing true the buffer goes to WriteFile,
    // which just reads it.
    return positioned(fd, const_cast<void *>(buf), n, offset, true);
}

int fsync(int fd) { return _commit(fd); }

int open(const char *path, int flags, ...) {
    int mode = 0666;
    // As in POSIX, the caller passes a mode only together with the create flag; reading the
    // argument without it would be undefined.
    if (flags & _O_CREAT) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, int);
        va_end(ap);
    }
    std::wstring w = host_wide_path(path);
    if (w.empty()) {
        errno = ENOENT;
        return -1;
    }
    int refused = 0;
    // A non-empty answer means the name is refused, and refused then holds the errno to report,
    // which mv_strerror can put into words.
    if (!windows_name_refusal(path, &refused).empty()) {
        errno = refused;
        return -1;
    }
    // _O_RDONLY is 0 and cannot be tested as a bit, so read access is what remains when neither of
    // the other two is set.
    DWORD access = (flags & _O_RDWR) ? GENERIC_READ | GENERIC_WRITE : (flags & _O_WRONLY) ? GENERIC_WRITE : GENERIC_READ;
    DWORD disposition;
    // The order matters: exclusive creation must win over truncation, or an existing file would be
    // emptied instead of making the call fail.
    if ((flags & _O_CREAT) && (flags & _O_EXCL)) disposition = CREATE_NEW;
    else if ((flags & _O_CREAT) && (flags & _O_TRUNC)) disposition = CREATE_ALWAYS;
    else if (flags & _O_CREAT) disposition = OPEN_ALWAYS;
    else if (flags & _O_TRUNC) disposition = TRUNCATE_EXISTING;
    else disposition = OPEN_EXISTING;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, (flags & _O_NOINHERIT) ? FALSE : TRUE};
    // Of the mode only the owner's write bit counts, and only when creating: 0444 makes a
    // read-only file, 0644 a normal one.
    DWORD attrs = (flags & _O_CREAT) && !(mode & 0200) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    HANDLE h = CreateFileW(w.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                           disposition, attrs, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // The error is saved first because the attribute query may overwrite it. The query is
        // there because CreateFileW opened this way refuses a folder with a general access error,
        // while callers expect EISDIR.
        DWORD e = GetLastError();
        DWORD a = GetFileAttributesW(w.c_str());
        errno = (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) ? EISDIR : win32_errno(e);
        return -1;
    }
    // From here the descriptor owns the handle, and closing it closes both. A text flag is masked
    // out, so bytes pass through untranslated.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags & (_O_APPEND | _O_RDONLY | _O_NOINHERIT));
    if (fd < 0) {
        // No descriptor took the handle over, so it would leak if it were not closed here.
        CloseHandle(h);
        errno = EMFILE;
        return -1;
    }
    return fd;
}

char *mv_strerror(int e) {
    static char device[] =
        "the name is a device Windows reserves (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), also with an extension";
    static char character[] = "the name holds a character Windows forbids (< > : \" | ? * or a control character)";
    if (e == MV_ENAME_DEVICE) return device;
    if (e == MV_ENAME_CHARACTER) return character;
    // The parentheses keep the strerror macro from expanding, which would make this function call
    // itself.
    return (strerror)(e);
}

int fchmod(int fd, mode_t) { return _get_osfhandle(fd) == -1 ? (errno = EBADF, -1) : 0; }

ssize_t readlink(const char *, char *, size_t) {
    errno = EINVAL;  // no file is taken as a link here
    return -1;
}

// The flags are ignored: both ends are always binary and not inherited by child processes.
int pipe2(int fds[2], int) { return _pipe(fds, 4096, _O_BINARY | _O_NOINHERIT); }

namespace {

// Indexed by signal number. Actions for the runtime's own signals are stored here too, so that
// sigaction can report the previous one; a slot never set is all zero.
struct sigaction kept[MV_NSIG];  // the handlers of signals Windows never delivers

// The signals that the C runtime's signal() accepts; for others sigaction only remembers the
// action.
bool runtime_signal(int sig) {
    return sig == SIGINT || sig == SIGTERM || sig == SIGBREAK || sig == SIGABRT || sig == SIGFPE || sig == SIGILL ||
           sig == SIGSEGV;
}

}  // namespace

int sigaction(int sig, const struct sigaction *act, struct sigaction *old) {
    if (sig <= 0 || sig >= MV_NSIG) {
        errno = EINVAL;
        return -1;
    }
    // The previous action has to be copied out before the slot is overwritten below. With a null
    // act the call is a pure query.
    if (old) *old = kept[sig];
    if (!act) return 0;
    kept[sig] = *act;
    if (runtime_signal(sig)) {
        // The runtime calls a handler with the signal's number only.
        void (*h)(int) = (act->sa_flags & SA_SIGINFO) ? SIG_DFL : act->sa_handler;
        signal(sig, h);
    }
    return 0;
}

// In a set, bit n stands for signal n: adding SIGINT (2) to an empty set gives 4. The number must
// be below the bit width of sigset_t.
int sigemptyset(sigset_t *set) { *set = 0; return 0; }
int sigfillset(sigset_t *set) { *set = ~static_cast<sigset_t>(0); return 0; }
int sigaddset(sigset_t *set, int sig) { *set |= static_cast<sigset_t>(1) << sig; return 0; }
int sigdelset(sigset_t *set, int sig) { *set &= ~(static_cast<sigset_t>(1) << sig); return 0; }
int sigismember(const sigset_t *set, int sig) { return (*set >> sig) & 1; }
// Nothing is ever blocked, so the requested change is ignored and the previous mask is reported as
// empty.
int sigprocmask(int, const sigset_t *, sigset_t *old) {
    if (old) *old = 0;
    return 0;
}

int mv_rename(const char *from, const char *to) {
    int refused = 0;
    if (!windows_name_refusal(to, &refused).empty()) {
        errno = refused;
        return -1;
    }
    std::wstring a = host_wide_path(from), b = host_wide_path(to);
    // Write-through makes the call return only once the move has reached the disk. Copying is not
    // allowed, so a file cannot be moved to another volume this way.
    if (MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    errno = win32_errno(GetLastError());
    return -1;
}

char *realpath(const char *path, char *resolved) {
    std::wstring w = utf8_to_wide(path);
    wchar_t full[MAX_PATH * 4];
    // This works on the text of the path alone, so a missing file passes and the attribute check
    // below is needed. When the buffer is too small it returns the size required, hence the test
    // of n against the limit.
    DWORD n = GetFullPathNameW(w.c_str(), MAX_PATH * 4, full, nullptr);
    std::string u = n == 0 || n >= MAX_PATH * 4 ? "" : wide_to_utf8(full);
    if (u.empty() || GetFileAttributesW(host_wide_path(u.c_str()).c_str()) == INVALID_FILE_ATTRIBUTES) {
        errno = ENOENT;
        return nullptr;
    }
    for (char &c : u)
        if (c == '\\') c = '/';  // one separator, as the callers compare paths
    if (resolved) {
        snprintf(resolved, PATH_MAX, "%s", u.c_str());  // a caller's buffer holds PATH_MAX
        return resolved;
    }
    // Without a caller's buffer the result is allocated, and the caller must free it.
    return _strdup(u.c_str());
}

int getentropy(void *buffer, size_t length) {
    if (length > 256) {
        errno = EINVAL;
        return -1;
    }
    // A length of 0 succeeds without asking the generator, and the limit above keeps the cast from
    // losing bits.
    if (length > 0 && !RtlGenRandom(buffer, static_cast<ULONG>(length))) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int setenv(const char *name, const char *value, int overwrite) {
    if (!overwrite && getenv(name)) return 0;
    // An empty value is kept (putenv would remove the variable): the
    // displayer reads an empty screen name as "no segment".
    SetEnvironmentVariableW(utf8_to_wide(name).c_str(), utf8_to_wide(value).c_str());
    // The environment exists twice: the runtime's copy, read by getenv, and the process block,
    // which child processes inherit.
    if (*value) return _putenv_s(name, value) == 0 ? 0 : -1;
    std::string entry = std::string(name) + "=";
    _putenv(entry.c_str());  // the runtime's copy loses it; the process block keeps it empty
    // This must follow _putenv, which removes the variable from the process block as well; in the
    // other order the empty value would be lost.
    SetEnvironmentVariableW(utf8_to_wide(name).c_str(), L"");
    return 0;
}

int unsetenv(const char *name) {
    std::string entry = std::string(name) + "=";
    _putenv(entry.c_str());
    // A variable that setenv kept empty exists only in the process block, so it has to be removed
    // there explicitly.
    SetEnvironmentVariableW(utf8_to_wide(name).c_str(), nullptr);
    return 0;
}

const char *mv_program_short_name(void) {
    static std::string name;
    // Worked out once and kept, so the returned pointer stays valid and must not be freed.
    if (name.empty()) {
        std::string path = program_path_utf8();
        size_t sep = path.find_last_of("\\/");
        name = sep == std::string::npos ? path : path.substr(sep + 1);
        // The extension is matched in any case, so tool.EXE gives tool, but the exact name zq.exe
        // keeps its extension. A file called just .exe is left whole.
        if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0 && name != "zq.exe")
            name.resize(name.size() - 4);
        // Covers an empty path or one ending in a separator; it also keeps name from staying empty
        // and being worked out again on each call.
        if (name.empty()) name = "morventa";
    }
    return name.c_str();
}

int flock(int fd, int operation) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // The zeroed structure puts the range at offset 0, and the two MAXDWORD halves stretch it over
    // any file length. Unlocking must name exactly the range that was locked.
    OVERLAPPED ov{};
    if (operation & LOCK_UN) {
        if (UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &ov)) return 0;
        errno = EINVAL;
        return -1;
    }
    // Without a flag LockFileEx takes a shared lock and waits for it, so LOCK_SH needs no line of
    // its own.
    DWORD flags = 0;
    if (operation & LOCK_EX) flags |= LOCKFILE_EXCLUSIVE_LOCK;
    if (operation & LOCK_NB) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &ov)) return 0;
    DWORD e = GetLastError();
    errno = (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) ? EWOULDBLOCK : EINVAL;
    return -1;
}

void *dlsym(void *handle, const char *name) {
    if (handle != RTLD_DEFAULT) return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(nullptr), name));
}

// iconv: 1 CP932 to UTF-8, 2 UTF-8 to CP932, 3 CP932 to UTF-32LE.
iconv_t iconv_open(const char *to, const char *from) {
    auto is = [](const char *a, const char *b) { return _stricmp(a, b) == 0; };
    // The descriptor is this small number itself, with nothing allocated, which is why iconv_close
    // has nothing to do. 0 is kept for a pair of names that is not supported.
    intptr_t kind = 0;
    if (is(from, "CP932") && is(to, "UTF-8")) kind = 1;
    else if (is(from, "UTF-8") && is(to, "CP932")) kind = 2;
    else if (is(from, "CP932") && is(to, "UTF-32LE")) kind = 3;
    if (!kind) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return reinterpret_cast<iconv_t>(kind);
}

size_t iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left) {
    if (!in || !*in || !in_left) return 0;  // the reset: no state is kept
    intptr_t kind = reinterpret_cast<intptr_t>(cd);
    int n_in = static_cast<int>(*in_left);
    if (n_in == 0) return 0;
    UINT from = kind == 2 ? CP_UTF8 : 932;
    // The first call measures, the second fills. The flag makes malformed input fail instead of
    // turning into replacement characters, so input must not be cut inside a character.
    int wn = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, *in, n_in, nullptr, 0);
    if (wn <= 0) {
        errno = EILSEQ;
        return static_cast<size_t>(-1);
    }
    std::wstring w(static_cast<size_t>(wn), L'\0');
    MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, *in, n_in, w.data(), wn);
    std::string bytes;
    if (kind == 3) {
        for (size_t i = 0; i < w.size(); ++i) {
            uint32_t cp = w[i];
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size()) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
                ++i;
            }
            // Lowest byte first: U+3042 becomes 42 30 00 00.
            for (int k = 0; k < 4; ++k) bytes += static_cast<char>((cp >> (8 * k)) & 0xFF);
        }
    } else {
        UINT to = kind == 2 ? 932 : CP_UTF8;
        BOOL defaulted = FALSE;
        // Without this flag Windows would quietly write a similar-looking character for one that
        // CP932 lacks; with it, such a character sets defaulted and the call fails.
        DWORD flags = kind == 2 ? WC_NO_BEST_FIT_CHARS : 0;
        // The defaulted pointer must be null when the target is UTF-8, or Windows rejects the
        // call.
        int bn = WideCharToMultiByte(to, flags, w.data(), wn, nullptr, 0, nullptr, kind == 2 ? &defaulted : nullptr);
        if (bn <= 0 || defaulted) {
            errno = EILSEQ;
            return static_cast<size_t>(-1);
        }
        bytes.resize(static_cast<size_t>(bn));
        WideCharToMultiByte(to, flags, w.data(), wn, bytes.data(), bn, nullptr, kind == 2 ? &defaulted : nullptr);
        if (defaulted) {
            errno = EILSEQ;
            return static_cast<size_t>(-1);
        }
        // Round trip: a byte sequence that the code page only takes back to
        // another is no character of it.
        if (kind == 1) {
            int back = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w.data(), wn, nullptr, 0, nullptr, &defaulted);
            if (back <= 0 || defaulted) {
                errno = EILSEQ;
                return static_cast<size_t>(-1);
            }
        }
    }
    // No caller's pointer or count has changed up to here, so after E2BIG the same input can be
    // given again with a larger buffer.
    if (bytes.size() > *out_left) {
        errno = E2BIG;
        return static_cast<size_t>(-1);
    }
    memcpy(*out, bytes.data(), bytes.size());
    *out += bytes.size();
    *out_left -= bytes.size();
    *in += *in_left;
    *in_left = 0;
    return 0;
}

int iconv_close(iconv_t) { return 0; }

}  // extern "C"
