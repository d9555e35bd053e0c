// SPDX-License-Identifier: GPL-3.0-or-later
// The contact sheet. Each frame is composed at 640 x 400 as the screen shows
// it and reduced to a tile by averaging every 4 x 4 block; labels are drawn
// with the screen's own glyphs (8 x 16 and 16 x 16).
#include "fadeview/sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fadeview/describe.h"
#include "fadeview/out_file.h"
#include "platform/machine/compose.h"
#include "platform/machine/font.h"
#include "platform/machine/png_out.h"
#include "platform/machine/screen.h"
#include "platform/text/sjis.h"

namespace {

// Draws the chosen transitions into one RGB canvas in memory and writes it out as a PNG.
// fv_write_sheet leaves out transitions without frames, has fv_sheet_geometry size the canvas,
// then works downwards, drawing a label and the rows of tiles for each transition. Each frame is
// set up on the screen from fv_screen, composed at full size and averaged into its tile by
// draw_tile. The y steps of the drawing loop must match the heights summed in fv_sheet_geometry,
// because tiles are written without a bounds check.
constexpr int REDUCE = SCREEN_W / SHEET_TILE_W;  // 4
constexpr int MAX_HEIGHT = 32000;                // past this viewers give up; choose a transition
constexpr uint8_t BACKGROUND[3] = {0x20, 0x20, 0x20};
constexpr uint8_t INK[3] = {0xEE, 0xEE, 0xEE};

struct canvas {
    int w, h;
    std::vector<uint8_t> rgb;
    // Rows follow each other with three bytes per pixel. The cast widens the product before it is
    // multiplied, and the caller must keep x and y inside the canvas.
    uint8_t *at(int x, int y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

void put_ink(canvas &c, int x, int y) {
    // Glyph pixels outside the canvas are dropped here, so text near an edge cannot write past the
    // buffer.
    if (x >= 0 && x < c.w && y >= 0 && y < c.h) std::memcpy(c.at(x, y), INK, 3);
}

// Shift-JIS text from (x, y) up to max_x; returns nothing, cuts at the edge.
void draw_text(canvas &c, int x, int y, const std::string &s, int max_x) {
    for (size_t i = 0; i < s.size();) {
        size_t len = sjis_char_len(s.data(), s.size(), i);
        int w = len == 2 ? 2 * CELL_W : CELL_W;
        // Stops before a character that would cross max_x, so a label is cut between characters
        // and not through one.
        if (x + w > max_x) break;
        auto b = reinterpret_cast<const uint8_t *>(s.data());
        if (len == 2) {
            // Each row of a double-width glyph is 16 bits with the leftmost pixel in the top bit,
            // hence the shift by 15 - k. Single-width rows are 8 bits in the same order.
            const uint16_t *g = glyph_double(b[i], b[i + 1]);
            for (int r = 0; r < CELL_H; r++)
                for (int k = 0; k < 16; k++)
                    if (g[r] >> (15 - k) & 1) put_ink(c, x + k, y + r);
        } else {
            const uint8_t *g = glyph_single(b[i]);
            for (int r = 0; r < CELL_H; r++)
                for (int k = 0; k < 8; k++)
                    if (g[r] >> (7 - k) & 1) put_ink(c, x + k, y + r);
        }
        x += w;
        i += len;
    }
}

// The composed screen reduced into the tile at (x, y).
void draw_tile(canvas &c, int x, int y, const uint8_t *screen) {
    for (int ty = 0; ty < SHEET_TILE_H; ty++)
        for (int tx = 0; tx < SHEET_TILE_W; tx++) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < REDUCE; dy++) {
                // Start of the four source pixels for this tile pixel: for tx = 2, ty = 1, dy = 3
                // that is row 7, column 8.
                const uint8_t *p = screen + ((static_cast<size_t>(ty * REDUCE + dy) * SCREEN_W) + tx * REDUCE) * 3;
                for (int dx = 0; dx < REDUCE; dx++, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            uint8_t *o = c.at(x + tx, y + ty);
            // Adding 8 before dividing by 16 rounds to nearest: a sum of 24 gives 2. The largest
            // sum, 16 * 255 = 4080, still gives 255.
            for (int k = 0; k < 3; k++) o[k] = static_cast<uint8_t>((sum[k] + REDUCE * REDUCE / 2) / (REDUCE * REDUCE));
        }
}

// Division rounded up: 9 frames in 8 columns need 2 rows.
int rows_for(int frames, int cols) { return (frames + cols - 1) / cols; }

}  // namespace

fv_sheet_layout fv_sheet_geometry(const std::vector<int> &frame_counts) {
    fv_sheet_layout l{1, 0, SHEET_MARGIN};
    for (int n : frame_counts) l.cols = std::max(l.cols, std::min(n, SHEET_MAX_COLS));
    l.width = 2 * SHEET_MARGIN + l.cols * SHEET_TILE_W + (l.cols - 1) * SHEET_GAP;
    for (int n : frame_counts) {
        int rows = rows_for(n, l.cols);
        // Nine frames in 8 columns add 20 + 200 + 4 + 8 = 232. A count of 0 would subtract a gap,
        // which is why such transitions are filtered out beforehand.
        l.height += SHEET_LABEL_H + rows * SHEET_TILE_H + (rows - 1) * SHEET_GAP + SHEET_MARGIN;
    }
    return l;
}

bool fv_write_sheet(const std::string &path, const fv_script &s, const fv_pictures &p,
                    const std::vector<int> &transitions, std::string *why) {
    std::vector<int> shown, counts;
    for (int t : transitions)
        if (s.transitions[t].frame_count > 0) {
            shown.push_back(t);
            counts.push_back(s.transitions[t].frame_count);
        }
    if (shown.empty()) {
        *why = "no frames to show";
        return false;
    }
    fv_sheet_layout l = fv_sheet_geometry(counts);
    // Checked before the canvas is allocated, so an oversized sheet costs no memory.
    if (l.height > MAX_HEIGHT) {
        *why = "the sheet would be " + std::to_string(l.height) +
               " pixels high; choose fewer frames with --transition";
        return false;
    }
    canvas c{l.width, l.height, {}};
    c.rgb.resize(static_cast<size_t>(c.w) * c.h * 3);
    for (size_t i = 0; i < c.rgb.size(); i += 3) std::memcpy(&c.rgb[i], BACKGROUND, 3);

    screen *own = fv_screen();
    gfx_block *g = own->gfx;
    std::vector<uint8_t> composed(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3);
    int drawn = -3;  // image in the plane
    int y = SHEET_MARGIN;
    for (int t : shown) {
        const fv_transition &tr = s.transitions[t];
        std::string label = std::to_string(t + 1) + ". " + tr.comment + "  (" + fv_form_name(tr.forms) + ", " +
                            std::to_string(tr.frame_count) + (tr.frame_count == 1 ? " frame)" : " frames)");
        draw_text(c, SHEET_MARGIN, y, label, l.width - SHEET_MARGIN);
        y += SHEET_LABEL_H;
        for (int i = 0; i < tr.frame_count; i++) {
            // The frame list returns a frame by value, and the const reference keeps that copy
            // alive for this pass. The transition's frames must have been kept, since first_frame
            // is -1 otherwise.
            const fv_frame &f = s.frames[tr.first_frame + i];
            const zq_picture *pic = fv_frame_picture(p, f);
            int image = fv_frame_image(p, f);
            // Neighbouring frames often differ in palette alone, so the plane is redrawn only when
            // the image changes; the registers are set for each frame.
            if (image != drawn) {
                fv_draw_image(pic, g);
                drawn = image;
            }
            uint8_t levels[FV_ENTRIES][3];
            fv_frame_levels(f, pic, levels);
            fv_set_registers(g, levels);
            compose_rgb24(*own, composed.data());
            // With 8 columns, frame 9 goes to column 1 of row 1.
            int col = i % l.cols, row = i / l.cols;
            draw_tile(c, SHEET_MARGIN + col * (SHEET_TILE_W + SHEET_GAP), y + row * (SHEET_TILE_H + SHEET_GAP),
                      composed.data());
        }
        int rows = rows_for(tr.frame_count, l.cols);
        y += rows * SHEET_TILE_H + (rows - 1) * SHEET_GAP + SHEET_MARGIN;
    }

    fv_out out;
    if (!fv_out_open(&out, path, why)) return false;
    std::fclose(out.f);  // written by name: the PNG writer opens it itself
    // Cleared so that out does not go on holding a closed handle when it is aborted or committed
    // below.
    out.f = nullptr;
    // The image goes to the temporary name first, and only a complete PNG reaches the commit.
    if (!write_png_rgb(out.r.temp.c_str(), c.rgb.data(), c.w, c.h)) {
        *why = "the PNG could not be written";
        fv_out_abort(&out);
        return false;
    }
    return fv_out_commit(&out, why);
}
