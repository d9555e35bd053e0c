// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: fadeview's script reader, in memory. The input is a script.
// Read whole and read in pieces (sizes taken from the input's first byte)
// give the same frames, transitions and warnings; read with a small bound on
// what it keeps, the frames are the first ones of the whole reading; keeping
// one transition's frames keeps exactly those; every frame belongs to a
// transition whose range holds it, every level is 0 to 15, every picture
// index names a picture, every warning has a line within the script.
#include <cstdint>
#include <cstring>
#include <string>

#include "fadeview/script_reader.h"
#include "fuzz/fuzz_check.h"

namespace fuzz_fadeview_script {

fv_script whole, pieces, bounded, one;

// Fed in pieces of the given size (the last one shorter).
void feed_in_pieces(fv_reader *r, const uint8_t *data, size_t size, size_t piece) {
    for (size_t i = 0; i < size; i += piece) fv_reader_feed(r, data + i, size - i < piece ? size - i : piece);
    fv_reader_finish(r);
}

}  // namespace fuzz_fadeview_script

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_fadeview_script;
    fv_read_script(data, size, &whole);

    size_t piece = size ? (data[0] % 13) + 1 : 1;
    fv_reader r;
    fv_reader_start(&r, &pieces);
    feed_in_pieces(&r, data, size, piece);

    // With a small bound on what is kept: the frames read are the first of
    // the whole reading's, and the reading stops only past the bound.
    fv_reader b;
    fv_reader_start(&b, &bounded);
    b.kept_max = 512 + (size > 1 ? data[1] : 0) * 16;
    feed_in_pieces(&b, data, size, piece);
    FUZZ_CHECK(bounded.frames.size() <= whole.frames.size());
    FUZZ_CHECK(b.stopped || bounded.frames.size() == whole.frames.size());
    FUZZ_CHECK(!b.stopped || b.kept_bytes > b.kept_max);
    for (size_t i = 0; i < bounded.frames.size(); i++) {
        fv_frame x = bounded.frames[i], y = whole.frames[i];
        FUZZ_CHECK(std::memcmp(x.levels, y.levels, sizeof x.levels) == 0 && x.transition == y.transition);
    }

    // Keeping one transition's frames: the same frames as in the whole reading, the same counts.
    int keep = whole.transitions.empty() ? 0 : static_cast<int>((size > 2 ? data[2] : 0) % whole.transitions.size());
    fv_reader k;
    fv_reader_start(&k, &one);
    k.keep = keep;
    feed_in_pieces(&k, data, size, piece);
    FUZZ_CHECK(one.transitions.size() == whole.transitions.size());
    for (size_t t = 0; t < one.transitions.size(); t++) {
        FUZZ_CHECK(one.transitions[t].frame_count == whole.transitions[t].frame_count);
        FUZZ_CHECK((one.transitions[t].first_frame >= 0) == (static_cast<int>(t) == keep));
    }
    if (!whole.transitions.empty()) {
        const fv_transition &t = whole.transitions[keep];
        FUZZ_CHECK(one.frames.size() == static_cast<size_t>(t.frame_count));
        for (int i = 0; i < t.frame_count; i++) {
            fv_frame x = one.frames[i], y = whole.frames[t.first_frame + i];
            FUZZ_CHECK(std::memcmp(x.levels, y.levels, sizeof x.levels) == 0 && x.line == y.line);
        }
    }

    FUZZ_CHECK(pieces.frames.size() == whole.frames.size());
    FUZZ_CHECK(pieces.transitions.size() == whole.transitions.size());
    FUZZ_CHECK(pieces.warnings.size() == whole.warnings.size());
    FUZZ_CHECK(pieces.pictures == whole.pictures);
    size_t lines = 1;
    for (size_t i = 0; i < size; i++) lines += data[i] == '\n' || data[i] == '\r';
    for (size_t i = 0; i < whole.frames.size(); i++) {
        const fv_frame f = whole.frames[i], g = pieces.frames[i];
        FUZZ_CHECK(std::memcmp(f.levels, g.levels, sizeof f.levels) == 0);
        FUZZ_CHECK(f.line == g.line);
        for (int k = 0; k < FV_ENTRIES; k++)
            for (int c = 0; c < 3; c++) FUZZ_CHECK(f.levels[k][c] <= 15);
        FUZZ_CHECK(f.picture >= -1 && f.picture < static_cast<int>(whole.pictures.size()));
        FUZZ_CHECK(f.transition >= 0 && f.transition < static_cast<int>(whole.transitions.size()));
        const fv_transition &t = whole.transitions[f.transition];
        FUZZ_CHECK(static_cast<int>(i) >= t.first_frame && static_cast<int>(i) < t.first_frame + t.frame_count);
        FUZZ_CHECK(f.line >= 1 && static_cast<size_t>(f.line) <= lines);
    }
    int next = 0;
    for (size_t t = 0; t < whole.transitions.size(); t++) {
        FUZZ_CHECK(whole.transitions[t].first_frame == next);
        FUZZ_CHECK(whole.transitions[t].comment == pieces.transitions[t].comment);
        next += whole.transitions[t].frame_count;
    }
    FUZZ_CHECK(next == static_cast<int>(whole.frames.size()));
    for (size_t i = 0; i < whole.warnings.size(); i++) {
        FUZZ_CHECK(whole.warnings[i].line == pieces.warnings[i].line);
        FUZZ_CHECK(whole.warnings[i].line >= 1 && static_cast<size_t>(whole.warnings[i].line) <= lines);
        FUZZ_CHECK(whole.warnings[i].text.find('\n') == std::string::npos);
    }
    return 0;
}
