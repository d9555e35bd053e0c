// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start on the host: the environment read once, the dumps
// written at process end and the text left on the screen shown on the host
// terminal, as the exit work's first step (platform/process/exit_work.cpp).
#include "platform/dos/start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/frontend_host.h"
#include "platform/dos/terminal.h"
#include "platform/frontends/frontend_choice.h"
#include "platform/machine/compose.h"
#include "platform/machine/png_out.h"
#include "platform/machine/screen.h"
#include "platform/process/console_log.h"
#include "platform/process/exit_work.h"

namespace {

std::string screenshot_path;
std::string text_dump_path;

bool write_whole_file(const std::string &path, const std::string &bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = fd_write_all(fd, bytes.data(), bytes.size());
    if (close(fd) != 0) ok = false;
    return ok;
}

// The non-empty text rows, as UTF-8, on standard output.
void show_text_left(void) {
    std::string dump = text_dump_utf8(pc98.text);
    std::string out;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        if (end == std::string::npos) end = dump.size();
        if (end > start) {
            out.append(dump, start, end - start);
            out += '\n';
        }
        start = end + 1;
    }
    if (!out.empty()) {
        fwrite(out.data(), 1, out.size(), stdout);
        fflush(stdout);
    }
}

bool leave_text_on_terminal(void) {
    graphics_phase ph = graphics_state();
    return ph == GRAPHICS_OPEN || (ph == GRAPHICS_NEVER && !dos_terminal_echoed());
}

// The exit work's first step in a process that started the platform: the
// dumps and the terminal are ours.
void dumps_at_exit(void) {
    dos_write_dumps();
    if (leave_text_on_terminal()) show_text_left();
}

bool started;

}  // namespace

void dos_start(void) {
    if (started) return;
    started = true;
    // A process drawing into another's screen (the displayer run by
    // morventa) leaves the dumps to the screen's owner: its own would
    // overwrite the owner's files.
    if (!getenv(GFX_SHM_ENV)) {
        const char *v = getenv("MORVENTA_SCREENSHOT");
        screenshot_path = v ? v : "";
        v = getenv("MORVENTA_TEXT_DUMP");
        text_dump_path = v ? v : "";
        console_log_open(getenv("MORVENTA_CONSOLE_LOG"));
    }
    frontend_choose();
    frontend_set_host(&DOS_FRONTEND_HOST);
    exit_work_steps.dumps = dumps_at_exit;
    platform_exit_hook();
    platform_install_handlers();
}

void dos_write_dumps(void) {
    if (!screenshot_path.empty()) {
        std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3);
        compose_rgb24(pc98, rgb.data());
        if (!write_png_rgb(screenshot_path.c_str(), rgb.data(), SCREEN_W, SCREEN_H))
            warn_cannot_write(screenshot_path.c_str());
    }
    if (!text_dump_path.empty() && !write_whole_file(text_dump_path, text_dump_utf8(pc98.text)))
        warn_cannot_write(text_dump_path.c_str());
    console_log_flush();
}
