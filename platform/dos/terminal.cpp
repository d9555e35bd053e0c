// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal mode, after a failed graphics start: console bytes go live to
// standard output as UTF-8 (escape sequences dropped, CR LF as the host's
// LF; a lone CR waits for the next byte), and a key is one byte
// from the terminal, read without echo in raw mode that is put back at once
// (the host's side: platform/process/posix/terminal_raw.cpp).
#include "platform/dos/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/machine/console_parser.h"
#include "platform/dos/messages.h"
#include "platform/process/terminal_mode.h"
#include "platform/text/sjis.h"
#include "platform/process/host.h"

namespace {

// The parser's receiver for the terminal: text, LF and BS as Shift-JIS
// bytes for the host; a CR held back until the next event shows whether
// LF follows (CR LF goes to the host as LF); other control bytes and every
// sequence dropped.
struct echo_receiver {
    std::string *sjis;  // the bytes for the terminal, before the UTF-8 conversion
    bool *pending_cr;   // a CR held back, across writes

    // Every event but LF lets a held-back CR go.
    void cr_goes(void) {
        if (*pending_cr) {
            *pending_cr = false;
            *sjis += '\r';
        }
    }
    void text(uint8_t b) {
        cr_goes();
        *sjis += static_cast<char>(b);
    }
    void pair(uint8_t lead, uint8_t trail) {  // a pair goes out whole, even across writes
        cr_goes();
        *sjis += static_cast<char>(lead);
        *sjis += static_cast<char>(trail);
    }
    void control(uint8_t b) {
        if (b == '\n') {
            *pending_cr = false;
            *sjis += '\n';
            return;
        }
        cr_goes();
        if (b == '\r') *pending_cr = true;
        else if (b == '\b') *sjis += '\b';
    }
    void esc(uint8_t, bool) { cr_goes(); }
    void csi(const parser_state &, uint8_t, bool) { cr_goes(); }
};

parser_state parser;  // the echo's own parser state, across writes
bool pending_cr;    // a CR held back: CR LF goes to the host as LF
bool echoed;        // anything reached standard output

bool hinted;  // the line on what to do has been given

// A failed graphics start means no display answered: one line on standard
// error says what to do, before the wait for the key. On a terminal that
// shows both outputs it starts on a line of its own.
void hint_no_display(void) {
    if (hinted) return;
    hinted = true;
    if (isatty(1) && isatty(2)) fputc('\n', stderr);
    fprintf(stderr, "%s: %s\n", host_program_name(),
            tr_utf8("ウィンドウを開く画面がありません。DISPLAY を設定するか、MORVENTA_VIDEO=headless で実行してください"));
}

}  // namespace

void dos_terminal_echo(const uint8_t *bytes, size_t n) {
    std::string sjis;
    sjis.reserve(n + 1);
    echo_receiver rx{&sjis, &pending_cr};
    parser_feed(parser, bytes, n, rx);
    // A pair or a sequence begun after a held-back CR: no LF follows that CR.
    if (pending_cr && parser.state != PARSER_GROUND) rx.cr_goes();
    if (sjis.empty()) return;
    std::string utf8 = sjis_to_utf8(sjis.data(), sjis.size());
    fwrite(utf8.data(), 1, utf8.size(), stdout);
    fflush(stdout);
    echoed = true;
}

bool dos_terminal_echoed(void) { return echoed; }

int dos_terminal_read_key(void) {
    if (pending_cr) {  // nothing follows it before the key
        fputc('\r', stdout);
        pending_cr = false;
    }
    fflush(stdout);
    hint_no_display();
    return terminal_raw_byte();
}
