// SPDX-License-Identifier: GPL-3.0-or-later
// The screen font in the page: the glyphs the platform's font code drew at
// build time (web/programs/make_glyphs.cpp, whose comment gives the table's
// layout), read whole at the first glyph from the fonts' folder. A missing
// or short table gives boxes and one warning, as a missing font does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text/sjis_bytes.h"
#include "platform/machine/font.h"

namespace {

constexpr const char TABLE_FILE[] = "morventa-glyphs.bin";
constexpr const char MAGIC[] = "MVGLYPH1";
constexpr size_t MAGIC_LEN = 8;
constexpr int LEADS = (0x9f - 0x81 + 1) + (0xfc - 0xe0 + 1);
constexpr int TRAILS = 0xfc - 0x40 + 1;
constexpr int PAIRS = LEADS * TRAILS;
constexpr size_t TABLE_SIZE = MAGIC_LEN + 256 * 16 + 256 + static_cast<size_t>(PAIRS) * 32 + PAIRS;

bool loaded;
bool present;
uint8_t single_bits[256][16];
uint8_t single_kind[256];
uint16_t double_bits[PAIRS][16];
uint8_t double_kind[PAIRS];

void load(void) {
    if (loaded) return;
    loaded = true;
    const char *env = std::getenv(FONT_DIR_ENV);
    const std::string dir = env && *env ? env : font_dir_default();
    const std::string path = dir + "/" + TABLE_FILE;
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= TABLE_SIZE) bytes.append(buf, n);
        std::fclose(f);
    }
    if (bytes.size() != TABLE_SIZE || bytes.compare(0, MAGIC_LEN, MAGIC) != 0) {
        std::fprintf(stderr, "morventa: the screen font %s cannot be read: boxes are shown for its characters\n", path.c_str());
        return;
    }
    const uint8_t *p = reinterpret_cast<const uint8_t *>(bytes.data()) + MAGIC_LEN;
    std::memcpy(single_bits, p, sizeof single_bits);
    p += sizeof single_bits;
    std::memcpy(single_kind, p, sizeof single_kind);
    p += sizeof single_kind;
    for (int i = 0; i < PAIRS; i++)
        for (int r = 0; r < 16; r++, p += 2) double_bits[i][r] = static_cast<uint16_t>(p[0] << 8 | p[1]);
    std::memcpy(double_kind, p, sizeof double_kind);
    present = true;
}

int pair_slot(uint8_t lead, uint8_t trail) {
    if (!sjis_name_lead(lead) || trail < 0x40 || trail > 0xfc) return -1;
    int l = lead <= 0x9f ? lead - 0x81 : lead - 0xe0 + (0x9f - 0x81 + 1);
    return l * TRAILS + (trail - 0x40);
}

}  // namespace

const uint8_t *glyph_single(uint8_t code) {
    load();
    return present && single_kind[code] == 1 ? single_bits[code] : GLYPH_BOX_SINGLE;
}

const uint16_t *glyph_double(uint8_t lead, uint8_t trail) {
    load();
    int slot = pair_slot(lead, trail);
    return present && slot >= 0 && double_kind[slot] == 1 ? double_bits[slot] : GLYPH_BOX_DOUBLE;
}

void font_reset(void) { loaded = present = false; }
