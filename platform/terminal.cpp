// Terminal mode, after a failed graphics start: console bytes go live to
// standard output as UTF-8 (escape sequences dropped, CR LF as the host's
// LF; a lone CR waits for the next byte), and a key is one byte
// from the terminal, read without echo in raw mode that is put back at once.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/platform_internal.h"
#include "platform/sjis.h"

namespace {

enum echo_state : uint8_t { E_GROUND, E_ESC, E_CSI, E_INTER, E_LEAD };
uint8_t state = E_GROUND;
uint8_t lead;
bool pending_cr;  // a CR held back: CR LF goes to the host as LF
bool echoed;

struct termios saved;
volatile sig_atomic_t raw_active;

inline bool lead_byte(uint8_t b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

}  // namespace

void terminal_echo(const uint8_t *bytes, size_t n) {
    std::string sjis;
    sjis.reserve(n + 1);
    for (size_t i = 0; i < n; i++) {
        uint8_t b = bytes[i];
        if (pending_cr && state == E_GROUND) {
            pending_cr = false;
            if (b != '\n') sjis += '\r';
        }
        switch (state) {
        case E_GROUND:
            if (b == '\r') pending_cr = true;
            else if (b == 0x1b) state = E_ESC;
            else if (lead_byte(b)) { lead = b; state = E_LEAD; }
            else if (b >= 0x20 || b == '\r' || b == '\n' || b == '\b') sjis += static_cast<char>(b);
            break;
        case E_LEAD:  // a pair goes out whole, even across writes
            sjis += static_cast<char>(lead);
            sjis += static_cast<char>(b);
            state = E_GROUND;
            break;
        case E_ESC:
            state = b == '[' ? E_CSI : (b >= 0x20 && b <= 0x2f) ? E_INTER : E_GROUND;
            break;
        case E_INTER:
            if (b < 0x20 || b > 0x2f) state = E_GROUND;
            break;
        case E_CSI:
            if (b < 0x20 || b > 0x3f) state = E_GROUND;  // the final byte, or a stray one
            break;
        }
    }
    if (sjis.empty()) return;
    std::string utf8 = sjis_to_utf8(sjis.data(), sjis.size());
    fwrite(utf8.data(), 1, utf8.size(), stdout);
    fflush(stdout);
    echoed = true;
}

bool terminal_echoed(void) { return echoed; }

int terminal_read_key(void) {
    if (pending_cr) {  // nothing follows it before the key
        fputc('\r', stdout);
        pending_cr = false;
    }
    fflush(stdout);
    unsigned char c;
    bool tty = isatty(0) && tcgetattr(0, &saved) == 0;
    if (tty) {
        struct termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_active = 1;
        tcsetattr(0, TCSANOW, &raw);
    }
    ssize_t k;
    do k = read(0, &c, 1);
    while (k < 0 && errno == EINTR);
    if (tty) terminal_restore();
    return k == 1 ? c : -1;
}

void terminal_restore(void) {
    if (!raw_active) return;
    tcsetattr(0, TCSANOW, &saved);
    raw_active = 0;
}
