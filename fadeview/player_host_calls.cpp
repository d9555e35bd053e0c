// SPDX-License-Identifier: GPL-3.0-or-later
// In the module fadeview-window.so only: the reader's and the machine's
// calls that the player makes, each through the table fadeview handed the
// entry, so the module takes nothing from the program by name. The player
// linked in (Windows) calls the functions themselves.
#include "fadeview/describe.h"
#include "fadeview/player.h"
#include "platform/machine/compose.h"

const fv_player_host *fv_host;

bool fv_load_script(const std::string &path, fv_script *s, std::string *why, int keep) {
    return fv_host->load_script(path, s, why, keep);
}
void fv_load_script_pictures(const fv_script &s, const std::string &dir, fv_pictures *p,
                             std::vector<std::string> *warnings) {
    fv_host->load_script_pictures(s, dir, p, warnings);
}
const zq_picture *fv_frame_picture(const fv_pictures &p, const fv_frame &f) { return fv_host->frame_picture(p, f); }
int fv_frame_image(const fv_pictures &p, const fv_frame &f) { return fv_host->frame_image(p, f); }
void fv_frame_levels(const fv_frame &f, const zq_picture *pic, uint8_t out[FV_ENTRIES][3]) {
    fv_host->frame_levels(f, pic, out);
}
void fv_draw_image(const zq_picture *pic, gfx_block *g) { fv_host->draw_image(pic, g); }
void fv_set_registers(gfx_block *g, const uint8_t levels[FV_ENTRIES][3]) { fv_host->set_registers(g, levels); }
screen *fv_screen(void) { return fv_host->screen_of(); }
std::string fv_dir_of(const std::string &path) { return fv_host->dir_of(path); }
std::string fv_comment_utf8(const fv_transition &t) { return fv_host->comment_utf8(t); }
fv_frame fv_frame_list::operator[](size_t i) const { return fv_host->frame_at(*this, i); }
void compose_xrgb32(const screen &s, uint32_t *out, int pitch) { fv_host->compose_xrgb32(s, out, pitch); }
