// SPDX-License-Identifier: GPL-3.0-or-later
// spawnlp's host half on Windows: the search's rules (PATH split at ';',
// quoted entries, drive and network folders), the child started by
// CreateProcess with no shell, only the standard handles inherited, in a
// job that ends it with us on every way out, and waited for within a bound.
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/sjis.h"
#include "platform/process/exit_work.h"
#include "platform/process/win32/child.h"
#include "platform/win32/wide.h"

namespace {

constexpr int KILLED_STATUS = RUNNING_CHILD_KILLED_STATUS;  // what POSIX reports for a child killed at the bound

HANDLE job;            // every child's job: closing it (our end) ends them

}  // namespace

const char SPAWN_LIST_SEPARATOR = ';';

// An absolute folder, its quotes taken off: X:\... or \\server\....
std::string spawn_search_folder(const std::string &entry) {
    std::string d = entry;
    if (d.size() >= 2 && d.front() == '"' && d.back() == '"') d = d.substr(1, d.size() - 2);
    const bool absolute = (d.size() >= 3 && d[1] == ':' && (d[2] == '\\' || d[2] == '/')) ||
                          (d.size() >= 2 && (d[0] == '\\' || d[0] == '/') && (d[1] == '\\' || d[1] == '/'));
    return absolute ? d : "";
}

bool spawn_is_program(const std::string &path) {
    DWORD a = GetFileAttributesW(host_wide_path(path.c_str()).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The command line with the short (8.3) form of a program's path as its
// first word, for a program whose path is too long for CreateProcess to
// take; "" where the volume gives no short form that fits.
std::wstring short_form_command(const std::string &prog, const std::vector<std::string> &args) {
    std::wstring full = host_wide_path(prog.c_str());
    DWORD n = GetShortPathNameW(full.c_str(), nullptr, 0);
    if (n == 0) return L"";
    std::wstring shortened(n, L'\0');
    n = GetShortPathNameW(full.c_str(), shortened.data(), n);
    if (n == 0 || n >= shortened.size()) return L"";
    shortened.resize(n);
    if (shortened.compare(0, 4, L"\\\\?\\") == 0) shortened.erase(0, 4);
    if (shortened.size() >= MAX_PATH) return L"";
    std::wstring cmd;
    append_quoted_argument(cmd, shortened);
    for (size_t i = 1; i < args.size(); ++i) {
        cmd += L' ';
        append_quoted_argument(cmd, utf8_to_wide(args[i].c_str()));
    }
    return cmd;
}

HANDLE the_job(void) {
    if (!job) {
        job = CreateJobObjectW(nullptr, nullptr);
        if (job) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION li{};
            li.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(job, JobObjectExtendedLimitInformation, &li, sizeof li);
        }
    }
    return job;
}

}  // namespace

int spawn_and_wait(const std::string &prog, std::vector<std::string> &args) {
    std::wstring cmd;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) cmd += L' ';
        append_quoted_argument(cmd, utf8_to_wide(args[i].c_str()));
    }

    // The child inherits our three standard handles and nothing else.
    HANDLE std_handles[3];
    HANDLE inherit[3];
    DWORD n_inherit = 0;
    HANDLE self = GetCurrentProcess();
    for (int fd = 0; fd < 3; ++fd) {
        std_handles[fd] = nullptr;
        HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
        if (h == INVALID_HANDLE_VALUE || h == nullptr) continue;
        HANDLE d = nullptr;
        if (DuplicateHandle(self, h, self, &d, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
            std_handles[fd] = d;
            inherit[n_inherit++] = d;
        }
    }
    auto close_std = [&]() {
        for (HANDLE h : std_handles)
            if (h) CloseHandle(h);
    };
    SIZE_T attr_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
    std::vector<char> attr_buf(attr_size);
    auto *attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf.data());
    bool have_list = InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) &&
                     (n_inherit == 0 || UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                                                                  n_inherit * sizeof(HANDLE), nullptr, nullptr));
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = std_handles[0];
    si.StartupInfo.hStdOutput = std_handles[1];
    si.StartupInfo.hStdError = std_handles[2];
    si.lpAttributeList = have_list ? attrs : nullptr;

    PROCESS_INFORMATION pi{};
    std::wstring wprog = utf8_to_wide(prog.c_str());
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
    BOOL ok = have_list && CreateProcessW(wprog.c_str(), cmd.data(), nullptr, nullptr, n_inherit > 0, flags,
                                          nullptr, nullptr, &si.StartupInfo, &pi);
    DWORD err = ok ? 0 : GetLastError();
    // A path past MAX_PATH (the program in a long folder): the process calls
    // take none, long-path aware or not; its short form can start it, named
    // at the head of the command line (the child's argv[0]).
    if (!ok && have_list && wprog.size() >= MAX_PATH - 12) {
        std::wstring short_cmd = short_form_command(prog, args);
        if (!short_cmd.empty()) {
            ok = CreateProcessW(nullptr, short_cmd.data(), nullptr, nullptr, n_inherit > 0, flags, nullptr, nullptr,
                                &si.StartupInfo, &pi);
            if (ok) err = 0;
        }
    }
    if (have_list) DeleteProcThreadAttributeList(attrs);
    close_std();
    if (!ok) {
        errno = win32_errno(err);
        return -1;
    }
    if (HANDLE j = the_job()) AssignProcessToJobObject(j, pi.hProcess);
    running_child_process = pi.hProcess;
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    DWORD w = WaitForSingleObject(pi.hProcess, static_cast<DWORD>(spawn_timeout_ms()));
    bool killed = w != WAIT_OBJECT_0;
    if (killed) {
        TerminateProcess(pi.hProcess, KILLED_STATUS);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    running_child_process = nullptr;
    DWORD code = 0;
    bool have = GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    if (killed) return KILLED_STATUS;
    return have ? static_cast<int>(code) : -1;
}
