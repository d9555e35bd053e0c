// SPDX-License-Identifier: GPL-3.0-or-later
// The console byte-stream parser: splits what the program writes to the
// console into text, control bytes and escape sequences, and hands each to
// a receiver. Resumable: its state lives in parser_state, so input may stop at
// any byte and go on in the next call. The text plane and the terminal echo
// are its two receivers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/text/sjis_bytes.h"

constexpr int PARSER_PARAM_SLOTS = 4;   // ESC [ parameters kept; more are read and dropped
constexpr int PARSER_PARAM_CAP = 9999;  // a parameter saturates here

// Resumable state of the parser between writes.
struct parser_state {
    uint8_t state;   // parser_phase: ground, after ESC, inside ESC [, after a lead byte
    uint8_t lead;    // the pending lead byte of a double-byte character
    uint8_t nparam;  // inside ESC [: index of the parameter being read (the ';' seen, up to 4)
    int param[PARSER_PARAM_SLOTS];  // ESC [ parameters, saturated at PARSER_PARAM_CAP; missing ones are 0
};

enum parser_phase : uint8_t {
    PARSER_GROUND = 0,  // text
    PARSER_ESC,         // after ESC
    PARSER_CSI,         // inside ESC [, reading parameters
    PARSER_CSI_SKIP,    // inside ESC [ after a private or intermediate byte: up to its final byte
    PARSER_LEAD,        // after a lead byte: the next byte, whatever it is, is its trail
    PARSER_ESC_INTER,   // ESC and intermediate bytes (0x20..0x2F): up to the final byte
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
inline void parser_feed(parser_state &ps, const uint8_t *bytes, size_t n, R &rx) {
    uint8_t st = ps.state;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = bytes[i];
        switch (st) {
        case PARSER_GROUND:
            if (b >= 0x20) {
                if (sjis_lead(b)) {
                    ps.lead = b;
                    st = PARSER_LEAD;
                } else {
                    rx.text(b);
                }
            } else if (b == 0x1b) {
                st = PARSER_ESC;
            } else {
                rx.control(b);
            }
            break;
        case PARSER_LEAD:
            st = PARSER_GROUND;
            rx.pair(ps.lead, b);
            break;
        case PARSER_ESC:
            if (b == '[') {
                ps.nparam = 0;
                for (int &p : ps.param) p = 0;
                st = PARSER_CSI;
            } else if (b == '*') {
                // The PC-98's clear: complete here, though ANSI's framing
                // takes '*' as an intermediate byte.
                st = PARSER_GROUND;
                rx.esc(b, true);
            } else if (b >= 0x20 && b <= 0x2f) {
                st = PARSER_ESC_INTER;
            } else {
                st = PARSER_GROUND;
                rx.esc(b, true);
            }
            break;
        case PARSER_ESC_INTER:
            if (b < 0x20 || b > 0x2f) {  // the final byte (or a stray one), consumed
                st = PARSER_GROUND;
                rx.esc(b, false);
            }
            break;
        case PARSER_CSI:
            if (b >= '0' && b <= '9') {
                if (ps.nparam < PARSER_PARAM_SLOTS) {
                    int v = ps.param[ps.nparam] * 10 + (b - '0');
                    ps.param[ps.nparam] = v > PARSER_PARAM_CAP ? PARSER_PARAM_CAP : v;
                }
            } else if (b == ';') {
                if (ps.nparam < PARSER_PARAM_SLOTS) ps.nparam++;
            } else if (b >= 0x20 && b <= 0x3f) {
                st = PARSER_CSI_SKIP;  // private or intermediate bytes
            } else {
                st = PARSER_GROUND;
                rx.csi(ps, b, b >= 0x40 && b <= 0x7e);
            }
            break;
        case PARSER_CSI_SKIP:
            if (b < 0x20 || b > 0x3f) {
                st = PARSER_GROUND;
                rx.csi(ps, b, false);
            }
            break;
        default:
            st = PARSER_GROUND;
            break;
        }
    }
    ps.state = st;
}

// How many parameters an ESC [ sequence carried: one more than the ';' seen,
// at most PARSER_PARAM_SLOTS.
inline int parser_param_count(const parser_state &ps) {
    return ps.nparam < PARSER_PARAM_SLOTS ? ps.nparam + 1 : PARSER_PARAM_SLOTS;
}
