// SPDX-License-Identifier: GPL-3.0-or-later
// The console byte-stream parser: splits what the program writes to the
// console into text, control bytes and escape sequences, and hands each to
// a receiver. Resumable: its state lives in con_parser, so input may stop at
// any byte and go on in the next call. The text plane and the terminal echo
// are its two receivers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/text/sjis_bytes.h"

constexpr int CON_PARAM_SLOTS = 4;   // ESC [ parameters kept; more are read and dropped
constexpr int CON_PARAM_CAP = 9999;  // a parameter saturates here

// Resumable state of the parser between writes.
struct con_parser {
    uint8_t state;   // con_parse_state: ground, after ESC, inside ESC [, after a lead byte
    uint8_t lead;    // the pending lead byte of a double-byte character
    uint8_t nparam;  // inside ESC [: index of the parameter being read (the ';' seen, up to 4)
    int param[CON_PARAM_SLOTS];  // ESC [ parameters, saturated at CON_PARAM_CAP; missing ones are 0
};

enum con_parse_state : uint8_t {
    CON_GROUND = 0,  // text
    CON_ESC,         // after ESC
    CON_CSI,         // inside ESC [, reading parameters
    CON_CSI_SKIP,    // inside ESC [ after a private or intermediate byte: up to its final byte
    CON_LEAD,        // after a lead byte: the next byte, whatever it is, is its trail
    CON_ESC_INTER,   // ESC and intermediate bytes (0x20..0x2F): up to the final byte
};

// The events, one for each thing that begins in ground, called on a
// receiver rx with these members:
//   rx.text(b)            a single-byte character: 0x20..0x7F, 0xA1..0xDF
//   rx.pair(lead, trail)  a double-byte character: a lead byte (sjis_lead)
//                         and the byte after it, whatever it is
//   rx.control(b)         a control byte below 0x20 other than ESC
//   rx.esc(final, plain)  ESC and the byte that ends it; plain: no
//                         intermediate byte (0x20..0x2F) came between.
//                         ESC * is plain, ended by the '*'.
//   rx.csi(ps, final, plain)  ESC [ and its final byte, the parameters in
//                         ps; plain: only digits and ';' before a final byte
//                         0x40..0x7E. A sequence cut by a byte that cannot be
//                         in it (a control byte, 0x7F and above) ends there,
//                         that byte consumed as its final byte, not plain.
template <class R>
inline void con_parse(con_parser &ps, const uint8_t *bytes, size_t n, R &rx) {
    uint8_t st = ps.state;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = bytes[i];
        switch (st) {
        case CON_GROUND:
            if (b >= 0x20) {
                if (sjis_lead(b)) {
                    ps.lead = b;
                    st = CON_LEAD;
                } else {
                    rx.text(b);
                }
            } else if (b == 0x1b) {
                st = CON_ESC;
            } else {
                rx.control(b);
            }
            break;
        case CON_LEAD:
            st = CON_GROUND;
            rx.pair(ps.lead, b);
            break;
        case CON_ESC:
            if (b == '[') {
                ps.nparam = 0;
                for (int &p : ps.param) p = 0;
                st = CON_CSI;
            } else if (b == '*') {
                // The PC-98's clear: complete here, though ANSI's framing
                // takes '*' as an intermediate byte.
                st = CON_GROUND;
                rx.esc(b, true);
            } else if (b >= 0x20 && b <= 0x2f) {
                st = CON_ESC_INTER;
            } else {
                st = CON_GROUND;
                rx.esc(b, true);
            }
            break;
        case CON_ESC_INTER:
            if (b < 0x20 || b > 0x2f) {  // the final byte (or a stray one), consumed
                st = CON_GROUND;
                rx.esc(b, false);
            }
            break;
        case CON_CSI:
            if (b >= '0' && b <= '9') {
                if (ps.nparam < CON_PARAM_SLOTS) {
                    int v = ps.param[ps.nparam] * 10 + (b - '0');
                    ps.param[ps.nparam] = v > CON_PARAM_CAP ? CON_PARAM_CAP : v;
                }
            } else if (b == ';') {
                if (ps.nparam < CON_PARAM_SLOTS) ps.nparam++;
            } else if (b >= 0x20 && b <= 0x3f) {
                st = CON_CSI_SKIP;  // private or intermediate bytes
            } else {
                st = CON_GROUND;
                rx.csi(ps, b, b >= 0x40 && b <= 0x7e);
            }
            break;
        case CON_CSI_SKIP:
            if (b < 0x20 || b > 0x3f) {
                st = CON_GROUND;
                rx.csi(ps, b, false);
            }
            break;
        default:
            st = CON_GROUND;
            break;
        }
    }
    ps.state = st;
}

// How many parameters an ESC [ sequence carried: one more than the ';' seen,
// at most CON_PARAM_SLOTS.
inline int con_param_count(const con_parser &ps) {
    return ps.nparam < CON_PARAM_SLOTS ? ps.nparam + 1 : CON_PARAM_SLOTS;
}
