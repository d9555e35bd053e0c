// SPDX-License-Identifier: GPL-3.0-or-later
// The console byte-stream parser and its two receivers: tables of byte
// streams, each fed whole and again one byte at a time, checked as the
// parser's events, on the text plane cell by cell and at the cursor, and as
// the terminal echo's output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/machine/console_parser.h"
#include "platform/dos/terminal.h"
#include "platform/machine/screen.h"
#include "support/child_process.h"
#include "support/core_test.h"

namespace {

// A plane with guard bytes on both sides: nothing may be written outside it.
struct guarded_plane {
    // Members keep their declaration order, so a write that runs off the front of the plane lands
    // here and one past its end lands in the second block. A stray write more than 256 bytes away
    // goes unnoticed.
    uint8_t before[256];
    text_plane tp;
    uint8_t after[256];
};

// No stream in these tests contains this byte, and it is neither a blank, an attribute from 30 to
// 37 nor zero, so stray text or a stray erase changes a guard.
constexpr uint8_t GUARD = 0xA5;

// The guards are filled before the reset, so a reset that writes outside the plane is caught as
// well as a feed that does.
void prepare(guarded_plane &g) {
    memset(g.before, GUARD, sizeof g.before);
    memset(g.after, GUARD, sizeof g.after);
    text_reset(&g.tp);
}

bool guards_intact(const guarded_plane &g) {
    for (uint8_t b : g.before) if (b != GUARD) return false;
    for (uint8_t b : g.after) if (b != GUARD) return false;
    return true;
}

// The length is passed on its own, so a NUL inside the stream is fed like any other byte.
void feed(text_plane &tp, const std::string &s) {
    text_feed(&tp, reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

// With one byte per call, a waiting lead or a half-read escape sequence must survive in the plane
// from one call to the next.
void feed_bytewise(text_plane &tp, const std::string &s) {
    for (char c : s) text_feed(&tp, reinterpret_cast<const uint8_t *>(&c), 1);
}

// Row r (1-based) as its codes, trailing blanks removed.
std::string row_text(const text_plane &tp, int r) {
    std::string s;
    // Only the codes are taken: kinds and attributes need a cell_want entry. Leading blanks stay,
    // so a z alone in column 80 gives 79 spaces and the z, while a blank row gives an empty
    // string.
    for (const text_cell &c : tp.cell[r - 1]) s += static_cast<char>(c.code);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Pair invariants: every lead is followed by its trail and every trail has
// its lead; never a lead in column 80.
::testing::AssertionResult pairs_whole(const text_plane &tp) {
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLS; c++) {
            uint8_t k = tp.cell[r][c].kind;
            // The column test comes first: in column 80 there is no next cell, and reading one
            // would leave the row.
            if (k == CELL_LEAD && (c == TEXT_COLS - 1 || tp.cell[r][c + 1].kind != CELL_TRAIL))
                return ::testing::AssertionFailure() << "lone lead at row " << r + 1 << " col " << c + 1;
            // Here too the edge test guards the index, since column 1 has no cell to its left.
            if (k == CELL_TRAIL && (c == 0 || tp.cell[r][c - 1].kind != CELL_LEAD))
                return ::testing::AssertionFailure() << "lone trail at row " << r + 1 << " col " << c + 1;
            // This relies on CELL_TRAIL being the highest kind; a kind added above it would be
            // reported as bad.
            if (k > CELL_TRAIL) return ::testing::AssertionFailure() << "bad kind";
        }
    return ::testing::AssertionSuccess();
}

// A std::string rather than a literal, so that ESC + "[2D" joins text; two plain literals cannot
// be added.
const std::string ESC = "\x1b";
const std::string SQUARE = "\x81\xa0";  // □
const std::string KANJI = "\x88\x9f";   // 亜

// Builds the cursor position sequence with 1-based numbers: at(25, 80) is ESC [25;80H. The cases
// that place the cursor this way therefore also depend on that sequence working.
std::string at(int r, int c) { return ESC + "[" + std::to_string(r) + ";" + std::to_string(c) + "H"; }

struct cell_want {
    int row, col;  // 1-based
    uint8_t code, kind, attr;
};

// Only the rows and cells listed are compared with the table, so an empty list claims nothing
// about them; the cursor is checked in each case.
struct feed_case {
    const char *title;
    std::string input;
    int row, col;                               // cursor after, 1-based
    std::vector<std::pair<int, std::string>> rows;  // row number and its text
    std::vector<cell_want> cells;
};

const uint8_t S = CELL_SINGLE, L = CELL_LEAD, T = CELL_TRAIL;

std::vector<feed_case> cases() {
    // Each case starts on a freshly reset plane: cursor at row 1, column 1, attribute 37. Expected
    // places are those after any scroll. With the huge parameters, x lands at row 25, column 80,
    // the cursor wraps at once and the plane scrolls, so x is looked for in row 24 and q in row
    // 25, column 1. An input holding a NUL needs an explicit length, or the string would end
    // there.
    return {
        {"text, CR and LF", "ab\r\ncd", 2, 3, {{1, "ab"}, {2, "cd"}}, {}},
        {"LF keeps the column", "ab\ncd", 2, 5, {{1, "ab"}, {2, "  cd"}}, {}},
        {"80 characters wrap the cursor at once", std::string(80, 'x'), 2, 1,
         {{1, std::string(80, 'x')}, {2, ""}}, {}},
        {"the 81st character starts row 2", std::string(80, 'x') + "y", 2, 2, {{2, "y"}}, {}},
        {"LF on row 25 scrolls", "top" + at(2, 1) + "second" + at(25, 1) + "A\r\nB", 25, 2,
         {{1, "second"}, {24, "A"}, {25, "B"}}, {}},
        {"wrap on row 25, column 80 scrolls", "top" + at(25, 80) + "z", 25, 1,
         {{1, ""}, {24, std::string(79, ' ') + "z"}, {25, ""}}, {}},
        {"double-byte at column 79 fills 79 and 80", at(1, 79) + SQUARE, 2, 1, {},
         {{1, 79, 0x81, L, 37}, {1, 80, 0xa0, T, 37}}},
        {"double-byte at column 80 moves whole to the next row", at(1, 80) + SQUARE, 2, 3, {{1, ""}},
         {{1, 80, ' ', S, 37}, {2, 1, 0x81, L, 37}, {2, 2, 0xa0, T, 37}}},
        {"double-byte at column 80 of row 25 scrolls", "top" + at(25, 80) + SQUARE, 25, 3, {{1, ""}, {24, ""}},
         {{25, 1, 0x81, L, 37}, {25, 2, 0xa0, T, 37}}},
        {"a lead pairs with CR", "\x82\r", 1, 3, {}, {{1, 1, 0x82, L, 37}, {1, 2, '\r', T, 37}}},
        {"a lead pairs with ESC; the byte after is text", "\x82\x1b*", 1, 4, {},
         {{1, 1, 0x82, L, 37}, {1, 2, 0x1b, T, 37}, {1, 3, '*', S, 37}}},
        {"erase to end of line from a trail blanks its lead", "ab" + KANJI + "cd" + at(1, 4) + ESC + "[0K", 1, 4,
         {{1, "ab"}}, {{1, 3, ' ', S, 37}, {1, 4, ' ', S, 37}}},
        {"erase to end of line without a parameter", "abcdef" + at(1, 3) + ESC + "[K", 1, 3, {{1, "ab"}}, {}},
        {"erase to end of line with another parameter does nothing", "abcdef" + at(1, 3) + ESC + "[2K", 1, 3,
         {{1, "abcdef"}}, {}},
        {"overwriting a lead blanks its trail", KANJI + at(1, 1) + "x", 1, 2, {{1, "x"}},
         {{1, 1, 'x', S, 37}, {1, 2, ' ', S, 37}}},
        {"overwriting a trail blanks its lead", KANJI + at(1, 2) + "x", 1, 3, {{1, " x"}},
         {{1, 1, ' ', S, 37}, {1, 2, 'x', S, 37}}},
        {"a pair over two pairs' halves blanks both other halves", KANJI + KANJI + at(1, 2) + SQUARE, 1, 4, {},
         {{1, 1, ' ', S, 37}, {1, 2, 0x81, L, 37}, {1, 3, 0xa0, T, 37}, {1, 4, ' ', S, 37}}},
        {"BS stops at column 1", "ab\b\b\b\bc", 1, 2, {{1, "cb"}}, {}},
        {"BS after a wrap stays on the new row", std::string(80, 'x') + "\b", 2, 1, {}, {}},
        {"cursor left moves and erases nothing", "abcde" + ESC + "[2D", 1, 4, {{1, "abcde"}}, {}},
        {"cursor left with 0 or no parameter moves one", "abcde" + ESC + "[D" + ESC + "[0D", 1, 4, {}, {}},
        {"cursor left stops at column 1", "abc" + ESC + "[99D", 1, 1, {}, {}},
        {"cursor position: 0 and missing mean 1", "abc" + ESC + "[0;0H", 1, 1, {}, {}},
        {"cursor position: row only", ESC + "[5H", 5, 1, {}, {}},
        {"cursor position: column only", ESC + "[;7H", 1, 7, {}, {}},
        {"cursor position clamps to row 25, column 80", ESC + "[99;99H", 25, 80, {}, {}},
        // 4294967329 is 2^32 + 33: a parameter that wrapped would turn yellow.
        {"huge parameters saturate and clamp",
         ESC + "[99999999999999999999;99999999999999999999Hx" + ESC + "[4294967329mq", 25, 2, {},
         {{24, 80, 'x', S, 37}, {25, 1, 'q', S, 37}}},
        {"attributes 30..37, 0 and none", ESC + "[33ma" + ESC + "[mb" + ESC + "[31mc" + ESC + "[0md" + ESC +
         "[40me" + ESC + "[1;32mf" + ESC + "[36;99mg", 1, 8, {},
         {{1, 1, 'a', S, 33}, {1, 2, 'b', S, 37}, {1, 3, 'c', S, 31}, {1, 4, 'd', S, 37},
          {1, 5, 'e', S, 37}, {1, 6, 'f', S, 32}, {1, 7, 'g', S, 36}}},
        {"a pair takes the attribute", ESC + "[35m" + SQUARE, 1, 3, {}, {{1, 1, 0x81, L, 35}, {1, 2, 0xa0, T, 35}}},
        {"ESC * clears all and homes; the attribute stays", "abc" + at(9, 9) + "def" + ESC + "[33m" + ESC + "*x", 1,
         2, {{1, "x"}, {9, ""}}, {{1, 1, 'x', S, 33}}},
        {"unknown sequences are consumed whole",
         ESC + "[?25la" + ESC + "[2Jb" + ESC + "(Bc" + ESC + "[>5hd" + ESC + "[5Ae" + ESC + "7f", 1, 7,
         {{1, "abcdef"}}, {}},
        {"a control byte inside ESC [ ends it", ESC + "[3\x01" + "a", 1, 2, {{1, "a"}}, {}},
        {"other control bytes show nothing", std::string("a\x00\x07\t\x0b\x0c\x7f", 7) + "b", 1, 4, {},
         {{1, 1, 'a', S, 37}, {1, 2, 0x7f, S, 37}, {1, 3, 'b', S, 37}}},
        {"half-width katakana are single-byte", "\xb1\xdf", 1, 3, {},
         {{1, 1, 0xb1, S, 37}, {1, 2, 0xdf, S, 37}}},
    };
}

class ConsoleFeed : public CoreTest {};

TEST_F(ConsoleFeed, TableWholeAndBytewise) {
    // The loop keeps the returned vector alive until it ends, so the reference to each case stays
    // valid.
    for (const feed_case &fc : cases()) {
        SCOPED_TRACE(fc.title);
        // New planes for each case, so no attribute, cursor or unfinished sequence carries over
        // from the case before.
        guarded_plane whole, bytes;
        prepare(whole);
        prepare(bytes);
        feed(whole.tp, fc.input);
        feed_bytewise(bytes.tp, fc.input);
        for (const guarded_plane *g : {&whole, &bytes}) {
            const text_plane &tp = g->tp;
            SCOPED_TRACE(g == &whole ? "fed whole" : "fed byte by byte");
            EXPECT_TRUE(guards_intact(*g));
            // The plane counts from 0 and the table from 1: after 80 characters the plane holds
            // row 1, column 0, which the table writes as 2, 1.
            EXPECT_EQ(tp.row + 1, fc.row);
            EXPECT_EQ(tp.col + 1, fc.col);
            for (const auto &[r, want] : fc.rows) EXPECT_EQ(row_text(tp, r), want) << "row " << r;
            for (const cell_want &w : fc.cells) {
                const text_cell &c = tp.cell[w.row - 1][w.col - 1];
                EXPECT_EQ(c.code, w.code) << "row " << w.row << " col " << w.col;
                EXPECT_EQ(c.kind, w.kind) << "row " << w.row << " col " << w.col;
                EXPECT_EQ(c.attr, w.attr) << "row " << w.row << " col " << w.col;
            }
            // Finds a split pair in any cell, including those the case does not list.
            EXPECT_TRUE(pairs_whole(tp));
        }
        // Compares all cells, listed or not, as raw bytes. A field added to text_cell must
        // therefore get the same value however the input is split.
        EXPECT_EQ(memcmp(whole.tp.cell, bytes.tp.cell, sizeof whole.tp.cell), 0);
    }
}

TEST_F(ConsoleFeed, ResetGivesBlankWhitePlane) {
    text_plane tp;
    // The filler differs from the blank, 37 and 0 expected below, so a field that the reset leaves
    // out shows up. The cast to void tells the compiler that overwriting the object's raw bytes is
    // intended.
    memset(static_cast<void *>(&tp), 0x55, sizeof tp);  // every field garbage
    text_reset(&tp);
    for (const auto &row : tp.cell)
        for (const text_cell &c : row) {
            // ASSERT stops at the first wrong cell; EXPECT could report a failure for each cell of
            // the plane.
            ASSERT_EQ(c.code, ' ');
            ASSERT_EQ(c.attr, 37);
            ASSERT_EQ(c.kind, CELL_SINGLE);
        }
    EXPECT_EQ(tp.row, 0);
    EXPECT_EQ(tp.col, 0);
    EXPECT_EQ(tp.attr, 37);
    // The running screen's plane starts the same way, before any reset.
    EXPECT_EQ(pc98.text.cell[24][79].code, ' ');
    EXPECT_EQ(pc98.text.attr, 37);
}

// Random streams rich in leads, escapes and line controls: the plane keeps
// its invariants, nothing is written outside it, and any split of the input
// gives the same plane as feeding it whole.
TEST_F(ConsoleFeed, RandomStreamsKeepInvariantsAndSplitFreely) {
    // Each entry is one byte, and chance joins them into sequences such as ESC [ 3 3 m or a lead
    // followed by ESC. The NUL is built by count, because the literal "\0" would give an empty
    // string.
    const std::string alphabet[] = {"a", "Z", "\x82", "\xe0", "\xb1", "\r", "\n", "\b", ESC, "[", ";", "0", "7",
                                    "3", "9", "H", "m", "K", "D", "*", "?", std::string(1, '\0')};
    // The seed is fixed and the standard defines this generator's numbers, so a reported round can
    // be repeated. Adding or moving a draw changes the streams that follow.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; round++) {
        std::string s;
        int len = 1 + static_cast<int>(rng() % 600);
        for (int i = 0; i < len; i++) s += alphabet[rng() % std::size(alphabet)];
        guarded_plane whole, split;
        prepare(whole);
        prepare(split);
        feed(whole.tp, s);
        for (size_t i = 0; i < s.size();) {
            // A piece has 1 to 7 bytes, cut to what is left: with 10 bytes, i at 8 and a draw of
            // 5, k is 2. It is at least 1, so the loop ends. The cast gives std::min two arguments
            // of one type.
            size_t k = std::min(s.size() - i, static_cast<size_t>(1 + rng() % 7));
            feed(split.tp, s.substr(i, k));
            i += k;
        }
        ASSERT_TRUE(guards_intact(whole));
        ASSERT_TRUE(guards_intact(split));
        ASSERT_TRUE(pairs_whole(whole.tp)) << "round " << round;
        ASSERT_GE(whole.tp.row, 0);
        ASSERT_LT(whole.tp.row, TEXT_ROWS);
        ASSERT_GE(whole.tp.col, 0);
        // Column 80 wraps as soon as it is filled, so the cursor must never rest beyond the last
        // column, not even between two feeds.
        ASSERT_LT(whole.tp.col, TEXT_COLS);
        // Parameters outside 30 to 37 leave the attribute as it was, and 0 or none gives 37, so no
        // stream may take it out of this range.
        ASSERT_GE(whole.tp.attr, 30);
        ASSERT_LE(whole.tp.attr, 37);
        // Equal cells, row and column also carry the pair and cursor checks made on the whole
        // plane over to the split one.
        ASSERT_EQ(memcmp(whole.tp.cell, split.tp.cell, sizeof whole.tp.cell), 0) << "round " << round;
        ASSERT_EQ(whole.tp.row, split.tp.row);
        ASSERT_EQ(whole.tp.col, split.tp.col);
    }
}

// ---- the parser's events ----

std::string hex2(uint8_t b) {
    // Two digits and the closing NUL: a uint8_t never needs more than ff.
    char buf[3];
    snprintf(buf, sizeof buf, "%02x", b);
    return buf;
}

// A space is written as 20, not as itself, because spaces separate the words of the log. So *
// stays *, CR becomes 0d and DEL becomes 7f.
std::string shown(uint8_t b) { return b > 0x20 && b < 0x7f ? std::string(1, static_cast<char>(b)) : hex2(b); }

// Writes every event as a word: T text, P pair, C control, E escape, CSI; a
// '~' marks a sequence that is not plain.
struct recorder {
    std::string log;
    // The separator goes before each word but the first, so the log can be compared with the
    // table's string exactly.
    void add(const std::string &w) { log += (log.empty() ? "" : " ") + w; }
    void text(uint8_t b) { add("T" + shown(b)); }
    void pair(uint8_t lead, uint8_t trail) { add("P" + hex2(lead) + hex2(trail)); }
    void control(uint8_t b) { add("C" + hex2(b)); }
    void esc(uint8_t final, bool plain) { add((plain ? "E" : "E~") + shown(final)); }
    void csi(const parser_state &ps, uint8_t final, bool plain) {
        // The parameters of a sequence that is not plain are left out: ESC [>5;6c is logged as
        // CSI~c.
        if (!plain) return add("CSI~" + shown(final));
        std::string w = "CSI";
        // The parameters are read from the parser's state during the event. The count is at least
        // 1, so ESC [H gives CSI0H, and it stops at 4 when six are sent.
        for (int i = 0; i < parser_param_count(ps); i++) w += (i ? ";" : "") + std::to_string(ps.param[i]);
        add(w + shown(final));
    }
};

struct event_case {
    const char *title;
    std::string input;
    const char *events;
};

class ConsoleParser : public CoreTest {};

TEST_F(ConsoleParser, EventsWholeAndBytewise) {
    // A byte that cuts ESC [ short is used up as its final: after ESC [ 82 b the 82 does not begin
    // a pair, and b is text. Literals are broken after some hex escapes because an escape takes in
    // all hex digits that follow it, so "\x01" "a" must not be joined.
    const event_case cases[] = {
        {"text and control bytes", std::string("a\r\nb\b\x07\0", 7), "Ta C0d C0a Tb C08 C07 C00"},
        {"half-width katakana and DEL are text", "\xb1\xdf\x7f", "Tb1 Tdf T7f"},
        {"a lead takes any byte as its trail", "\x81\xa0\x80" "A\xa0\r\xff\x1b", "P81a0 P8041 Pa00d Pff1b"},
        {"a lead at the end waits", "x\xe0", "Tx"},
        {"ESC and the byte after it", "\x1b*\x1b\r\x1b" "7", "E* E0d E7"},
        {"ESC ESC: the second is consumed", "\x1b\x1b[", "E1b T["},
        {"ESC with intermediates, ended by a final or a stray byte", "\x1b(B\x1b #8\x1b(\n", "E~B E~8 E~0a"},
        {"ESC [ parameters: missing ones are 0", "\x1b[5;7H\x1b[H\x1b[;H\x1b[0K", "CSI5;7H CSI0H CSI0;0H CSI0K"},
        {"ESC [ keeps four parameters", "\x1b[1;2;3;4;5;6m", "CSI1;2;3;4m"},
        {"ESC [ parameters saturate", "\x1b[123456;99999999999999999999m", "CSI9999;9999m"},
        {"an unknown final is still plain", "\x1b[2J", "CSI2J"},
        {"private and intermediate bytes", "\x1b[?25l\x1b[1 q\x1b[>5;6c", "CSI~l CSI~q CSI~c"},
        {"ESC [ cut by a control, DEL or a high byte", "\x1b[3\x01" "a\x1b[5\x7f\x1b[\x82" "b\x1b[?\x1b",
         "CSI~01 Ta CSI~7f CSI~82 Tb CSI~1b"},
    };
    for (const event_case &ec : cases) {
        SCOPED_TRACE(ec.title);
        const uint8_t *in = reinterpret_cast<const uint8_t *>(ec.input.data());
        // Empty braces give the parser its starting state; no reset call is needed before the
        // first feed.
        parser_state whole{}, bytes{};
        recorder rw, rb;
        parser_feed(whole, in, ec.input.size(), rw);
        for (size_t i = 0; i < ec.input.size(); i++) parser_feed(bytes, in + i, 1, rb);
        EXPECT_EQ(rw.log, ec.events);
        EXPECT_EQ(rb.log, ec.events) << "fed byte by byte";
        // A waiting lead makes no event, so the logs alone would not show it lost: x and e0 give
        // Tx either way.
        EXPECT_EQ(whole.state, bytes.state);
    }
}

// ---- the terminal echo ----

// What dos_terminal_echo writes to standard output for these writes in turn,
// in a child of its own: the echo's state lives for the whole process.
std::string echo_of(const std::vector<std::string> &writes) {
    child_result r = run_child([&] {
        for (const std::string &w : writes) dos_terminal_echo(reinterpret_cast<const uint8_t *>(w.data()), w.size());
        // _exit does not flush stdio, so without this the echoed text still in the buffer would be
        // lost.
        fflush(stdout);
        // Leaves before run_child's own exit(0), so no exit hook can add to the output: a CR still
        // held back stays unseen, as the case with a CR at the end expects.
        _exit(0);
    });
    // A child that failed returns its status as the text, for example 139 for a segmentation fault
    // (128 + 11), so the comparison fails and shows why.
    return r.status == 0 ? r.out : "(child status " + std::to_string(r.status) + ")";
}

struct echo_case {
    const char *title;
    std::vector<std::string> writes;  // console writes in turn
    std::string out;
};

// Each case is echoed as its writes and again one byte per write.
class TerminalEcho : public CoreTest {};

TEST_F(TerminalEcho, TextWithoutSequencesAndHostLineEnds) {
    const std::string SQUARE_UTF8 = "\xe2\x96\xa1";
    // A CR is held until the next byte: in CR CR LF the second CR sends the first out, then joins
    // the LF, which gives CR LF. In the last case the CR is a trail, so it is not held and does
    // not merge with the LF; the bytes 82 0d form no character, and U+FFFD appears.
    const echo_case cases[] = {
        {"CR LF is the host's LF", {"ab\r\ncd\r\n"}, "ab\ncd\n"},
        {"a lone CR stays when the next write is not LF", {"ab\r", "c", "\r", "\n"}, "ab\rc\n"},
        {"CR CR LF", {"\r\r\n"}, "\r\n"},
        {"a CR at the end waits for what follows", {"ab\r"}, "ab"},
        {"a CR before a sequence goes out", {"a\r\x1b[0K\n", "\r\x1b*\n", "\r\x1b(B\n", "\r\x1b[3\x01\n"},
         "a\r\n\r\n\r\n\r\n"},
        {"a CR before a pair goes out", {"\r\x81", "\xa0\n"}, "\r" + SQUARE_UTF8 + "\n"},
        {"escape sequences are dropped", {"\x1b[33mx\x1b[24;1H\x1b[?25l\x1b*y\x1b(Bz"}, "xyz"},
        {"BS goes out, other control bytes do not", {std::string("a\b\x07\t\0b", 6)}, "a\bb"},
        {"a pair goes out whole across writes", {"\x81", "\xa0"}, SQUARE_UTF8},
        {"a lead takes CR as its trail", {"\x82\r\n"}, "\xef\xbf\xbd\r\n"},
    };
    for (const echo_case &ec : cases) {
        SCOPED_TRACE(ec.title);
        // Each call forks a new child, so a CR or lead held at the end of one run cannot reach the
        // next.
        EXPECT_EQ(echo_of(ec.writes), ec.out);
        std::vector<std::string> bytes;
        for (const std::string &w : ec.writes)
            for (char c : w) bytes.emplace_back(1, c);
        EXPECT_EQ(echo_of(bytes), ec.out) << "one byte per write";
    }
}

TEST_F(ConsoleFeed, FeedBumpsTextSerial) {
    text_plane tp{};
    text_reset(&tp);
    // Taken after the reset, which moves the serial itself, so the change seen below comes from
    // the feed alone.
    uint32_t before = tp.serial;
    feed(tp, "x");
    // Only a change is required; by how much one feed moves the serial is left open.
    EXPECT_NE(tp.serial, before);
}

TEST_F(ConsoleFeed, ResetBumpsTheSerialItKeeps) {
    // A frontend that showed the plane before a reset must see it change.
    text_plane tp{};
    feed(tp, "x");
    uint32_t before = tp.serial;
    text_reset(&tp);
    // Exactly one more than before: a reset that restarted the count could return to a number a
    // frontend had already shown, and the cleared plane would look unchanged to it.
    EXPECT_EQ(tp.serial, before + 1);
    EXPECT_EQ(tp.cell[0][0].code, ' ');
}

}  // namespace
