// SPDX-License-Identifier: GPL-3.0-or-later
// The script reader of fadeview: a resumable parser of palette scripts (state
// in a struct, input may stop at any byte) that turns the lines into a
// timeline of frames grouped into transitions.
//
// Time passes only at steps: a rest line p:r,...; in the plain form, a block
// frame \tFullPalette(...), in the synchronised form. A frame is the state at
// a step: the palette, the graphics switch and the picture. A transition
// starts at a banner comment (the comment after it names it) or at a comment
// after steps (a snapshot with its comment); a state left changed at the end
// of a transition without a step after it is shown as one more frame, so that
// a snapshot is seen too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "script/syntax.h"

constexpr int FV_ENTRIES = FIELD_ENTRIES;        // palette entries
constexpr int FV_FIELD_LEN = PALETTE_FIELD_LEN;  // palette field: green, red, blue digits per entry
constexpr size_t FV_LINE_MAX = 1 << 20;      // longer lines are reported and skipped
constexpr size_t FV_KEPT_MAX = 48u << 20;    // bytes of frames, transitions, names and warnings kept
constexpr int FV_WARNINGS_MAX = 1000;        // warnings kept; the rest are counted
constexpr int FV_PICTURES_MAX = 256;         // different picture names; further ones show as swatches

enum fv_palette_source : uint8_t {
    PAL_SET = 0,      // a FullPalette command set the levels
    PAL_PICTURE = 1,  // the picture's own palette (a picture line, no FullPalette after it)
    PAL_DEFAULT = 2,  // nothing set yet: the machine's colours at graphics start
};

enum fv_form_bits : uint8_t {
    FORM_PLAIN = 1,  // steps from rest lines
    FORM_SYNC = 2,   // steps from block frames
    FORM_HELD = 4,   // a frame left at the end without a step
};

struct fv_frame {
    uint8_t levels[FV_ENTRIES][3];  // red, green, blue 0..15 by palette number (PAL_SET)
    uint8_t source;                 // fv_palette_source
    bool graphics_on;               // GRAPHIC-SWITCH(1) in force (on at start)
    int picture;                    // index into fv_script::pictures, -1 when none yet
    int line;                       // the line of its step (or of the change, held)
    int transition;                 // index into fv_script::transitions
};

struct fv_transition {
    int line;             // line of its banner or comment, else of its first command
    std::string comment;  // Shift-JIS, as in the script
    uint8_t forms;        // fv_form_bits of its frames
    int first_frame;      // index into fv_script::frames; -1 when its frames are not kept
    int frame_count;
};

// A script's frames as runs: a step that shows what the one before it shows
// (the same state in the same transition) lengthens that step's run, so a
// script of a million rest lines holds one run. A run takes 44 bytes, fewer
// than the shortest text that makes one; every frame of a run reports the
// line of the run's first step.
struct fv_frame_run {
    uint8_t levels[FV_ENTRIES * 3 / 2];  // the 48 levels, two to a byte, the first in the low half
    uint8_t source;
    bool graphics_on;
    int32_t picture, line, transition;
    uint32_t first;                      // index of its first frame
};

struct fv_frame_list {
    std::deque<fv_frame_run> runs;  // a deque: growing never copies what is there
    size_t count = 0;               // frames in all

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    fv_frame operator[](size_t i) const;
    // Adds one frame; true when it began a run of its own.
    bool push_back(const fv_frame &f);
    struct iterator {
        const fv_frame_list *list;
        size_t i;
        fv_frame operator*() const { return (*list)[i]; }
        iterator &operator++() {
            i++;
            return *this;
        }
        bool operator!=(const iterator &o) const { return i != o.i; }
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, count}; }
};

struct fv_warning {
    int line;
    std::string text;  // one sentence, no line end
};

struct fv_script {
    fv_frame_list frames;
    std::deque<fv_transition> transitions;  // deques: growing never copies what is there
    std::vector<std::string> pictures;  // picture names (Shift-JIS) as written, each once
    std::deque<fv_warning> warnings;
    int command_lines;  // lines that hold a command (a head of letters and ':'): 0 for a file that is no script
};

// Reader state between feeds.
struct fv_reader {
    fv_script *out;
    std::string line;     // bytes of the line being read
    bool too_long;        // the line passed FV_LINE_MAX: the rest of it is dropped
    bool after_cr;        // the last byte was CR: an LF now ends nothing more
    bool at_end;          // a Ctrl-Z was read: the text ends there
    bool text_after_end;  // something other than line ends follows that Ctrl-Z
    int end_line_no;      // the line holding that Ctrl-Z
    int line_no;          // number of the line being read, from 1
    // The machine as the lines so far leave it.
    uint8_t levels[FV_ENTRIES][3];
    uint8_t source;
    bool graphics_on;
    int picture;
    bool changed;         // the state changed since the last step
    int changed_line;     // line of the last change
    // Block and transition.
    bool in_block;
    int block_line;       // line of the open block's opening
    int group;            // current transition, -1 before the first
    bool name_due;        // the next comment names the transition (it follows a banner)
    int pending_line;     // first command's line since a transition closed, 0 when none
    int counted_line;     // the last line counted in command_lines
    // What is kept.
    int keep;             // the one transition whose frames are kept (index), -1 for every one
    size_t kept_bytes;    // of frames, transitions, names and warnings so far
    size_t kept_max;      // past this the reading stops (FV_KEPT_MAX unless set after the start)
    bool stopped;         // it did: the rest of the input is not read
    int warnings_dropped; // past FV_WARNINGS_MAX
};

// Starts a reading into out (cleared first). Blocks of any size may then be
// fed as they come from the file; only the runs of frames, the transitions,
// the picture names and the warnings are kept, at most kept_max bytes of
// them, and keep may be set to keep the frames of one transition only.
void fv_reader_start(fv_reader *r, fv_script *out);
void fv_reader_feed(fv_reader *r, const uint8_t *bytes, size_t n);
// Ends the input: the last line without a line end, an open block, the last
// transition's state left unstepped.
void fv_reader_finish(fv_reader *r);

// The whole of bytes[0..n) read into out (cleared first).
void fv_read_script(const uint8_t *bytes, size_t n, fv_script *out);

// The 48 digits of levels, green, red, blue per entry, upper case.
std::string fv_field_text(const uint8_t levels[FV_ENTRIES][3]);
