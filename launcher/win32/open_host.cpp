// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's host on Windows, where it is a windows-subsystem program
// (no console flashes when a picture is double-clicked or dropped): a
// refusal in a message box, the sample in Documents\morventa, a picture
// picked in the file dialog when none was given, and morventa started with
// no console window (the displayer it starts shares that hidden console),
// the launcher ending with its status.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "launcher/open_host.h"
#include "platform/dos/messages.h"
#include "platform/win32/wide.h"

const char OPEN_HOST_SEPARATORS[] = "\\/";
const char OPEN_HOST_PROGRAM_SUFFIX[] = ".exe";

namespace {

bool dialogs_wanted(void) {
    const char *want = std::getenv("MORVENTA_OPEN_DIALOG");
    return !(want && std::strcmp(want, "no") == 0);
}

}  // namespace

void open_host_dialog(const std::string &text) {
    if (!dialogs_wanted()) return;
    MessageBoxW(nullptr, utf8_to_wide(text.c_str()).c_str(), L"morventa", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

bool open_host_sample_folder(std::string *folder, std::string *why) {
    PWSTR docs = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &docs) != S_OK || !docs) {
        if (docs) CoTaskMemFree(docs);
        *why = tr_utf8("ドキュメント フォルダーが見つからないので、サンプル画像を置く自分のフォルダーがありません。"
                       "画像を開いてください");
        return false;
    }
    *folder = wide_to_utf8(docs) + "\\morventa";
    CoTaskMemFree(docs);
    return true;
}

bool open_host_pick(const std::string &folder, const std::string &sample, std::string *picture) {
    picture->clear();
    if (!dialogs_wanted()) return true;  // the sample, with no dialog to answer
    wchar_t file[MAX_PATH * 4] = {};
    std::wstring first = utf8_to_wide(sample.c_str());
    if (first.size() < sizeof file / sizeof file[0]) std::wmemcpy(file, first.c_str(), first.size());
    std::wstring dir = utf8_to_wide(folder.c_str());
    // Pairs of a name and its pattern, each ended by a NUL, the list by another.
    std::wstring filter = utf8_to_wide(tr_utf8("ZQ 画像 (*.zq)"));
    filter += std::wstring(L"\0*.zq\0", 7) + utf8_to_wide(tr_utf8("すべてのファイル (*.*)"));
    filter += std::wstring(L"\0*.*\0", 6);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file / sizeof file[0];
    ofn.lpstrInitialDir = dir.c_str();
    ofn.lpstrTitle = L"morventa";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn)) return false;
    *picture = wide_to_utf8(file);
    return true;
}

void open_host_start(const std::string &program, const std::vector<std::string> &args) {
    std::wstring cmd;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) cmd += L' ';
        append_quoted_argument(cmd, utf8_to_wide(args[i].c_str()));
    }
    std::wstring wprog = utf8_to_wide(program.c_str());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // The standard handles the launcher was given (a console's or a test's
    // pipes) reach morventa; from the desktop there are none.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE),
           err = GetStdHandle(STD_ERROR_HANDLE);
    bool inherit = (in && in != INVALID_HANDLE_VALUE) || (out && out != INVALID_HANDLE_VALUE) ||
                   (err && err != INVALID_HANDLE_VALUE);
    if (inherit) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
        si.hStdError = err;
    }
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(wprog.c_str(), cmd.data(), nullptr, nullptr, inherit, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &si, &pi)) {
        errno = win32_errno(GetLastError());
        return;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    std::exit(static_cast<int>(status));
}
