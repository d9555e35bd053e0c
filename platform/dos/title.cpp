// SPDX-License-Identifier: GPL-3.0-or-later
// The picture name for the window title, kept in the platform so that the
// program can set it without knowing which frontend shows the screen, and
// the reason of a failed load, put beside it where a window user looks;
// then where the script goes, and how to get help and quit.
#include "platform/dos/title.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/messages.h"
#include "platform/frontends/frontend.h"
#include "platform/text/sjis.h"
#include "platform/process/host.h"

static std::string title_sjis, title_utf8, title_shown, title_script, title_full;
static bool title_at_last_wait;

void title_set(const char *sjis_name) {
    title_sjis = sjis_name ? sjis_name : "";
    title_utf8 = sjis_to_utf8(title_sjis.data(), title_sjis.size());
    title_shown = title_utf8;
}

// The displayer's exit statuses: 1 the picture cannot be read or is no ZQ
// picture, 3 the shared screen is missing.
void title_displayer_result(int status) {
    if (status == 0 || title_utf8.empty()) return;
    std::string reason;
    if (status < 0) {
        int e = errno;
        reason = e == ENOENT ? "displayer zq.exe not found" : "displayer zq.exe cannot start";
        std::fprintf(stderr, "%s: the displayer zq.exe cannot be started: %s\n", host_program_name(),
                     std::strerror(e));
    } else {
        dos_refusal_told(title_sjis.c_str());  // a displayer that ran has said why
        if (dos_file *f = dos_fopen(title_sjis.c_str(), "rb")) {
            dos_fclose(f);
            reason = status == 1 ? "not a ZQ picture" : "displayer failed";
        } else {
            int e = errno;
            // A name the host takes for no file: the reason itself.
            reason = dos_name_refusal(dos_host_path(title_sjis.c_str()));
            if (reason.empty()) reason = e == ENOENT || e == ENOTDIR ? "picture not found" : "picture cannot be read";
        }
    }
    title_shown = title_utf8 + " - " + reason;
}

void title_note(const char *utf8) {
    title_shown = title_utf8.empty() ? std::string(utf8) : title_utf8 + " - " + utf8;
}

void title_set_script(const char *sjis_name) {
    title_script.clear();
    if (!sjis_name || !*sjis_name) return;
    std::string path = dos_host_path(sjis_name);
    if (!path.empty() && path[0] != '/' && !(path.size() > 1 && path[1] == ':')) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + (std::string(cwd).back() == '/' ? "" : "/") + path;
    }
    const char *home = getenv("HOME");
    size_t n = home ? std::strlen(home) : 0;
    while (n > 1 && home[n - 1] == '/') n--;
    if (n > 1 && path.compare(0, n, home, n) == 0 && path.size() > n && path[n] == '/') path = "~" + path.substr(n);
    char line[4200];
    std::snprintf(line, sizeof line, tr_utf8("スクリプト: %s"), path.c_str());
    title_script = line;
}

void title_last_wait(void) { title_at_last_wait = true; }

const char *frontend_title(void) {
    title_full = title_shown;
    auto add = [](const std::string &part) { title_full += (title_full.empty() ? "" : " - ") + part; };
    if (!title_script.empty()) add(title_script);
    add(title_at_last_wait ? tr_utf8("Enter キーで終了します") : tr_utf8("? キーでヘルプ、Q キーで終了"));
    return title_full.c_str();
}
